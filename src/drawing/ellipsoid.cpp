/*
 * Turns an atom's displacement axes into an ellipsoid in view coordinates and derives the curves
 * needed to draw it. view_ellipsoid comes first: it sums the axes into a symmetric tensor, takes
 * semi-axis lengths and directions from its eigenvalues and eigenvectors, and projects them to the
 * outline axes a and b. The methods only read these fields. Callers must check `problem` before
 * using them, since two of the failures return before the lengths are set.
 */
#include "drawing/ellipsoid.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/displacement.h"

namespace latix {

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;

Offset3 combine(double ca, const Offset3& a, double cb, const Offset3& b) {
  return {ca * a[0] + cb * b[0], ca * a[1] + cb * b[1], ca * a[2] + cb * b[2]};
}

// n + 1 points of cos t p + sin t q for t from t0 to t1.
void arc(std::vector<Offset3>& out, const Offset3& p, const Offset3& q, double t0, double t1, int n,
         bool last) {
  // Without `last` the point at t1 is left out, so a following arc that starts there does not
  // repeat it.
  for (int k = 0; k < n + (last ? 1 : 0); ++k) {
    const double t = t0 + (t1 - t0) * k / n;
    out.push_back(combine(std::cos(t), p, std::sin(t), q));
  }
}

}  // namespace

double ViewEllipsoid::major() const {
  return std::hypot(a[0], a[1]);
}

double ViewEllipsoid::minor() const {
  return std::hypot(b[0], b[1]);
}

// The first point is not repeated at the end: n = 4 gives a, b, -a, -b.
std::vector<Offset2> ViewEllipsoid::outline(int n) const {
  std::vector<Offset2> p(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double t = 2 * std::numbers::pi * k / n;
    const double c = std::cos(t), s = std::sin(t);
    p[static_cast<size_t>(k)] = {c * a[0] + s * b[0], c * a[1] + s * b[1]};
  }
  return p;
}

// The point t d is on the surface when the squares of its components along the axes, each divided
// by the semi-axis, sum to 1; hence t = 1 / sqrt(sum). For a sphere of radius 0.5 and d of length
// 2 the sum is 16 and t is 0.25. The lengths must not be zero.
double ViewEllipsoid::exit_fraction(const Offset3& d) const {
  double sum = 0;
  for (size_t k = 0; k < 3; ++k) {
    const auto& u = direction[k];
    const double c = (u[0] * d[0] + u[1] * d[1] + u[2] * d[2]) / length[k];
    sum += c * c;
  }
  return 1 / std::sqrt(sum);
}

std::array<std::vector<Offset3>, 3> ViewEllipsoid::principal_arcs(int n) const {
  constexpr size_t kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  std::array<std::vector<Offset3>, 3> arcs;
  for (size_t m = 0; m < 3; ++m) {
    const size_t i = kPairs[m][0], j = kPairs[m][1];
    const Offset3 p = combine(length[i], direction[i], 0, direction[i]);
    const Offset3 q = combine(length[j], direction[j], 0, direction[j]);
    // The surface normal at cos t e_i + sin t e_j (unit-sphere parameters) has the view
    // component cos t g_i + sin t g_j: the half around phi faces the viewer.
    const double gi = direction[i][2] / length[i], gj = direction[j][2] / length[j];
    // The view component peaks at phi and falls to zero a quarter turn either side, so each arc
    // ends on the visible rim.
    const double phi = std::atan2(gj, gi);
    arc(arcs[m], p, q, phi - kHalfPi, phi + kHalfPi, n, true);
  }
  return arcs;
}

std::array<Offset3, 3> ViewEllipsoid::front_tips() const {
  std::array<Offset3, 3> tips;
  for (size_t k = 0; k < 3; ++k) {
    // Of an axis's two tips the one with view z towards the viewer is taken; an axis lying in the
    // page keeps its own direction.
    const double sign = direction[k][2] >= 0 ? 1.0 : -1.0;
    tips[k] = combine(sign * length[k], direction[k], 0, direction[k]);
  }
  return tips;
}

std::vector<Offset3> ViewEllipsoid::front_octant(int n) const {
  const auto tips = front_tips();
  std::vector<Offset3> out;
  // Three quarter arcs run tip 0 to 1 to 2 and back to 0, giving 3n points with no corner doubled.
  for (size_t k = 0; k < 3; ++k) arc(out, tips[k], tips[(k + 1) % 3], 0, kHalfPi, n, false);
  return out;
}

ViewEllipsoid view_ellipsoid(const Structure& s, int32_t atom, const Mat3& w, float factor) {
  ViewEllipsoid e;
  const auto& axes = s.atom(atom).displacement.axes;
  std::array<std::array<double, 3>, 3> u{};
  bool finite = std::isfinite(factor);
  for (size_t k = 0; k < 3; ++k) {
    const Vec3 v = s.view * (w * Vec3{axes[3 * k], axes[3 * k + 1], axes[3 * k + 2]});
    for (size_t i = 0; i < 3; ++i) {
      finite = finite && std::isfinite(v[i]);
      for (size_t j = 0; j < 3; ++j) u[i][j] += static_cast<double>(v[i]) * v[j];
    }
  }
  for (const auto& row : u)
    for (double x : row) finite = finite && std::isfinite(x);
  if (!finite) {
    e.problem = ViewEllipsoid::Problem::kNotFinite;
    return e;
  }
  std::array<double, 3> lambda{};
  std::array<std::array<double, 3>, 3> vectors{};
  if (!symmetric_eigen(u, lambda, vectors, &e.sweeps)) {
    e.problem = ViewEllipsoid::Problem::kNotConverging;
    return e;
  }
  for (size_t k = 0; k < 3; ++k) {
    // Rounding can leave a tiny negative eigenvalue for a flat ellipsoid; clamping keeps the root
    // from becoming NaN.
    e.length[k] = std::sqrt(std::max(lambda[k], 0.0)) * factor;
    e.direction[k] = {vectors[0][k], vectors[1][k], vectors[2][k]};
  }
  // the projection: Q = sum of l^2 (u_x, u_y)(u_x, u_y)^T, its principal semi-axes
  double q11 = 0, q12 = 0, q22 = 0;
  for (size_t k = 0; k < 3; ++k) {
    const double l2 = e.length[k] * e.length[k];
    q11 += l2 * e.direction[k][0] * e.direction[k][0];
    q12 += l2 * e.direction[k][0] * e.direction[k][1];
    q22 += l2 * e.direction[k][1] * e.direction[k][1];
  }
  // Eigenvalues of the 2x2 matrix in closed form: q11 = 4, q22 = 1, q12 = 0 give mean 2.5 and half
  // 1.5, so 4 and 1, phi 0, a = (2, 0) and b = (0, 1).
  const double mean = (q11 + q22) / 2, half = std::hypot((q11 - q22) / 2, q12);
  const double big = mean + half, small = mean - half;
  const double phi = 0.5 * std::atan2(2 * q12, q11 - q22);
  const double ra = std::sqrt(std::max(big, 0.0)), rb = std::sqrt(std::max(small, 0.0));
  e.a = {ra * std::cos(phi), ra * std::sin(phi)};
  e.b = {-rb * std::sin(phi), rb * std::cos(phi)};
  // The negated comparisons also catch NaN. Comparing length[0] with length[2] relies on the
  // eigenvalues coming smallest first. The computed fields stay filled in when this problem is
  // set.
  if (!(factor > 0) || !(e.length[0] > 1e-6 * e.length[2]) || !(e.length[0] > 0) ||
      !(rb > 1e-6 * ra))
    e.problem = ViewEllipsoid::Problem::kScaling;
  return e;
}

}  // namespace latix
