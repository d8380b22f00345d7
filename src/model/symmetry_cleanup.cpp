/*
 * Finds atoms that symmetry or lattice translations make redundant, deletes numbered atoms and
 * shifts positions into the unit cell. The search leaves the structure unchanged and reports atom
 * numbers; deletion takes such numbers in ascending order and works from the highest run down. The
 * three steps share nothing but the structure, and numbers found before a deletion are stale after
 * it.
 */
#include "model/symmetry_cleanup.h"

#include <algorithm>
#include <cmath>

#include "model/atom_entry.h"

namespace latix {

namespace {

// The difference brought to the nearest lattice point, as a squared length in Å².
float squared_lattice_distance(const Mat3& metric, Vec3 d) {
  // Each component ends within half a cell of zero, so 0.98 becomes -0.02 and atoms on opposite
  // cell faces compare as neighbours.
  for (float& x : d) x -= std::round(x);
  return dot(d, metric * d);
}

bool same_kind(const Atom& a, const Atom& b, DuplicateMatch match) {
  if (match == DuplicateMatch::kType) return a.type == b.type;
  return a.name == b.name && a.ext == b.ext;
}

}  // namespace

std::vector<SymmetryDuplicate> symmetry_duplicates(const Structure& s, int32_t from, int32_t to,
                                                   float tolerance, DuplicateMatch match) {
  std::vector<SymmetryDuplicate> out;
  // With no operations stored the loop below still applies op(1), so that slot has to hold the
  // identity.
  const int ops = std::max(s.op_count, 1);
  const float limit = tolerance * tolerance;
  // Images of each kept atom under every operation.
  struct Image {
    int32_t atom;
    int op;
    Vec3 x;
  };
  std::vector<Image> images;
  for (int32_t n = from; n <= to; ++n) {
    const Atom& a = s.atom(n);
    const Vec3 x = a.position();
    float best = limit;
    // Points into images, which must not grow while it is in use; the push_back below is reached
    // only when nothing was found.
    const Image* found = nullptr;
    for (const Image& im : images) {
      if (!same_kind(s.atom(im.atom), a, match)) continue;
      const float d2 =
          squared_lattice_distance(s.metric, {x[0] - im.x[0], x[1] - im.x[1], x[2] - im.x[2]});
      // The bound shrinks with each hit, so the nearest image wins; a distance exactly equal to
      // the tolerance still counts.
      if (d2 <= best) {
        best = d2;
        found = &im;
      }
    }
    if (found) {
      out.push_back({n, found->atom, found->op, std::sqrt(best)});
      // A duplicate adds no images, so later atoms are compared with kept atoms only and closeness
      // cannot chain from copy to copy.
      continue;
    }
    for (int k = 1; k <= ops; ++k) images.push_back({n, k, s.op(k).apply(x)});
  }
  return out;
}

std::vector<std::pair<int32_t, int32_t>> runs_from_top(const std::vector<int32_t>& ascending) {
  std::vector<std::pair<int32_t, int32_t>> runs;
  // Scans backwards: 3, 4, 5, 9 gives (9, 9) and then (3, 5).
  size_t end = ascending.size();
  while (end > 0) {
    size_t begin = end - 1;
    while (begin > 0 && ascending[begin - 1] + 1 == ascending[begin]) --begin;
    runs.emplace_back(ascending[begin], ascending[end - 1]);
    end = begin;
  }
  return runs;
}

void remove_atoms(Structure& s, const std::vector<int32_t>& ascending) {
  // Runs of consecutive numbers go at once.
  for (const auto& [first, last] : runs_from_top(ascending)) delete_atoms(s, first, last);
}

void positions_into_cell(Structure& s, int32_t from, int32_t to) {
  for (int32_t n = from; n <= to; ++n) {
    Vec3 x = s.atom(n).position();
    for (float& c : x) {
      c -= std::floor(c);
      // For a tiny negative coordinate such as -1e-9, subtracting the floor rounds to exactly 1.0
      // in float, which would fall outside the half-open range.
      if (c >= 1.0f) c = 0.0f;
    }
    s.atom(n).set_position(x);
  }
  s.invalidate_positions();
}

}  // namespace latix
