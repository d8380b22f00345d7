// Module 53: GNZL, the eight corners of the cell and the rules that draw its twelve edges.
#include "chemistry/cell_outline.h"
#include "commands/calls.h"
#include "commands/chemistry_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"

namespace latix {

namespace {

constexpr Params kCorners{"2IE", "n1,n2?$"};

void draw_cell_outline(Engine& e) {
  int32_t n1 = 2, n2 = 2;
  if (!read_or_stop(e, kCorners, n1, n2)) return;
  if (!outline_cell(e, n1, n2)) return;
  // The outline is shown at once, fitted to the page.
  if (!fit_drawing_area(e) || e.error != 0) return;
  execute_plot(e, e.drawing.plot_mode == kStereoSorted);
}

constexpr CommandRow kRows[] = {
    {"GNZL", 5301, draw_cell_outline, {kCorners, "cell corners and the rules of its edges"}},
};

}  // namespace

bool outline_cell(Engine& e, int32_t n1, int32_t n2) {
  const int32_t error = add_cell_outline(e.current(), e.current_drawing().group_list, n1, n2);
  if (error != 0) e.fail(error);
  return error == 0;
}

extern const ModuleRows kCellOutlineModule{53, kRows};

}  // namespace latix
