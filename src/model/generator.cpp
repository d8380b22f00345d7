/*
 * Finds the symmetry copies of a range of atoms inside a region and appends their codes and
 * positions to the structure. A run brings the cached positions and the duplicate grid up to date,
 * then passes images one by one to a shared placing step, which finds the lattice translations
 * that fit the search box and tests each copy against the request. Images come from a plain loop
 * over atoms and operations or, for repeated spheres, from a grid that names those near the box.
 * Accepted copies enter the duplicate grid at once, so later candidates meet them.
 */
#include "model/generator.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "model/atom_code.h"

namespace latix {

namespace {

// Lowest and highest translation digit that bring coordinate p into [lo, hi]; false when
// there is none. `overflow` is set when a digit would have to leave 0..9.
bool digit_range(float p, float lo, float hi, int& low, int& high, bool& overflow) {
  // Digit 5 means no shift, so digit d moves p by d - 5 cells. For p = 1.25 and the range -0.5 to
  // 1.5, the search steps down to digit 4 (0.25), then up to digit 5 (1.25), giving low 4 and high
  // 5.
  int d = 5;
  auto at = [p](int digit) { return p + static_cast<float>(digit - 5); };
  while (at(d) - 1.0f >= lo) {
    if (d <= 0) {
      // The range goes on below digit 0, so it is cut there and the search continues with what
      // digits can express. At the upper end below, digit 9 still short of lo means that no digit
      // fits.
      overflow = true;
      break;
    }
    --d;
  }
  while (at(d) < lo) {
    if (d >= 9) {
      overflow = true;
      return false;
    }
    ++d;
  }
  // The lowest position not below lo already lies past hi: the range is narrower than one cell and
  // falls between two translations.
  if (at(d) > hi) return false;
  low = d;
  int e = d;
  while (at(e) + 1.0f <= hi) {
    if (e >= 9) {
      overflow = true;
      break;
    }
    ++e;
  }
  high = e;
  return true;
}

}  // namespace

// Starts the duplicate grid afresh when the set begins elsewhere, when the list has become shorter
// than what was covered, or when the cells are too small for the tolerance; otherwise it just adds
// the entries that are new. The cached positions must be current before this call, since the
// entries are placed by them.
void Generator::sync(float tolerance) {
  const int32_t first = s_.first_code_of_set - 1;
  if (!built_ || first != first_ || covered_ > static_cast<int32_t>(s_.codes.size()) ||
      cell_ < tolerance) {
    grid_.clear();
    code_set_.clear();
    first_ = first < 0 ? 0 : first;
    covered_ = first_;
    // The lower bound keeps the spacing above zero for a zero tolerance, as coordinates are
    // divided by it.
    cell_ = tolerance > 0.01f ? tolerance : 0.01f;
    built_ = true;
  }
  while (covered_ < static_cast<int32_t>(s_.codes.size())) add_entry(covered_++);
}

void Generator::add_entry(int32_t index) {
  const Vec3& p = s_.code_positions[static_cast<size_t>(index)];
  auto cell = [this](float v) { return static_cast<int64_t>(std::floor(v / cell_)); };
  grid_[key(cell(p[0]), cell(p[1]), cell(p[2]))].push_back(index);
  code_set_.insert(s_.codes[static_cast<size_t>(index)]);
}

// Cells are at least one tolerance wide, so an entry within tolerance on every axis lies in the
// same or an adjoining cell, and 27 cells are enough. The comparison is made per fractional
// component, not as a distance in Angstrom. Keys hold 21 bits per index, so distant cells may
// share one; the comparison of coordinates sorts that out.
bool Generator::duplicate(const Vec3& p, int32_t atom, bool same_atom_only, float tol) const {
  auto cell = [this](float v) { return static_cast<int64_t>(std::floor(v / cell_)); };
  const int64_t ci = cell(p[0]), cj = cell(p[1]), ck = cell(p[2]);
  for (int64_t i = ci - 1; i <= ci + 1; ++i)
    for (int64_t j = cj - 1; j <= cj + 1; ++j)
      for (int64_t k = ck - 1; k <= ck + 1; ++k) {
        auto it = grid_.find(key(i, j, k));
        if (it == grid_.end()) continue;
        for (int32_t index : it->second) {
          const int32_t other = code_atom(s_.codes[static_cast<size_t>(index)]);
          if (same_atom_only && other != atom) continue;
          // Atoms that fill one site in part (substitutional disorder) are each kept there.
          const Structure& s = s_;
          if (other != atom && s.atom(other).occupancy < 1 && s.atom(atom).occupancy < 1) continue;
          const Vec3& q = s_.code_positions[static_cast<size_t>(index)];
          if (std::fabs(q[0] - p[0]) <= tol && std::fabs(q[1] - p[1]) <= tol &&
              std::fabs(q[2] - p[2]) <= tol)
            return true;
        }
      }
  return false;
}

namespace {

// Below this many images a sphere loops over them all; the grid would not pay.
constexpr int32_t kGridMinImages = 64;
// Fractional margin around a searched box: covers the rounding of reduced images and of the
// translation digits' arithmetic, far below any cell of the grid.
constexpr float kGridMargin = 1e-4f;

int64_t floor_index(float v) {
  return static_cast<int64_t>(std::floor(v));
}

}  // namespace

// Sorts the images by counting: cell sizes are chosen, images per cell counted, the counts summed
// to start offsets, and the image numbers filled in. Atom positions and operations are read here
// once, so they must stay the same for as long as the grid is reused.
ImageGrid::ImageGrid(const Structure& s, int32_t from, int32_t to, const Vec3& half)
    : from_(from), to_(to), ops_(s.op_count), half_(half) {
  const int32_t count = static_cast<int32_t>(std::max<int64_t>(0, int64_t{to} - from + 1) * ops_);
  images_.reserve(static_cast<size_t>(count));
  low_ = {0, 0, 0};
  high_ = {0, 0, 0};
  for (int32_t n = from; n <= to; ++n) {
    const Vec3 x = s.atom(n).position();
    for (int32_t k = 1; k <= ops_; ++k) {
      const Vec3 p = s.op(k).apply(x);
      for (size_t i = 0; i < 3; ++i) {
        if (images_.empty() || p[i] < low_[i]) low_[i] = p[i];
        if (images_.empty() || p[i] > high_[i]) high_[i] = p[i];
      }
      images_.push_back(p);
    }
  }
  // cells about half a sphere's fractional radius wide, at most two per image
  for (size_t i = 0; i < 3; ++i) {
    // A half-width of 0.25 asks for 8 cells, each 0.125 wide.
    const float want = half[i] > 0 ? 2.0f / half[i] : 1024.0f;
    cells_[i] = static_cast<int32_t>(std::clamp(want, 1.0f, 1024.0f));
  }
  // The cap keeps memory in step with the number of images. With 100 images the limit is 200, so 8
  // x 8 x 8 is halved to 4 x 8 x 8 and then to 4 x 4 x 8 = 128 cells.
  const int64_t limit = std::max<int64_t>(8, 2 * static_cast<int64_t>(count));
  while (static_cast<int64_t>(cells_[0]) * cells_[1] * cells_[2] > limit) {
    size_t widest = 0;
    for (size_t i = 1; i < 3; ++i)
      if (cells_[i] > cells_[widest]) widest = i;
    cells_[widest] = std::max(1, cells_[widest] / 2);
  }
  const size_t total = static_cast<size_t>(cells_[0]) * cells_[1] * cells_[2];
  std::vector<int32_t> cell_of(images_.size());
  start_.assign(total + 1, 0);
  for (size_t m = 0; m < images_.size(); ++m) {
    int64_t c[3];
    for (size_t i = 0; i < 3; ++i) {
      const float w = images_[m][i] - std::floor(images_[m][i]);
      // For a tiny negative coordinate the fractional part can round to exactly 1, which would
      // give an index one past the last cell; the clamp prevents that.
      c[i] = std::clamp<int64_t>(floor_index(w * static_cast<float>(cells_[i])), 0, cells_[i] - 1);
    }
    cell_of[m] = static_cast<int32_t>((c[0] * cells_[1] + c[1]) * cells_[2] + c[2]);
    // Counting one slot further on lets the running sum below turn the counts directly into the
    // start of each cell.
    ++start_[static_cast<size_t>(cell_of[m]) + 1];
  }
  for (size_t c = 0; c < total; ++c) start_[c + 1] += start_[c];
  order_.resize(images_.size());
  std::vector<int32_t> fill(start_.begin(), start_.end() - 1);
  for (size_t m = 0; m < images_.size(); ++m)
    order_[static_cast<size_t>(fill[static_cast<size_t>(cell_of[m])]++)] = static_cast<int32_t>(m);
  seen_.assign(images_.size(), 0);
}

// The atom range must match exactly because image numbers count from its first atom. The
// half-widths matter for speed only: a grid built for a radius between half and twice the present
// one still has cells of a useful size.
bool ImageGrid::covers(int32_t from, int32_t to, const Vec3& half) const {
  if (from != from_ || to != to_) return false;
  for (size_t i = 0; i < 3; ++i)
    if (half[i] > 2.0f * half_[i] || 2.0f * half[i] < half_[i]) return false;
  return true;
}

bool ImageGrid::safe_for(const Vec3& lo, const Vec3& hi) const {
  // The digit search of an image p steps below digit 0 when p - 6 >= lo, cannot reach the box
  // when p + 4 < lo, and steps above digit 9 when p + 5 <= hi; stay clear of all three.
  constexpr float clear = 0.01f;
  for (size_t i = 0; i < 3; ++i) {
    // The tests are written as negations so that a NaN limit also gives false and sends the caller
    // to the plain loop.
    if (!(high_[i] - 6.0f < lo[i] - clear)) return false;
    if (!(low_[i] + 4.0f > lo[i] + clear)) return false;
    if (!(low_[i] + 5.0f > hi[i] + clear)) return false;
  }
  return true;
}

void ImageGrid::images_in(const Vec3& lo, const Vec3& hi, std::vector<int32_t>& out) {
  // Stamping images with the query number saves clearing the marks for each search. When the
  // counter wraps to 0 it would equal the cleared marks, so they are reset and counting restarts
  // at 1.
  if (++query_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    query_ = 1;
  }
  const size_t first = out.size();
  int64_t from[3], to[3];
  for (size_t i = 0; i < 3; ++i) {
    const float n = static_cast<float>(cells_[i]);
    // Cell numbers are left unwrapped here so that a box may cross the edge of the unit cell. With
    // 8 cells, -0.05 to 0.2 gives -1 to 1, which wraps to cells 7, 0 and 1. A box wider than the
    // unit cell meets the same cell again, and the stamps keep its images from being named twice.
    from[i] = floor_index((lo[i] - kGridMargin) * n);
    to[i] = floor_index((hi[i] + kGridMargin) * n);
  }
  auto wrap = [](int64_t u, int32_t n) {
    const int64_t r = u % n;
    return r < 0 ? r + n : r;
  };
  for (int64_t u0 = from[0]; u0 <= to[0]; ++u0) {
    const int64_t c0 = wrap(u0, cells_[0]);
    for (int64_t u1 = from[1]; u1 <= to[1]; ++u1) {
      const int64_t c01 = c0 * cells_[1] + wrap(u1, cells_[1]);
      for (int64_t u2 = from[2]; u2 <= to[2]; ++u2) {
        const size_t c = static_cast<size_t>(c01 * cells_[2] + wrap(u2, cells_[2]));
        for (int32_t j = start_[c]; j < start_[c + 1]; ++j) {
          const int32_t m = order_[static_cast<size_t>(j)];
          if (seen_[static_cast<size_t>(m)] == query_) continue;
          seen_[static_cast<size_t>(m)] = query_;
          out.push_back(m);
        }
      }
    }
  }
  // Increasing image numbers restore the order of atoms, then operations, which the run relies on
  // to notice where one atom ends.
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

// Returns true also when the image yields no copy; false stops the whole run.
bool Generator::place_image(const GenerateRequest& r, const Bounds& b, const GeneratorHooks& hooks,
                            int32_t n, int32_t k, const Vec3& p, GenerateResult& result) {
  Structure& s = s_;
  const float tol = r.glp_tolerance;
  float max2 = b.max2;
  if (!r.atom_dmax.empty()) {
    const size_t i = static_cast<size_t>(n - r.from);
    // An atom beyond the end of a non-empty list counts as left out, like one with a negative
    // value.
    const float d = i < r.atom_dmax.size() ? r.atom_dmax[i] : -1.0f;
    if (d < 0) return true;
    max2 = d * d;
  }
  int low[3], high[3];
  bool overflow = false, found = true;
  for (size_t i = 0; i < 3 && found; ++i)
    found = digit_range(p[i], b.lo[i], b.hi[i], low[i], high[i], overflow);
  if (overflow && !r.quiet && hooks.line) hooks.line("ZVADD0156 - Code overflow. Truncated.");
  if (!found) return true;
  if (r.atom_class != nullptr) {
    const int64_t slot = int64_t{n} - r.from;
    if (slot >= 0 && slot < static_cast<int64_t>(r.atom_class->size())) {
      const size_t c = (*r.atom_class)[static_cast<size_t>(slot)];
      // A class limit replaces the one taken from atom_dmax when a request has both; a class
      // without an entry keeps the earlier limit.
      if (c < r.class_dmax.size()) max2 = r.class_dmax[c] * r.class_dmax[c];
    }
  }
  for (int d1 = low[0]; d1 <= high[0]; ++d1)
    for (int d2 = low[1]; d2 <= high[1]; ++d2)
      for (int d3 = low[2]; d3 <= high[2]; ++d3) {
        const Vec3 q{p[0] + static_cast<float>(d1 - 5), p[1] + static_cast<float>(d2 - 5),
                     p[2] + static_cast<float>(d3 - 5)};
        float distance = 0;
        if (r.shape == GenerateShape::kCartesianBox) {
          Vec3 v = view_frame(s, q);
          if (std::fabs(v[0]) > r.cartesian_half[0] || std::fabs(v[1]) > r.cartesian_half[1] ||
              std::fabs(v[2]) > r.cartesian_half[2])
            continue;
        } else if (r.shape == GenerateShape::kSphere) {
          const Vec3 c = cartesian(s, q);
          if (r.second_sphere && squared_length(difference(c, b.second_cart)) > b.second2) continue;
          float d2sq = squared_length(difference(c, b.centre_cart));
          if (d2sq < b.min2 || d2sq > max2) continue;
          distance = std::sqrt(d2sq);
        }
        // Mode 0 compares positions with copies of the same atom, a positive mode with copies of
        // any atom. A negative mode ignores positions and, further down, rejects only a code that
        // the set already holds.
        if (r.glp_mode >= 0 && duplicate(q, n, r.glp_mode == 0, tol)) continue;
        if (!b.neighbour_cart.empty()) {
          const Vec3 c = cartesian(s, q);
          bool near_all = true;
          for (const Vec3& m : b.neighbour_cart)
            if (squared_length(difference(c, m)) > b.neighbour2) {
              near_all = false;
              break;
            }
          if (!near_all) continue;
        }
        const int32_t code = make_code(n, d1, d2, d3, k);
        if (r.glp_mode < 0 && code_set_.count(code) != 0) continue;
        // Copies appended before the list became full stay in it.
        if (static_cast<int32_t>(s.codes.size()) >= kMaxCodes) {
          result.error = 1;
          result.error_line = 233;
          return false;
        }
        s.codes.push_back(code);
        const int32_t index = static_cast<int32_t>(s.codes.size());
        // The position cache may be longer than the code list, so it is only ever enlarged here.
        if (s.code_positions.size() < s.codes.size()) s.code_positions.resize(s.codes.size());
        s.code_positions[static_cast<size_t>(index - 1)] = q;
        s.positions_valid = index;
        add_entry(index - 1);
        // Keeping the count in step stops the next sync from adding this entry a second time.
        covered_ = index;
        ++result.appended;
        result.last_distance = distance;
        if (r.announce && hooks.line) {
          const Atom& a = s.atom(n);
          hooks.line(fmt("(A,I4,A,A,A,3F10.5,A,F8.4)",
                         {"(", index, " )   ", atom_label(a) + " " + format_code(code, 12), "",
                          q[0], q[1], q[2], "   D =", distance}));
        }
      }
  return true;
}

// Called between atoms, so the copies of one atom are not cut off halfway and the list may end up
// longer than the limit.
bool Generator::beyond_limit(const GenerateRequest& r, GenerateResult& result) const {
  if (r.stop_beyond <= 0 || static_cast<int32_t>(s_.codes.size()) <= r.stop_beyond) return false;
  result.limited = true;
  return true;
}

GenerateResult Generator::run(const GenerateRequest& r, const GeneratorHooks& hooks) {
  GenerateResult result;
  Structure& s = s_;
  if (s.op_count < 1) {
    result.error = 5;
    result.error_line = 36;
    return result;
  }
  // Positions come first, because sync files the entries by their cached positions.
  refresh_positions(s);
  sync(r.glp_tolerance);
  Bounds b;
  for (size_t i = 0; i < 3; ++i) {
    // The small margin keeps atoms lying exactly on the border from being lost to rounding.
    b.lo[i] = r.centre[i] - r.half[i] - 0.00001f;
    b.hi[i] = r.centre[i] + r.half[i] + 0.00001f;
  }
  b.centre_cart = cartesian(s, r.centre);
  b.second_cart = cartesian(s, r.second_centre);
  b.min2 = r.dmin * r.dmin;
  b.max2 = r.dmax * r.dmax;
  b.second2 = r.second_radius * r.second_radius;
  b.neighbour2 = r.neighbour_distance * r.neighbour_distance;
  for (const Vec3& n : r.neighbours) b.neighbour_cart.push_back(cartesian(s, n));
  // The range is clipped and the valid atoms are still processed; the error for the rest is set at
  // the end of the run.
  const int32_t from = std::max(r.from, 1), to = std::min(r.to, s.atom_count);
  const bool out_of_range = r.from <= r.to && (r.from < 1 || r.to > s.atom_count);
  const int32_t images =
      static_cast<int32_t>(std::max<int64_t>(0, int64_t{to} - from + 1) * s.op_count);
  // The grid pays from the second sphere of a generator on; a single sphere loops.
  bool grid = r.shape == GenerateShape::kSphere && images >= kGridMinImages && spheres_++ > 0;
  if (grid && (!have_images_ || !images_.covers(from, to, r.half) || images_.ops() != s.op_count)) {
    images_ = ImageGrid(s, from, to, r.half);
    have_images_ = true;
  }
  // When a translation digit might leave 0..9, the plain loop takes over for this sphere, and the
  // grid is kept for later ones.
  if (grid && images_.safe_for(b.lo, b.hi)) {
    hits_.clear();
    images_.images_in(b.lo, b.hi, hits_);
    const int32_t ops = s.op_count;
    int32_t last_atom = 0;
    for (int32_t m : hits_) {
      // Undoes the image numbering: with 4 operations and a range from atom 3, image 9 is atom 5
      // under operation 2.
      const int32_t n = from + m / ops, k = 1 + m % ops;
      // A change of atom means that the previous one is complete, which is the moment to poll for
      // an interrupt and check the limit. The last atom has no successor, so both are repeated
      // after the loop.
      if (n != last_atom && last_atom != 0) {
        if (hooks.interrupted && hooks.interrupted()) {
          result.error = -1;
          return result;
        }
        if (beyond_limit(r, result)) return result;
      }
      last_atom = n;
      if (!place_image(r, b, hooks, n, k, images_.image(m), result)) return result;
    }
    if (hooks.interrupted && hooks.interrupted()) {
      result.error = -1;
      return result;
    }
    if (beyond_limit(r, result)) return result;
  } else {
    for (int32_t n = from; n <= to; ++n) {
      const Vec3 x = s.atom(n).position();
      for (int32_t k = 1; k <= s.op_count; ++k)
        if (!place_image(r, b, hooks, n, k, s.op(k).apply(x), result)) return result;
      if (hooks.interrupted && hooks.interrupted()) {
        result.error = -1;
        return result;
      }
      if (beyond_limit(r, result)) return result;
    }
  }
  if (out_of_range) {
    result.error = 4;
    result.error_line = 65;
  }
  return result;
}

// Settings such as tolerance, duplicate mode and hooks for extra conditions stay as they are in
// the request passed in.
GenerateRequest sphere_around(GenerateRequest r, const Structure& s, const Vec3& centre,
                              int32_t from, int32_t to, float dmin, float dmax) {
  r.shape = GenerateShape::kSphere;
  r.from = from;
  r.to = to;
  r.centre = centre;
  r.dmin = dmin;
  r.dmax = dmax;
  // Along each axis a sphere reaches its radius times the reciprocal length in fractional units,
  // which also holds for oblique cells. A radius of 2.5 and a reciprocal length of 0.1 give a
  // half-width of 0.25.
  r.half = {dmax * s.reciprocal.a, dmax * s.reciprocal.b, dmax * s.reciprocal.c};
  return r;
}

// The generator lives for one run, so even a sphere goes through the plain loop here; callers with
// many centres gain by keeping one generator.
GenerateResult generate(Structure& s, const GenerateRequest& r, const GeneratorHooks& hooks) {
  Generator g(s);
  return g.run(r, hooks);
}

}  // namespace latix
