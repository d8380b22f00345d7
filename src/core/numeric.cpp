/*
 * Implements the matrix arithmetic, inversion and arc cosine behind the numeric helpers, in single
 * and double precision. The functions keep no state: products and transposes build a new matrix,
 * so an operand may also be the assignment target. Mat3 elements go through m(r, c) while Mat3d is
 * indexed by row, and to_double bridges the two layouts.
 */
#include "core/numeric.h"

#include <cmath>

namespace latix {

Mat3 operator*(const Mat3& x, const Mat3& y) {
  Mat3 p;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) p(r, c) = x(r, 0) * y(0, c) + x(r, 1) * y(1, c) + x(r, 2) * y(2, c);
  return p;
}

Vec3 operator*(const Mat3& m, const Vec3& v) {
  return {m(0, 0) * v[0] + m(0, 1) * v[1] + m(0, 2) * v[2],
          m(1, 0) * v[0] + m(1, 1) * v[1] + m(1, 2) * v[2],
          m(2, 0) * v[0] + m(2, 1) * v[1] + m(2, 2) * v[2]};
}

Mat3 transpose(const Mat3& m) {
  Mat3 t;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t(r, c) = m(c, r);
  return t;
}

Mat3 operator*(const Mat3& m, float f) {
  Mat3 r = m;
  for (float& x : r.a) x *= f;
  return r;
}

float determinant(const Mat3& w) {
  return w(0, 0) * (w(1, 1) * w(2, 2) - w(1, 2) * w(2, 1)) -
         w(0, 1) * (w(1, 0) * w(2, 2) - w(1, 2) * w(2, 0)) +
         w(0, 2) * (w(1, 0) * w(2, 1) - w(1, 1) * w(2, 0));
}

Mat3d to_double(const Mat3& m) {
  Mat3d d{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) d[static_cast<size_t>(r)][static_cast<size_t>(c)] = m(r, c);
  return d;
}

Mat3d operator*(const Mat3d& x, const Mat3d& y) {
  Mat3d p{};
  for (size_t r = 0; r < 3; ++r)
    for (size_t c = 0; c < 3; ++c)
      p[r][c] = x[r][0] * y[0][c] + x[r][1] * y[1][c] + x[r][2] * y[2][c];
  return p;
}

Vec3d operator*(const Mat3d& m, const Vec3d& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
          m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Mat3d transpose(const Mat3d& m) {
  Mat3d t{};
  for (size_t r = 0; r < 3; ++r)
    for (size_t c = 0; c < 3; ++c) t[r][c] = m[c][r];
  return t;
}

double determinant(const Mat3d& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

float invert(const float* a, int n, float* inverse) {
  float lu[16];
  int perm[4];
  // The input is read only here, before anything is written, so a and inverse may be the same
  // array.
  for (int i = 0; i < n * n; ++i) lu[i] = a[i];
  auto at = [&](int r, int c) -> float& { return lu[c * n + r]; };
  float det = 1.0f;
  bool singular = false;
  for (int k = 0; k < n; ++k) {
    int p = k;
    // The largest magnitude in column k on or below the diagonal becomes the pivot, which keeps
    // the multipliers at or below 1 in size.
    for (int r = k + 1; r < n; ++r)
      if (std::fabs(at(r, k)) > std::fabs(at(p, k))) p = r;
    perm[k] = p;
    if (p != k) {
      // Whole rows are swapped, including the multipliers already stored left of column k, so L
      // stays consistent with the final row order. Each swap flips the sign of the determinant.
      for (int c = 0; c < n; ++c) std::swap(at(k, c), at(p, c));
      det = -det;
    }
    det *= at(k, k);
    if (at(k, k) == 0.0f) {
      singular = true;
      break;
    }
    for (int r = k + 1; r < n; ++r) {
      // The multiplier takes the place of the element it eliminates, so L (with an implied unit
      // diagonal) and U share one array.
      at(r, k) /= at(k, k);
      for (int c = k + 1; c < n; ++c) at(r, c) -= at(r, k) * at(k, c);
    }
  }
  if (singular || std::fabs(det) < 1e-20f) {
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) inverse[c * n + r] = r == c ? 1.0f : 0.0f;
    return singular ? 0.0f : det;
  }
  // Solve L U x = P e_j for each unit vector.
  for (int j = 0; j < n; ++j) {
    float x[4];
    for (int r = 0; r < n; ++r) x[r] = r == j ? 1.0f : 0.0f;
    // The swaps are replayed in the order they were made; they must all precede the substitution,
    // because the stored L belongs to the fully permuted matrix.
    for (int k = 0; k < n; ++k) std::swap(x[k], x[perm[k]]);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < r; ++c) x[r] -= at(r, c) * x[c];
    // Back substitution runs from the last row up, since each row needs the unknowns to its right.
    for (int r = n - 1; r >= 0; --r) {
      for (int c = r + 1; c < n; ++c) x[r] -= at(r, c) * x[c];
      x[r] /= at(r, r);
    }
    for (int r = 0; r < n; ++r) inverse[j * n + r] = x[r];
  }
  return det;
}

float invert(const Mat3& m, Mat3& inverse) {
  return invert(m.a.data(), 3, inverse.a.data());
}

float acos_deg(float c) {
  if (c == 0.0f) return 90.0f;
  if (c <= -1.0f) return 180.0f;
  if (c >= 1.0f) return 0.0f;
  // The arctangent of sine over cosine gives -90 to 90 degrees, so negative cosines are shifted by
  // 180: 0.5 gives 60, while -0.5 gives -60 and then 120. Zero was returned earlier because it is
  // the divisor here.
  float d = std::atan(std::sqrt(1.0f - c * c) / c) * kDegreesPerRadian;
  if (c < 0.0f) d += 180.0f;
  return d;
}

}  // namespace latix
