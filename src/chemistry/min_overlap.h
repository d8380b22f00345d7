// The orientation in which the projected atoms of the current set overlap least: trial turns
// about the screen x and y axes in rings around the start orientation.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/numeric.h"

namespace latix {

// The saved parameters of MINO: step width (degrees), number of rings, overlap distance on the
// page (Angstrom of the projection).
struct OverlapSettings {
  float step = 6.0f;
  int32_t rings = 5;
  float dist = 1.0f;
};

// The test sum of page points: over the pairs i < j of points that both count and lie within
// `dist` of each other on both page axes and in distance, 20000 - d^2 * 1e8 when d^2 <= 0.0001,
// else 1 / d^2. Pairs are found through a grid of cells `dist` wide, so the cost grows with the
// number of close pairs, not with the square of the points.
double overlap_sum(const std::vector<std::array<float, 2>>& page, const std::vector<char>& counts,
                   float dist);

// The trial positions (row, column) of ring k >= 1, in the order they are tried.
std::vector<std::array<int32_t, 2>> ring_positions(int32_t k);

// The trial turn R = Rx(alpha) Ry(beta) (degrees) about the screen x and y axes, by its
// columns; a trial orientation is R times the start orientation.
Mat3 trial_turn(float alpha_deg, float beta_deg);

}  // namespace latix
