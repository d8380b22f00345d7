// The space-group detection program started by RGS: its own command loop, cell and table of
// operations; completes the operations to a group, identifies the space-group type from the
// counts of its kinds of symmetry elements and finds the transformation to the standard
// setting, which it writes as a command file for the main program.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/numeric.h"
#include "model/structure.h"

namespace latix {

class Engine;

// Runs the program with the option of RGS (<= 0 interactive, >= 1 batch on "FOR007.DAT",
// >= 2 also the monoclinic permutation). Returns its error code (0 = success).
int run_detection(Engine& e, int option);

// Result of a determination run without files.
struct Determination {
  int error = 0;
  int number = 0;
  std::string symbol;
  Vec3 shift{0, 0, 0};  // origin shift in the starting axes (as TZUR takes it)
  Mat3 p;               // new axes in terms of the starting axes (as TZ takes it)
};

// The determination of a batch run for one cell and operation list, without files and with the
// output level `more`; the program's lines go to the engine's output unless `silent`.
Determination determine(Engine& e, const std::array<float, 6>& cell,
                        const std::vector<SymOp>& ops, bool silent = true);

}  // namespace latix
