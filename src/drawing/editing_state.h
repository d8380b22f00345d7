// Run-wide state of the editing and measuring commands: the last distance and the value that
// macros compare, the two reference cells, the last turn of the group commands (DTG repeats
// it), the last located code and the last atoms generated from the group.
#pragma once

#include <array>
#include <cstdint>

#include "core/numeric.h"
#include "model/structure.h"

namespace latix {

// A reference cell: the cell constants with the volume and the lattice type letter.
struct ReferenceCell {
  Cell cell;
  char lattice = 'P';
};

struct EditingState {
  float last_distance = 0;
  float comparison_value = 0;  // the value MLEG compares
  std::array<ReferenceCell, 2> cells;
  // The rotation (fractional) and centre of the last DGC or DGCV.
  Mat3 last_turn;
  Vec3 last_turn_centre{0, 0, 0};
  bool turn_set = false;
  int32_t located_code = 0;  // the last code located by PL
  int32_t generated_from = 0, generated_to = 0;
};

}  // namespace latix
