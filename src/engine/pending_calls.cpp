// The named calls of modules that are not built yet: set-up passes do nothing, the others
// answer "not done". A module that lands defines its call in its own file and drops it here.
#include "engine/calls.h"

namespace latix {

void set_up_polyhedra(Engine&) {}
void set_up_plot_lists(Engine&) {}
void set_up_structure_search(Engine&) {}
void set_up_direction_list(Engine&) {}
void set_up_program_inputs(Engine&) {}
void set_up_geometry(Engine&) {}

bool list_u(Engine&) {
  return false;
}

bool apply_comparison_origin(Engine&) {
  return false;
}

bool load_record_file(Engine&) {
  return false;
}
bool next_record(Engine&) {
  return false;
}
bool save_record(Engine&) {
  return false;
}
bool continue_record_load(Engine&) {
  return false;
}

}  // namespace latix
