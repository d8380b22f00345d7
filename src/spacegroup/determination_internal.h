// What the parts of the space-group determination share: the grid of the translations, the
// comparisons of matrices and translations with a tolerance, and the operations of a standard
// setting. Only the determination's own sources include it.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <set>

#include "core/numeric.h"
#include "model/structure.h"
#include "spacegroup/tables.h"

namespace latix::determination_detail {

// Translations and new axes snap to the grid of the translations of the integer operations.
inline constexpr int kGridSteps = spacegroup::kTranslationDenominator;
inline constexpr float kGrid = static_cast<float>(kGridSteps);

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

// Cell constants (a, b, c, alpha, beta, gamma) as a cell.
inline Cell cell_of_constants(const std::array<float, 6>& c) {
  Cell cell;
  cell.a = c[0];
  cell.b = c[1];
  cell.c = c[2];
  cell.alpha = c[3];
  cell.beta = c[4];
  cell.gamma = c[5];
  return cell;
}

// The change of axes to the Niggli-reduced cell of these constants (right-handed, integral,
// unimodular); nothing when the cell is reduced already.
std::optional<Mat3> niggli_axes(const std::array<float, 6>& cell);

// The operations of the standard setting of space group n (closed, centrings included).
std::optional<std::set<spacegroup::IntOp>> standard_group(int n);

}  // namespace latix::determination_detail
