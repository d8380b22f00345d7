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

bool valid_slot(int32_t n) {
  return n >= 1 && n <= kMaxAtoms;
}

// The slot number a new plane takes unless one is typed: the atom count + 1.
Word next_slot(Engine& e) {
  return Word::of_int(following(e.current().atom_count));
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

void write_label(Atom& a, const Word& name, const Word& ext) {
  a.set_name(name.as_text());
  a.ext = text4(ext.as_text());
}

void clear_style(Atom& a) {
  a.colour = 0;
  a.displacement.kind = 0;
}

// EP: the plane through three atom codes.
void plane_through_codes(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 6> v{Word::of_int(0), Word::of_int(0),       Word::of_int(0),
                        next_slot(e),    Word::of_text("UNDF"), Word::of_text("    ")};
  const int n = e.read(v, "4CAAE", "c1,c2,c3,No,name,ext.?$");
  if (read_failed(e, n)) return;
  const int32_t slot = v[3].as_int();
  if (n < 3 || !valid_slot(slot)) {
    e.fail(kRoutine, 58, kMsgParams);
    return;
  }
  std::array<Vec3, 3> p;
  for (int i = 0; i < 3; ++i)
    if (!code_cartesian(e, v[static_cast<size_t>(i)].as_int(), i + 1, i + 1,
                        p[static_cast<size_t>(i)]))
      return;
  const std::optional<Plane> plane = plane_through(p[0], p[1], p[2]);
  if (!plane) {
    e.fail(kRoutine, 93, kMsgCoplanar);
    return;
  }
  Atom& a = write_plane(s, slot, *plane);
  if (v[4].as_text() != "UNDF") {
    write_label(a, v[4], v[5]);
    clear_style(a);
  }
  a.type = upper(a.name);
}

// The items of EML, FACE and EMP: h, k, l, then d (EML, FACE) or the code c (EMP), the slot
// number and the label, with the unit normal of (h k l).
struct MillerItems {
  std::array<Word, 7> v;
  int32_t slot = 0;
  Vec3 normal{0, 0, 0};
};

// Reads and checks the items; false when the command ends.
bool read_miller_items(Engine& e, bool through_code, MillerItems& m) {
  std::array<Word, 7>& v = m.v;
  v = {Word::of_real(0), Word::of_real(0),      Word::of_real(0),     Word::of_real(0),
       next_slot(e),     Word::of_text("UNDF"), Word::of_text("    ")};
  if (through_code) v[3] = Word::of_int(0);
  const int n = through_code ? e.read(v, "3F2CAAE", "h,k,l,c,Nr,name,ext.?$")
                             : e.read(v, "4FIAAE", "h,k,l,d,Nr,name,ext.?$");
  if (read_failed(e, n)) return false;
  // EMP needs its code, EML and FACE all four numbers.
  if (through_code && e.reader.counts[1] < 1) {
    e.fail(kRoutine, 174, kMsgParams);
    return false;
  }
  m.slot = v[4].as_int();
  const std::optional<Vec3> normal =
      miller_normal(e.current().reciprocal_basis, {v[0].as_real(), v[1].as_real(), v[2].as_real()});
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
  write_label(a, m.v[5], m.v[6]);
  clear_style(a);
}

// EML, FACE: the plane (h k l) at distance d from the origin (FACE: d times the FACF factor).
void miller_plane(Engine& e, bool face) {
  MillerItems m;
  if (!read_miller_items(e, false, m)) return;
  float d = m.v[3].as_real();
  if (face) d *= e.settings.facf;
  write_miller_plane(e, m, {m.normal, d});
}

void lattice_plane(Engine& e) {
  miller_plane(e, false);
}
void crystal_face(Engine& e) {
  miller_plane(e, true);
}

// EMP: the plane (h k l) through atom code c.
void miller_plane_through_code(Engine& e) {
  MillerItems m;
  if (!read_miller_items(e, true, m)) return;
  Vec3 x;
  if (!code_cartesian(e, m.v[3].as_int(), 1, 4, x)) return;
  write_miller_plane(e, m, plane_through_point(m.normal, x));
}

// PEEE: the common point of three planes into the point register.
void three_planes_point(Engine& e) {
  const Structure& s = e.current();
  std::array<Word, 3> v{Word::of_int(0), Word::of_int(0), Word::of_int(0)};
  const int n = e.read(v, "3IE", "e1,e2,e3?$");
  if (read_failed(e, n)) return;
  if (n < 3) {
    e.fail(kRoutine, 205, kMsgParams);
    return;
  }
  for (const Word& w : v)
    if (!valid_slot(w.as_int())) {
      e.fail(kRoutine, 213, kMsgAtomRange);
      return;
    }
  Vec3 x;
  const float det = common_point(plane_of(s.atom(v[0].as_int())), plane_of(s.atom(v[1].as_int())),
                                 plane_of(s.atom(v[2].as_int())), x);
  if (std::fabs(det) <= kVertexDeterminant) {
    e.fail(kRoutine, 232, kMsgNoPoint);
    return;
  }
  set_point_cartesian(e, x);
}

// LEP: the distance of atom code c from plane e.
void distance_from_plane(Engine& e) {
  std::array<Word, 2> v{Word::of_int(0), Word::of_int(0)};
  const int n = e.read(v, "2CE", "e,c?$");
  if (read_failed(e, n)) return;
  if (n < 2) {
    e.fail(kRoutine, 248, kMsgParams);
    return;
  }
  const int32_t plane = v[0].as_int();
  if (!valid_slot(plane)) {
    e.fail(kRoutine, 254, kMsgAtomRange);
    return;
  }
  Vec3 x;
  if (!code_cartesian(e, v[1].as_int(), 2, 2, x)) return;
  const float d = std::fabs(signed_distance(plane_of(std::as_const(e.current()).atom(plane)), x));
  e.editing.last_distance = d;
  e.displayf("('Distance =',f7.2)", {d});
}

// PVE: where the line p1-p2 meets plane e, into the point register.
void line_plane_point(Engine& e) {
  std::array<Word, 3> v{Word::of_int(0), Word::of_int(0), Word::of_int(0)};
  if (read_failed(e, e.read(v, "3CE", "p1,p2,e?$"))) return;
  const int32_t plane = v[2].as_int();
  if (!valid_slot(plane)) {
    e.fail(kRoutine, 278, kMsgParams);
    return;
  }
  Vec3 p1, p2;
  if (!code_cartesian(e, v[0].as_int(), 1, 1, p1) || !code_cartesian(e, v[1].as_int(), 2, 2, p2))
    return;
  const std::optional<Vec3> x =
      line_meets_plane(p1, p2, plane_of(std::as_const(e.current()).atom(plane)));
  if (!x) {
    e.fail(kRoutine, 302, kMsgNoPoint);
    return;
  }
  set_point_cartesian(e, *x);
}

// GESP: the vertices of the convex body bounded by planes e1..e2 around the point p.
void body_vertices(Engine& e) {
  const Structure& s = e.current();
  std::array<Word, 4> v{Word::of_int(2), Word::of_int(e.settings.spst), Word::of_int(s.atom_count),
                        Word::of_real(0.001f)};
  if (read_failed(e, e.read(v, "3CFE", "p, e1,e2, tol?$"))) return;
  find_vertices(e, v[0].as_int(), v[1].as_int(), v[2].as_int(), v[3].as_real());
}

// EL: the foot of the perpendicular from the origin onto plane No, into the point register.
void plane_foot_point(Engine& e) {
  int32_t n = 0;
  if (read_failed(e, e.read_int(n, "IE", "No.?$"))) return;
  if (!valid_slot(n)) {
    e.fail(kRoutine, 420, kMsgParams);
    return;
  }
  const Plane p = plane_of(std::as_const(e.current()).atom(n));
  set_point_cartesian(e, p.normal * p.distance);
}

// Reads "No.,name,ext." for ESP and SKE; false when the command ends. `named` tells whether a
// name was given.
bool read_slot_and_name(Engine& e, std::array<Word, 3>& v, bool& named) {
  v = {next_slot(e), Word::of_text("    "), Word::of_text("    ")};
  if (read_failed(e, e.read(v, "JAAE", "No.,name,ext.?$"))) return false;
  named = e.reader.counts[1] > 0;
  if (!valid_slot(v[0].as_int())) {
    e.fail(kRoutine, 442, kMsgParams);
    return false;
  }
  return true;
}

// ESP: the plane through the point register, perpendicular to its direction from the origin.
void plane_from_point(Engine& e) {
  std::array<Word, 3> v;
  bool named = false;
  if (!read_slot_and_name(e, v, named)) return;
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
  Atom& a = write_plane(s, v[0].as_int(), {w * (1.0f / len), d});
  clear_style(a);
  if (named) write_label(a, v[1], v[2]);
}

// SKE: the plane through the view centre, perpendicular to the viewing direction.
void plane_of_screen(Engine& e) {
  std::array<Word, 3> v;
  bool named = false;
  if (!read_slot_and_name(e, v, named)) return;
  Structure& s = e.current();
  const Mat3& o = e.model.orientation;
  const Vec3 toward_viewer{o(2, 0), o(2, 1), o(2, 2)};
  Plane p{toward_viewer, -view_frame(s, {0, 0, 0})[2]};
  if (p.distance < 0) p = {p.normal * -1.0f, -p.distance};
  Atom& a = write_plane(s, v[0].as_int(), p);
  if (named) write_label(a, v[1], v[2]);
}

// Reads "ne1,ne2" (defaults `from` and 0); both must name atoms held (message 16).
bool read_plane_pair(Engine& e, int32_t from, int32_t& n1, int32_t& n2) {
  std::array<Word, 2> v{Word::of_int(from), Word::of_int(0)};
  if (read_failed(e, e.read(v, "2IE", "ne1,ne2?$"))) return false;
  n1 = v[0].as_int();
  n2 = v[1].as_int();
  const int32_t count = e.current().atom_count;
  if (n1 < 1 || n1 > count || n2 < 1 || n2 > count) {
    e.fail(kRoutine, 606, kMsgParams);
    return false;
  }
  return true;
}

// WEE: the angle between two planes.
void angle_of_planes(Engine& e) {
  int32_t n1 = 0, n2 = 0;
  if (!read_plane_pair(e, 0, n1, n2)) return;
  const Structure& s = e.current();
  const float angle = angle_between(plane_of(s.atom(n1)), plane_of(s.atom(n2)));
  e.model.last_angle = angle;
  e.displayf("('Angle:',f7.2)", {angle});
}

// CVNT: planes ne1..ne2 become points, the feet of their perpendiculars from the origin.
void planes_to_points(Engine& e) {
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
void points_to_planes(Engine& e) {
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
void perpendicular_plane(Engine& e) {
  std::array<Word, 6> v{Word::of_int(0),       Word::of_int(0),       Word::of_real(0),
                        Word::of_text("    "), Word::of_text("    "), next_slot(e)};
  if (read_failed(e, e.read(v, "2CFAAIE", "c1,c2,f,name,ext.,pos?$"))) return;
  const bool named = e.reader.counts[2] > 0;
  const int32_t slot = v[5].as_int();
  if (!valid_slot(slot)) {
    e.fail(kRoutine, 558, kMsgParams);
    return;
  }
  Vec3 p1, p2;
  if (!code_cartesian(e, v[0].as_int(), 1, 1, p1) || !code_cartesian(e, v[1].as_int(), 2, 2, p2))
    return;
  const Vec3 w = difference(p2, p1);
  const float len = length(w);
  if (len == 0.0f) {
    e.fail(kRoutine, 581, kMsgCoplanar);
    return;
  }
  const float f = v[2].as_real();
  const Vec3 q{(p1[0] + p2[0]) / 2 + f * w[0], (p1[1] + p2[1]) / 2 + f * w[1],
               (p1[2] + p2[2]) / 2 + f * w[2]};
  Atom& a = write_plane(e.current(), slot, plane_through_point(w * (1.0f / len), q));
  a.colour = 0;
  if (named) write_label(a, v[3], v[4]);
}

constexpr CommandRow kRows[] = {
    {"EP",
     5101,
     plane_through_codes,
     {"4CAAE", "c1,c2,c3,No,name,ext.?$", "plane through three atom codes"}},
    {"EML",
     5102,
     lattice_plane,
     {"4FIAAE", "h,k,l,d,Nr,name,ext.?$", "plane (h k l) at distance d from the origin"}},
    {"EMP",
     5103,
     miller_plane_through_code,
     {"3F2CAAE", "h,k,l,c,Nr,name,ext.?$", "plane (h k l) through atom code c"}},
    {"PEEE",
     5104,
     three_planes_point,
     {"3IE", "e1,e2,e3?$", "common point of three planes into the point register"}},
    {"LEP", 5105, distance_from_plane, {"2CE", "e,c?$", "distance of atom code c from plane e"}},
    {"PVE",
     5106,
     line_plane_point,
     {"3CE", "p1,p2,e?$", "where the line p1-p2 meets plane e, into the point register"}},
    {"GESP",
     5107,
     body_vertices,
     {"3CFE", "p, e1,e2, tol?$", "vertices of the body bounded by planes e1..e2 around p"}},
    {"EL",
     5108,
     plane_foot_point,
     {"IE", "No.?$", "foot of the perpendicular from the origin into the point register"}},
    {"ESP",
     5109,
     plane_from_point,
     {"JAAE", "No.,name,ext.?$", "plane through the point register"}},
    {"WEE", 5110, angle_of_planes, {"2IE", "ne1,ne2?$", "angle between two planes"}},
    {"FACE",
     5111,
     crystal_face,
     {"4FIAAE", "h,k,l,d,Nr,name,ext.?$", "crystal face (h k l), d times the FACF factor"}},
    {"SKE",
     5112,
     plane_of_screen,
     {"JAAE", "No.,name,ext.?$", "plane through the view centre, facing the viewer"}},
    {"CVNT", 5113, planes_to_points, {"2IE", "ne1,ne2?$", "planes ne1..ne2 to points"}},
    {"CVNK",
     5114,
     points_to_planes,
     {"2IE", "ne1,ne2?$", "atoms ne1..ne2 to planes perpendicular to their direction"}},
    {"ENP",
     5115,
     perpendicular_plane,
     {"2CFAAIE", "c1,c2,f,name,ext.,pos?$", "plane perpendicular to the line c1-c2"}},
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
