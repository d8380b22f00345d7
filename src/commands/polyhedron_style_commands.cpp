// The polyhedron drawer's commands: SF sets one of the six polyhedron styles, OSF lists the
// styles that draw something, QSF writes them as SF lines to the structure-file unit.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "commands/calls.h"
#include "commands/read_helpers.h"
#include "drawing/drawing_state.h"
#include "drawing/plot_file_lines.h"
#include "engine/engine.h"

namespace latix {

namespace {

// SF: No, then the thirteen values with the style's current ones as defaults.
void set_polyhedron_style(Engine& e) {
  int32_t number = 1;
  if (read_failed(e,
                  e.read_int(number, "IR", "No, cr,sr, cs,ss, cf,nf, dist, v1,v2,v3, w,nz,ns?$")))
    return;
  if (number < 1 || number > kPolyhedronStyles) {
    e.fail(Routine::PLDR, 100, kMsgRange);
    return;
  }
  PolyhedronStyle& p = e.drawing.polyhedron_styles[static_cast<size_t>(number - 1)];
  const PolyhedronStyle shown = effective_polyhedron_style(p, e.settings.npen);
  std::array<Word, 13> v{
      Word::of_int(shown.cr),    Word::of_int(shown.sr),  Word::of_int(shown.cs),
      Word::of_int(shown.ss),    Word::of_int(shown.cf),  Word::of_int(shown.nf),
      Word::of_real(shown.dist), Word::of_real(shown.v1), Word::of_real(shown.v2),
      Word::of_real(shown.v3),   Word::of_real(shown.w),  Word::of_int(shown.nz),
      Word::of_int(shown.ns)};
  if (read_failed(e, e.read(v, "6I5F2IE", "cr,sr, cs,ss, cf,nf, dist, v1,v2,v3, w,nz,ns?$")))
    return;
  p = {std::max(v[0].as_int(), 0),
       v[1].as_int(),
       std::max(v[2].as_int(), 0),
       v[3].as_int(),
       std::max(v[4].as_int(), 0),
       v[5].as_int(),
       v[6].as_real(),
       v[7].as_real(),
       v[8].as_real(),
       v[9].as_real(),
       v[10].as_real(),
       v[11].as_int(),
       v[12].as_int()};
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
