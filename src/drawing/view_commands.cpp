// The view-direction commands and the point commands that other commands and the structure
// file need: K, KUP and PT. The others of these modules come later.
#include <array>

#include "drawing/view.h"
#include "engine/engine.h"
#include "engine/module_rows.h"
#include "engine/read_helpers.h"
#include "model/atom_code.h"
#include "model/model_commands.h"

namespace latix {

namespace {

Vec3 difference(const Vec3& x, const Vec3& y) {
  return {x[0] - y[0], x[1] - y[1], x[2] - y[2]};
}

// K: centre on a code; with three or five codes also turn the view.
void view_from_codes(Engine& e) {
  std::array<Word, 5> v{};
  for (Word& w : v) w = Word::of_int(0);
  int n = e.read(v, "5CE", "cur <,cx1,cx2 <,cy1,cy2>>?$");
  if (read_failed(e, n)) return;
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

// KUP: the view centre moves to the point register.
void centre_on_point(Engine& e) {
  e.current().view_centre = e.model.point;
  e.model.point_view = {0, 0, 0};
  update_views(e);
}

// PT: the point register at a fractional position.
void set_point(Engine& e) {
  std::array<Word, 3> v{Word::of_real(e.model.point[0]), Word::of_real(e.model.point[1]),
                        Word::of_real(e.model.point[2])};
  if (read_failed(e, e.read(v, "3FE", "x,y,z?$"))) return;
  set_point_fractional(e, {v[0].as_real(), v[1].as_real(), v[2].as_real()});
}

constexpr CommandRow kViewRows[] = {
    {"K",
     1101,
     view_from_codes,
     {"5CE", "cur <,cx1,cx2 <,cy1,cy2>>?$",
      "centre the view on a code; with 3 or 5 codes turn it"}},
    {"DK", 1102},
    {"SK", 1104},
    {"RK", 1105},
    {"KUP", 1106, centre_on_point, {"", "", "centre the view on the point register"}},
    {"XK", 1107},
    {"WK", 1108},
    {"KEE", 1109},
    {"KTG", 1110},
    {"IMAT", 1111},
    {"DKSV", 1113},
    {"KML", 1114},
    {"DKML", 1115},
    {"NKML", 1116},
    {"KOC", 1117},
    {"DKOS", 1118},
    {"KS", 1121},
};
constexpr CommandRow kPointRows[] = {
    {"P", 901},
    {"PT", 902, set_point, {"3FE", "x,y,z?$", "set the point register (fractional x, y, z)"}},
    {"OP", 903},
    {"PL", 904},
    {"DP", 905},
    {"DG", 906},
    {"CPG", 907},
    {"SP", 908},
    {"PP", 909},
    {"SPG", 910},
    {"ZG", 911},
    {"XP", 912},
    {"XAT", 913},
    {"MVP", 914},
    {"PREL", 917},
    {"DGV", 918},
    {"SPC", 919},
    {"KUSP", 920},
    {"DKV", 921},
    {"DPV", 923},
    {"PTTR", 924},
};

}  // namespace

extern const ModuleRows kViewModule{11, kViewRows};
extern const ModuleRows kPointModule{9, kPointRows};

}  // namespace latix
