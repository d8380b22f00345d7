// The minimum-overlap orientation (MINO): the test sum and the trial turns.
#include "chemistry/min_overlap.h"

#include <cmath>
#include <unordered_map>

namespace latix {

double overlap_sum(const std::vector<std::array<float, 2>>& page, const std::vector<char>& counts,
                   float dist) {
  // Written as a negation so that a NaN distance also returns 0.
  if (!(dist >= 0)) return 0;
  // The lower bound avoids a division by zero when dist is 0, where coinciding points still count.
  const double cell = std::max(static_cast<double>(dist), 1e-6);
  const double dist2 = static_cast<double>(dist) * dist;
  // Keeps the low 32 bits of each cell index. Should distant cells share a key, the distance tests
  // below still drop their points.
  auto key = [](int64_t i, int64_t j) { return (i & 0xFFFFFFFF) | (j << 32); };
  std::unordered_map<int64_t, std::vector<size_t>> grid;
  double sum = 0;
  for (size_t j = 0; j < page.size(); ++j) {
    if (!counts[j]) continue;
    const float xj = page[j][0], yj = page[j][1];
    if (!std::isfinite(xj) || !std::isfinite(yj)) continue;
    const int64_t cx = static_cast<int64_t>(std::floor(xj / cell));
    const int64_t cy = static_cast<int64_t>(std::floor(yj / cell));
    for (int64_t a = cx - 1; a <= cx + 1; ++a)
      for (int64_t b = cy - 1; b <= cy + 1; ++b) {
        const auto it = grid.find(key(a, b));
        if (it == grid.end()) continue;
        for (size_t i : it->second) {
          const float dx = page[i][0] - xj, dy = page[i][1] - yj;
          if (std::fabs(dx) > dist || std::fabs(dy) > dist) continue;
          const float d2 = dx * dx + dy * dy;
          if (d2 > dist2) continue;
          // The two branches meet at d2 = 0.0001, where both give 10000; the linear one keeps
          // coinciding points finite, at 20000.
          if (d2 <= 0.0001f)
            sum += 20000.0 - static_cast<double>(d2) * 100000000.0;
          else
            sum += 1.0 / d2;
        }
      }
    // Adding the point only after its search means the grid holds earlier points alone, so each
    // pair is summed once and no point meets itself.
    grid[key(cx, cy)].push_back(j);
  }
  return sum;
}

// Gives 2 * (2k + 1) positions from the top row down, column k before -k: for k = 1, (1, 1), (1,
// -1), (0, 1) and so on.
std::vector<std::array<int32_t, 2>> ring_positions(int32_t k) {
  std::vector<std::array<int32_t, 2>> out;
  for (int32_t row = k; row >= -k; --row) {
    out.push_back({row, k});
    out.push_back({row, -k});
  }
  return out;
}

// The turn about y acts first. With beta = 0 and alpha = 90, the second column becomes (0, 0, 1),
// so y goes onto z.
Mat3 trial_turn(float alpha_deg, float beta_deg) {
  const float a = alpha_deg * kRadiansPerDegree, b = beta_deg * kRadiansPerDegree;
  const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  return Mat3::from_columns({cb, sa * sb, -ca * sb}, {0, ca, sa}, {sb, -sa * cb, ca * cb});
}

}  // namespace latix
