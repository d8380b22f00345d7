// The named calls of modules that are not built yet: set-up passes do nothing, the others
// answer "not done". A module that lands defines its call in its own file and drops it here.
#include "commands/calls.h"

namespace latix {

void set_up_polyhedra(Engine&) {}
void set_up_plot_lists(Engine&) {}
void set_up_structure_search(Engine&) {}
void set_up_direction_list(Engine&) {}
void set_up_program_inputs(Engine&) {}

bool list_u(Engine&) {
  return false;
}

}  // namespace latix
