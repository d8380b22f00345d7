// The view-direction commands (module 11) and the point commands (module 9) that other
// commands and the structure file need: K, KUP and PT. The others of these modules come later.
#include <array>

#include "drawing/view.h"
#include "engine/engine.h"
#include "engine/handlers.h"
#include "model/atom_code.h"
#include "model/model_commands.h"

namespace latix {

namespace {

Vec3 difference(const Vec3& x, const Vec3& y) { return {x[0] - y[0], x[1] - y[1], x[2] - y[2]}; }

// K: centre on a code; with three or five codes also turn the view.
void view_from_codes(Engine& e) {
  std::array<Word, 5> v{};
  for (Word& w : v) w = Word::of_int(0);
  int n = e.read(v, "5CE", "cur <,cx1,cx2 <,cy1,cy2>>?$");
  if (n < 0) {
    e.abort_silently();
    return;
  }
  if (n != 1 && n != 3 && n != 5) {
    e.fail(Routine::K, 110, kMsgParams);
    return;
  }
  std::array<Vec3, 5> at{};
  Structure& s = e.current();
  for (int i = 0; i < n; ++i) {
    int32_t typed = v[static_cast<size_t>(i)].as_int();
    if (typed == 0) typed = group_code(e, i + 1);
    ResolvedCode r;
    if (!decode_code(e, typed, r)) return;
    at[static_cast<size_t>(i)] = code_position(s, r.code);
  }
  if (n >= 3) {
    Vec3 a = s.basis * difference(at[2], at[1]);
    std::optional<Vec3> b;
    if (n == 5) b = s.basis * difference(at[4], at[3]);
    std::optional<Mat3> o = orientation_from_directions(a, b);
    if (!o) {
      e.fail(Routine::K, 160, kMsgCoplanar);
      return;
    }
    e.model.orientation = *o;
  }
  s.view_centre = at[0];
  update_views(e);
}

}  // namespace

void view_handler(Engine& e) {
  switch (e.subcommand) {
    case 1:
      view_from_codes(e);
      break;
    case 3:  // the cell or the orientation changed: the view matrices follow
      update_views(e);
      break;
    case 6: {
      Structure& s = e.current();
      s.view_centre = e.model.point;
      e.model.point_view = {0, 0, 0};
      update_views(e);
      break;
    }
    default:
      not_available(e);
  }
}

void point_handler(Engine& e) {
  if (e.subcommand != 2) {
    not_available(e);
    return;
  }
  std::array<Word, 3> v{Word::of_real(e.model.point[0]), Word::of_real(e.model.point[1]),
                        Word::of_real(e.model.point[2])};
  if (e.read(v, "3FE", "x,y,z?$") < 0) {
    e.abort_silently();
    return;
  }
  set_point_fractional(e, {v[0].as_real(), v[1].as_real(), v[2].as_real()});
}

}  // namespace latix
