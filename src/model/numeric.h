// Small single-precision vector and matrix helpers shared by the structure model.
// Matrices are 3x3, stored column by column; m(r, c) addresses row r, column c (0-based).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace latix {

using Vec3 = std::array<float, 3>;

// The program's single-precision angle constants.
inline constexpr float kPi = 3.141593f;
inline constexpr float kRadiansPerDegree = 0.01745329f;
inline constexpr float kDegreesPerRadian = 57.29578f;

// A coordinate or translation far outside the cell brought to [0, 1) with floor, so that the
// reduction loops after it step a few times at most: beyond 2^24 a single-precision value no
// longer changes by adding 1. Values within |x| < 4 are returned as they are (the loops keep
// their exact edge rules there); a value that is not finite becomes 0.
inline float into_reach(float x) {
  if (std::fabs(x) < 4.0f) return x;
  if (!std::isfinite(x)) return 0.0f;
  return x - std::floor(x);
}

struct Mat3 {
  std::array<float, 9> a{1, 0, 0, 0, 1, 0, 0, 0, 1};

  float& operator()(int r, int c) { return a[static_cast<std::size_t>(c * 3 + r)]; }
  float operator()(int r, int c) const { return a[static_cast<std::size_t>(c * 3 + r)]; }
  Vec3 column(int c) const { return {(*this)(0, c), (*this)(1, c), (*this)(2, c)}; }
  void set_column(int c, const Vec3& v) {
    for (int r = 0; r < 3; ++r) (*this)(r, c) = v[static_cast<std::size_t>(r)];
  }
  static Mat3 identity() { return Mat3{}; }
  static Mat3 from_columns(const Vec3& c0, const Vec3& c1, const Vec3& c2) {
    Mat3 m;
    m.set_column(0, c0);
    m.set_column(1, c1);
    m.set_column(2, c2);
    return m;
  }
  bool operator==(const Mat3&) const = default;
};

Mat3 operator*(const Mat3& x, const Mat3& y);
Vec3 operator*(const Mat3& m, const Vec3& v);
Mat3 transpose(const Mat3& m);
float dot(const Vec3& x, const Vec3& y);
// x - y
Vec3 difference(const Vec3& x, const Vec3& y);
Vec3 cross(const Vec3& x, const Vec3& y);
float length(const Vec3& v);

// Inverse of an n x n matrix (n <= 4, column by column in `a`) by LU decomposition with partial
// pivoting. Returns the determinant; when its magnitude is below 1e-20 the matrix counts as
// singular and `inverse` is the unit matrix.
float invert(const float* a, int n, float* inverse);
// 3x3 form of the above.
float invert(const Mat3& m, Mat3& inverse);

// Arc cosine in degrees: exactly 90 for 0, 180 at or below -1, 0 at or above 1.
float acos_deg(float c);

}  // namespace latix
