// Routing from module number to handler. A module without a handler in this build reaches
// the "not available" handler of the dispatcher. Each handler reads its sub-command from
// Engine::subcommand.
#include <array>

#include "engine/engine.h"
#include "engine/handlers.h"

namespace latix {

namespace {

std::array<Handler, 100> make_table() {
  std::array<Handler, 100> t{};
  // Add one line per module as its handler lands: t[20] = cell_handler; ...
  t[3] = code_list_handler;
  t[4] = generation_handler;
  t[7] = plot_list_handler;
  t[8] = lattice_type_handler;
  t[9] = point_handler;
  t[11] = view_handler;
  t[13] = structure_output_handler;
  t[20] = cell_handler;
  t[21] = symmetry_input_handler;
  t[22] = symmetry_output_handler;
  t[24] = sorting_handler;
  t[28] = symmetry_completion_handler;
  t[31] = spacegroup_symbol_handler;
  t[37] = structure_file_handler;
  t[39] = distance_table_handler;
  t[41] = atom_entry_handler;
  t[61] = symmetry_table_handler;
  t[64] = unit_name_handler;  // OFN
  t[68] = bond_pair_handler;
  t[69] = extended_symbol_handler;
  t[73] = init_handler;
  t[75] = determination_handler;
  return t;
}

const std::array<Handler, 100> kHandlers = make_table();

}  // namespace

Handler module_handler(int module) {
  if (module < 0 || module >= 100) return nullptr;
  return kHandlers[static_cast<size_t>(module)];
}

}  // namespace latix
