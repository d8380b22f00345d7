// The minimum-overlap search: the test sum through the grid against the plain loop over pairs,
// and the order of the trial positions.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "chemistry/min_overlap.h"

namespace latix {
namespace {

// Checks the grid-based sum against a direct loop over pairs, and the order of the ring positions.
// The loop takes each pair once, drops those with an uncounted point or farther apart than dist,
// and its total is the reference for random pages.
double plain_sum(const std::vector<std::array<float, 2>>& page, const std::vector<char>& counts,
                 float dist) {
  double s = 0;
  for (size_t i = 0; i < page.size(); ++i)
    for (size_t j = i + 1; j < page.size(); ++j) {
      if (!counts[i] || !counts[j]) continue;
      const float dx = page[i][0] - page[j][0], dy = page[i][1] - page[j][1];
      if (std::fabs(dx) > dist || std::fabs(dy) > dist) continue;
      const float d2 = dx * dx + dy * dy;
      if (d2 > dist * dist) continue;
      // Both branches give about 10000 at d2 = 0.0001; below that the term rises linearly to 20000
      // for coincident points, which avoids dividing by zero.
      s += d2 <= 0.0001f ? 20000.0 - d2 * 100000000.0 : 1.0 / d2;
    }
  return s;
}

TEST(MinOverlap, GridSumEqualsThePlainLoop) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-4, 4);
  for (float dist : {0.0f, 0.35f, 1.0f, 3.0f}) {
    std::vector<std::array<float, 2>> page;
    std::vector<char> counts;
    for (int i = 0; i < 400; ++i) {
      page.push_back({u(rng), u(rng)});
      counts.push_back(i % 7 != 0);
    }
    // Point 5 is counted, since 5 % 7 is not 0, so even at dist 0 this pair adds 20000.
    page.push_back(page[5]);  // two points on one page point
    counts.push_back(1);
    const double want = plain_sum(page, counts, dist);
    EXPECT_NEAR(overlap_sum(page, counts, dist), want, 1e-9 * std::fabs(want) + 1e-9) << dist;
  }
}

TEST(MinOverlap, RingsVisitBothColumnsFromTheTopRowDown) {
  using P = std::array<int32_t, 2>;
  EXPECT_EQ(ring_positions(1),
            (std::vector<P>{{1, 1}, {1, -1}, {0, 1}, {0, -1}, {-1, 1}, {-1, -1}}));
  // Five rows, 2 down to -2, times two columns.
  EXPECT_EQ(ring_positions(2).size(), 10u);
  EXPECT_EQ(ring_positions(2).front(), (P{2, 2}));
  EXPECT_EQ(ring_positions(2).back(), (P{-2, -2}));
}

}  // namespace
}  // namespace latix
