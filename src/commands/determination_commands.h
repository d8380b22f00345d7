// The space-group detection program started by RGS: its own command loop over a table of
// operations (src/spacegroup/determination.h does the work), its batch input FOR007.DAT or the
// file of G/GET, and its result file RGS.OUT, a command file for the main program.
#pragma once

#include <string>
#include <vector>

#include "spacegroup/determination.h"
#include "spacegroup/state.h"

namespace latix {

// The lines of the result file: the transformation, the group and what the options ask for;
// for a failed determination the line that reports its error number.
std::vector<std::string> result_file_lines(const Determination& d, const ResultFileOptions& o);

class Engine;

// A determination applied as a batch run of RGS applies it: the result file (RGS.OUT) is
// written with the default options and the main program executes it next. With a positive
// `copies_tolerance` (Angstrom) RPSY removes the copies of atoms of the same type within it,
// not only those an expansion made of one atom. False when the file could not be written.
bool apply_determination(Engine& e, const Determination& d, float copies_tolerance = 0.0f);

}  // namespace latix
