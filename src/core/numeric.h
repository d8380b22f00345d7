// Small vector and matrix helpers shared by the structure model. The single-precision Mat3 is
// stored column by column; m(r, c) addresses row r, column c (0-based). The double-precision
// Mat3d is an array of rows: m[r][c].
// Each operation keeps the order of its floating-point operations as written here: results are
// compared and printed to the last bit, so a rewritten formula (another expansion of a
// determinant, a sum taken in another order) is another operation, not this one.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace latix {

using Vec3 = std::array<float, 3>;
using Vec3d = std::array<double, 3>;
using Mat3d = std::array<Vec3d, 3>;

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
// Every element times f.
Mat3 operator*(const Mat3& m, float f);
// Expanded along the first row.
float determinant(const Mat3& w);

inline Vec3 operator+(const Vec3& x, const Vec3& y) {
  return {x[0] + y[0], x[1] + y[1], x[2] + y[2]};
}
inline Vec3 operator-(const Vec3& x, const Vec3& y) {
  return {x[0] - y[0], x[1] - y[1], x[2] - y[2]};
}
inline Vec3 operator*(const Vec3& v, float f) {
  return {v[0] * f, v[1] * f, v[2] * f};
}
inline Vec3 operator*(float f, const Vec3& v) {
  return v * f;
}
inline float dot(const Vec3& x, const Vec3& y) {
  return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
}
// x - y
inline Vec3 difference(const Vec3& x, const Vec3& y) {
  return x - y;
}
inline Vec3 cross(const Vec3& x, const Vec3& y) {
  return {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
}
inline float squared_length(const Vec3& v) {
  return dot(v, v);
}
inline float length(const Vec3& v) {
  return std::sqrt(dot(v, v));
}
// |x| + |y| + |z|
inline float abs_sum(const Vec3& v) {
  return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]);
}

Mat3d to_double(const Mat3& m);
Mat3d operator*(const Mat3d& x, const Mat3d& y);
Vec3d operator*(const Mat3d& m, const Vec3d& v);
Mat3d transpose(const Mat3d& m);
// Expanded along the first row.
double determinant(const Mat3d& m);

// Inverse of an n x n matrix (n <= 4, column by column in `a`) by LU decomposition with partial
// pivoting. Returns the determinant; when its magnitude is below 1e-20 the matrix counts as
// singular and `inverse` is the unit matrix.
float invert(const float* a, int n, float* inverse);
// 3x3 form of the above.
float invert(const Mat3& m, Mat3& inverse);

// Arc cosine in degrees: exactly 90 for 0, 180 at or below -1, 0 at or above 1.
float acos_deg(float c);

}  // namespace latix
