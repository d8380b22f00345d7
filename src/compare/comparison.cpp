/*
 * Looks for linear maps t x + d that carry one crystal structure (X) onto another (Y). Atoms of
 * both are expanded by symmetry into images in one cell, and an atom of Y is taken as reference.
 * Vectors from it to like atoms, about as long as X's axes, are combined into triples with X's
 * angles; each triple gives a matrix t, which is tested by setting images of X on the reference
 * atom and looking up the others in a periodic grid. The structures are changed in place: cells
 * may be scaled first and restored at the end, and the last accepted map gives X its new cell.
 */
#include "compare/comparison.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <unordered_map>

#include "core/format.h"
#include "model/atom_code.h"
#include "model/cell.h"

namespace latix {

namespace {

// Measured in fractional coordinates and per axis, so the distance it stands for grows with the
// cell.
constexpr float kImageTolerance = 0.01f;  // copies of one atom closer than this are one copy
constexpr float kCommonDensity = 0.045f;  // atoms per A^3 when both cells are scaled
constexpr float kPureTranslation = 0.0001f;
constexpr int kMaxElements = 10;
constexpr int kMaxOverflows = 3;

// x brought into [0, 1); `shift` receives the lattice translation that did it. Values beyond
// any sensible coordinate become 0.
float into_cell(float x, int32_t& shift) {
  // The negated comparison also catches NaN, and the bound keeps the cast to int32_t below in
  // range.
  if (!(std::fabs(x) < 1.0e6f)) {
    shift = 0;
    return 0.0f;
  }
  // x + shift equals the result: -0.25 has floor -1, so shift is 1 and the result 0.75.
  const float f = std::floor(x);
  shift = -static_cast<int32_t>(f);
  float r = x - f;
  // For -1e-9 the floor is -1 and x + 1 rounds to 1.0f; the result becomes 0 and shift goes from 1
  // back to 0, which keeps the range half-open.
  if (r >= 1.0f) {  // a tiny negative value rounds up to 1
    r = 0.0f;
    shift -= 1;
  }
  return r;
}

// A count of lattice translations kept within what any code can hold.
double bounded(double v) {
  // Casting a NaN or a huge double to int is undefined, so this has to come before the cast.
  return std::isfinite(v) ? std::clamp(v, -20.0, 20.0) : 0.0;
}

// Both points must already lie in [0, 1), because the wrap is only good for differences below 1.
bool same_place(const Vec3& a, const Vec3& b) {
  for (size_t r = 0; r < 3; ++r) {
    float d = std::fabs(a[r] - b[r]);
    // The shorter way round the cell: 0.998 and 0.003 differ by 0.995, which becomes 0.005 and
    // counts as the same place.
    d = std::min(d, 1.0f - d);
    if (d > kImageTolerance) return false;
  }
  return true;
}

// Number of operations whose matrix is the identity.
int pure_translations(const Structure& s) {
  // Translation parts are ignored, so a centred cell counts one for each centring vector; the cell
  // volume divided by this number is the primitive volume.
  int n = 0;
  for (int k = 1; k <= s.op_count; ++k) {
    bool unit = true;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        if (std::fabs(s.op(k).w(r, c) - (r == c ? 1.0f : 0.0f)) > kPureTranslation) unit = false;
    if (unit) ++n;
  }
  // At least 1, because the caller divides by it.
  return std::max(n, 1);
}

// Names are compared through this key everywhere, which makes the comparison blind to upper and
// lower case.
std::string key_of(const Text4& name) {
  return to_string(upper(name));
}

// A partner found near a point: the image, the lattice translation added to it and the squared
// distance.
struct Hit {
  // Index into the image vector, not an atom number. One image can give several hits with
  // different translations when the radius is large against the cell.
  int32_t image = 0;
  Vec3 translation{0, 0, 0};
  float d2 = 0;
};

// The images of a structure sorted into a periodic grid over the unit cell, with cells at least
// as wide (along each reciprocal axis) as the search radius, so that a sphere of that radius
// touches at most a few cells on each axis.
class PartnerGrid {
 public:
  PartnerGrid(const Structure& s, const std::vector<CellImage>& images, float radius)
      : images_(images), basis_(s.basis), r2_(radius * radius) {
    for (int i = 0; i < 3; ++i) {
      // A sphere of radius R extends R times the reciprocal length along a fractional axis,
      // whatever the cell angles; half_ is that extent.
      const float star = length(s.reciprocal_basis.column(i));
      half_[static_cast<size_t>(i)] = radius * star;
      // With radius * star = 0.12 the fit is 8.33, so 8 cells of width 0.125 are used. The floor
      // of 1e-6 avoids a division by zero, and the cap of 48 limits the memory for small radii.
      const float fit = 1.0f / std::max(radius * star, 1e-6f);
      n_[static_cast<size_t>(i)] = std::clamp(static_cast<int>(fit), 1, 48);
    }
    const size_t cells = static_cast<size_t>(n_[0] * n_[1] * n_[2]);
    start_.assign(cells + 1, 0);
    std::vector<int32_t> cell_of(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
      cell_of[i] = cell_index(images[i].position);
      // Counting sort: the size of cell c is counted at c + 1, so that after the running sum cell
      // c owns the entries start_[c] up to, but not including, start_[c + 1] of order_.
      ++start_[static_cast<size_t>(cell_of[i]) + 1];
    }
    std::partial_sum(start_.begin(), start_.end(), start_.begin());
    order_.resize(images.size());
    // A working copy of the starts, advanced as images are placed; start_ itself must stay intact
    // for query. Images keep their index order within a cell.
    std::vector<int32_t> fill(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < images.size(); ++i)
      order_[static_cast<size_t>(fill[static_cast<size_t>(cell_of[i])]++)] =
          static_cast<int32_t>(i);
  }

  // Every image and lattice translation within the radius of y (fractional), in grid order.
  void query(const Vec3& y, std::vector<Hit>& out) const {
    out.clear();
    std::array<int, 3> lo{}, hi{};
    for (size_t r = 0; r < 3; ++r) {
      // Also rejects NaN. The result is then empty, which callers read as no partner.
      if (!(std::fabs(y[r]) < 1.0e4f)) return;
      // The bounds are not wrapped: indices below 0 or beyond n_ stand for neighbouring unit cells
      // and are split up below.
      lo[r] = static_cast<int>(std::floor((y[r] - half_[r]) * static_cast<float>(n_[r])));
      hi[r] = static_cast<int>(std::floor((y[r] + half_[r]) * static_cast<float>(n_[r])));
    }
    for (int c0 = lo[0]; c0 <= hi[0]; ++c0)
      for (int c1 = lo[1]; c1 <= hi[1]; ++c1)
        for (int c2 = lo[2]; c2 <= hi[2]; ++c2) {
          const std::array<int, 3> c{c0, c1, c2};
          std::array<int, 3> w{};
          Vec3 t{};
          for (size_t r = 0; r < 3; ++r) {
            // Floor division, since C++ division rounds towards zero: with n = 8, c = -1 gives q =
            // -1 and w = 7, the last grid cell of the unit cell before. q then becomes the lattice
            // translation.
            const int q = c[r] >= 0 ? c[r] / n_[r] : -((-c[r] + n_[r] - 1) / n_[r]);
            w[r] = c[r] - q * n_[r];
            t[r] = static_cast<float>(q);
          }
          const size_t cell = static_cast<size_t>((w[0] * n_[1] + w[1]) * n_[2] + w[2]);
          for (int32_t k = start_[cell]; k < start_[cell + 1]; ++k) {
            const int32_t i = order_[static_cast<size_t>(k)];
            const Vec3 p = images_[static_cast<size_t>(i)].position + t;
            const Vec3 cart = basis_ * difference(p, y);
            // Distances are measured in Cartesian space; the grid only preselects, and its corner
            // cells hold images beyond the radius.
            const float d2 = dot(cart, cart);
            if (d2 <= r2_) out.push_back({i, t, d2});
          }
        }
  }

 private:
  // Held by reference, so the image vector must outlive the grid and stay unchanged.
  const std::vector<CellImage>& images_;
  Mat3 basis_;
  float r2_;
  Vec3 half_{};
  std::array<int, 3> n_{1, 1, 1};
  std::vector<int32_t> start_, order_;

  int32_t cell_index(const Vec3& p) const {
    std::array<int, 3> c{};
    // Positions are expected in [0, 1); the clamp catches a product that rounds up to n_.
    for (size_t r = 0; r < 3; ++r)
      c[r] = std::clamp(static_cast<int>(p[r] * static_cast<float>(n_[r])), 0, n_[r] - 1);
    return (c[0] * n_[1] + c[1]) * n_[2] + c[2];
  }
};

// A vector from the reference atom to a copy of an atom with its name.
struct Candidate {
  // Packs atom, operation and translation, and serves as the identity of the vector when triples
  // are built.
  int32_t code = 0;
  Vec3 frac{0, 0, 0};  // fractional, relative to the reference atom
  Vec3 cart{0, 0, 0};
  Vec3 unit{0, 0, 0};
};

// The element classes of one structure for comparisons with permutations: the names in the
// order of ascending reduced count (stable), and each image's class (0-based).
struct Elements {
  std::vector<std::string> names;    // upper-cased keys, by class
  std::vector<Text4> shown;          // the Name of the first atom of each class
  std::vector<int64_t> counts;       // reduced counts, by class
  std::vector<int32_t> image_class;  // per image
};

// False when the structure holds more than ten names.
bool classify(const Structure& s, const std::vector<CellImage>& images, Elements& out) {
  std::vector<std::string> names;
  std::vector<Text4> shown;
  std::vector<int64_t> counts;
  std::vector<int32_t> first_class(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const Text4& name = s.atom(images[i].atom).name;
    const std::string k = key_of(name);
    auto it = std::find(names.begin(), names.end(), k);
    if (it == names.end()) {
      // The return comes before out is touched, so a failed call leaves it as it was.
      if (static_cast<int>(names.size()) == kMaxElements) return false;
      names.push_back(k);
      shown.push_back(name);
      counts.push_back(0);
      it = names.end() - 1;
    }
    const size_t c = static_cast<size_t>(it - names.begin());
    ++counts[c];
    first_class[i] = static_cast<int32_t>(c);
  }
  int64_t g = 0;
  // Dividing by the common divisor makes cells with different numbers of formula units comparable:
  // counts of 4 and 8 and counts of 8 and 16 both become 1 and 2. Starting from 0 works because
  // gcd(0, c) is c.
  for (int64_t c : counts) g = std::gcd(g, c);
  if (g > 1)
    for (int64_t& c : counts) c /= g;
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return counts[a] < counts[b]; });
  // Inverse of order: from the class in order of appearance to the class in order of count. Counts
  // 2, 1, 1 give the ranks 2, 0, 1.
  std::vector<int32_t> rank(names.size());
  out = {};
  for (size_t r = 0; r < order.size(); ++r) {
    rank[order[r]] = static_cast<int32_t>(r);
    out.names.push_back(names[order[r]]);
    out.shown.push_back(shown[order[r]]);
    out.counts.push_back(counts[order[r]]);
  }
  out.image_class.resize(images.size());
  for (size_t i = 0; i < images.size(); ++i)
    out.image_class[i] = rank[static_cast<size_t>(first_class[i])];
  return true;
}

// The permutations of the class numbers within each group of equal counts, as an odometer
// whose first group turns fastest; each group runs through std::next_permutation's order.
class Permutations {
 public:
  // Expects counts in ascending order, as classify leaves them, because only neighbouring equal
  // counts form a group.
  explicit Permutations(const std::vector<int64_t>& counts) : perm_(counts.size()) {
    std::iota(perm_.begin(), perm_.end(), 0);
    size_t b = 0;
    for (size_t i = 1; i <= counts.size(); ++i)
      if (i == counts.size() || counts[i] != counts[b]) {
        // Groups of one have nothing to permute. Counts 1, 1, 2, 2 give the groups [0, 2) and [2,
        // 4), hence four permutations.
        if (i - b > 1) groups_.push_back({b, i});
        b = i;
      }
  }
  const std::vector<int32_t>& map() const { return perm_; }
  bool next() {
    // When a group is exhausted, next_permutation returns false and leaves it sorted again, which
    // is the carry to the next group. From 0123 the sequence is 1023, 0132, 1032; then false, with
    // the map back at 0123.
    for (const auto& [b, e] : groups_)
      if (std::next_permutation(perm_.begin() + static_cast<std::ptrdiff_t>(b),
                                perm_.begin() + static_cast<std::ptrdiff_t>(e)))
        return true;
    return false;
  }

 private:
  std::vector<int32_t> perm_;
  std::vector<std::pair<size_t, size_t>> groups_;
};

// State of one comparison. The structures are references to the caller's, so scaling and restoring
// act on them directly.
struct Work {
  std::array<Structure, 2>& s;
  const ComparisonOptions& o;
  const ComparisonTolerances& tol;
  const ComparisonHooks& hooks;
  std::array<std::vector<CellImage>, 2> images;
  std::array<Cell, 2> saved;
  // Length factor applied to each cell; exactly 1 means not scaled, and restore_cells relies on
  // that.
  std::array<float, 2> factor{1.0f, 1.0f};
  bool changed = false;

  void say(const std::string& line) const {
    if (hooks.line) hooks.line(line);
  }
  bool interrupted() const { return hooks.interrupted && hooks.interrupted(); }

  // Option 1: the cells are scaled to the same number of atoms per volume.
  void adjust_cells() {
    // Values 1 and 2 name the structure whose density is kept while the other is scaled to it; 3
    // scales both to the common density.
    const int32_t opt = o.adjust_cells();
    if (opt < 1 || opt > 3) return;
    std::array<float, 2> rho{};
    for (size_t i = 0; i < 2; ++i)
      rho[i] = static_cast<float>(images[i].size()) / std::fabs(s[i].cell.volume);
    for (size_t i = 0; i < 2; ++i) {
      float target = kCommonDensity;
      if (opt != 3) {
        if (static_cast<int32_t>(i) == opt - 1) continue;
        target = rho[static_cast<size_t>(opt - 1)];
      }
      // Skips structures without images and densities that are NaN, for which no factor exists.
      if (!(target > 0.0f) || !(rho[i] > 0.0f)) continue;
      // Volume grows with the cube of the lengths: a density of 0.09 against a target of 0.045
      // gives the cube root of 2, about 1.26, on each axis.
      const float f = std::cbrt(rho[i] / target);
      if (!std::isfinite(f) || f == 1.0f) continue;
      Cell c = s[i].cell;
      c.a *= f;
      c.b *= f;
      c.c *= f;
      // The factor is recorded only after set_cell succeeds, so that restore_cells does not undo a
      // scaling that never took place.
      if (set_cell(s[i], c)) {
        factor[i] = f;
        changed = true;
      }
    }
  }

  // Option 6: the axes as they were before the scaling; the moved structure keeps its new
  // orientation.
  void restore_cells(int moved) {
    if (!o.restore_cells()) return;
    for (size_t i = 0; i < 2; ++i) {
      if (factor[i] == 1.0f) continue;
      if (static_cast<int>(i) == moved) {
        // The saved cell would lose the solution just applied, so the new basis is divided by the
        // factor instead. After a failure moved is -1 and both structures take the saved cell.
        const Mat3 m = s[i].basis * (1.0f / factor[i]);
        if (basis_usable(m)) {
          s[i].cell = cell_from_basis(m);
          derive_from_basis(s[i], m);
        }
      } else {
        set_cell(s[i], saved[i]);
      }
      changed = true;
    }
  }
};

// Indexed by the axis of X, not by the order of the search. The pointers go into the candidate
// lists, so triples must be rebuilt whenever the lists are.
struct Triple {
  std::array<const Candidate*, 3> v{};
};

}  // namespace

// Atoms from first_atom onwards always take part; those with lower numbers only if
// holds_reference_atom is false for them.
bool takes_part(const Structure& s, int32_t n, int32_t first_atom) {
  return n >= first_atom || !s.holds_reference_atom(n);
}

std::vector<CellImage> cell_images(const Structure& s, int32_t first_atom) {
  std::vector<CellImage> out;
  for (int n = 1; n <= s.atom_count; ++n) {
    if (!takes_part(s, n, first_atom)) continue;
    // Copies are compared within one atom only: an atom on a symmetry element appears once, while
    // two different atoms at one place both stay. Of coinciding copies the one from the lowest
    // operation number is kept.
    const size_t first = out.size();
    const Vec3 x = s.atom(n).position();
    for (int k = 1; k <= s.op_count; ++k) {
      const Vec3 p = s.op(k).apply(x);
      CellImage im;
      im.atom = n;
      im.op = k;
      // The shift is stored so that a translation counted from the operation's own result can be
      // coded later.
      for (size_t r = 0; r < 3; ++r) im.position[r] = into_cell(p[r], im.shift[r]);
      bool copy = false;
      for (size_t j = first; j < out.size() && !copy; ++j)
        copy = same_place(out[j].position, im.position);
      if (!copy) out.push_back(im);
    }
  }
  return out;
}

bool has_improper_operations(int32_t space_group) {
  // Larger numbers lose their last two digits: 16601 is looked up as 166 and falls in the range
  // 156 to 167.
  if (space_group > 230) space_group /= 100;
  static constexpr std::array<std::array<int32_t, 2>, 11> kRanges = {{{2, 2},
                                                                      {6, 15},
                                                                      {25, 74},
                                                                      {83, 88},
                                                                      {99, 142},
                                                                      {147, 148},
                                                                      {156, 167},
                                                                      {174, 176},
                                                                      {183, 194},
                                                                      {200, 206},
                                                                      {215, 230}}};
  for (const auto& r : kRanges)
    if (space_group >= r[0] && space_group <= r[1]) return true;
  return false;
}

ComparisonResult compare_structures(std::array<Structure, 2>& s, const ComparisonOptions& o,
                                    const ComparisonTolerances& tol, const ComparisonHooks& hooks) {
  // The images are fractional, so they remain valid when the cells are scaled afterwards. The
  // cells are copied here, before any scaling, for restore_cells.
  Work w{s,
         o,
         tol,
         hooks,
         {cell_images(s[0], tol.first_atom), cell_images(s[1], tol.first_atom)},
         {s[0].cell, s[1].cell}};
  ComparisonResult result;
  // Exits go through here so that scaled cells are restored whatever the outcome; result.solution
  // has to be set before the call, because the result is returned by value.
  auto finish = [&](ComparisonOutcome outcome, int moved) {
    w.restore_cells(moved);
    result.outcome = outcome;
    result.cells_changed = w.changed;
    return result;
  };
  // An empty message prints just the general line. Exits that call finish directly have reported
  // their own message and leave that line out.
  auto fail = [&](const std::string& message) {
    if (!message.empty()) w.say(message);
    w.say("ZVCMPC0818 - Comparison failed.");
    return finish(ComparisonOutcome::kFailed, -1);
  };

  w.adjust_cells();

  // The structure with the larger primitive cell is moved; its cell is sought in the other.
  std::array<float, 2> primitive{};
  for (size_t i = 0; i < 2; ++i)
    primitive[i] = std::fabs(s[i].cell.volume) / static_cast<float>(pure_translations(s[i]));
  size_t xi = primitive[0] < primitive[1] ? 1 : 0;
  // An explicit choice of 1 or 2 overrides the volumes; with equal volumes and no choice the first
  // structure is moved.
  if (o.moved() == 1 || o.moved() == 2) xi = static_cast<size_t>(o.moved() - 1);
  const size_t yi = 1 - xi;
  Structure& x = s[xi];
  const Structure& y = s[yi];
  const std::vector<CellImage>& xim = w.images[xi];
  const std::vector<CellImage>& yim = w.images[yi];
  const bool invert_too = o.try_inverted() && !has_improper_operations(x.space_group_number);

  // Windows of the angles.
  const Cell xc = x.cell;
  const std::array<float, 3> len{xc.a, xc.b, xc.c};
  const std::array<float, 3> ang{xc.alpha, xc.beta, xc.gamma};  // between b,c / a,c / a,b
  float upper_sum = 0;
  bool bad_angle = false;
  for (float a : ang) {
    // Three angles of a cell must add up to less than 360 degrees, and near 0 or 180 the cell goes
    // flat. The test uses the widened windows: 90, 90 and 120 with a tolerance of 2 sum to 306 and
    // pass.
    if (a - tol.tolw <= 5.0f || a + tol.tolw >= 175.0f) bad_angle = true;
    upper_sum += a + tol.tolw;
  }
  if (bad_angle || upper_sum >= 355.0f) {
    w.say("ZVCMPC0319 - Invalid angle / sum of angles.");
    return finish(ComparisonOutcome::kFailed, -1);
  }
  // Angles are stored opposite their axis: axes 0 and 1 give index 2 (gamma), axes 1 and 2 give
  // index 0 (alpha).
  auto angle_between = [&](int i, int j) { return ang[static_cast<size_t>(3 - i - j)]; };

  // Names: one number per upper-cased name, shared by both structures.
  std::map<std::string, int32_t> name_ids;
  std::array<std::vector<int32_t>, 2> name_of;
  for (size_t i = 0; i < 2; ++i)
    for (const CellImage& im : w.images[i])
      name_of[i].push_back(
          name_ids.emplace(key_of(s[i].atom(im.atom).name), static_cast<int32_t>(name_ids.size()))
              .first->second);

  // The reference atom of Y: the name given, else the name with the fewest copies in the cell
  // (one that X holds as well when names are compared plainly).
  int32_t ref_atom = 0;
  const std::string ref_key = key_of(tol.reference);
  // Four blanks mean that no name was given. Images are in atom order, so the first match is the
  // lowest-numbered atom of that name that takes part.
  if (ref_key != "    ") {
    for (size_t i = 0; i < yim.size() && ref_atom == 0; ++i)
      if (key_of(y.atom(yim[i].atom).name) == ref_key) ref_atom = yim[i].atom;
    if (ref_atom == 0) {
      w.say(fmt("(A,A4,A)", {"Atom '", to_string(tol.reference), "' not found."}));
      return finish(ComparisonOutcome::kFailed, -1);
    }
  } else {
    // Few copies mean few candidate vectors and so few triples. Ties go to the name whose first
    // atom has the lower number.
    std::map<int32_t, int32_t> copies, first_atom;
    for (size_t i = 0; i < yim.size(); ++i) {
      ++copies[name_of[yi][i]];
      first_atom.emplace(name_of[yi][i], yim[i].atom);
    }
    std::vector<int32_t> in_x(name_of[xi].begin(), name_of[xi].end());
    int32_t best = -1;
    for (const auto& [id, count] : copies) {
      if (o.names() == 1 && std::find(in_x.begin(), in_x.end(), id) == in_x.end()) continue;
      if (best < 0 || count < copies[best] ||
          (count == copies[best] && first_atom[id] < first_atom[best]))
        best = id;
    }
    // With no eligible name the first atom among Y's images serves as reference.
    ref_atom = best >= 0 ? first_atom[best] : yim.empty() ? 1 : yim.front().atom;
  }
  const int32_t ref_name = name_ids[key_of(y.atom(ref_atom).name)];
  const Vec3 q = y.atom(ref_atom).position();

  // Element classes and their permutations.
  std::array<Elements, 2> elements;
  if (o.names() == 2) {
    for (size_t i = 0; i < 2; ++i)
      if (!classify(s[i], w.images[i], elements[i])) return fail("ZVCMPC0155 - IATPOI Overflow.");
    // Sorted reduced counts are compared, so an AB2 structure can be matched with a CD2 one, but
    // not with AB.
    if (elements[0].counts != elements[1].counts) return fail("The sum formulae do not agree.");
  }
  // The label an image of X must find in Y, and the labels of Y's images.
  const std::vector<int32_t>& x_label = o.names() == 2 ? elements[xi].image_class : name_of[xi];
  const std::vector<int32_t>& y_label = o.names() == 2 ? elements[yi].image_class : name_of[yi];
  // Unlike ref_name, this is in the numbering used for matching, which is the element class when
  // names are permuted.
  int32_t ref_label = -1;
  for (size_t i = 0; i < yim.size() && ref_label < 0; ++i)
    if (yim[i].atom == ref_atom) ref_label = y_label[i];

  // Reciprocal lengths of Y for the translation ranges of the candidate search.
  std::array<float, 3> star{};
  for (int i = 0; i < 3; ++i) star[static_cast<size_t>(i)] = length(y.reciprocal_basis.column(i));
  const float vx = std::fabs(xc.volume), vy = std::fabs(y.cell.volume);
  const Mat3 x_basis = x.basis;

  std::vector<Triple> triples;
  std::array<std::vector<Candidate>, 3> lists;
  float tolg = tol.tolg;
  // At most three passes: each of the first two overflows halves tolg, so 0.04 becomes 0.02 and
  // then 0.01, and a third overflow ends the comparison.
  for (int overflow = 0;; ++overflow) {
    // Candidates per axis: copies of atoms with the reference name at about the axis length,
    // kept when another candidate lies opposite.
    for (int axis = 0; axis < 3; ++axis) {
      std::vector<Candidate>& list = lists[static_cast<size_t>(axis)];
      list.clear();
      const float lo = (1.0f - tolg) * len[static_cast<size_t>(axis)];
      const float hi = (1.0f + tolg) * len[static_cast<size_t>(axis)];
      for (size_t i = 0; i < yim.size(); ++i) {
        // X's axes are lattice translations, so the mapped axes must join the reference atom to
        // atoms of the same name, even where names are ignored in the later test.
        if (name_of[yi][i] != ref_name) continue;
        const CellImage& im = yim[i];
        // translations that reach the shell, within the digits a code can hold
        std::array<int, 3> t0{}, t1{};
        for (size_t r = 0; r < 3; ++r) {
          // A vector of length hi changes fractional coordinate r by at most hi * star[r], which
          // bounds the translations worth trying.
          const double reach = static_cast<double>(hi) * star[r];
          const double from = bounded(std::ceil(q[r] - reach - im.position[r]));
          const double to = bounded(std::floor(q[r] + reach - im.position[r]));
          // The coded digit is 5 + shift + a and must stay within 0 to 9: with a shift of 1, a may
          // run from -6 to 3.
          t0[r] = std::max(static_cast<int>(from), -5 - im.shift[r]);
          t1[r] = std::min(static_cast<int>(to), 4 - im.shift[r]);
        }
        for (int a = t0[0]; a <= t1[0]; ++a)
          for (int b = t0[1]; b <= t1[1]; ++b)
            for (int c = t0[2]; c <= t1[2]; ++c) {
              const Vec3 f =
                  difference(im.position + Vec3{static_cast<float>(a), static_cast<float>(b),
                                                static_cast<float>(c)},
                             q);
              const Vec3 cart = y.basis * f;
              const float l = length(cart);
              // Zero length is the reference atom itself, which would enter if the lower bound
              // were not positive, and the division below needs l > 0.
              if (l < lo || l > hi || l == 0.0f) continue;
              const int32_t code = make_code(im.atom, 5 + im.shift[0] + a, 5 + im.shift[1] + b,
                                             5 + im.shift[2] + c, im.op);
              list.push_back({code, f, cart, {cart[0] / l, cart[1] / l, cart[2] / l}});
            }
      }
      // Opposite partners: the midpoint within tols of the reference atom on every axis.
      const float cellsize = 2.0f * tol.tols;
      auto cell_key = [&](const Vec3& v) {
        std::array<int64_t, 3> k{};
        for (size_t r = 0; r < 3; ++r)
          k[r] = static_cast<int64_t>(std::floor(v[r] / cellsize)) & 0x1FFFFF;
        return k[0] | (k[1] << 21) | (k[2] << 42);
      };
      std::unordered_map<int64_t, std::vector<size_t>> grid;
      for (size_t i = 0; i < list.size(); ++i) grid[cell_key(list[i].cart)].push_back(i);
      std::vector<Candidate> kept;
      for (size_t i = 0; i < list.size(); ++i) {
        const Vec3 want{-list[i].cart[0], -list[i].cart[1], -list[i].cart[2]};
        bool found = false;
        for (int d0 = -1; d0 <= 1 && !found; ++d0)
          for (int d1 = -1; d1 <= 1 && !found; ++d1)
            for (int d2 = -1; d2 <= 1 && !found; ++d2) {
              const Vec3 probe{want[0] + static_cast<float>(d0) * cellsize,
                               want[1] + static_cast<float>(d1) * cellsize,
                               want[2] + static_cast<float>(d2) * cellsize};
              auto it = grid.find(cell_key(probe));
              if (it == grid.end()) continue;
              for (size_t j : it->second) {
                if (j == i) continue;
                bool mid = true;
                for (size_t r = 0; r < 3; ++r)
                  if (std::fabs(list[i].cart[r] + list[j].cart[r]) > 2.0f * tol.tols) mid = false;
                if (mid) {
                  found = true;
                  break;
                }
              }
            }
        if (found) kept.push_back(list[i]);
      }
      list = std::move(kept);
      // The reference atom's own translation along the axis first, then the vectors that point
      // furthest along that axis of Y (so that a smaller cell is taken in its own direction).
      std::stable_sort(list.begin(), list.end(), [axis](const Candidate& u, const Candidate& v) {
        return u.frac[static_cast<size_t>(axis)] > v.frac[static_cast<size_t>(axis)];
      });
      // The digits 6, 5, 5 stand for one cell along a. Putting this vector first lets a setting
      // with unchanged axes be tried early.
      const int32_t own = make_code(ref_atom, 5 + (axis == 0), 5 + (axis == 1), 5 + (axis == 2), 1);
      auto it = std::find_if(list.begin(), list.end(),
                             [own](const Candidate& c) { return c.code == own; });
      // The others move back by one place and keep their order.
      if (it != list.end()) std::rotate(list.begin(), it, it + 1);
      if (list.empty()) {
        return fail(std::string("ZVCMPC0812 - No candidate found for ") + "abc"[axis] + ".");
      }
    }

    // Triples: the shortest axis first, then the others in cyclic order.
    int first = 0;
    if (len[1] < len[static_cast<size_t>(first)]) first = 1;
    if (len[2] < len[static_cast<size_t>(first)]) first = 2;
    // Cyclic order keeps the handedness: whichever axis comes first, a positive triple product of
    // first, second and third means a right-handed triple.
    const int second = (first + 1) % 3, third = (first + 2) % 3;
    auto in_window = [&](const Candidate& u, const Candidate& v, int i, int j) {
      const float a = acos_deg(dot(u.unit, v.unit));
      const float target = angle_between(i, j);
      return a >= target - tol.tolw && a <= target + tol.tolw;
    };
    triples.clear();
    bool overflowed = false;
    for (const Candidate& c1 : lists[static_cast<size_t>(first)]) {
      if (w.interrupted()) return finish(ComparisonOutcome::kInterrupted, -1);
      for (const Candidate& c2 : lists[static_cast<size_t>(second)]) {
        if (c2.code == c1.code || !in_window(c1, c2, first, second)) continue;
        const Vec3 n12 = cross(c1.cart, c2.cart);
        for (const Candidate& c3 : lists[static_cast<size_t>(third)]) {
          if (c3.code == c1.code || c3.code == c2.code || dot(n12, c3.cart) <= 0.0f ||
              !in_window(c1, c3, first, third) || !in_window(c2, c3, second, third))
            continue;
          // Checked before adding, so exactly kMaxTriples is still accepted and only one more
          // counts as an overflow.
          if (static_cast<int>(triples.size()) == kMaxTriples) {
            overflowed = true;
            break;
          }
          Triple t;
          t.v[static_cast<size_t>(first)] = &c1;
          t.v[static_cast<size_t>(second)] = &c2;
          t.v[static_cast<size_t>(third)] = &c3;
          triples.push_back(t);
        }
        if (overflowed) break;
      }
      if (overflowed) break;
    }
    if (!overflowed) break;
    w.say("ZVCMPC0479 - Overflow of ITLIST.");
    if (overflow + 1 == kMaxOverflows) return finish(ComparisonOutcome::kFailed, -1);
    tolg *= 0.5f;
  }
  if (triples.empty()) return fail("ZVCMPC0503 - No suitable transformation found.");

  // Testing the triples.
  PartnerGrid grid(y, yim, tol.tols);
  std::vector<Hit> hits;
  std::vector<Vec3> offsets(xim.size());
  std::vector<float> d2s(xim.size());
  const int names = o.names();
  const bool several = o.several_partners();
  int accepted = 0;
  ComparisonSolution last;
  last.moved = static_cast<int>(xi) + 1;
  last.target = static_cast<int>(yi) + 1;

  // Every image of X at t x + d must find its partner; `want` maps X's labels to Y's.
  auto test = [&](const Mat3& t, const Vec3& d, const std::vector<int32_t>* want) {
    for (size_t j = 0; j < xim.size(); ++j) {
      const Vec3 p = t * xim[j].position + d;
      grid.query(p, hits);
      if (hits.empty()) return false;
      const int32_t label = want ? (*want)[static_cast<size_t>(x_label[j])] : x_label[j];
      const Hit* partner = nullptr;
      if (hits.size() == 1) {
        // With names ignored any atom will do; otherwise a lone neighbour with the wrong label
        // rejects the whole map.
        if (names != 0 && y_label[static_cast<size_t>(hits[0].image)] != label) return false;
        partner = &hits[0];
      } else {
        if (!several) return false;
        std::stable_sort(hits.begin(), hits.end(),
                         [](const Hit& a, const Hit& b) { return a.d2 < b.d2; });
        if (names == 0) {
          partner = &hits[0];
        } else {
          // Only the three nearest are considered, and the nearest of them with the right label
          // wins.
          for (size_t h = 0; h < std::min<size_t>(3, hits.size()) && !partner; ++h)
            if (y_label[static_cast<size_t>(hits[h].image)] == label) partner = &hits[h];
          if (!partner) return false;
        }
      }
      offsets[j] =
          difference(yim[static_cast<size_t>(partner->image)].position + partner->translation, p);
      d2s[j] = partner->d2;
    }
    return true;
  };

  auto print_matrix = [&](const Mat3& t) {
    if (!hooks.print_transformations) return;
    w.say("Transformation used:");
    for (int r = 0; r < 3; ++r) w.say(fmt("(3F10.5)", {t(r, 0), t(r, 1), t(r, 2)}));
  };

  // d is taken by value because refinement shifts it. The lines printed first show d before that
  // shift, whereas last stores it afterwards.
  auto accept = [&](const Mat3& t, Vec3 d, bool inverted, const std::vector<int32_t>* perm) {
    ++accepted;
    w.say(fmt("(A,I4,A,I1,A,I2,A)",
              {"Solution", accepted, " (", last.moved, " ->", last.target, ")"}));
    w.say(fmt("(6X,A,8X,A)", {"Transformation matrix", "displacement"}));
    for (int r = 0; r < 3; ++r)
      w.say(fmt("(3F10.5,7X,F10.5)", {t(r, 0), t(r, 1), t(r, 2), d[static_cast<size_t>(r)]}));
    if (perm) {
      w.say("Mapping of elements:");
      for (size_t st = 0; st < 2; ++st) {
        std::vector<FmtArg> args{static_cast<int>(st) + 1, ": "};
        std::vector<std::string> shown;
        for (size_t c = 0; c < elements[yi].names.size(); ++c) {
          if (st == yi) {
            shown.push_back(to_string(elements[yi].shown[c]));
          } else {
            // perm leads from X's class to Y's, so it is searched backwards to put matching
            // elements in the same column: with perm = 1, 0 the column of Y's class 0 shows X's
            // class 1.
            const auto it = std::find(perm->begin(), perm->end(), static_cast<int32_t>(c));
            shown.push_back(to_string(elements[xi].shown[static_cast<size_t>(it - perm->begin())]));
          }
        }
        for (const std::string& n : shown) args.emplace_back(n);
        w.say(fmt("(I1,A,30A4)", args));
      }
    }
    const size_t n = xim.size();
    float sum2 = 0;
    if (o.refine()) {
      // The mean offset is the shift that minimises the sum of squared distances: offsets of 0.01
      // and 0.03 move d by 0.02 and leave -0.01 and 0.01.
      Vec3 mean{0, 0, 0};
      for (const Vec3& v : offsets)
        for (size_t r = 0; r < 3; ++r) mean[r] += v[r] / static_cast<float>(n);
      d = d + mean;
      for (const Vec3& v : offsets) {
        const Vec3 cart = y.basis * difference(v, mean);
        sum2 += dot(cart, cart);
      }
    } else {
      for (float v : d2s) sum2 += v;
    }
    const float atom_misfit = std::sqrt(sum2 / static_cast<float>(n));
    float cell2 = 0;
    const Mat3 b = y.basis * t;
    // Three edges and three face diagonals fix the shape of a cell, so comparing these six lengths
    // covers the angles as well. Dividing by the cube root of the volume makes the misfit
    // dimensionless.
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      const float dl = length(b.column(i)) - length(x_basis.column(i));
      const float dd = length(difference(b.column(i), b.column(j))) -
                       length(difference(x_basis.column(i), x_basis.column(j)));
      cell2 += dl * dl + dd * dd;
    }
    const float cell_misfit = std::sqrt(cell2 / 6.0f) / std::cbrt(vx);
    if (!several)
      w.say(fmt("(A,F6.4,A,F6.4)",
                {"Misfit of atoms: ", atom_misfit, " and of the cell: ", cell_misfit}));
    else
      w.say(fmt("(A,F6.4)", {"Misfit of the cell: ", cell_misfit}));
    if (inverted)
      w.say(fmt("(A,I2,A)", {"Caution! NS =", last.moved, " is a left-handed system!"}));
    w.say("Comparison successful.");
    last.t = t;
    last.displacement = d;
    last.inverted = inverted;
  };

  // At least one solution is sought, even if the option is zero or negative.
  const int wanted = std::max(1, o.solutions());
  for (const Triple& tr : triples) {
    if (w.interrupted()) return finish(ComparisonOutcome::kInterrupted, -1);
    // The columns are X's axes in Y's fractional coordinates, so t turns fractional coordinates of
    // X into those of Y.
    const Mat3 t = Mat3::from_columns(tr.v[0]->frac, tr.v[1]->frac, tr.v[2]->frac);
    // The triple product of the columns: determinant() expands along the first row instead,
    // which may differ in the last bit.
    const float det = dot(t.column(0), cross(t.column(1), t.column(2)));
    print_matrix(t);
    // |det| is the number of Y cells in the new cell: with vy = 100 and |det| = 2 the volume is
    // 200, which fits vx = 200 but not vx = 100 at a tolerance of 0.1.
    const float vt = std::fabs(det) * vy;
    if (vt < (1.0f - tol.tolv) * vx || vt > (1.0f + tol.tolv) * vx) continue;
    // The cells must hold the same atoms: those of Y in the new cell are as many as X's.
    if (!several && std::lround(static_cast<double>(yim.size()) * std::fabs(det)) !=
                        static_cast<long>(xim.size()))
      continue;
    bool found_here = false;
    // Negating all three columns reverses the handedness but keeps |det|, so the checks above hold
    // for both signs. The inverted matrix is tried only if the direct one gave nothing.
    for (int sign = 1; sign >= -1; sign -= 2) {
      if (sign < 0 && (!invert_too || found_here)) break;
      const Mat3 ts = sign > 0 ? t : t * -1.0f;
      if (sign < 0) print_matrix(ts);
      std::optional<Permutations> perms;
      // Built anew for each matrix, so the search starts from the identity mapping. The counts of
      // X and Y have been found equal, so either would do.
      if (names == 2) perms.emplace(elements[xi].counts);
      long turns = 0;
      do {
        const std::vector<int32_t>* perm = perms ? &perms->map() : nullptr;
        // There can be very many permutations, so the hook is also asked here, at every 64th turn.
        if (++turns % 64 == 0 && w.interrupted())
          return finish(ComparisonOutcome::kInterrupted, -1);
        // Anchors: the copies in X that may sit on the reference atom.
        auto anchor_label = [&](size_t j) {
          return perm ? (*perm)[static_cast<size_t>(x_label[j])] : x_label[j];
        };
        // With names ignored, images that share the reference name are tried first and all others
        // in a second pass. With names compared, an image with another label could not match, so
        // one pass is enough.
        for (int pass = 0; pass < (names == 0 ? 2 : 1); ++pass) {
          bool done = false;
          for (size_t j = 0; j < xim.size() && !done; ++j) {
            const bool same =
                names == 0 ? name_of[xi][j] == ref_name : anchor_label(j) == ref_label;
            if (same != (pass == 0)) continue;
            // Chosen so that image j lands on the reference atom. One fitting anchor ends the
            // search for this matrix and permutation.
            Vec3 d = difference(q, ts * xim[j].position);
            for (float& c : d) c = reduce_translation(c);
            if (!test(ts, d, perm)) continue;
            accept(ts, d, sign < 0, perm);
            found_here = true;
            done = true;
          }
          if (done) break;
        }
        // Leaves the permutation loop only; the same test is repeated after it to leave the sign
        // loop and the loop over triples.
        if (accepted >= wanted) break;
      } while (perms && perms->next());
      if (accepted >= wanted) break;
    }
    if (accepted >= wanted) break;
  }
  if (accepted == 0) return fail("");

  // The last solution stays applied: X's basis vectors become Y's vectors of the triple.
  const Mat3 m = y.basis * last.t;
  if (basis_usable(m)) {
    x.cell = cell_from_basis(m);
    derive_from_basis(x, m);
    w.changed = true;
  }
  // Must precede finish, which copies the result and, where X was scaled, takes the factor out of
  // the basis just derived.
  result.solution = last;
  return finish(ComparisonOutcome::kSolved, static_cast<int>(xi));
}

}  // namespace latix
