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

}  // namespace latix
