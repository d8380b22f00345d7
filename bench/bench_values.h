// Coordinates for the generated files of the benchmarks: spread over the cell, no two alike.
#pragma once

namespace latix {

// A value in [0.05, 0.95) that changes with n and k.
inline double spread(int n, int k) {
  const double x = 0.6180339887 * n + 0.4142135624 * k;
  return 0.05 + 0.9 * (x - static_cast<long>(x));
}

}  // namespace latix
