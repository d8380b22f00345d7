// The view-direction commands (module 11).
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "commands/view_calls.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "model/atom_code.h"

namespace latix {

namespace {

constexpr Params kViewCodes{"5CE", "cur <,cx1,cx2 <,cy1,cy2>>?$"};
constexpr Params kTurn{"IFE", "Axis,angle (deg)?$"};
constexpr Params kTurnForPlot{"IFE", "$"};
constexpr Params kThreeAtoms{"3CE", "cur,e1,e2?$"};
constexpr Params kAtomsToView{"2IAE", "from,to(,R)?$"};
constexpr Params kOrientation{"9FE", "m11,m12,...,m33?$"};
constexpr Params kUpright{"2CIE", "c0,c1,opt[1]? $"};
constexpr Params kLatticePlane{"3F3CE", "h,k,l,cur,cx1,cx2?$"};
constexpr Params kWalk{"12FE", "h,k,l - act,min,max,inc?$"};
constexpr Params kCode{"CE", "code?$"};

// The fractional positions of typed codes; a 0 at position i takes code i of the group of
// codes. False (the decoder's message written, the command ended) when a code is refused.
bool typed_positions(Engine& e, std::span<const int32_t> typed, std::span<Vec3> out) {
  for (size_t i = 0; i < typed.size() && i < out.size(); ++i) {
    int32_t code = typed[i];
    if (code == 0) code = group_code(e, static_cast<int>(i) + 1);
    ResolvedCode r;
    if (!decode_code(e, code, r)) return false;
    out[i] = code_position(e.current(), r.code);
  }
  return true;
}

// The view centre of the current structure and, when given, the orientation; then V and W.
void set_view(Engine& e, const Vec3& centre, const std::optional<Mat3>& o) {
  if (o) e.model.orientation = *o;
  e.current().view_centre = centre;
  update_views(e);
}

// K: centre on a code; with three or five codes also turn the view.
void centre_view_on_codes(Engine& e) {
  std::array<int32_t, 5> v{};
  const int n = read_params(e, kViewCodes, v);
  if (read_failed(e, n)) return;
  if (n != 1 && n != 3 && n != 5) {
    e.fail(Routine::K, 110, kMsgParams);
    return;
  }
  std::array<Vec3, 5> at{};
  if (!typed_positions(e, std::span<const int32_t>(v.data(), static_cast<size_t>(n)), at)) return;
  const Structure& s = e.current();
  std::optional<Mat3> o;
  if (n >= 3) {
    std::optional<Vec3> b;
    if (n == 5) b = s.basis * difference(at[4], at[3]);
    o = orientation_from_directions(s.basis * difference(at[2], at[1]), b);
    if (!o) {
      e.fail(Routine::K, 160, kMsgCoplanar);
      return;
    }
  }
  set_view(e, at[0], o);
}

// DK (prompt "Axis,angle (deg)?$") and DKOS (for_plot: the plot commands' form, without
// prompt): a turn about a screen axis; the angle defaults to the last angle.
void turn_view(Engine& e, int32_t for_plot) {
  int32_t axis = 0;
  float degrees = e.model.last_angle;
  if (!read_or_stop(e, for_plot != 0 ? kTurnForPlot : kTurn, axis, degrees)) return;
  if (axis < 1 || axis > 3) {
    e.fail(Routine::K, 215, kMsgAxes);
    return;
  }
  rotate_view(e, axis, degrees);
}

// SK, RK, XK: the saved view (orientation and the current structure's centre).
void save_view(Engine& e) {
  e.drawing.view.saved_orientation = e.model.orientation;
  e.drawing.view.saved_centre = e.current().view_centre;
}
void restore_view(Engine& e) {
  set_view(e, e.drawing.view.saved_centre, e.drawing.view.saved_orientation);
}
void exchange_view(Engine& e) {
  ViewState& v = e.drawing.view;
  std::swap(v.saved_orientation, e.model.orientation);
  std::swap(v.saved_centre, e.current().view_centre);
  update_views(e);
}

// WK: the screen axes change places cyclically (x := y, y := z, z := x).
void cycle_axes(Engine& e) {
  Mat3& o = e.model.orientation;
  const Mat3 old = o;
  for (int c = 0; c < 3; ++c) {
    o(0, c) = old(1, c);
    o(1, c) = old(2, c);
    o(2, c) = old(0, c);
  }
  update_views(e);
}

// KEE: centre cur, the screen x axis toward e1, the y axis in the plane of cur, e1 and e2 on
// the side of e2.
void orient_view_by_three_atoms(Engine& e) {
  std::array<int32_t, 3> v{0, 0, 0};
  const int n = read_params(e, kThreeAtoms, v);
  if (read_failed(e, n)) return;
  if (n < 3) {
    e.fail(Routine::K, 260, kMsgParams);
    return;
  }
  std::array<Vec3, 3> at{};
  if (!typed_positions(e, v, at)) return;
  const Structure& s = e.current();
  const std::optional<Mat3> o = orientation_from_directions(s.basis * difference(at[1], at[0]),
                                                            s.basis * difference(at[2], at[0]));
  if (!o) {
    e.fail(Routine::K, 265, kMsgCoplanar);
    return;
  }
  set_view(e, at[0], o);
}

// KTG: atoms from..to as the view shows them: each atom's view coordinates (Angstrom, relative
// to the view centre) become its Cartesian coordinates in this cell, so that the atoms drawn
// with the unit orientation about the origin look as they look now. The new atoms are appended,
// or written over from..to with the answer R; Name, ext, r, colour number and the displacement
// axes (turned alike) go with them.
void put_atoms_in_view_frame(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, typed_to = s.atom_count;
  Text4 option = text4("");
  if (!read_or_stop(e, kAtomsToView, from, typed_to, option)) return;
  const int32_t to = std::min(typed_to, s.atom_count);
  if (from < 1 || from > to) {
    e.fail(Routine::K, 300, kMsgParams);
    return;
  }
  const bool replace = upper(option) == text4("R");
  const Mat3 t = transpose(s.reciprocal_basis) * s.view;  // view frame -> fractional
  const Vec3 centre = s.view_centre;
  for (int32_t n = from; n <= to; ++n) {
    Atom a = s.atom(n);
    a.set_position(t * difference(a.position(), centre));
    a.type = upper(a.name);
    if (a.displacement.kind != 0) {
      for (size_t k = 0; k < 3; ++k) {
        const Vec3 axis{a.displacement.axes[3 * k], a.displacement.axes[3 * k + 1],
                        a.displacement.axes[3 * k + 2]};
        const Vec3 turned = t * axis;
        for (size_t i = 0; i < 3; ++i) a.displacement.axes[3 * k + i] = turned[i];
      }
    }
    if (replace) {
      s.atom(n) = a;
      continue;
    }
    if (s.atom_count >= kMaxAtoms) {
      e.fail(Routine::K, 330, kMsgParamsFull);
      return;
    }
    s.atom(++s.atom_count) = a;
  }
  if (replace) s.invalidate_positions();
}

// IMAT: O := the matrix typed row by row, when its determinant is 1 within 0.0001.
void set_orientation(Engine& e) {
  Mat3& o = e.model.orientation;
  Mat3 rows = transpose(o);  // typed row by row: the binder fills a matrix column by column
  if (!read_or_stop(e, kOrientation, rows)) return;
  const Mat3 m = transpose(rows);
  Mat3 inverse;
  const float det = invert(m, inverse);
  if (!(std::fabs(det - 1.0f) <= 0.0001f)) {
    e.displayf("(A,F12.6)", {" Determinant:", det});
    e.abort_silently();
    return;
  }
  o = m;
  update_views(e);
}

// DKSV: turns the view about the screen z axis so that c0 -> c1 points up on the page. The
// page scale and origin do not change the direction, so the perspective factor is all that
// matters. The option is read for the command's form and changes nothing.
void turn_view_upright(Engine& e) {
  std::array<int32_t, 2> codes{0, 0};
  int32_t option = 1;
  if (!read_or_stop(e, kUpright, codes, option)) return;
  std::array<Vec3, 2> at{};
  if (!typed_positions(e, codes, at)) return;
  turn_upright(e, at[0], at[1]);
}

// The view along the normal of the lattice plane (h k l) (the reciprocal basis gives it):
// centre at the first code, screen x axis from the second toward the third, projected into the
// plane. With no code the centre stays; without the direction the x axis is the Cartesian
// axis in which the normal is smallest, projected into the plane. False when the command ended.
bool view_along_plane(Engine& e, const Vec3& hkl, std::span<const int32_t> codes) {
  const Structure& s = e.current();
  const Vec3 normal = s.reciprocal_basis * hkl;
  const float nlen = length(normal);
  if (!(nlen > 0) || !std::isfinite(nlen)) {
    e.fail(Routine::K, 480, kMsgCoplanar);
    return false;
  }
  std::array<Vec3, 3> at{};
  if (!typed_positions(e, codes, at)) return false;
  Vec3 x{0, 0, 0};
  if (codes.size() >= 3) {
    x = s.basis * difference(at[2], at[1]);
  } else {
    size_t axis = 0;
    if (std::fabs(normal[0]) > std::fabs(normal[1])) axis = 1;
    if (std::fabs(normal[axis]) > std::fabs(normal[2])) axis = 2;
    x[axis] = 1;
  }
  const Vec3 unit{normal[0] / nlen, normal[1] / nlen, normal[2] / nlen};
  const float along = dot(x, unit);
  for (size_t i = 0; i < 3; ++i) x[i] -= along * unit[i];
  const std::optional<Mat3> o = orientation_from_directions(x, cross(normal, x));
  if (!o) {
    e.fail(Routine::K, 485, kMsgCoplanar);
    return false;
  }
  set_view(e, codes.empty() ? s.view_centre : at[0], o);
  return true;
}

// KML: h, k, l (default: the current indices of the plane walk), then cur, cx1, cx2.
void view_along_lattice_plane(Engine& e) {
  PlaneWalk& w = e.drawing.view.walk;
  Vec3 hkl{w.index[0][0], w.index[1][0], w.index[2][0]};
  std::array<int32_t, 3> codes{0, 0, 0};
  if (!read_or_stop(e, kLatticePlane, hkl, codes)) return;
  const int count = std::clamp(e.reader.counts[1], 0, 3);
  w.codes = codes;
  w.code_count = count;
  view_along_plane(e, hkl, std::span<const int32_t>(codes.data(), static_cast<size_t>(count)));
}

void list_walk(Engine& e) {
  const PlaneWalk& w = e.drawing.view.walk;
  e.display("            act       min       max       inc");
  constexpr const char* kIndex[3] = {"    h", "    k", "    l"};
  for (size_t i = 0; i < 3; ++i) {
    const auto& r = w.index[i];
    e.displayf("(A,4F10.3)", {kIndex[i], r[0], r[1], r[2], r[3]});
  }
}

// DKML: the plane walk, for each of h, k, l the current value, minimum, maximum, increment.
void define_walk(Engine& e) {
  PlaneWalk& w = e.drawing.view.walk;
  std::array<float, 12> v;  // act, min, max, inc of h, then of k, then of l
  for (size_t i = 0; i < 12; ++i) v[i] = w.index[i / 4][i % 4];
  if (!read_or_stop(e, kWalk, v)) return;
  for (size_t i = 0; i < 12; ++i) w.index[i / 4][i % 4] = v[i];
  list_walk(e);
}

// One step of the walk, l fastest: an index that passes its maximum (or has no positive
// increment) starts again at its minimum and carries to the next. False at the end.
bool step_walk(PlaneWalk& w) {
  for (size_t i = 3; i-- > 0;) {
    auto& r = w.index[i];
    const float next = r[0] + r[3];
    if (r[3] > 0 && next <= r[2] + 0.0001f * r[3]) {
      r[0] = next;
      return true;
    }
    r[0] = r[1];
  }
  return false;
}

// NKML: the next plane of the walk (0 0 0 is passed over), viewed as KML views it with the
// codes of the last KML.
void view_next_plane(Engine& e) {
  PlaneWalk& w = e.drawing.view.walk;
  PlaneWalk next = w;
  do {
    if (!step_walk(next)) {
      e.display("NKML done.");
      e.abort_silently();
      return;
    }
  } while (next.index[0][0] == 0 && next.index[1][0] == 0 && next.index[2][0] == 0);
  w = next;
  view_along_plane(e, {w.index[0][0], w.index[1][0], w.index[2][0]},
                   std::span<const int32_t>(w.codes.data(), static_cast<size_t>(w.code_count)));
}

// KOC: the code comes to the screen centre in x and y, and the centre's depth becomes the
// largest view z of the current set.
void centre_on_code(Engine& e) {
  std::array<int32_t, 1> code{0};
  if (!read_or_stop(e, kCode, code)) return;
  Structure& s = e.current();
  const size_t first = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1);
  if (first >= s.codes.size()) {
    e.fail(Routine::K, 520, kMsgMissingCodes);
    return;
  }
  std::array<Vec3, 1> at{};
  if (!typed_positions(e, code, at)) return;
  refresh_positions(s);
  float depth = view_frame(s, s.code_positions[first])[2];
  for (size_t i = first + 1; i < s.codes.size(); ++i)
    depth = std::max(depth, view_frame(s, s.code_positions[i])[2]);
  const Vec3 c = view_frame(s, at[0]);
  const Vec3 shift = transpose(s.view_inverse) * Vec3{c[0], c[1], depth};  // V^-1 = W^T
  const Vec3& t = s.view_centre;
  set_view(e, {t[0] + shift[0], t[1] + shift[1], t[2] + shift[2]}, std::nullopt);
}

// KS: the standard view, centred at the reserved atom NULL (slot 2) with x along a and y in
// the plane of a and b: the view down c*.
void set_standard_view(Engine& e) {
  const Structure& s = e.current();
  const std::optional<Mat3> o = orientation_from_directions(s.basis.column(0), s.basis.column(1));
  if (!o) {
    e.fail(Routine::K, 560, kMsgCoplanar);
    return;
  }
  set_view(e, s.atom(2).position(), o);
}

constexpr CommandRow kViewRows[] = {
    {"K",
     1101,
     centre_view_on_codes,
     {kViewCodes, "centre the view on a code; with 3 or 5 codes turn it"}},
    {"DK", 1102, turn_view, 0, {kTurn, "turn the view about a screen axis"}},
    {"SK", 1104, save_view, After::kEndCheck, {"", "", "save the view"}},
    {"RK", 1105, restore_view, After::kEndCheck, {"", "", "restore the saved view"}},
    {"KUP", 1106, centre_view_on_point, {"", "", "centre the view on the point register"}},
    {"XK", 1107, exchange_view, After::kEndCheck, {"", "", "exchange the view and the saved view"}},
    {"WK", 1108, cycle_axes, After::kEndCheck, {"", "", "exchange the screen axes cyclically"}},
    {"KEE",
     1109,
     orient_view_by_three_atoms,
     {kThreeAtoms, "view centred at cur, x toward e1, y in the plane of e2"}},
    {"KTG",
     1110,
     put_atoms_in_view_frame,
     {kAtomsToView, "atoms in the coordinates of the view (R: replace them)"}},
    {"IMAT", 1111, set_orientation, {kOrientation, "set the orientation matrix (determinant 1)"}},
    {"DKSV", 1113, turn_view_upright, {kUpright, "turn the view so that c0 -> c1 points up"}},
    {"KML",
     1114,
     view_along_lattice_plane,
     {kLatticePlane, "view along the normal of a lattice plane"}},
    {"DKML", 1115, define_walk, {kWalk, "define a walk over lattice planes"}},
    {"NKML",
     1116,
     view_next_plane,
     After::kEndCheck,
     {"", "", "view along the next plane of the walk"}},
    {"KOC", 1117, centre_on_code, {kCode, "centre the view on a code, in front"}},
    {"DKOS", 1118, turn_view, 1, {kTurnForPlot, "turn the view (for the plot commands)"}},
    {"KS", 1121, set_standard_view, After::kEndCheck, {"", "", "standard view down c*"}},
};

}  // namespace

void centre_view_on_point(Engine& e) {
  e.current().view_centre = e.model.point;
  e.model.point_view = {0, 0, 0};
  update_views(e);
}

bool turn_upright(Engine& e, const Vec3& c0, const Vec3& c1) {
  const Structure& s = e.current();
  const float d = e.settings.viewing_distance;
  auto page = [&s, d](const Vec3& frac) {
    const Vec3 w = view_frame(s, frac);
    const float p = d > 0 ? d / (d - w[2]) : 1.0f;
    return std::array<float, 2>{p * w[0], p * w[1]};
  };
  const auto p0 = page(c0), p1 = page(c1);
  const float dx = p1[0] - p0[0], dy = p1[1] - p0[1];
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0) || !std::isfinite(len)) {
    e.fail(Routine::K, 420, kMsgParams);
    return false;
  }
  float angle = acos_deg(dy / len);
  if (dx < 0) angle = -angle;
  rotate_view(e, 3, angle);
  return true;
}

extern const ModuleRows kViewModule{11, kViewRows};

}  // namespace latix
