// Module 13: structure output. OZ lists the cell, OS the operations as numbers.
#include "engine/engine.h"
#include "engine/handlers.h"
#include "model/cell.h"
#include "model/model_commands.h"

namespace latix {

namespace {

// An empty operation list ends with an error rather than a bare heading.
void list_operations(Engine& e) {
  Structure& s = e.current();
  if (s.op_count == 0) {
    e.fail(Routine::O, 63, kMsgMissingSym);
    return;
  }
  e.displayf("(A,I6,A,A,A)",
             {" Symmetries: (Spg No", s.space_group_number, "  ", s.space_group_symbol, ")"});
  e.display(" Nr ---------X---------  ---------Y---------  ---------Z---------");
  for (int k = 1; k <= s.op_count; ++k) {
    // Polled before each row, so an interrupt ends a long listing between rows; rows already
    // displayed stay.
    if (e.poll_interrupt() == kInterruptCode) return;
    // The twelve numbers lie row by row, translation first and then three matrix entries, which is
    // why the format repeats F7.3,3F4.1 three times.
    const auto& v = s.op(k).v;
    e.displayf("(I3,3(F7.3,3F4.1,2X))", {k, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                         v[9], v[10], v[11]});
  }
}

}  // namespace

void structure_output_handler(Engine& e) {
  switch (e.subcommand) {
    case 1:
      for (const std::string& line : cell_listing(e.current())) e.display(line);
      break;
    case 2: list_operations(e); break;
    default: command_not_available(e); break;
  }
}

}  // namespace latix
