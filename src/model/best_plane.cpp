/*
 * Reduces weighted points to running sums and derives a plane and a view of it from these, so the
 * points themselves need not be kept. All points go into PlaneSums first; reversed_scatter and
 * jacobi_eigen then give the directions, and plane_view combines these with the same sums, which
 * fix where the plane lies.
 */
#include "model/best_plane.h"

#include <cmath>
#include <utility>

namespace latix {

void PlaneSums::add(const Vec3& p, float weight) {
  ++points;
  w += weight;
  for (int i = 0; i < 3; ++i) {
    s[static_cast<size_t>(i)] += weight * p[static_cast<size_t>(i)];
    for (int j = 0; j < 3; ++j)
      ss(i, j) += weight * p[static_cast<size_t>(i)] * p[static_cast<size_t>(j)];
  }
}

// Reversing the sign keeps the eigenvectors but makes the eigenvalues zero or negative for
// positive weights, which is why plane_view compares magnitudes.
Mat3 reversed_scatter(const PlaneSums& sums) {
  Mat3 a;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      a(i, j) =
          sums.s[static_cast<size_t>(i)] * sums.s[static_cast<size_t>(j)] / sums.w - sums.ss(i, j);
  return a;
}

namespace {

// The element (i, j) of the upper triangle.
float& upper_at(Mat3& a, int i, int j) {
  return i <= j ? a(i, j) : a(j, i);
}

// Zeroes a(i, j) by one rotation and applies it to the columns of v. It needs i < j and a nonzero
// a(i, j), which the threshold test of the caller ensures. With both diagonal elements 2 and a(i,
// j) = 1, theta is 0 and t is 1, so the diagonal becomes 3 and 1.
void rotate_pair(Mat3& a, Mat3& v, int i, int j) {
  const float aij = a(i, j);
  const float theta = (a(i, i) - a(j, j)) / (2 * aij);
  const float sign = theta < 0 ? -1.0f : 1.0f;
  const float t = sign / (std::fabs(theta) + std::sqrt(theta * theta + 1));
  const float c = 1 / std::sqrt(t * t + 1);
  const float s = t * c;
  // Since 1 - s * rho equals c, the updates below are the usual c * g + s * h and c * h - s * g,
  // written as small corrections to the old values.
  const float rho = s / (1 + c);
  a(i, i) += t * aij;
  a(j, j) -= t * aij;
  a(i, j) = 0;
  for (int k = 0; k < 3; ++k) {
    if (k == i || k == j) continue;
    float& ki = upper_at(a, k, i);
    float& kj = upper_at(a, k, j);
    const float g = ki, h = kj;
    ki = g + s * (h - rho * g);
    kj = h - s * (g + rho * h);
  }
  const Vec3 vi = v.column(i), vj = v.column(j);
  Vec3 ni, nj;
  for (size_t r = 0; r < 3; ++r) {
    ni[r] = c * vi[r] + s * vj[r];
    nj[r] = -s * vi[r] + c * vj[r];
  }
  v.set_column(i, ni);
  v.set_column(j, nj);
}

}  // namespace

Eigen3 jacobi_eigen(Mat3 a) {
  Eigen3 out;
  out.vectors = Mat3::identity();
  const float f = 2 * (a(0, 1) * a(0, 1) + a(0, 2) * a(0, 2) + a(1, 2) * a(1, 2));
  // A matrix that is already diagonal, or whose off-diagonal sum is not finite, skips the
  // rotations and returns its diagonal with unit vectors.
  if (f != 0 && std::isfinite(f)) {
    const float g = std::sqrt(2 * f);
    const float epsilon = 1e-9f * g / 3;
    float tau = g;
    static constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    // The threshold falls by a factor 3 each pass, about 20 passes down to epsilon; the sweeps
    // of one pass end when none rotates, which rounding cannot hold off for long.
    do {
      tau /= 3;
      for (int sweep = 0; sweep < 100; ++sweep) {
        bool rotated = false;
        for (const auto& p : kPairs)
          if (std::fabs(a(p[0], p[1])) > tau) {
            rotate_pair(a, out.vectors, p[0], p[1]);
            rotated = true;
          }
        if (!rotated) break;
      }
    } while (tau > epsilon);
  }
  out.values = {a(0, 0), a(1, 1), a(2, 2)};
  return out;
}

std::optional<PlaneView> plane_view(const PlaneSums& sums, const Eigen3& eigen) {
  int low = 0, high = 0;
  for (int i = 1; i < 3; ++i) {
    const float m = std::fabs(eigen.values[static_cast<size_t>(i)]);
    if (m < std::fabs(eigen.values[static_cast<size_t>(low)])) low = i;
    if (m > std::fabs(eigen.values[static_cast<size_t>(high)])) high = i;
  }
  // Three equal magnitudes leave both indices at 0; the main direction then becomes column 1, so
  // it differs from the normal.
  if (high == low) high = (low + 1) % 3;
  Vec3 n = eigen.vectors.column(low);
  const float nlen = length(n);
  // The negated comparison also catches NaN.
  if (!(nlen > 0) || !std::isfinite(nlen)) return std::nullopt;
  for (float& x : n) x /= nlen;
  PlaneView out;
  out.normal = n;
  // The plane passes through the weighted centroid S / W, so its distance is the centroid's
  // component along n.
  out.distance = dot(n, sums.s) / sums.w;
  const Vec3 u = eigen.vectors.column(high);
  const float ulen = length(u);
  if (!(ulen > 0) || !std::isfinite(ulen)) return out;
  Vec3 row2 = cross(u, n);
  for (float& x : row2) x /= ulen;
  // Row 1 points along -u when u is perpendicular to n, and row 2 x row 3 = row 1 keeps the system
  // right-handed.
  const Vec3 row1 = cross(row2, n);
  Mat3 o;
  for (int c = 0; c < 3; ++c) {
    o(0, c) = row1[static_cast<size_t>(c)];
    o(1, c) = row2[static_cast<size_t>(c)];
    o(2, c) = n[static_cast<size_t>(c)];
  }
  out.orientation = o;
  return out;
}

}  // namespace latix
