// State of the space-group commands that lasts for the whole run: the setting option of the
// symbol loader and the table and options of the space-group detection program. The engine
// holds it by value.
#pragma once

#include "spacegroup/determination.h"

namespace latix {

// What the result file asks of the main program besides the transformation and the group.
struct ResultFileOptions {
  bool first_setting = false;     // FS: the first origin choice, rhombohedral axes
  int rpfl = 1;                   // RPFL: 0 neither, 1 MTRI and RPSY, others MTRI alone
  bool mono_permutation = false;  // RGS 2: monoclinic groups in the axes with unique axis c
};

// The detection program between its runs.
struct RgsState {
  DeterminationTable table;
  ResultFileOptions result;
  int a_flag = 1;  // the A-flag of G and GET
};

struct SpaceGroupState {
  int setting_option = 0;  // HMSO
  RgsState rgs;
};

}  // namespace latix
