// Module 4: generation of symmetry copies in boxes and spheres (ATB, AKB, AKS, AU, AUW, AUZ,
// AUS, AUF) and the expansion of the asymmetric unit into P1 (MTRI).
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "commands/handlers.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"

namespace latix {

namespace {

// Turns typed commands into searches for symmetry copies of atoms, and expands an atom range to
// the whole cell. The generating commands share one path: read parameters over defaults, fill a
// GenerateRequest for a centre or box, run it and pass the result to report_generation, whose
// false answer ends a loop over centres. Commands that take entries of the current code list as
// centres refresh the positions before each one, since a run can lengthen that list. The expansion
// instead appends images to the atom table, deletes the originals and only then reduces the
// operations to the identity.
constexpr Params kBox{"C2I3FE", "org,from,to,dx,dy,dz?$"};
constexpr Params kCartesianBox{"2I3FE", "from,to,ax,ay,az?$"};
constexpr Params kSphere{"C2I2FE", "org,from,to,d,d2?$"};
constexpr Params kNeighbourhood{"4IFI2FE", "org1,org2,tar1,tar2,dmax,ccentr,dcentr,dmin?$"};
constexpr Params kCycles{"4IFIE", "org1,org2,tar1,tar2,d,ncycl?$"};
constexpr Params kSymbols{"AAF3IE", "sorg,star,dmax <,nghb,from,to>?$"};
constexpr Params kAtomRange{"2IE", "from,to?$"};
constexpr Params kOverlay{"4IFE", "u1,u2,z1,z2,d?$"};

// Centre codes of a command: the typed code, or with 0 every code of the group in turn.
template <typename F>
void for_each_centre(Engine& e, int32_t typed, F&& body) {
  if (typed != 0) {
    ResolvedCode c;
    if (decode_code(e, typed, c)) body(c);
    return;
  }
  // Group codes are counted from 1 and a zero code ends them. A code that cannot be decoded, or a
  // false from body, also ends the loop, so the remaining centres are not tried.
  for (int i = 1;; ++i) {
    int32_t code = group_code(e, i);
    if (code == 0) return;
    ResolvedCode c;
    if (!decode_code(e, code, c)) return;
    if (!body(c)) return;
  }
}

void announce_centre(Engine& e, int32_t index) {
  Structure& s = e.current();
  int32_t code = s.codes[static_cast<size_t>(index - 1)];
  // The index counts from 1 in both lists. The position is read as stored, so callers refresh the
  // positions first.
  const Vec3& p = s.code_positions[static_cast<size_t>(index - 1)];
  e.displayf("(A,I4,A,A,A,3F10.5,A)",
             {"#", index, " #   ", atom_label(s.atom(code_atom(code))) + format_code(code, 12),
              "----", p[0], p[1], p[2], " --- Origin ---"});
}

void generate_in_box(Engine& e) {
  Structure& s = e.current();
  int32_t org = 1, from = e.settings.spst, to = s.atom_count;
  // These are half widths: the default 0.5 reaches half a cell edge to either side of the centre,
  // one full edge in total.
  Vec3 half{0.5f, 0.5f, 0.5f};
  if (!read_or_stop(e, kBox, org, from, to, half)) return;
  Generator g(s);
  for_each_centre(e, org, [&](const ResolvedCode& c) {
    GenerateRequest r = generator_request(e);
    r.from = from;
    r.to = to;
    r.centre = code_position(s, c.parts);
    r.half = half;
    return report_generation(e, g.run(r, generator_hooks(e)));
  });
}

void generate_in_cartesian_box(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, to = s.atom_count;
  Vec3 extent{0, 0, 0};
  const int n = read_params(e, kCartesianBox, from, to, extent);
  if (read_failed(e, n)) return;
  if (n + e.reader.counts[1] < 3) {
    e.fail(Routine::AVBR, 96, kMsgParams);
    return;
  }
  GenerateRequest r = generator_request(e);
  r.shape = GenerateShape::kCartesianBox;
  r.from = from;
  r.to = to;
  // The typed values count from the centre outwards, so 4 spans -4 to 4; the sign of a typed value
  // has no effect.
  r.cartesian_half = {std::fabs(extent[0]), std::fabs(extent[1]), std::fabs(extent[2])};
  r.centre = s.view_centre;
  Mat3 inverse;
  invert(s.view, inverse);
  Vec3 half{0, 0, 0};
  // The generator also needs a box in cell fractions that encloses the Cartesian one. Carrying all
  // eight corners through the inverse view matrix and keeping the largest absolute component per
  // axis gives it. With a first matrix row of (0.1, 0.05, 0) and half widths (2, 4, 1), the corner
  // with all signs positive gives 0.2 + 0.2 = 0.4, so half[0] becomes 0.4.
  for (int corner = 0; corner < 8; ++corner) {
    Vec3 c{(corner & 1) ? r.cartesian_half[0] : -r.cartesian_half[0],
           (corner & 2) ? r.cartesian_half[1] : -r.cartesian_half[1],
           (corner & 4) ? r.cartesian_half[2] : -r.cartesian_half[2]};
    Vec3 f = inverse * c;
    for (size_t i = 0; i < 3; ++i) half[i] = std::max(half[i], std::fabs(f[i]));
  }
  r.half = half;
  report_generation(e, generate(s, r, generator_hooks(e)));
}

void generate_in_sphere(Engine& e) {
  Structure& s = e.current();
  int32_t org = 1, from = e.settings.spst, to = s.atom_count;
  float d = 0, d2 = 0;
  const int n = read_params(e, kSphere, org, from, to, d, d2);
  if (read_failed(e, n)) return;
  if (n < 1) {
    e.fail(Routine::AVBR, 140, kMsgParams);
    return;
  }
  Generator g(s);
  for_each_centre(e, org, [&](const ResolvedCode& c) {
    // The two distances may come in either order. With only d typed, d2 stays 0 and the limits are
    // 0 to d; both 3,5 and 5,3 give 3 to 5.
    GenerateRequest r =
        sphere_request(e, s, code_position(s, c.parts), from, to, std::min(d, d2), std::max(d, d2));
    return report_generation(e, g.run(r, generator_hooks(e)));
  });
}

struct Neighbourhood {
  int32_t org1, org2, tar1, tar2;
  float dmax, dmin;
  bool second = false;
  Vec3 second_centre{0, 0, 0};
  float second_radius = 0;
};

// One AU pass over the entries first..last (or up to the growing end with `grow`).
bool neighbourhood_pass(Engine& e, Generator& g, const Neighbourhood& p, bool grow) {
  Structure& s = e.current();
  int32_t last = static_cast<int32_t>(s.codes.size());
  for (int32_t i = std::max(s.first_code_of_set, 1);; ++i) {
    // With grow the end is read again for each entry, so entries appended by this pass become
    // centres too. Such a pass ends when the list stops growing or report_generation returns
    // false; narrow atom ranges or distances keep it short.
    if (grow) last = static_cast<int32_t>(s.codes.size());
    if (i > last) break;
    int32_t atom = code_atom(s.codes[static_cast<size_t>(i - 1)]);
    if (atom < p.org1 || atom > p.org2) continue;
    // An earlier run of this same loop may have appended entries, and both the announcement and
    // the request read code_positions by index.
    refresh_positions(s);
    if (e.settings.ao != 0) announce_centre(e, i);
    GenerateRequest r = sphere_request(e, s, s.code_positions[static_cast<size_t>(i - 1)], p.tar1,
                                       p.tar2, p.dmin, p.dmax);
    r.second_sphere = p.second;
    r.second_centre = p.second_centre;
    r.second_radius = p.second_radius;
    if (!report_generation(e, g.run(r, generator_hooks(e)))) return false;
  }
  return true;
}

// AU, AUW (grow 1: the pass follows the list as it grows).
void generate_around_entries(Engine& e, int32_t grow) {
  Structure& s = e.current();
  std::array<int32_t, 4> range{e.settings.spst, s.atom_count, e.settings.spst, s.atom_count};
  // The default second radius is the longest cell edge. It takes effect only when ccentr is
  // positive, because otherwise the second sphere stays switched off.
  float dmax = 3.0f, dcentr = std::max({s.cell.a, s.cell.b, s.cell.c}), dmin = 0;
  int32_t ccentr = 0;
  if (!read_or_stop(e, kNeighbourhood, range, dmax, ccentr, dcentr, dmin)) return;
  Neighbourhood p{range[0], range[1], range[2], range[3], dmax, dmin};
  if (ccentr > 0) {
    ResolvedCode c;
    if (!decode_code(e, ccentr, c)) return;
    p.second = true;
    p.second_centre = code_position(s, c.parts);
    p.second_radius = dcentr;
  }
  Generator g(s);
  neighbourhood_pass(e, g, p, grow != 0);
}

void generate_in_cycles(Engine& e) {
  Structure& s = e.current();
  int32_t o1 = e.settings.spst, o2 = s.atom_count, t1 = e.settings.spst, t2 = s.atom_count;
  float d = 3.0f;
  int32_t ncycl = 2;
  if (!read_or_stop(e, kCycles, o1, o2, t1, t2, d, ncycl)) return;
  if (o1 < 1 || o1 > o2 || o2 > s.atom_count || t1 < 1 || t1 > t2 || t2 > s.atom_count) {
    e.fail(Routine::AVBR, 280, kMsgParams);
    return;
  }
  Neighbourhood p{o1, o2, t1, t2, d, 0.0f};
  Generator g(s);
  // Each pass fixes its end at the start, so entries made in one pass serve as centres from the
  // next one on. With ncycl 2, the first pass adds neighbours of the starting entries and the
  // second goes over old and new entries alike. A count of zero or less generates nothing.
  for (int32_t pass = 0; pass < ncycl; ++pass)
    if (!neighbourhood_pass(e, g, p, false)) return;
}

void generate_by_symbols(Engine& e) {
  Structure& s = e.current();
  Text4 typed_sorg = text4(""), typed_star = text4("");
  float dmax = 0;
  int32_t nghb = 1, typed_from = e.settings.spst, typed_to = s.atom_count;
  if (!read_or_stop(e, kSymbols, typed_sorg, typed_star, dmax, nghb, typed_from, typed_to)) return;
  const Text4 sorg = upper(typed_sorg), star = upper(typed_star);
  // A missing or non-positive distance is replaced by the bond distance of the two symbols. This
  // must come before the requests, which use dmax both as radius and as neighbour distance.
  if (dmax <= 0) dmax = bond_distance(e, sorg, star);
  // The atom range is clipped to the existing atoms rather than rejected; a range that ends up
  // empty generates nothing.
  const int32_t from = std::max(typed_from, 1), to = std::min(typed_to, s.atom_count);
  Generator g(s);
  // The end is fixed before the loop, so entries appended here do not become centres in the same
  // command.
  const int32_t last = static_cast<int32_t>(s.codes.size());
  for (int32_t i = std::max(s.first_code_of_set, 1); i <= last; ++i) {
    if (s.atom(code_atom(s.codes[static_cast<size_t>(i - 1)])).type != sorg) continue;
    refresh_positions(s);
    if (e.settings.ao != 0) announce_centre(e, i);
    GenerateRequest r =
        sphere_request(e, s, s.code_positions[static_cast<size_t>(i - 1)], 0, 0, 0.0f, dmax);
    // The request carries nghb - 1 further positions, taken from entries of the same type later in
    // the list. With nghb 3 and four such entries, the second one gets the third and fourth, while
    // the third finds only one partner and is skipped.
    if (nghb > 1) {
      r.neighbour_distance = dmax;
      for (int32_t j = i + 1; j <= last && static_cast<int32_t>(r.neighbours.size()) < nghb - 1;
           ++j)
        if (s.atom(code_atom(s.codes[static_cast<size_t>(j - 1)])).type == sorg)
          r.neighbours.push_back(s.code_positions[static_cast<size_t>(j - 1)]);
      if (static_cast<int32_t>(r.neighbours.size()) < nghb - 1) continue;
    }
    for (int32_t n = from; n <= to; ++n) {
      if (s.atom(n).type != star) continue;
      // Atoms of the wanted type need not be adjacent in the table, so the one request is reused
      // with a range of a single atom; centre, radius and neighbours stay the same.
      r.from = r.to = n;
      if (!report_generation(e, g.run(r, generator_hooks(e)))) return;
    }
  }
}

// The images MTRI has made so far, in a grid of cells one limit wide: an image lies within the
// limit of another along every axis only when their cells differ by at most one along each.
// Only an image of the same atom (its Name and ext) takes a place: atoms of other names that
// share a site (substitutional disorder, Sn and In on one site) are all kept.
class MadeImages {
 public:
  explicit MadeImages(const Vec3& limit) : limit_(limit) {
    // The negated test also catches NaN. Without a positive limit on every axis the grid is
    // switched off: nothing is stored, no place counts as taken, and cell never divides by zero.
    for (float l : limit)
      if (!(l > 0)) usable_ = false;
  }
  bool taken(const Structure& s, const Atom& source, const Vec3& p) const {
    if (!usable_) return false;
    const std::array<int64_t, 3> c = cell(p);
    for (int64_t i = -1; i <= 1; ++i)
      for (int64_t j = -1; j <= 1; ++j)
        for (int64_t k = -1; k <= 1; ++k) {
          // The neighbouring cells must be searched as well, since two close positions can fall on
          // either side of a cell border.
          const auto it = cells_.find(key({c[0] + i, c[1] + j, c[2] + k}));
          if (it == cells_.end()) continue;
          for (int32_t m : it->second) {
            const Atom& a = s.atom(m);
            if (a.name != source.name || a.ext != source.ext) continue;
            // The coordinates decide, not the shared cell. The test is strict and separate for
            // each axis, so with limits of 0.02 an offset of 0.015 along all three axes still
            // matches.
            if (std::fabs(a.x - p[0]) < limit_[0] && std::fabs(a.y - p[1]) < limit_[1] &&
                std::fabs(a.z - p[2]) < limit_[2])
              return true;
          }
        }
    return false;
  }
  // Only the atom number is stored, and taken reads the coordinates back from the structure. The
  // atom must therefore already stand at p and must keep its number while the grid is in use.
  void add(int32_t m, const Vec3& p) {
    if (usable_) cells_[key(cell(p))].push_back(m);
  }

 private:
  Vec3 limit_;
  bool usable_ = true;
  std::unordered_map<int64_t, std::vector<int32_t>> cells_;
  std::array<int64_t, 3> cell(const Vec3& p) const {
    std::array<int64_t, 3> c{};
    // Rounding down keeps cells equally wide on both sides of zero. With a limit of 0.02, a
    // coordinate of 0.05 falls in cell 2.
    for (size_t i = 0; i < 3; ++i)
      c[i] = static_cast<int64_t>(std::floor(static_cast<double>(p[i]) / limit_[i]));
    return c;
  }
  static int64_t key(const std::array<int64_t, 3>& c) {
    // Each index keeps its low 21 bits, so the three fit side by side in 63 bits. The cell below
    // zero is -1, which becomes 2097151. Indices that differ by a multiple of 2^21 share a key,
    // which costs only extra comparisons because taken checks the coordinates.
    return (c[0] & 0x1FFFFF) | ((c[1] & 0x1FFFFF) << 21) | ((c[2] & 0x1FFFFF) << 42);
  }
};

void expand_to_p1(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, to = s.atom_count;
  if (!read_or_stop(e, kAtomRange, from, to)) return;
  if (from < 1 || to < from || to > s.atom_count) {
    e.fail(Routine::AVBR, 374, kMsgParams);
    return;
  }
  // A table that overflows leaves the structure as it was.
  const Structure before = s;
  // Multiplying by the reciprocal lengths turns a distance of 0.2 into a fraction for each axis: a
  // reciprocal length of 0.1 gives 0.02.
  const Vec3 limit{0.2f * s.reciprocal.a, 0.2f * s.reciprocal.b, 0.2f * s.reciprocal.c};
  MadeImages made(limit);
  for (int32_t n = from; n <= to; ++n) {
    for (int32_t k = 1; k <= std::max(s.op_count, 1); ++k) {
      const SymOp& op = s.op(k);
      Vec3 p = op.apply(s.atom(n).position());
      for (float& x : p) {
        // Brings the coordinate into the range from 0 up to 1. A tiny negative value can round to
        // exactly 1 here, so values from 0.99999 up are folded back and what falls below zero is
        // set to 0: 0.999995 becomes -0.000005 and then 0.
        x -= std::floor(x);
        if (x >= 0.99999f) x -= 1.0f;
        if (x < 0) x = 0;
      }
      if (made.taken(s, s.atom(n), p)) continue;
      // The originals stay in the table until the end and count towards the limit: 100 atoms that
      // expand to 400 images need 500 places for a while.
      if (s.atom_count >= kMaxAtoms) {
        s = before;
        e.fail(Routine::AVBR, 418, kMsgParamsFull);
        return;
      }
      const int32_t m = ++s.atom_count;
      s.atom(m) = s.atom(n);
      s.atom(m).set_position(p);
      made.add(m, p);
      // The three displacement axes are stored one after another, three components each. They are
      // directions, so they take only the rotation of the operation, without its translation.
      const auto& axes = s.atom(n).displacement.axes;
      auto& out = s.atom(m).displacement.axes;
      const Mat3 w = op.rotation();
      for (size_t a = 0; a < 3; ++a) {
        Vec3 r = w * Vec3{axes[3 * a], axes[3 * a + 1], axes[3 * a + 2]};
        for (size_t i = 0; i < 3; ++i) out[3 * a + i] = r[i];
      }
    }
  }
  // The originals go only now, because the loop reads them as sources by number and deleting
  // earlier would shift the numbers held in the grid. The drawing's group list is then adjusted
  // for the same range.
  delete_atoms(s, from, to);
  follow_deleted_atoms(e.current_drawing().group_list, from, to);
  // The expanded atoms stand for the whole cell: P1 keeps the identity only.
  s.op_count = 1;
  s.op(1) = SymOp::identity();
  s.space_group_symbol = "P1      ";
  s.space_group_number = 1;
}

void overlay_other_structure(Engine& e) {
  Structure& s = e.current();
  Structure& o = e.other();
  int32_t u1 = e.settings.spst, u2 = o.atom_count, z1 = e.settings.spst, z2 = s.atom_count;
  float dmax = 1.0f;
  if (!read_or_stop(e, kOverlay, u1, u2, z1, z2, dmax)) return;
  Mat3 m_inverse;
  invert(s.basis, m_inverse);
  // Takes an offset in fractions of the other cell to Cartesian lengths and on to fractions of the
  // current cell. For right-angled cells with edges of 10 and 5, an offset of 0.1 is a length of 1
  // and becomes 0.2.
  const Mat3 carry = m_inverse * o.basis;
  refresh_positions(o);
  Generator g(s);
  float sum = 0, largest = 0;
  int32_t appended = 0;
  const int32_t last = static_cast<int32_t>(o.codes.size());
  for (int32_t i = std::max(o.first_code_of_set, 1); i <= last; ++i) {
    int32_t code = o.codes[static_cast<size_t>(i - 1)];
    if (code_atom(code) < u1 || code_atom(code) > u2) continue;
    const Vec3& x = o.code_positions[static_cast<size_t>(i - 1)];
    // Only the offset from the other view centre is carried over and then added to the current
    // view centre, so the two view centres coincide in the overlay.
    Vec3 d =
        carry * Vec3{x[0] - o.view_centre[0], x[1] - o.view_centre[1], x[2] - o.view_centre[2]};
    Vec3 centre{s.view_centre[0] + d[0], s.view_centre[1] + d[1], s.view_centre[2] + d[2]};
    if (e.settings.ao != 0)
      e.displayf("(A,I4,A,A,A,3F10.5,A)",
                 {"#", i, " #   ", atom_label(o.atom(code_atom(code))) + format_code(code, 12),
                  "----", centre[0], centre[1], centre[2], " --- Origin ---"});
    // The centre comes from the other structure, but z1..z2 choose atoms of the current one, and
    // the generator works on the current structure.
    GenerateRequest r = sphere_request(e, s, centre, z1, z2, 0.0f, dmax);
    GenerateResult res = g.run(r, generator_hooks(e));
    if (res.appended > 0) {
      appended += res.appended;
      float sq = res.last_distance * res.last_distance;
      sum += sq;
      largest = std::max(largest, sq);
    }
    if (!report_generation(e, res)) return;
  }
  if (appended > 0)
    e.displayf("(A,F8.3,A,F8.3)", {"RMS value:", std::sqrt(sum / static_cast<float>(appended)),
                                   "; max. deviation:", std::sqrt(largest)});
}

}  // namespace

namespace {

// AU and AUW share one handler; the extra 0 or 1 in their rows is passed to it as grow.
constexpr CommandRow kRows[] = {
    {"ATB", 401, generate_in_box, {kBox, "generate copies of atoms in a box around a code"}},
    {"AKB",
     402,
     generate_in_cartesian_box,
     {kCartesianBox, "generate copies of atoms in a Cartesian box"}},
    {"AKS",
     403,
     generate_in_sphere,
     {kSphere, "generate copies of atoms in a sphere around a code"}},
    {"AU",
     404,
     generate_around_entries,
     0,
     {kNeighbourhood, "generate the neighbours of code-list entries"}},
    {"AUW",
     405,
     generate_around_entries,
     1,
     {kNeighbourhood, "generate the neighbours of code-list entries, growing with the list"}},
    {"AUZ", 406, generate_in_cycles, {kCycles, "generate neighbours in cycles"}},
    {"AUS", 407, generate_by_symbols, {kSymbols, "generate neighbours by element symbols"}},
    {"MTRI", 408, expand_to_p1, {kAtomRange, "expand atoms from..to to the whole cell (P1)"}},
    {"AUF", 410, overlay_other_structure, {kOverlay, "overlay atoms within a distance"}},
};

}  // namespace

// A const object at namespace scope is local to its source file by default; extern makes this one
// visible to others. The row table it refers to can stay local, since it lasts for the whole run.
extern const ModuleRows kGenerationModule{4, kRows};

}  // namespace latix
