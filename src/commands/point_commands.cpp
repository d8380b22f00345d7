// Module 9: the point register and new atoms made from old ones in the frame of the view
// (rotated, mirrored, inverted and copied images), and module 2: moving and turning the atoms of
// the group of codes, placing the point register and moving labels with the pointer.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <unordered_set>

#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/plot_execution.h"
#include "commands/read_helpers.h"
#include "commands/view_calls.h"
#include "drawing/editing.h"
#include "drawing/plot_executor.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "model/atom_code.h"

namespace latix {

namespace {

constexpr Params kPosition{"3FE", "x,y,z?$"};
constexpr Params kAnswer{"E", "?$"};
constexpr Params kCode{"CE", "Code?$"};
constexpr Params kAxisAngle{"IFE", "Axis,deg.?$"};
constexpr Params kRotatedImages{"3IFAE", "from,to,axis,deg.,opt?$"};
constexpr Params kAtomRange{"2IE", "from,to?$"};
constexpr Params kWeightedCodes{"72CE", "Code,weight(100*I),...?$"};
constexpr Params kMirrorImages{"3IAE", "from,to,axis,opt?$"};
constexpr Params kInversionImages{"2ICAE", "from,to,ccent,opt?$"};
constexpr Params kTwoAtoms{"2IE", "n1,n2?$"};
constexpr Params kMoveAtoms{"3IE", "from<,to>,before?$"};
constexpr Params kAxisImages{"2I2CFAE", "from,to,p1,p2,deg.,opt?$"};
constexpr Params kSetAtoms{"2IE", "n1,n2 (At-Nos)?$"};
constexpr Params kViewAxis{"2CFE", "p1,p2,deg.?$"};
constexpr Params kPointAxis{"2CFE", "p1,p2,deg.? $"};
constexpr Params kGroupAxis{"2CFE", "c1,c2,deg.?$"};
constexpr Params kLabel{"2IE", "No.,position?$"};

bool replace_option(const Text4& option) {
  return upper(option) == text4("R");
}

// The fractional form of a turn given in the view frame: W^T R V (V^-1 = W^T).
Mat3 fractional_turn(const Structure& s, const Mat3& r) {
  return transpose(s.view_inverse) * r * s.view;
}
Mat3 fractional_turn(const Structure& s, const Mat3& orientation, const Mat3& r) {
  return transpose(orientation * s.reciprocal_basis) * r * (orientation * s.basis);
}

// The position a typed code names (0: code `group_index` of the group of codes); false when
// the decoder refused it (message written, command ended).
bool code_at(Engine& e, int32_t typed, int group_index, Vec3& out,
             ResolvedCode* resolved = nullptr) {
  if (typed == 0) typed = group_code(e, group_index);
  ResolvedCode r;
  if (!decode_code(e, typed, r)) return false;
  out = code_position(e.current(), r.parts);
  if (resolved) *resolved = r;
  return true;
}

// Images of atoms from..to, appended or (replace) written over them; the images made before a
// full table stay.
bool make_images(Engine& e, int32_t from, int32_t to, bool replace,
                 const std::function<Vec3(const Vec3&)>& place, const Mat3& axes_turn,
                 Routine routine, int line) {
  Structure& s = e.current();
  const int32_t old_count = s.atom_count;
  if (replace) s.atom_count = from - 1;
  bool ok = true;
  for (int32_t n = from; n <= to; ++n) {
    if (s.atom_count >= kMaxAtoms) {
      e.fail(routine, line, kMsgParamsFull);
      ok = false;
      break;
    }
    const Atom source = s.atom(n);
    s.atom(++s.atom_count) = image_atom(source, place(source.position()), axes_turn);
  }
  if (replace) s.atom_count = std::max(old_count, s.atom_count);
  s.invalidate_positions();
  return ok;
}

// The orientation of the view that K sets from p1 toward p2 (centre p1, screen x along
// p1 -> p2); empty when p1 and p2 coincide.
std::optional<Mat3> orientation_toward(const Structure& s, const Vec3& p1, const Vec3& p2) {
  return orientation_from_directions(s.basis * difference(p2, p1), std::nullopt);
}

// A turn by `degrees` about the axis from p1 to p2, fractional; empty (message 6 written as the
// error of `routine`) when the two points coincide.
std::optional<Mat3> turn_about_axis(Engine& e, const Vec3& p1, const Vec3& p2, float degrees,
                                    Routine routine, int line) {
  const Structure& s = e.current();
  const std::optional<Mat3> o = orientation_toward(s, p1, p2);
  if (!o) {
    e.fail(routine, line, kMsgCoplanar);
    return std::nullopt;
  }
  return fractional_turn(s, *o, screen_rotation(1, degrees));
}

// Two typed codes (a negative value -i is entry i of the code list; 0 takes codes 1 and 2 of
// the group) and their positions.
bool axis_codes(Engine& e, int32_t c1, int32_t c2, Vec3& p1, Vec3& p2) {
  return code_at(e, c1, 1, p1) && code_at(e, c2, 2, p2);
}

// ---- module 9 ----

// P: the view coordinates of the point register.
void set_point_in_view(Engine& e) {
  Vec3 v = e.model.point_view;
  if (!read_or_stop(e, kPosition, v)) return;
  set_point_view(e, v);
}

// PT: the point register at a fractional position.
void set_point(Engine& e) {
  Vec3 p = e.model.point;
  if (!read_or_stop(e, kPosition, p)) return;
  set_point_fractional(e, p);
}

// Reads the rest of the line after a listing, as the commands that wait for "?$" do.
void wait_for_answer(Engine& e) {
  read_or_stop(e, kAnswer);
}

// OP: the point register in both of its forms.
void list_point(Engine& e) {
  const Vec3& p = e.model.point;
  const Vec3& v = e.model.point_view;
  e.displayf("(A,3F10.5)", {" Point register, fractional:", p[0], p[1], p[2]});
  e.displayf("(A,3F10.5)", {"              view (A):     ", v[0], v[1], v[2]});
  wait_for_answer(e);
}

// PL: the point register at a code, which becomes the last located code.
void locate_point(Engine& e) {
  int32_t typed = 0;
  if (!read_or_stop(e, kCode, typed)) return;
  Vec3 p;
  ResolvedCode r;
  if (!code_at(e, typed, 1, p, &r)) return;
  set_point_fractional(e, p);
  e.editing.located_code = r.code;
}

// DP: the point register turns about a screen axis through the view centre.
void turn_point(Engine& e) {
  int32_t axis = 0;
  float degrees = e.model.last_angle;
  if (!read_or_stop(e, kAxisAngle, axis, degrees)) return;
  if (axis < 1 || axis > 3) {
    e.fail(Routine::PNCD, 105, kMsgAxes);
    return;
  }
  set_point_view(e, screen_rotation(axis, degrees) * e.model.point_view);
}

// DG: rotated images about a screen axis through the view centre.
void make_rotated_images(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, to = s.atom_count, axis = 0;
  float degrees = e.model.last_angle;
  Text4 option = text4("");
  if (!read_or_stop(e, kRotatedImages, from, to, axis, degrees, option)) return;
  if (from < 1 || to > s.atom_count || from > to) {
    e.fail(Routine::PNCD, 110, kMsgParams);
    return;
  }
  if (axis < 1 || axis > 3) {
    e.fail(Routine::PNCD, 112, kMsgAxes);
    return;
  }
  const Mat3 t = fractional_turn(s, screen_rotation(axis, degrees));
  const Vec3 c = s.view_centre;
  make_images(
      e, from, to, replace_option(option), [&](const Vec3& x) { return t * difference(x, c) + c; },
      t, Routine::PNCD, 118);
}

// CPG: copies of atoms from..to.
void copy_atoms(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, to = s.atom_count;
  if (!read_or_stop(e, kAtomRange, from, to)) return;
  to = std::min(to, s.atom_count);
  if (from < 1 || to < from) {
    e.fail(Routine::PNCD, 120, kMsgParams);
    return;
  }
  for (int32_t n = from; n <= to; ++n) {
    if (s.atom_count >= kMaxAtoms) {
      e.fail(Routine::PNCD, 125, kMsgParamsFull);
      return;
    }
    const Atom a = s.atom(n);
    s.atom(++s.atom_count) = a;
  }
}

// SP: the point register at the weighted centre of codes.
void place_point_at_centre(Engine& e) {
  std::array<int32_t, 72> v{};  // code, weight, code, weight, ...
  const int n = read_params(e, kWeightedCodes, v);
  if (read_failed(e, n)) return;
  Vec3 sum{0, 0, 0};
  float total = 0;
  int next_group = 1;
  for (int i = 0; i < n; i += 2) {
    int32_t typed = v[static_cast<size_t>(i)];
    if (typed == 0) typed = group_code(e, next_group++);
    const float w = i + 1 < n ? static_cast<float>(v[static_cast<size_t>(i + 1)]) : 100.0f;
    Vec3 p;
    if (!code_at(e, typed, 0, p)) return;
    for (size_t k = 0; k < 3; ++k) sum[k] += w * p[k];
    total += w;
  }
  if (!(total > 0)) {
    e.fail(Routine::PNCD, 130, kMsgParams);
    return;
  }
  set_point_fractional(e, {sum[0] / total, sum[1] / total, sum[2] / total});
}

// PP: marks the point register on the page.
void show_point(Engine& e) {
  const Page page = current_page(e);
  const Vec3& v = e.model.point_view;
  const float q = page.perspective(v[2]).value_or(1.0f);
  e.draw(Primitive::kPointMark,
         Point2{page.origin_x + page.scale * q * v[0], page.origin_y + page.scale * q * v[1]});
  wait_for_answer(e);
}

// SPG: mirror images through the plane through the view centre normal to a screen axis.
void make_mirror_images(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, typed_to = s.atom_count, axis = 3;
  Text4 option = text4("");
  if (!read_or_stop(e, kMirrorImages, from, typed_to, axis, option)) return;
  const int32_t to = std::min(typed_to, s.atom_count);
  if (from < 1 || typed_to > kMaxAtoms || from > to || axis < 1 || axis > 3) {
    e.fail(Routine::PNCD, 140, kMsgParams);
    return;
  }
  Mat3 mirror;
  mirror(axis - 1, axis - 1) = -1;
  const Mat3 t = fractional_turn(s, mirror);
  const Vec3 c = s.view_centre;
  make_images(
      e, from, to, replace_option(option), [&](const Vec3& x) { return t * difference(x, c) + c; },
      t, Routine::PNCD, 145);
}

// ZG: inversion images through a code.
void make_inversion_images(Engine& e) {
  int32_t from = 0, to = 0, centre = 0;
  Text4 option = text4("");
  if (!read_or_stop(e, kInversionImages, from, to, centre, option)) return;
  if (from > to) return;
  if (from < 1 || to > kMaxAtoms) {
    e.fail(Routine::PNCD, 150, kMsgAtomRange);
    return;
  }
  Vec3 c;
  if (!code_at(e, centre, 1, c)) return;
  make_images(
      e, from, std::min(to, e.current().atom_count), replace_option(option),
      [&](const Vec3& x) {
        return Vec3{2 * c[0] - x[0], 2 * c[1] - x[1], 2 * c[2] - x[2]};
      },
      Mat3::identity(), Routine::PNCD, 155);
}

// XP, XAT: two atoms exchange their positions, radii and displacements (XAT: also names and
// colour numbers).
void exchange_atoms(Engine& e, int32_t all) {
  int32_t n1 = 0, n2 = 0;
  if (!read_or_stop(e, kTwoAtoms, n1, n2)) return;
  if (n1 < 1 || n1 > kMaxAtoms || n2 < 1 || n2 > kMaxAtoms) {
    e.fail(Routine::PNCD, 160, kMsgAtomRange);
    return;
  }
  Structure& s = e.current();
  Atom& a = s.atom(n1);
  Atom& b = s.atom(n2);
  std::swap(a.x, b.x);
  std::swap(a.y, b.y);
  std::swap(a.z, b.z);
  std::swap(a.r, b.r);
  std::swap(a.displacement, b.displacement);
  if (all != 0) {
    std::swap(a.name, b.name);
    std::swap(a.ext, b.ext);
    std::swap(a.type, b.type);
    std::swap(a.colour, b.colour);
  }
  s.invalidate_positions();
}

// MVP: atoms from..to move to stand just before atom `before`.
void move_atoms(Engine& e) {
  int32_t from = 0, to = 0, before = 0;
  const int n = read_params(e, kMoveAtoms, from, to, before);
  if (read_failed(e, n)) return;
  if (n == 2) {
    before = to;
    to = from;
  }
  Structure& s = e.current();
  if (n < 2 || from < 1 || to < from || to > s.atom_count || before < 1 ||
      before > s.atom_count + 1 || (before >= from && before <= to)) {
    e.fail(Routine::PNCD, 170, kMsgParams);
    return;
  }
  if (before == to + 1) return;
  // A cyclic turn of the slots between the target and the block.
  const size_t lo = static_cast<size_t>(std::min(from, before) - 1);
  const size_t hi = static_cast<size_t>(std::max(to + 1, before) - 1);
  s.atom(static_cast<int32_t>(hi));  // the storage holds every slot of the turn
  auto first = s.atoms.begin() + static_cast<std::ptrdiff_t>(lo);
  auto last = s.atoms.begin() + static_cast<std::ptrdiff_t>(hi);
  if (before < from)
    std::rotate(first, s.atoms.begin() + (from - 1), last);
  else
    std::rotate(first, s.atoms.begin() + to, last);
  s.invalidate_positions();
}

// PREL: the point register moves by a vector in the view frame.
void move_point(Engine& e) {
  Vec3 v{0, 0, 0};
  if (!read_or_stop(e, kPosition, v)) return;
  set_point_view(e, e.model.point_view + v);
}

// DGV: rotated images about the axis through two codes.
void make_images_about_axis(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, to = s.atom_count, c1 = 0, c2 = 0;
  float degrees = e.model.last_angle;
  Text4 option = text4("");
  if (!read_or_stop(e, kAxisImages, from, to, c1, c2, degrees, option)) return;
  if (from < 1 || to > s.atom_count || from > to) {
    e.fail(Routine::PNCD, 180, kMsgParams);
    return;
  }
  Vec3 p1, p2;
  if (!axis_codes(e, c1, c2, p1, p2)) return;
  const std::optional<Mat3> t = turn_about_axis(e, p1, p2, degrees, Routine::PNCD, 185);
  if (!t) return;
  make_images(
      e, from, to, replace_option(option),
      [&](const Vec3& x) { return *t * difference(x, p1) + p1; }, *t, Routine::PNCD, 188);
}

// SPC, KUSP: the point register at the centre of the entries of atoms n1..n2, weighted by r.
void place_point_at_set_centre(Engine& e, int32_t in_front) {
  int32_t n1 = 1, n2 = e.current().atom_count;
  if (!read_or_stop(e, kSetAtoms, n1, n2)) return;
  point_at_set_centre(e, n1, n2, in_front != 0);
}

// DKV: the view turns about the axis from p1 to p2.
void turn_view_about_axis(Engine& e) {
  int32_t code1 = 0, code2 = 0;
  float degrees = e.model.last_angle;
  if (!read_or_stop(e, kViewAxis, code1, code2, degrees)) return;
  Vec3 p1, p2;
  if (!axis_codes(e, code1, code2, p1, p2)) return;
  Structure& s = e.current();
  const std::optional<Mat3> t = turn_about_axis(e, p1, p2, -degrees, Routine::PNCD, 210);
  if (!t) return;
  // The centre and the points one unit along the screen x and y axes, turned (Cartesian).
  const Mat3 tc = s.basis * *t * transpose(s.reciprocal_basis);  // M T M^-1
  const Vec3 c = s.basis * s.view_centre, a1 = s.basis * p1;
  const Mat3& o = e.model.orientation;
  auto turned = [&](const Vec3& x) { return tc * difference(x, a1) + a1; };
  const Vec3 c2 = turned(c);
  const Vec3 x2 = turned(c + Vec3{o(0, 0), o(0, 1), o(0, 2)});
  const Vec3 y2 = turned(c + Vec3{o(1, 0), o(1, 1), o(1, 2)});
  const std::optional<Mat3> o2 =
      orientation_from_directions(difference(x2, c2), difference(y2, c2));
  if (!o2) return;
  e.model.orientation = *o2;
  s.view_centre = transpose(s.reciprocal_basis) * c2;
  update_views(e);
}

// DPV: the point register turns about the axis from p1 to p2.
void turn_point_about_axis(Engine& e) {
  int32_t c1 = 0, c2 = 0;
  float degrees = e.model.last_angle;
  if (!read_or_stop(e, kPointAxis, c1, c2, degrees)) return;
  Vec3 p1, p2;
  if (!axis_codes(e, c1, c2, p1, p2)) return;
  const std::optional<Mat3> t = turn_about_axis(e, p1, p2, degrees, Routine::PNCD, 220);
  if (!t) return;
  set_point_fractional(e, *t * difference(e.model.point, p1) + p1);
}

// PTTR: p := G p (the view coordinates stay).
void multiply_point_by_metric(Engine& e) {
  e.model.point = e.current().metric * e.model.point;
  wait_for_answer(e);
}

// ---- module 2 ----

// Moves each atom of the group at most once by the displacement worked out at its image; for a
// turn (t set) about centre c the displacement tensors turn with it.
void move_group(Engine& e, const std::optional<Vec3>& shift, const Mat3& t, const Vec3& c) {
  Structure& s = e.current();
  std::unordered_set<int32_t> moved;
  for (int32_t code : e.group_codes) {
    ResolvedCode r;
    if (!decode_code(e, code, r)) return;
    if (!moved.insert(r.parts.atom).second) continue;
    const Vec3 x = code_position(s, r.parts);
    const Vec3 delta = shift ? *shift : difference(t * difference(x, c) + c, x);
    const Mat3 w = s.op(r.parts.op).rotation();
    Mat3 w_inverse;
    if (std::fabs(invert(w, w_inverse)) < 1e-20f) {
      e.displayf("(A,I4)", {" Singular operation:", r.parts.op});
      e.abort_silently();
      return;
    }
    Atom& a = s.atom(r.parts.atom);
    a.set_position(a.position() + w_inverse * delta);
    if (!shift && a.displacement.kind == 8) turn_axes(a.displacement, w_inverse * t * w);
  }
}

void invalidate(Engine& e) {
  e.current().invalidate_positions();
}

// VGC, VGCT: the group moves by a vector in the view frame or in fractional coordinates.
void shift_group(Engine& e, int32_t fractional) {
  invalidate(e);
  Vec3 v{0, 0, 0};
  if (!read_or_stop(e, kPosition, v)) return;
  const Structure& s = e.current();
  const Vec3 d = fractional != 0 ? v : transpose(s.view_inverse) * v;
  move_group(e, d, Mat3::identity(), {0, 0, 0});
}

// One pointer position whose key is the space; false when it was cancelled ("!").
bool pointer_position(Engine& e, PointerAnswer& a) {
  for (;;) {
    if (e.poll_interrupt() == kInterruptCode) return false;
    a = e.pointer_input();
    // No answer at all (a surface that takes no pointer input) ends like the cancel.
    if (a.key == kPointerCancel || a.key == 0) return false;
    if (a.key == kPointerClick) return true;
  }
}

// The vector shown by two pointer positions at the depth of the point register (view frame).
bool pointer_vector(Engine& e, Vec3& out) {
  PointerAnswer a, b;
  if (!pointer_position(e, a) || !pointer_position(e, b)) return false;
  const float d = e.settings.viewing_distance;
  const float q = d > 0 ? (d - e.model.point_view[2]) / d : 1.0f;
  const float scale = e.drawing.scale != 0 ? e.drawing.scale : 1.0f;
  out = {(b.x - a.x) * q / scale, (b.y - a.y) * q / scale, 0};
  return true;
}

// VM: the group moves by a vector shown with the pointer.
void shift_group_by_pointer(Engine& e) {
  invalidate(e);
  Vec3 d;
  if (!pointer_vector(e, d)) return;
  move_group(e, transpose(e.current().view_inverse) * d, Mat3::identity(), {0, 0, 0});
}

// EGCB: the labels of the group's codes leave the label rules.
void remove_group_labels(Engine& e) {
  invalidate(e);
  GroupList& list = e.current_drawing().group_list;
  const std::unordered_set<int32_t> group(e.group_codes.begin(), e.group_codes.end());
  for (auto it = list.begin(); it != list.end();) {
    if (LabelRule* l = it->as<LabelRule>()) {
      std::erase_if(l->labels, [&group](const Label& x) { return group.count(x.code) != 0; });
      if (l->labels.empty()) {
        it = list.erase(it);
        continue;
      }
    }
    ++it;
  }
}

// PM: the point register at a pointer position, at its depth.
void place_point_by_pointer(Engine& e) {
  invalidate(e);
  const PointerAnswer a = e.pointer_input();
  if (a.key != kPointerClick) return;
  const Page page = current_page(e);
  const float q = page.perspective(e.model.point_view[2]).value_or(1.0f);
  const float s = page.scale != 0 ? page.scale : 1.0f;
  Vec3 v = e.model.point_view;
  v[0] = (a.x - page.origin_x) / (q * s);
  v[1] = (a.y - page.origin_y) / (q * s);
  set_point_view(e, v);
}

void remember_turn(Engine& e, const Mat3& t, const Vec3& c) {
  e.editing.last_turn = t;
  e.editing.last_turn_centre = c;
  e.editing.turn_set = true;
}

// DGC: the group turns about a screen axis through the view centre.
void turn_group(Engine& e) {
  invalidate(e);
  int32_t axis = 0;
  float degrees = e.model.last_angle;
  if (!read_or_stop(e, kAxisAngle, axis, degrees)) return;
  e.model.last_angle = degrees;
  if (axis < 1 || axis > 3) {
    e.fail(Routine::PKED, 260, kMsgAxes);
    return;
  }
  const Structure& s = e.current();
  const Mat3 t = fractional_turn(s, screen_rotation(axis, degrees));
  if (e.settings.more > 0) {
    e.display(" Rotation matrix (fractional):");
    for (int r = 0; r < 3; ++r) e.displayf("(3F10.5)", {t(r, 0), t(r, 1), t(r, 2)});
  }
  remember_turn(e, t, s.view_centre);
  move_group(e, std::nullopt, t, s.view_centre);
}

// DGCV: the group turns about the axis from c1 to c2.
void turn_group_about_axis(Engine& e) {
  invalidate(e);
  int32_t c1 = 0, c2 = 0;
  float degrees = e.model.last_angle;
  if (!read_or_stop(e, kGroupAxis, c1, c2, degrees)) return;
  Vec3 p1, p2;
  if (!axis_codes(e, c1, c2, p1, p2)) return;
  const std::optional<Mat3> t = turn_about_axis(e, p1, p2, degrees, Routine::PKED, 270);
  if (!t) return;
  remember_turn(e, *t, p1);
  move_group(e, std::nullopt, *t, p1);
}

// VSFT: a label or text moves by a vector shown with the pointer.
void move_label(Engine& e) {
  invalidate(e);
  int32_t number = 0, position = 1;
  if (!read_or_stop(e, kLabel, number, position)) return;
  GroupList& list = e.current_drawing().group_list;
  if (number == 0) {
    for (size_t i = 0; i < list.size() && number == 0; ++i)
      if (list[i].as<TextRule>() && !list[i].disabled()) number = static_cast<int32_t>(i + 1);
  }
  if (number < 1 || number > static_cast<int32_t>(list.size())) {
    e.fail(Routine::PKED, 280, kMsgParams);
    return;
  }
  PlotRule& rule = list[static_cast<size_t>(number - 1)];
  float* xoff = nullptr;
  float* yoff = nullptr;
  int32_t code = 0;
  if (LabelRule* l = rule.as<LabelRule>()) {
    if (position < 1 || position > static_cast<int32_t>(l->labels.size())) {
      e.fail(Routine::PKED, 285, kMsgParams);
      return;
    }
    Label& label = l->labels[static_cast<size_t>(position - 1)];
    code = label.code;
    xoff = &label.xoff;
    yoff = &label.yoff;
  } else if (TextRule* t = rule.as<TextRule>()) {
    code = t->c2 != 0 ? t->c2 : t->c1;
    xoff = &t->xoff;
    yoff = &t->yoff;
  } else {
    e.fail(Routine::PKED, 290, kMsgParams);
    return;
  }
  Vec3 p;
  if (!code_at(e, code, 1, p)) return;
  set_point_fractional(e, p);
  Vec3 d;
  if (!pointer_vector(e, d)) return;
  *xoff += d[0];
  *yoff += d[1];
}

// DTG: the turn of the last DGC or DGCV again, about the same centre. The vector it reads is
// taken for the form of the command only.
void repeat_turn(Engine& e) {
  invalidate(e);
  Vec3 v{0, 0, 0};
  if (!read_or_stop(e, kPosition, v)) return;
  if (!e.editing.turn_set) {
    e.fail(Routine::PKED, 300, kMsgParams);
    return;
  }
  move_group(e, std::nullopt, e.editing.last_turn, e.editing.last_turn_centre);
}

constexpr CommandRow kPointRows[] = {
    {"P", 901, set_point_in_view, {kPosition, "set the point register (view frame, A)"}},
    {"PT", 902, set_point, {kPosition, "set the point register (fractional x, y, z)"}},
    {"OP", 903, list_point, {"", "", "list the point register"}},
    {"PL", 904, locate_point, {kCode, "the point register at a code"}},
    {"DP", 905, turn_point, {kAxisAngle, "turn the point register about a screen axis"}},
    {"DG",
     906,
     make_rotated_images,
     {kRotatedImages, "rotated images of atoms about a screen axis"}},
    {"CPG", 907, copy_atoms, {kAtomRange, "copies of atoms from..to"}},
    {"SP",
     908,
     place_point_at_centre,
     {kWeightedCodes, "the point register at a weighted centre of codes"}},
    {"PP", 909, show_point, {"", "", "mark the point register on the page"}},
    {"SPG",
     910,
     make_mirror_images,
     {kMirrorImages, "mirror images of atoms through a screen plane"}},
    {"ZG",
     911,
     make_inversion_images,
     {kInversionImages, "inversion images of atoms through a code"}},
    {"XP", 912, exchange_atoms, 0, {kTwoAtoms, "exchange the positions of two atoms"}},
    {"XAT", 913, exchange_atoms, 1, {kTwoAtoms, "exchange two atoms"}},
    {"MVP", 914, move_atoms, {kMoveAtoms, "move atoms to stand before another atom"}},
    {"PREL", 917, move_point, {kPosition, "move the point register (view frame, A)"}},
    {"DGV", 918, make_images_about_axis, {kAxisImages, "rotated images about the axis p1-p2"}},
    {"SPC",
     919,
     place_point_at_set_centre,
     0,
     {kSetAtoms, "the point register at the centre of the current set"}},
    {"KUSP",
     920,
     place_point_at_set_centre,
     1,
     {kSetAtoms, "view centre at the front of the centre of the current set"}},
    {"DKV", 921, turn_view_about_axis, {kViewAxis, "turn the view about p1-p2"}},
    {"DPV", 923, turn_point_about_axis, {kPointAxis, "turn the point register about p1-p2"}},
    {"PTTR", 924, multiply_point_by_metric, {"", "", "the point register times the metric tensor"}},
};

constexpr CommandRow kPointerRows[] = {
    {"VGC", 201, shift_group, 0, {kPosition, "move the group (view frame, A)"}},
    {"VM",
     202,
     shift_group_by_pointer,
     After::kEndCheck,
     {"", "", "move the group with the pointer"}},
    {"EGCB",
     203,
     remove_group_labels,
     After::kEndCheck,
     {"", "", "remove the labels of the group's codes"}},
    {"VGCT", 204, shift_group, 1, {kPosition, "move the group (fractional)"}},
    {"PM",
     205,
     place_point_by_pointer,
     After::kEndCheck,
     {"", "", "place the point register with the pointer"}},
    {"DGC", 206, turn_group, {kAxisAngle, "turn the group about a screen axis"}},
    {"DGCV", 207, turn_group_about_axis, {kGroupAxis, "turn the group about the axis c1-c2"}},
    {"VSFT", 208, move_label, {kLabel, "move a label or text with the pointer"}},
    {"DTG", 209, repeat_turn, {kPosition, "repeat the last turn of the group"}},
};

}  // namespace

bool point_at_set_centre(Engine& e, int32_t n1, int32_t n2, bool in_front) {
  Structure& s = e.current();
  const size_t first = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1);
  if (first >= s.codes.size()) {
    e.fail(Routine::PNCD, 190, kMsgMissingCodes);
    return false;
  }
  refresh_positions(s);
  Vec3 sum{0, 0, 0};
  float total = 0, depth = 0;
  bool any = false;
  for (size_t i = first; i < s.codes.size(); ++i) {
    const int32_t n = code_atom(s.codes[i]);
    if (n < n1 || n > n2) continue;
    const float w = s.atom(n).r;
    const Vec3& p = s.code_positions[i];
    for (size_t k = 0; k < 3; ++k) sum[k] += w * p[k];
    total += w;
    const float z = view_frame(s, p)[2];
    depth = any ? std::max(depth, z) : z;
    any = true;
  }
  if (total == 0) {
    e.fail(Routine::PNCD, 195, kMsgParams);
    return false;
  }
  set_point_fractional(e, {sum[0] / total, sum[1] / total, sum[2] / total});
  if (!in_front) return true;
  Vec3 pv = e.model.point_view;
  pv[2] = depth;
  set_point_view(e, pv);
  s.view_centre = e.model.point;
  update_views(e);
  set_point_fractional(e, e.model.point);
  return true;
}

extern const ModuleRows kPointModule{9, kPointRows};
extern const ModuleRows kPointerEditModule{2, kPointerRows};

}  // namespace latix
