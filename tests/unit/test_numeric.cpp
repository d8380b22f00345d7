// The vector and matrix operations: the two matrix layouts (single precision by columns, double
// precision by rows) must address the same elements, and the determinant keeps its sign.
#include <gtest/gtest.h>

#include "core/numeric.h"

namespace latix {
namespace {

// Small integers: every product and sum below is exact in both precisions.
Mat3 rows(std::array<float, 9> v) {
  Mat3 m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m(r, c) = v[static_cast<size_t>(3 * r + c)];
  return m;
}

TEST(Numeric, DeterminantKeepsItsSignInBothPrecisions) {
  struct Case {
    std::array<float, 9> rows;
    float det;
  };
  const Case cases[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 1},
      {{0, 1, 0, 1, 0, 0, 0, 0, 1}, -1},  // two axes swapped
      {{2, 1, 0, 0, 3, 4, 5, 0, 6}, 56},  // not symmetric: rows and columns differ
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
  };
  for (const Case& c : cases) {
    const Mat3 m = rows(c.rows);
    EXPECT_EQ(determinant(m), c.det);
    EXPECT_EQ(determinant(to_double(m)), static_cast<double>(c.det));
    EXPECT_EQ(determinant(transpose(m)), c.det);
  }
}

TEST(Numeric, DoubleMatricesAgreeWithSingleOnes) {
  const Mat3 x = rows({2, 1, 0, 0, 3, 4, 5, 0, 6});
  const Mat3 y = rows({1, -2, 0, 3, 0, 1, 0, 4, -1});
  const Vec3 v{1, -2, 3};
  EXPECT_EQ(to_double(x)[0][1], 1.0);  // row 0, column 1
  EXPECT_EQ(to_double(x) * to_double(y), to_double(x * y));
  EXPECT_EQ(transpose(to_double(x)), to_double(transpose(x)));
  const Vec3 xv = x * v;
  const Vec3d xv_double = to_double(x) * Vec3d{1, -2, 3};
  EXPECT_EQ(xv_double, (Vec3d{xv[0], xv[1], xv[2]}));
}

TEST(Numeric, VectorOperations) {
  const Vec3 x{1, 0, 0}, y{0, 1, 0}, a{1, 2, 3}, b{4, -5, 6};
  EXPECT_EQ(cross(x, y), (Vec3{0, 0, 1}));  // right-handed
  EXPECT_EQ(a + b, (Vec3{5, -3, 9}));
  EXPECT_EQ(a - b, (Vec3{-3, 7, -3}));
  EXPECT_EQ(a * 2.0f, (Vec3{2, 4, 6}));
  EXPECT_EQ(-0.5f * b, (Vec3{-2, 2.5f, -3}));
  EXPECT_EQ(rows({1, 2, 3, 4, 5, 6, 7, 8, 9}) * -1.0f, rows({-1, -2, -3, -4, -5, -6, -7, -8, -9}));
  EXPECT_EQ(dot(a, b), 12.0f);
  EXPECT_EQ(squared_length(a), 14.0f);
  EXPECT_EQ(abs_sum(b), 15.0f);
}

}  // namespace
}  // namespace latix
