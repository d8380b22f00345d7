// The weighted least-squares plane through a set of points: the sums over the points, the
// eigenvectors of the scatter matrix by the threshold Jacobi method, and the view that looks
// straight onto the plane.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/numeric.h"

namespace latix {

// Weighted sums over Cartesian points: W, Sx, Sy, Sz and the products Sxx .. Szz.
struct PlaneSums {
  int32_t points = 0;
  float w = 0;
  Vec3 s{0, 0, 0};
  Mat3 ss = Mat3{{0, 0, 0, 0, 0, 0, 0, 0, 0}};  // ss(i, j) = sum of w * x_i * x_j
  void add(const Vec3& p, float weight);
};

// Eigenvalues (the diagonal after the rotations) and eigenvectors (columns) of a symmetric
// matrix.
struct Eigen3 {
  Vec3 values{0, 0, 0};
  Mat3 vectors;
};
// The threshold Jacobi method on the symmetric matrix a (its upper triangle is read).
Eigen3 jacobi_eigen(Mat3 a);

// The scatter matrix about the weighted centroid with its sign reversed:
// A_ij = S_i S_j / W - S_ij. Requires W != 0.
Mat3 reversed_scatter(const PlaneSums& sums);

// The view onto the plane: the normal n (eigenvalue of smallest magnitude), the main direction
// (largest magnitude), the distance d of the plane from the Cartesian origin along n and the
// orientation whose rows are row 1 = row 2 x n, row 2 = (u x n) / |u|, row 3 = n.
struct PlaneView {
  Vec3 normal{0, 0, 1};
  float distance = 0;
  std::optional<Mat3> orientation;  // empty when the main direction has no length
};
// Empty when the normal has no length.
std::optional<PlaneView> plane_view(const PlaneSums& sums, const Eigen3& eigen);

}  // namespace latix
