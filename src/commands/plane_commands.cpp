// Module 51: planes kept in atom slots. Planes through atoms, from Miller indices, through the
// point register or the view centre; distances of atoms from planes, angles between planes,
// intersections (into the point register) and the vertices of the convex body a set of planes
// bounds, which become new atoms.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "commands/calls.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "commands/view_calls.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "model/atom_code.h"
#include "model/planes.h"

namespace latix {

namespace {

constexpr Routine kRoutine = Routine::EHND;
constexpr float kVertexRadius = 0.3f;

constexpr Params kThreeCodes{"4CAAE", "c1,c2,c3,No,name,ext.?$"};
constexpr Params kMillerDistance{"4FIAAE", "h,k,l,d,Nr,name,ext.?$"};
constexpr Params kMillerCode{"3F2CAAE", "h,k,l,c,Nr,name,ext.?$"};
constexpr Params kThreePlanes{"3IE", "e1,e2,e3?$"};
constexpr Params kPlaneAndCode{"2CE", "e,c?$"};
constexpr Params kLineAndPlane{"3CE", "p1,p2,e?$"};
constexpr Params kBody{"3CFE", "p, e1,e2, tol?$"};
constexpr Params kPlaneNumber{"IE", "No.?$"};
constexpr Params kSlotAndName{"JAAE", "No.,name,ext.?$"};
constexpr Params kPlanePair{"2IE", "ne1,ne2?$"};
constexpr Params kPerpendicular{"2CFAAIE", "c1,c2,f,name,ext.,pos?$"};

bool valid_slot(int32_t n) {
  return n >= 1 && n <= kMaxAtoms;
}

// The slot number a new plane takes unless one is typed: the atom count + 1.
int32_t next_slot(Engine& e) {
  return following(e.current().atom_count);
}

// The Cartesian position of a typed code, decoded in work slot `slot` (a code given as 0 takes
// code `group_index` of the group of codes). False when the decoder refused it (its message is
// written and the command ends).
bool code_cartesian(Engine& e, int32_t typed, int group_index, int slot, Vec3& out) {
  if (typed == 0) typed = group_code(e, group_index);
  DecoderSlots d;
  d.code[static_cast<size_t>(slot - 1)] = typed;
  if (!decode(e, d, kDecodeTyped | kDecodePosition | kDecodeCartesian, slot)) return false;
  out = d.cartesian;
  return true;
}

// The point register at a Cartesian point.
void set_point_cartesian(Engine& e, const Vec3& x) {
  set_point_fractional(e, transpose(e.current().reciprocal_basis) * x);
}

// Writes the plane into slot n; a slot beyond the atom count raises the count to it (the slots
// between keep what they held).
Atom& write_plane(Structure& s, int32_t n, const Plane& p) {
  Atom& a = s.atom(n);
  a.set_position(p.normal);
  a.r = p.distance;
  s.atom_count = std::max(s.atom_count, n);
  s.invalidate_positions();
  return a;
}

void write_label(Atom& a, const Text4& name, const Text4& ext) {
  a.set_name(to_string(name));
  a.ext = ext;
}

void clear_style(Atom& a) {
  a.colour = 0;
  a.displacement.kind = 0;
}

// EP: the plane through three atom codes.
void enter_plane_through_codes(Engine& e) {
  Structure& s = e.current();
  std::array<int32_t, 3> codes{0, 0, 0};
  int32_t slot = next_slot(e);
  Text4 name = text4("UNDF"), ext = text4("");
  const int n = read_params(e, kThreeCodes, codes, slot, name, ext);
  if (read_failed(e, n)) return;
  if (n < 3 || !valid_slot(slot)) {
    e.fail(kRoutine, 58, kMsgParams);
    return;
  }
  std::array<Vec3, 3> p;
  for (int i = 0; i < 3; ++i)
    if (!code_cartesian(e, codes[static_cast<size_t>(i)], i + 1, i + 1, p[static_cast<size_t>(i)]))
      return;
  const std::optional<Plane> plane = plane_through(p[0], p[1], p[2]);
  if (!plane) {
    e.fail(kRoutine, 93, kMsgCoplanar);
    return;
  }
  Atom& a = write_plane(s, slot, *plane);
  if (name != text4("UNDF")) {
    write_label(a, name, ext);
    clear_style(a);
  }
  a.type = upper(a.name);
}

// The items of EML, FACE and EMP: h, k, l, then d (EML, FACE) or the code c (EMP), the slot
// number and the label, with the unit normal of (h k l).
struct MillerItems {
  Vec3 hkl{0, 0, 0};
  float d = 0;
  int32_t code = 0;
  int32_t slot = 0;
  Text4 name = text4("UNDF"), ext = text4("");
  Vec3 normal{0, 0, 0};
};

// Reads and checks the items; false when the command ends.
bool read_miller_items(Engine& e, bool through_code, MillerItems& m) {
  m.slot = next_slot(e);
  const int n = through_code ? read_params(e, kMillerCode, m.hkl, m.code, m.slot, m.name, m.ext)
                             : read_params(e, kMillerDistance, m.hkl, m.d, m.slot, m.name, m.ext);
  if (read_failed(e, n)) return false;
  // EMP needs its code, EML and FACE all four numbers.
  if (through_code && e.reader.counts[1] < 1) {
    e.fail(kRoutine, 174, kMsgParams);
    return false;
  }
  const std::optional<Vec3> normal = miller_normal(e.current().reciprocal_basis, m.hkl);
  if ((!through_code && n < 4) || !valid_slot(m.slot) || !normal) {
    e.fail(kRoutine, 58, kMsgParams);
    return false;
  }
  m.normal = *normal;
  return true;
}

// Writes the plane with the label read (or "UNDF" and blank), colour number and displacement
// kind 0.
void write_miller_plane(Engine& e, const MillerItems& m, const Plane& p) {
  Atom& a = write_plane(e.current(), m.slot, p);
  write_label(a, m.name, m.ext);
  clear_style(a);
}

// EML, FACE (face 1): the plane (h k l) at distance d from the origin (FACE: d times the FACF
// factor).
void enter_miller_plane(Engine& e, int32_t face) {
  MillerItems m;
  if (!read_miller_items(e, false, m)) return;
  float d = m.d;
  if (face != 0) d *= e.settings.facf;
  write_miller_plane(e, m, {m.normal, d});
}

// EMP: the plane (h k l) through atom code c.
void enter_miller_plane_through_code(Engine& e) {
  MillerItems m;
  if (!read_miller_items(e, true, m)) return;
  Vec3 x;
  if (!code_cartesian(e, m.code, 1, 4, x)) return;
  write_miller_plane(e, m, plane_through_point(m.normal, x));
}

// PEEE: the common point of three planes into the point register.
void intersect_three_planes(Engine& e) {
  const Structure& s = e.current();
  std::array<int32_t, 3> planes{0, 0, 0};
  const int n = read_params(e, kThreePlanes, planes);
  if (read_failed(e, n)) return;
  if (n < 3) {
    e.fail(kRoutine, 205, kMsgParams);
    return;
  }
  for (int32_t plane : planes)
    if (!valid_slot(plane)) {
      e.fail(kRoutine, 213, kMsgAtomRange);
      return;
    }
  Vec3 x;
  const float det = common_point(plane_of(s.atom(planes[0])), plane_of(s.atom(planes[1])),
                                 plane_of(s.atom(planes[2])), x);
  if (std::fabs(det) <= kVertexDeterminant) {
    e.fail(kRoutine, 232, kMsgNoPoint);
    return;
  }
  set_point_cartesian(e, x);
}

// LEP: the distance of atom code c from plane e.
void show_distance_from_plane(Engine& e) {
  int32_t plane = 0, code = 0;
  const int n = read_params(e, kPlaneAndCode, plane, code);
  if (read_failed(e, n)) return;
  if (n < 2) {
    e.fail(kRoutine, 248, kMsgParams);
    return;
  }
  if (!valid_slot(plane)) {
    e.fail(kRoutine, 254, kMsgAtomRange);
    return;
  }
  Vec3 x;
  if (!code_cartesian(e, code, 2, 2, x)) return;
  const float d = std::fabs(signed_distance(plane_of(std::as_const(e.current()).atom(plane)), x));
  e.editing.last_distance = d;
  e.displayf("('Distance =',f7.2)", {d});
}

// PVE: where the line p1-p2 meets plane e, into the point register.
void intersect_line_and_plane(Engine& e) {
  int32_t c1 = 0, c2 = 0, plane = 0;
  if (!read_or_stop(e, kLineAndPlane, c1, c2, plane)) return;
  if (!valid_slot(plane)) {
    e.fail(kRoutine, 278, kMsgParams);
    return;
  }
  Vec3 p1, p2;
  if (!code_cartesian(e, c1, 1, 1, p1) || !code_cartesian(e, c2, 2, 2, p2)) return;
  const std::optional<Vec3> x =
      line_meets_plane(p1, p2, plane_of(std::as_const(e.current()).atom(plane)));
  if (!x) {
    e.fail(kRoutine, 302, kMsgNoPoint);
    return;
  }
  set_point_cartesian(e, *x);
}

// GESP: the vertices of the convex body bounded by planes e1..e2 around the point p.
void build_body_vertices(Engine& e) {
  int32_t p = 2, e1 = e.settings.spst, e2 = e.current().atom_count;
  float tol = 0.001f;
  if (!read_or_stop(e, kBody, p, e1, e2, tol)) return;
  find_vertices(e, p, e1, e2, tol);
}

// EL: the foot of the perpendicular from the origin onto plane No, into the point register.
void move_point_to_plane_foot(Engine& e) {
  int32_t n = 0;
  if (!read_or_stop(e, kPlaneNumber, n)) return;
  if (!valid_slot(n)) {
    e.fail(kRoutine, 420, kMsgParams);
    return;
  }
  const Plane p = plane_of(std::as_const(e.current()).atom(n));
  set_point_cartesian(e, p.normal * p.distance);
}

// "No.,name,ext." of ESP and SKE; `named` tells whether a name was given.
struct SlotAndName {
  int32_t slot = 0;
  Text4 name = text4(""), ext = text4("");
  bool named = false;
};

// Reads the slot and the label; false when the command ends.
bool read_slot_and_name(Engine& e, SlotAndName& v) {
  v.slot = next_slot(e);
  if (!read_or_stop(e, kSlotAndName, v.slot, v.name, v.ext)) return false;
  v.named = e.reader.counts[1] > 0;
  if (!valid_slot(v.slot)) {
    e.fail(kRoutine, 442, kMsgParams);
    return false;
  }
  return true;
}

// ESP: the plane through the point register, perpendicular to its direction from the origin.
void enter_plane_through_point(Engine& e) {
  SlotAndName v;
  if (!read_slot_and_name(e, v)) return;
  Structure& s = e.current();
  const float d = length(e.model.point_view);
  if (d == 0.0f) {
    e.fail(kRoutine, 466, kMsgCoplanar);
    return;
  }
  const Vec3 w = s.basis * e.model.point;
  const float len = length(w);
  if (len == 0.0f) {
    e.fail(kRoutine, 481, kMsgCoplanar);
    return;
  }
  Atom& a = write_plane(s, v.slot, {w * (1.0f / len), d});
  clear_style(a);
  if (v.named) write_label(a, v.name, v.ext);
}

// SKE: the plane through the view centre, perpendicular to the viewing direction.
void enter_screen_plane(Engine& e) {
  SlotAndName v;
  if (!read_slot_and_name(e, v)) return;
  Structure& s = e.current();
  const Mat3& o = e.model.orientation;
  const Vec3 toward_viewer{o(2, 0), o(2, 1), o(2, 2)};
  Plane p{toward_viewer, -view_frame(s, {0, 0, 0})[2]};
  if (p.distance < 0) p = {p.normal * -1.0f, -p.distance};
  Atom& a = write_plane(s, v.slot, p);
  if (v.named) write_label(a, v.name, v.ext);
}

// Reads "ne1,ne2" (defaults `from` and 0); both must name atoms held (message 16).
bool read_plane_pair(Engine& e, int32_t from, int32_t& n1, int32_t& n2) {
  n1 = from;
  n2 = 0;
  if (!read_or_stop(e, kPlanePair, n1, n2)) return false;
  const int32_t count = e.current().atom_count;
  if (n1 < 1 || n1 > count || n2 < 1 || n2 > count) {
    e.fail(kRoutine, 606, kMsgParams);
    return false;
  }
  return true;
}

// WEE: the angle between two planes.
void show_angle_of_planes(Engine& e) {
  int32_t n1 = 0, n2 = 0;
  if (!read_plane_pair(e, 0, n1, n2)) return;
  const Structure& s = e.current();
  const float angle = angle_between(plane_of(s.atom(n1)), plane_of(s.atom(n2)));
  e.model.last_angle = angle;
  e.displayf("('Angle:',f7.2)", {angle});
}

// CVNT: planes ne1..ne2 become points, the feet of their perpendiculars from the origin.
void convert_planes_to_points(Engine& e) {
  int32_t n1 = 0, n2 = 0;
  if (!read_plane_pair(e, e.settings.spst, n1, n2)) return;
  Structure& s = e.current();
  const Mat3 to_fractional = transpose(s.reciprocal_basis);
  for (int32_t m = n1; m <= n2; ++m) {
    Atom& a = s.atom(m);
    const Plane p = plane_of(a);
    a.set_position(to_fractional * (p.normal * p.distance));
    a.r = kVertexRadius;
  }
  s.invalidate_positions();
}

// CVNK: atoms ne1..ne2 become the planes through them perpendicular to their direction from the
// origin. An atom at the origin has no direction: the command is then refused before any atom
// changes.
void convert_points_to_planes(Engine& e) {
  int32_t n1 = 0, n2 = 0;
  if (!read_plane_pair(e, e.settings.spst, n1, n2)) return;
  Structure& s = e.current();
  for (int32_t m = n1; m <= n2; ++m)
    if (length(s.basis * s.atom(m).position()) == 0.0f) {
      e.fail(kRoutine, 631, kMsgCoplanar);
      return;
    }
  for (int32_t m = n1; m <= n2; ++m) {
    Atom& a = s.atom(m);
    const Vec3 w = s.basis * a.position();
    const float len = length(w);
    a.set_position(w * (1.0f / len));
    a.r = len;
  }
  s.invalidate_positions();
}

// ENP: the plane perpendicular to the line c1-c2 through the point (P1 + P2)/2 + f (P2 - P1).
void enter_perpendicular_plane(Engine& e) {
  int32_t c1 = 0, c2 = 0, slot = next_slot(e);
  float f = 0;
  Text4 name = text4(""), ext = text4("");
  if (!read_or_stop(e, kPerpendicular, c1, c2, f, name, ext, slot)) return;
  const bool named = e.reader.counts[2] > 0;
  if (!valid_slot(slot)) {
    e.fail(kRoutine, 558, kMsgParams);
    return;
  }
  Vec3 p1, p2;
  if (!code_cartesian(e, c1, 1, 1, p1) || !code_cartesian(e, c2, 2, 2, p2)) return;
  const Vec3 w = difference(p2, p1);
  const float len = length(w);
  if (len == 0.0f) {
    e.fail(kRoutine, 581, kMsgCoplanar);
    return;
  }
  const Vec3 q{(p1[0] + p2[0]) / 2 + f * w[0], (p1[1] + p2[1]) / 2 + f * w[1],
               (p1[2] + p2[2]) / 2 + f * w[2]};
  Atom& a = write_plane(e.current(), slot, plane_through_point(w * (1.0f / len), q));
  a.colour = 0;
  if (named) write_label(a, name, ext);
}

constexpr CommandRow kRows[] = {
    {"EP", 5101, enter_plane_through_codes, {kThreeCodes, "plane through three atom codes"}},
    {"EML",
     5102,
     enter_miller_plane,
     0,
     {kMillerDistance, "plane (h k l) at distance d from the origin"}},
    {"EMP",
     5103,
     enter_miller_plane_through_code,
     {kMillerCode, "plane (h k l) through atom code c"}},
    {"PEEE",
     5104,
     intersect_three_planes,
     {kThreePlanes, "common point of three planes into the point register"}},
    {"LEP",
     5105,
     show_distance_from_plane,
     {kPlaneAndCode, "distance of atom code c from plane e"}},
    {"PVE",
     5106,
     intersect_line_and_plane,
     {kLineAndPlane, "where the line p1-p2 meets plane e, into the point register"}},
    {"GESP",
     5107,
     build_body_vertices,
     {kBody, "vertices of the body bounded by planes e1..e2 around p"}},
    {"EL",
     5108,
     move_point_to_plane_foot,
     {kPlaneNumber, "foot of the perpendicular from the origin into the point register"}},
    {"ESP", 5109, enter_plane_through_point, {kSlotAndName, "plane through the point register"}},
    {"WEE", 5110, show_angle_of_planes, {kPlanePair, "angle between two planes"}},
    {"FACE",
     5111,
     enter_miller_plane,
     1,
     {kMillerDistance, "crystal face (h k l), d times the FACF factor"}},
    {"SKE",
     5112,
     enter_screen_plane,
     {kSlotAndName, "plane through the view centre, facing the viewer"}},
    {"CVNT", 5113, convert_planes_to_points, {kPlanePair, "planes ne1..ne2 to points"}},
    {"CVNK",
     5114,
     convert_points_to_planes,
     {kPlanePair, "atoms ne1..ne2 to planes perpendicular to their direction"}},
    {"ENP",
     5115,
     enter_perpendicular_plane,
     {kPerpendicular, "plane perpendicular to the line c1-c2"}},
};

}  // namespace

bool find_vertices(Engine& e, int32_t p, int32_t e1, int32_t e2, float tol) {
  Structure& s = e.current();
  e.planes.first_vertex_atom = following(s.atom_count);
  if (e1 < 1 || e2 > kMaxAtoms) {
    e.fail(kRoutine, 347, kMsgParams);
    return false;
  }
  Vec3 point;
  if (!code_cartesian(e, p, 1, 1, point)) return false;
  // The planes as they stand when the search starts.
  std::vector<Plane> planes;
  for (int32_t m = e1; m <= e2; ++m) planes.push_back(plane_of(std::as_const(s).atom(m)));
  const SideSigns signs = side_signs(planes, point, tol);
  for (size_t m = 0; m < signs.sides.size(); ++m)
    s.atom(e1 + static_cast<int32_t>(m)).aux = signs.sides[m];
  if (signs.on_plane) {
    e.displayf("(A,I4,A)", {"The point p may not lay on one of the planes (",
                            e1 + static_cast<int32_t>(*signs.on_plane), ")."});
    e.abort_silently();
    return false;
  }
  if (static_cast<int64_t>(e2) < static_cast<int64_t>(e1) + 2) {
    e.fail(kRoutine, 347, kMsgParams);
    return false;
  }
  const Mat3 to_fractional = transpose(s.reciprocal_basis);
  const float glp = e.settings.glp_tol;
  const int32_t first_new = s.atom_count + 1;
  bool full = false;
  const auto on_vertex = [&](const BodyVertex& v) {
    for (int plane : {v.i, v.j, v.k}) ++s.atom(e1 + plane).colour;
    const Vec3 f = to_fractional * v.point;
    for (int32_t n = first_new; n <= s.atom_count; ++n) {
      const Atom& a = s.atom(n);
      if (std::fabs(a.x - f[0]) <= glp && std::fabs(a.y - f[1]) <= glp &&
          std::fabs(a.z - f[2]) <= glp)
        return true;
    }
    if (s.atom_count >= kMaxAtoms) {
      full = true;
      return false;
    }
    Atom corner;
    corner.set_position(f);
    corner.r = kVertexRadius;
    corner.set_name("EBNE");
    corner.ext = text4("SCHN");
    s.atom(++s.atom_count) = corner;
    return true;
  };
  const VertexSearchEnd end = find_body_vertices(
      planes, signs.sides, tol, on_vertex, [&e] { return e.poll_interrupt() == kInterruptCode; });
  s.invalidate_positions();
  if (full) {
    e.fail(kRoutine, 388, kMsgCodesFull);
    return false;
  }
  if (end == VertexSearchEnd::kInterrupted) {
    e.abort_silently();
    return false;
  }
  return true;
}

extern const ModuleRows kPlaneModule{51, kRows};

}  // namespace latix
