// The polyhedron drawer's commands: SF sets one of the six polyhedron styles, OSF lists the
// styles that draw something, QSF writes them as SF lines to the structure-file unit.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "commands/calls.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "drawing/drawing_state.h"
#include "drawing/plot_file_lines.h"
#include "engine/engine.h"

namespace latix {

namespace {

constexpr Params kStyleValues{"6I5F2IE", "cr,sr, cs,ss, cf,nf, dist, v1,v2,v3, w,nz,ns?$"};

// SF: No, then the thirteen values with the style's current ones as defaults.
void set_polyhedron_style(Engine& e) {
  int32_t number = 1;
  if (!read_or_stop(e, kPolyhedronStyleNumber, number)) return;
  if (number < 1 || number > kPolyhedronStyles) {
    e.fail(Routine::PLDR, 100, kMsgRange);
    return;
  }
  PolyhedronStyle& p = e.drawing.polyhedron_styles[static_cast<size_t>(number - 1)];
  PolyhedronStyle t = effective_polyhedron_style(p, e.settings.npen);
  if (!read_or_stop(e, kStyleValues, t.cr, t.sr, t.cs, t.ss, t.cf, t.nf, t.dist, t.v1, t.v2, t.v3,
                    t.w, t.nz, t.ns))
    return;
  t.cr = std::max(t.cr, 0);
  t.cs = std::max(t.cs, 0);
  t.cf = std::max(t.cf, 0);
  p = t;
}

}  // namespace

std::optional<bool> polyhedron_entry(Engine& e, int entry) {
  switch (entry) {
    case -1: set_polyhedron_style(e); break;
    case -2:
      for (const std::string& line :
           polyhedron_style_lines(e.drawing.polyhedron_styles, e.settings.npen))
        e.display(line);
      break;
    case -3:
      for (const std::string& line :
           polyhedron_style_lines(e.drawing.polyhedron_styles, e.settings.npen))
        e.output_line(e.model.file_unit, line);
      break;
    default: return std::nullopt;
  }
  return false;
}

}  // namespace latix
