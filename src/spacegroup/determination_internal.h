// What the parts of the space-group determination share: the grid of the translations, the
// comparisons of matrices and translations with a tolerance, and the operations of a standard
// setting. Only the determination's own sources include it.
#pragma once

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <set>

#include "model/numeric.h"
#include "spacegroup/tables.h"

namespace latix::determination_detail {

// Translations and new axes snap to the grid of the translations of the integer operations.
inline constexpr int kGridSteps = spacegroup::kTranslationDenominator;
inline constexpr float kGrid = static_cast<float>(kGridSteps);

inline Vec3 sub(const Vec3& x, const Vec3& y) {
  return {x[0] - y[0], x[1] - y[1], x[2] - y[2]};
}
inline Vec3 add(const Vec3& x, const Vec3& y) {
  return {x[0] + y[0], x[1] + y[1], x[2] + y[2]};
}
inline float abs_sum(const Vec3& v) {
  return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]);
}

inline float det3(const Mat3& w) {
  return w(0, 0) * (w(1, 1) * w(2, 2) - w(1, 2) * w(2, 1)) -
         w(0, 1) * (w(1, 0) * w(2, 2) - w(1, 2) * w(2, 0)) +
         w(0, 2) * (w(1, 0) * w(2, 1) - w(1, 1) * w(2, 0));
}

inline Mat3 columns(std::initializer_list<float> v) {
  Mat3 m;
  size_t i = 0;
  for (float x : v) m.a[i++] = x;
  return m;
}

inline bool same_matrix(const Mat3& a, const Mat3& b, float tol) {
  for (size_t i = 0; i < 9; ++i)
    if (std::fabs(a.a[i] - b.a[i]) > tol) return false;
  return true;
}

inline bool same_translation(const Vec3& a, const Vec3& b, float tol) {
  for (size_t i = 0; i < 3; ++i) {
    float d = std::fabs(a[i] - b[i]);
    if (d > tol && std::fabs(d - 1.0f) > tol) return false;
  }
  return true;
}

inline bool is_identity_matrix(const Mat3& w, float tol) {
  return same_matrix(w, Mat3::identity(), tol);
}

// The operations of the standard setting of space group n (closed, centrings included).
std::optional<std::set<spacegroup::IntOp>> standard_group(int n);

}  // namespace latix::determination_detail
