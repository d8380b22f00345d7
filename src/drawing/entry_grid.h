// Neighbour search among code-list entries by their view-frame positions: a grid of cubes at
// least as wide as the longest distance asked for. Entries are added one by one, so a search
// may see only the entries before the current one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/numeric.h"

namespace latix {

class EntryGrid {
 public:
  explicit EntryGrid(float reach, size_t entries = 0)
      : cell_(reach > 0 ? reach * 1.0001f + 1e-6f : 0) {
    if (active()) cells_.reserve(entries);
  }
  bool active() const { return cell_ > 0; }
  void add(int32_t entry, const Vec3& v) {
    if (!active() || !finite(v)) return;
    cells_[key(index(v[0]), index(v[1]), index(v[2]))].push_back(entry);
  }
  template <typename F>
  void near(const Vec3& v, F&& f) const {
    if (!active() || !finite(v)) return;
    const int64_t x = index(v[0]), y = index(v[1]), z = index(v[2]);
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dz = -1; dz <= 1; ++dz) {
          auto it = cells_.find(key(x + dx, y + dy, z + dz));
          if (it == cells_.end()) continue;
          for (int32_t j : it->second) f(j);
        }
  }

 private:
  static bool finite(const Vec3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
  }
  int64_t index(float c) const {
    const double q = std::floor(static_cast<double>(c) / static_cast<double>(cell_));
    return static_cast<int64_t>(std::clamp(q, -1e6, 1e6));
  }
  static uint64_t key(int64_t x, int64_t y, int64_t z) {
    const auto u = [](int64_t a) { return static_cast<uint64_t>(a + (1 << 20)) & 0x1fffff; };
    return (u(x) << 42) | (u(y) << 21) | u(z);
  }
  float cell_;
  std::unordered_map<uint64_t, std::vector<int32_t>> cells_;
};

// The same search over a fixed set of entries (entry i at positions[i]), built at once: a dense
// box of cubes at least as wide as the reach (wider when the box would hold many more cubes
// than entries), the entries sorted by cube, so that neighbouring cubes lie side by side.
class BoxGrid {
 public:
  BoxGrid(float reach, const std::vector<Vec3>& positions) {
    if (!(reach > 0) || !std::isfinite(reach)) return;
    bool any = false;
    double hi[3] = {0, 0, 0};
    for (const Vec3& p : positions) {
      if (!finite(p)) continue;
      for (size_t a = 0; a < 3; ++a) {
        const double c = p[a];
        lo_[a] = any ? std::min(lo_[a], c) : c;
        hi[a] = any ? std::max(hi[a], c) : c;
      }
      any = true;
    }
    if (!any) return;
    cell_ = static_cast<double>(reach) * 1.0001 + 1e-6;
    const double most = 4.0 * static_cast<double>(positions.size()) + 64;
    for (;;) {
      double d[3], cubes = 1;
      for (size_t a = 0; a < 3; ++a) {
        d[a] = std::floor((hi[a] - lo_[a]) / cell_) + 1;
        cubes *= d[a];
      }
      if (cubes <= most) {
        for (size_t a = 0; a < 3; ++a) dims_[a] = static_cast<int64_t>(d[a]);
        break;
      }
      cell_ *= std::max(1.01, std::cbrt(cubes / most));
    }
    const size_t cubes = static_cast<size_t>(dims_[0] * dims_[1] * dims_[2]);
    start_.assign(cubes + 1, 0);
    std::vector<int32_t> cube_of(positions.size(), -1);
    for (size_t i = 0; i < positions.size(); ++i) {
      if (!finite(positions[i])) continue;
      cube_of[i] = static_cast<int32_t>(
          cube(index(positions[i], 0), index(positions[i], 1), index(positions[i], 2)));
      ++start_[static_cast<size_t>(cube_of[i]) + 1];
    }
    for (size_t c = 1; c <= cubes; ++c) start_[c] += start_[c - 1];
    order_.resize(static_cast<size_t>(start_[cubes]));
    std::vector<int32_t> fill(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < positions.size(); ++i)
      if (cube_of[i] >= 0)
        order_[static_cast<size_t>(fill[static_cast<size_t>(cube_of[i])]++)] =
            static_cast<int32_t>(i);
  }
  bool active() const { return !start_.empty(); }
  // Calls f(entry) for every entry in the cubes around v.
  template <typename F>
  void near(const Vec3& v, F&& f) const {
    if (!active() || !finite(v)) return;
    int64_t at[3];
    for (size_t a = 0; a < 3; ++a) at[a] = index(v, a);
    for (int64_t x = std::max<int64_t>(at[0] - 1, 0); x <= std::min(at[0] + 1, dims_[0] - 1); ++x)
      for (int64_t y = std::max<int64_t>(at[1] - 1, 0); y <= std::min(at[1] + 1, dims_[1] - 1);
           ++y) {
        const int64_t z0 = std::max<int64_t>(at[2] - 1, 0), z1 = std::min(at[2] + 1, dims_[2] - 1);
        if (z0 > z1) continue;
        // the cubes z0..z1 of a row are consecutive
        const int32_t from = start_[cube(x, y, z0)], to = start_[cube(x, y, z1) + 1];
        for (int32_t k = from; k < to; ++k) f(order_[static_cast<size_t>(k)]);
      }
  }

 private:
  static bool finite(const Vec3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
  }
  int64_t index(const Vec3& v, size_t a) const {
    const double q = std::floor((static_cast<double>(v[a]) - lo_[a]) / cell_);
    return static_cast<int64_t>(std::clamp(q, -2.0, static_cast<double>(dims_[a]) + 1));
  }
  size_t cube(int64_t x, int64_t y, int64_t z) const {
    return static_cast<size_t>((x * dims_[1] + y) * dims_[2] + z);
  }
  double cell_ = 0;
  double lo_[3] = {0, 0, 0};
  int64_t dims_[3] = {0, 0, 0};
  std::vector<int32_t> start_;  // cube c holds order_[start_[c] .. start_[c + 1])
  std::vector<int32_t> order_;  // entries by cube, ascending within a cube
};

}  // namespace latix
