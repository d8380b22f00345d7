/*
 * Works out ball volumes, rigid placements of fragments and symmetry averages, going from
 * fractional to Cartesian coordinates wherever a length or an angle matters. On the symmetry side,
 * element_operation makes an operation from a described element, close_group multiplies operations
 * into a full group, and idealised_positions averages atoms over a group; symmetry_of_positions
 * gets its operations from spglib instead. A symmetry step that cannot be done returns an empty
 * optional. Structures are only read, so storing new positions is left to the caller.
 */
#include "chemistry/geometry_tools.h"

#include <spglib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "core/format.h"

namespace latix {

namespace {

// M^-1 = B^T.
Mat3 to_fractional(const Structure& s) {
  return transpose(s.reciprocal_basis);
}

// The right-handed turn by `radians` about the unit vector u.
Mat3 turn_about(const Vec3& u, float radians) {
  // Rodrigues' formula; u must have length 1 or the result is no rotation. A quarter turn about z
  // has r(1, 0) = 1, so it takes x onto y.
  const float c = std::cos(radians), sn = std::sin(radians), t = 1 - c;
  Mat3 r;
  r(0, 0) = t * u[0] * u[0] + c;
  r(0, 1) = t * u[0] * u[1] - sn * u[2];
  r(0, 2) = t * u[0] * u[2] + sn * u[1];
  r(1, 0) = t * u[0] * u[1] + sn * u[2];
  r(1, 1) = t * u[1] * u[1] + c;
  r(1, 2) = t * u[1] * u[2] - sn * u[0];
  r(2, 0) = t * u[0] * u[2] - sn * u[1];
  r(2, 1) = t * u[1] * u[2] + sn * u[0];
  r(2, 2) = t * u[2] * u[2] + c;
  return r;
}

// The least turn that takes the unit vector a onto the unit vector b.
Mat3 turn_onto(const Vec3& a, const Vec3& b) {
  const Vec3 v = cross(a, b);
  // The sine and cosine together give atan2 an angle that stays accurate near 0 and 180 degrees,
  // where an arc cosine loses digits.
  const float c = dot(a, b), sn = length(v);
  if (sn > 1e-6f) return turn_about(v * (1 / sn), std::atan2(sn, c));
  if (c > 0) return Mat3::identity();
  // opposite: half a turn about an axis normal to a
  Vec3 e{1, 0, 0};
  // The coordinate axis along which a has its smallest component is taken, so the cross product
  // below cannot vanish.
  if (std::fabs(a[1]) < std::fabs(a[0]) && std::fabs(a[1]) <= std::fabs(a[2])) e = {0, 1, 0};
  if (std::fabs(a[2]) < std::fabs(a[0]) && std::fabs(a[2]) < std::fabs(a[1])) e = {0, 0, 1};
  Vec3 n = cross(a, e);
  return turn_about(n * (1 / length(n)), kPi);
}

// The fractional part, also for negative x: -0.25 gives 0.75. Rounding can yield exactly 1 for a
// tiny negative x, which is why PositionIndex::cell clamps its result.
float reduced(float x) {
  x = into_reach(x);
  return x - std::floor(x);
}

// Translations compared modulo lattice vectors.
bool same_operation(const SymOp& x, const SymOp& y) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      if (std::fabs(x.w(r, c) - y.w(r, c)) > 1e-3f) return false;
    float d = x.t(r) - y.t(r);
    // Taking off the nearest integer makes 0.9999 and 0.0001 equal: their difference 0.9998
    // becomes -0.0002.
    d -= std::round(d);
    if (std::fabs(d) > 1e-3f) return false;
  }
  return true;
}

// The operation that applies y first and then x. Its translation is reduced into the cell, which
// keeps repeated products from growing.
SymOp product(const SymOp& x, const SymOp& y) {
  SymOp p;
  const Mat3 w = x.rotation() * y.rotation();
  Vec3 t = x.rotation() * y.translation() + x.translation();
  for (float& v : t) v = reduced(v);
  p.set(w, t);
  return p;
}

// Atoms of one type found near a fractional position, through a grid over the cell.
class PositionIndex {
 public:
  // Keeps references to s and atoms, so both must outlive the index and stay unchanged while it is
  // used.
  PositionIndex(const Structure& s, const std::vector<int32_t>& atoms, float tolerance)
      : s_(s), atoms_(atoms), tolerance_(tolerance) {
    const float recip[3] = {s.reciprocal.a, s.reciprocal.b, s.reciprocal.c};
    for (size_t i = 0; i < 3; ++i) {
      // The inverse of f is the spacing of the lattice planes over the tolerance, so a grid cell
      // is at least one tolerance wide and the neighbouring cells suffice for a search. A spacing
      // of 8 with tolerance 0.25 gives 32 cells. The upper bound of 64 must match the base used in
      // pack.
      const float f = tolerance * recip[i];
      cells_[i] = f > 0 ? std::clamp(static_cast<int>(1.0f / f), 1, 64) : 64;
    }
    for (size_t m = 0; m < atoms.size(); ++m) grid_[key(s.atom(atoms[m]).position())].push_back(m);
  }
  // The index (into `atoms`) of the atom of `type` nearest to p within the tolerance, with the
  // lattice vector that takes it there; -1 when none.
  int find(const Vec3& p, const Text4& type, Vec3& shift) const {
    int best = -1;
    // Starting at the tolerance lets an atom exactly that far away still count. On a grid of one
    // or two cells the wrapped neighbours repeat, which does no harm as only the nearest atom is
    // kept.
    float best_d = tolerance_;
    const std::array<int, 3> c = cell(p);
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j)
        for (int k = -1; k <= 1; ++k) {
          const auto it = grid_.find(pack({c[0] + i, c[1] + j, c[2] + k}));
          if (it == grid_.end()) continue;
          for (size_t m : it->second) {
            const Atom& a = s_.atom(atoms_[m]);
            if (a.type != type) continue;
            Vec3 d = difference(p, a.position());
            Vec3 l;
            for (size_t q = 0; q < 3; ++q) {
              // A difference that is not finite gets no lattice shift; its distance then fails the
              // comparison below, so the atom is never chosen.
              l[q] = std::isfinite(d[q]) ? std::round(d[q]) : 0.0f;
              d[q] -= l[q];
            }
            const Vec3 cd = s_.basis * d;
            const float dist = length(cd);
            if (dist <= best_d) {
              best_d = dist;
              best = static_cast<int>(m);
              shift = l;
            }
          }
        }
    return best;
  }

 private:
  const Structure& s_;
  const std::vector<int32_t>& atoms_;
  float tolerance_;
  std::array<int, 3> cells_{1, 1, 1};
  std::map<int64_t, std::vector<size_t>> grid_;
  std::array<int, 3> cell(const Vec3& p) const {
    std::array<int, 3> c{};
    for (size_t i = 0; i < 3; ++i)
      c[i] = std::clamp(static_cast<int>(reduced(p[i]) * static_cast<float>(cells_[i])), 0,
                        cells_[i] - 1);
    return c;
  }
  int64_t pack(std::array<int, 3> c) const {
    // Wraps neighbours across the cell faces: with 32 cells, index -1 becomes 31 and 32 becomes 0.
    for (size_t i = 0; i < 3; ++i) c[i] = ((c[i] % cells_[i]) + cells_[i]) % cells_[i];
    return (static_cast<int64_t>(c[0]) * 64 + c[1]) * 64 + c[2];
  }
  int64_t key(const Vec3& p) const { return pack(cell(p)); }
};

}  // namespace

// Adds the full balls and takes off, for each ordered pair that overlaps, the cap of ball a beyond
// the plane where the two surfaces meet. The second ball's cap goes when the pair comes up the
// other way round. Two unit balls 1 apart give 8.378 - 2 * 0.654 = 7.069.
MoleculeVolume molecule_volume(const std::vector<Ball>& balls) {
  MoleculeVolume out;
  double v = 0;
  for (size_t i = 0; i < balls.size(); ++i) {
    const Ball& a = balls[i];
    v += 4.0f / 3.0f * kPi * a.r * a.r * a.r;
    for (size_t j = 0; j < balls.size(); ++j) {
      if (j == i) continue;
      const Ball& b = balls[j];
      const float reach = a.r + b.r;
      const Vec3 d3 = difference(a.at, b.at);
      if (std::fabs(d3[0]) > reach || std::fabs(d3[1]) > reach || std::fabs(d3[2]) > reach)
        continue;
      const float d = length(d3);
      if (d > reach) continue;
      // One ball lies within the other, so there are no caps and the pair is reported with no
      // volume set. Coinciding centres always end here, which keeps the division by d below from
      // meeting zero.
      if (d <= std::fabs(a.r - b.r)) {
        out.inside = std::make_pair(a.code, b.code);
        return out;
      }
      // Height of the cap: for two unit balls 1 apart, h = 1 - 1 / 2 = 0.5.
      const float h = a.r - (d * d + a.r * a.r - b.r * b.r) / (2 * d);
      v -= kPi / 3 * h * h * (3 * a.r - h);
    }
  }
  out.volume = static_cast<float>(v);
  return out;
}

std::optional<float> attachment_distance(const GeometryState& g, const Text4& a, const Text4& b) {
  for (const AttachmentPair& p : g.attachment)
    if ((p.a == a && p.b == b) || (p.a == b && p.b == a)) return p.distance;
  return std::nullopt;
}

// A pair matches in either order. A full table refuses new pairs only; a pair it already holds can
// still be changed.
bool set_attachment_distance(GeometryState& g, const Text4& a, const Text4& b, float d) {
  for (AttachmentPair& p : g.attachment)
    if ((p.a == a && p.b == b) || (p.a == b && p.b == a)) {
      p.distance = d;
      return true;
    }
  if (static_cast<int>(g.attachment.size()) >= kMaxAttachmentPairs) return false;
  g.attachment.push_back({a, b, d});
  return true;
}

Vec3 RigidMotion::apply(const Vec3& x) const {
  return turn * x + shift;
}

// The motion, in fractional coordinates, that puts cz1 at distance d from cu1 towards cu2 and
// turns the fragment so that cz2 points back at cu1. With cu1 at the origin, the bond along x, d =
// 1.5 and cz2 at 1.0 from cz1, they land at x = 1.5 and 0.5. Either pair of points coinciding
// leaves no direction and is refused.
std::optional<RigidMotion> attachment_motion(const Structure& s, const Vec3& cz1, const Vec3& cz2,
                                             const Vec3& cu1, const Vec3& cu2, float d) {
  const Mat3& m = s.basis;
  const Vec3 z1 = m * cz1, u1 = m * cu1;
  const Vec3 fragment = difference(m * cz2, z1), bond = difference(m * cu2, u1);
  const float lf = length(fragment), lb = length(bond);
  if (!(lf > 1e-6f) || !(lb > 1e-6f)) return std::nullopt;
  const Vec3 along = bond * (1 / lb);
  const Mat3 r = turn_onto(fragment * (1 / lf), along * -1);
  const Vec3 place = u1 + along * d;
  const Mat3 back = to_fractional(s);
  RigidMotion motion;
  motion.turn = back * r * m;
  // The turn is about the origin, so the shift must also make up for where it carries z1.
  motion.shift = back * difference(place, r * z1);
  return motion;
}

std::optional<SymOp> element_operation(const Structure& s, int32_t kind, int32_t direction,
                                       const Vec3& point, const Vec3& glide, float tolerance) {
  const int32_t order = std::abs(kind);
  if (direction < 1 || direction > 3 ||
      !(order == 1 || order == 2 || order == 3 || order == 4 || order == 6))
    return std::nullopt;
  Vec3 axis = s.basis.column(direction - 1);
  const float l = length(axis);
  if (!(l > 0)) return std::nullopt;
  Mat3 r = turn_about(axis * (1 / l), 2 * kPi / static_cast<float>(order));
  if (kind < 0)
    for (float& v : r.a) v = -v;
  // In fractional coordinates a symmetry of the lattice has an integer matrix, so the entries show
  // whether the cell permits the element. A fourfold axis along c with a = 10 and b = 10.5 gives
  // -1.05 and 0.952, accepted and rounded at tolerance 0.1; b = 12 gives -1.2 and is refused.
  Mat3 w = to_fractional(s) * r * s.basis;
  for (float& v : w.a) {
    const float n = std::round(v);
    if (!(std::fabs(v - n) <= tolerance)) return std::nullopt;
    v = n == 0 ? 0 : n;
  }
  SymOp op;
  // This translation leaves `point` fixed before the glide is added: an inversion at x = 0.25 gets
  // 0.5.
  Vec3 t = difference(point, w * point) + glide;
  for (float& v : t) v = reduced(v);
  op.set(w, t);
  return op;
}

std::optional<std::vector<SymOp>> close_group(const std::vector<SymOp>& generators) {
  std::vector<SymOp> group{SymOp::identity()};
  auto add = [&group](const SymOp& op) {
    for (const SymOp& g : group)
      if (same_operation(g, op)) return true;
    // Reached only by a new operation, so a full group still accepts repeats and closure fails
    // only when it would need more than kMaxSymOps.
    if (static_cast<int>(group.size()) >= kMaxSymOps) return false;
    group.push_back(op);
    return true;
  };
  for (const SymOp& g : generators)
    if (!add(product(g, SymOp::identity()))) return std::nullopt;
  // The group grows while it is walked, so new members are multiplied in turn until nothing new
  // appears. From a fourfold axis, 4 * 4 adds the twofold turn and 2 * 4 the remaining one, making
  // four operations.
  for (size_t i = 0; i < group.size(); ++i)
    for (size_t j = 0; j <= i; ++j) {
      if (!add(product(group[i], group[j])) || !add(product(group[j], group[i])))
        return std::nullopt;
    }
  return group;
}

// Positions come back in the order of `atoms`, with the tolerance in Cartesian length. The group
// must be closed for the averaged atoms to map onto each other. Under an inversion at the origin,
// atoms at x = 0.10 and -0.12 become 0.11 and -0.11.
std::optional<std::vector<Vec3>> idealised_positions(const Structure& s,
                                                     const std::vector<int32_t>& atoms,
                                                     const std::vector<SymOp>& group,
                                                     float tolerance) {
  const PositionIndex index(s, atoms, tolerance);
  std::vector<Vec3> out;
  out.reserve(atoms.size());
  for (int32_t n : atoms) {
    const Atom& a = s.atom(n);
    Vec3 mean{0, 0, 0};
    for (const SymOp& g : group) {
      const Vec3 image = g.apply(a.position());
      Vec3 shift;
      const int m = index.find(image, a.type, shift);
      // One atom without a partner of its type refuses the whole set, so no partly averaged result
      // is returned.
      if (m < 0) return std::nullopt;
      // the partner, at the image, carried back by the operation
      const Vec3 partner = s.atom(atoms[static_cast<size_t>(m)]).position() + shift;
      Mat3 inverse;
      if (std::fabs(invert(g.rotation(), inverse)) < 1e-6f) return std::nullopt;
      mean = mean + inverse * difference(partner, g.translation());
    }
    out.push_back(mean * (1.0f / static_cast<float>(group.size())));
  }
  return out;
}

std::optional<std::vector<SymOp>> symmetry_of_positions(const Structure& s,
                                                        const std::vector<int32_t>& atoms,
                                                        float tolerance, float angle) {
  if (atoms.empty()) return std::nullopt;
  const size_t n = atoms.size();
  double lattice[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) lattice[r][c] = s.basis(r, c);
  std::vector<double> positions(3 * n);
  std::vector<int> types(n);
  std::map<std::string, int> type_ids;
  for (size_t i = 0; i < n; ++i) {
    const Atom& a = s.atom(atoms[i]);
    for (size_t q = 0; q < 3; ++q) positions[3 * i + q] = reduced(a.position()[q]);
    // The map's size before insertion is the next free number, and a type met before keeps its
    // first one.
    types[i] = type_ids.emplace(to_string(a.type), static_cast<int>(type_ids.size())).first->second;
  }
  // Room for 48 rotations combined with as many pure translations as there are atoms, capped at
  // 1000 atoms' worth to bound the buffers.
  const int max_size = static_cast<int>(std::min<size_t>(48 * n, 48 * 1000));
  std::vector<int> rotations(static_cast<size_t>(max_size) * 9);
  std::vector<double> translations(static_cast<size_t>(max_size) * 3);
  const int count =
      spgat_get_symmetry(reinterpret_cast<int(*)[3][3]>(rotations.data()),
                         reinterpret_cast<double(*)[3]>(translations.data()), max_size, lattice,
                         reinterpret_cast<double(*)[3]>(positions.data()), types.data(),
                         static_cast<int>(n), tolerance, angle);
  if (count < 1) return std::nullopt;
  std::vector<SymOp> ops;
  for (int k = 0; k < count; ++k) {
    Mat3 w;
    Vec3 t;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c)
        w(r, c) = static_cast<float>(rotations[static_cast<size_t>(9 * k + 3 * r + c)]);
      t[static_cast<size_t>(r)] =
          reduced(static_cast<float>(translations[static_cast<size_t>(3 * k + r)]));
    }
    SymOp op;
    op.set(w, t);
    ops.push_back(op);
  }
  return ops;
}

std::vector<std::string> attachment_lines(const GeometryState& g) {
  // A symbol that would not read back as one word is written quoted, followed by a blank.
  auto word = [](const Text4& t) {
    const std::string s = to_string(t);
    const size_t end = s.find_last_not_of(' ');
    bool plain = end != std::string::npos;
    for (size_t i = 0; plain && i <= end; ++i)
      plain = (s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= '0' && s[i] <= '9');
    return plain ? s : quote_text(s.substr(0, end == std::string::npos ? 0 : end + 1)) + " ";
  };
  std::vector<std::string> lines;
  for (const AttachmentPair& p : g.attachment)
    lines.push_back("VDGD " + word(p.a) + " " + word(p.b) + fmt("(F6.3)", {p.distance}));
  return lines;
}

// A zero code at either end means there is no frame to write.
std::optional<std::string> ortep_frame_line(const GeometryState& g) {
  if (g.frame.c1 == 0 || g.frame.c2 == 0) return std::nullopt;
  return fmt("(A,2I10,2I4)", {"  218", g.frame.c1, g.frame.c2, g.frame.colour, g.frame.thickness});
}

}  // namespace latix
