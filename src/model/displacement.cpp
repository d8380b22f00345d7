/*
 * Turns displacement parameters of several types into three axis vectors in fractional components,
 * and such axes back into tensor components. On the way in, convert builds a Cartesian tensor,
 * symmetric_eigen splits it into directions and mean squares, and axes_from_parameters replaces
 * results that are not finite before they reach the atom. The array called previous travels from
 * call to call, because type 10 reuses the axes of the last accepted one. On the way out, the axes
 * are summed back into a tensor, optionally rotated by a symmetry operation.
 */
#include "model/displacement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace latix {

namespace {

// M^-1 = B^T: fractional components of a Cartesian vector.
Mat3d fractional_of_cartesian(const Structure& s) {
  return transpose(to_double(s.reciprocal_basis));
}

bool all_finite(const std::array<float, 9>& axes) {
  return std::all_of(axes.begin(), axes.end(), [](float v) { return std::isfinite(v); });
}

// Three axes, the Cartesian vectors given as the columns (vectors[row][k]) scaled by len[k],
// taken to fractional components.
std::array<float, 9> fractional_axes(const Structure& s, const Mat3d& cartesian, const Vec3d& len) {
  const Mat3d to_frac = fractional_of_cartesian(s);
  std::array<float, 9> axes{};
  for (size_t k = 0; k < 3; ++k) {
    const Vec3d f = to_frac * Vec3d{cartesian[0][k], cartesian[1][k], cartesian[2][k]};
    // Axis k fills the three consecutive words from 3 * k on, the layout that the other functions
    // here read.
    for (size_t i = 0; i < 3; ++i) axes[3 * k + i] = static_cast<float>(f[i] * len[k]);
  }
  return axes;
}

// The factor f_ij of the anisotropic types: T_ij = f_ij p_ij.
double tensor_factor(int type, const Vec3d& rs, size_t i, size_t j) {
  constexpr double kPi2 = std::numbers::pi * std::numbers::pi;
  switch (type) {
    case 0:
    case 1: return 1.0 / (2.0 * kPi2);
    case 2:
    case 3: return 0.3511524;
    case 4:
    // Dividing by 8 pi^2 turns B values into U values, and the reciprocal lengths turn these into
    // the tensor on fractional axes.
    case 5: return rs[i] * rs[j] / (8.0 * kPi2);
    default:  // 8, 9
      return rs[i] * rs[j];
  }
}

}  // namespace

std::optional<int> displacement_type(double type) {
  if (!std::isfinite(type)) return std::nullopt;
  // Adding 1 before truncating keeps small negatives out: -0.5 gives 0 - 1 = -1 and is refused,
  // where plain truncation would give type 0. A value of 2.7 gives type 2.
  const double t = std::trunc(type + 1.0) - 1.0;
  if (t < 0 || t >= kDisplacementTypes) return std::nullopt;
  return static_cast<int>(t);
}

bool symmetric_eigen(const Mat3d& a, Vec3d& values, Mat3d& vectors, int* sweeps) {
  Mat3d m = a;
  vectors = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (const auto& row : m)
    for (double v : row)
      if (!std::isfinite(v)) return false;
  bool settled = false;
  int sweep = 0;
  for (;; ++sweep) {
    const double off = m[0][1] * m[0][1] + m[0][2] * m[0][2] + m[1][2] * m[1][2];
    const double diag = m[0][0] * m[0][0] + m[1][1] * m[1][1] + m[2][2] * m[2][2];
    // The limit is relative to the diagonal, so small and large tensors are settled to the same
    // relative precision.
    if (off == 0 || off <= 1e-30 * diag) {
      settled = true;
      break;
    }
    // Tested after the convergence check, so the result of the last permitted sweep is still
    // judged.
    if (sweep == kEigenSweeps) break;
    for (size_t p = 0; p < 2; ++p)
      for (size_t q = p + 1; q < 3; ++q) {
        if (m[p][q] == 0) continue;
        // The rotation in the (p, q) plane that zeroes m[p][q].
        const double theta = (m[q][q] - m[p][p]) / (2.0 * m[p][q]);
        // (a theta too large to square means the element is negligible: t is then 0)
        const double t =
            (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
        // Columns first, then rows on the result, which together give the two-sided rotation that
        // keeps m symmetric. Both old values are copied because each new one needs them.
        for (size_t k = 0; k < 3; ++k) {
          const double mkp = m[k][p], mkq = m[k][q];
          m[k][p] = c * mkp - sn * mkq;
          m[k][q] = sn * mkp + c * mkq;
        }
        for (size_t k = 0; k < 3; ++k) {
          const double mpk = m[p][k], mqk = m[q][k];
          m[p][k] = c * mpk - sn * mqk;
          m[q][k] = sn * mpk + c * mqk;
        }
        // The vectors take only the column step, so column k stays paired with diagonal element k.
        for (size_t k = 0; k < 3; ++k) {
          const double vkp = vectors[k][p], vkq = vectors[k][q];
          vectors[k][p] = c * vkp - sn * vkq;
          vectors[k][q] = sn * vkp + c * vkq;
        }
      }
  }
  if (sweeps != nullptr) *sweeps = sweep;
  if (!settled) return false;
  values = {m[0][0], m[1][1], m[2][2]};
  // ascending, the vectors with their values
  std::array<size_t, 3> order{0, 1, 2};
  // Callers rely on the ascending order: convert looks at the first value alone to learn whether
  // all are positive.
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return values[x] < values[y]; });
  // The unsorted values and vectors are copied because the loop below overwrites them in place.
  const Vec3d v = values;
  const Mat3d w = vectors;
  for (size_t k = 0; k < 3; ++k) {
    values[k] = v[order[k]];
    for (size_t r = 0; r < 3; ++r) vectors[r][k] = w[r][order[k]];
  }
  return true;
}

std::array<float, 9> isotropic_axes(const Structure& s, double rms) {
  const Mat3d unit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  return fractional_axes(s, unit, {rms, rms, rms});
}

std::array<float, 9> screen_axes(const Structure& s, const std::array<double, 3>& d) {
  // The rows of the inverse view matrix W = O B are the screen axes in fractional components.
  std::array<float, 9> axes{};
  for (size_t k = 0; k < 3; ++k)
    for (size_t i = 0; i < 3; ++i)
      axes[3 * k + i] =
          static_cast<float>(s.view_inverse(static_cast<int>(k), static_cast<int>(i)) * d[k]);
  return axes;
}

namespace {

std::array<float, 9> convert(const Structure& s, const std::array<double, 6>& p, int type,
                             const std::array<float, 9>& previous) {
  constexpr double kPi2 = std::numbers::pi * std::numbers::pi;
  // Tested before the type, so a first parameter that is zero, negative or NaN gives the default
  // sphere even for type 10.
  if (!(p[0] > 0)) return isotropic_axes(s, kDefaultDisplacement);
  // The first parameter is a B value here: 3.158 / 78.957 is 0.04, and its root gives a radius of
  // 0.2.
  if (type == 6) return isotropic_axes(s, std::sqrt(p[0] / (8.0 * kPi2)));
  if (type == 7) return isotropic_axes(s, p[0]);
  if (type == 10) return previous;
  std::array<double, 6> q = p;
  // These types give each cross term as the sum of its two equal tensor elements, so 0.02 stands
  // for 0.01 in each.
  if (type == 1 || type == 3 || type == 5 || type == 9)
    for (size_t k = 3; k < 6; ++k) q[k] /= 2;
  const Vec3d rs{s.reciprocal.a, s.reciprocal.b, s.reciprocal.c};
  // T: the symmetric tensor U_ij a*_i a*_j, from p_ii and p4 = (1,2), p5 = (1,3), p6 = (2,3)
  constexpr size_t kIndex[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
  Mat3d t{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) t[i][j] = tensor_factor(type, rs, i, j) * q[kIndex[i][j]];
  const Mat3d m = to_double(s.basis);
  // The eigenvalues of this Cartesian tensor are mean squares along its principal directions, so
  // their roots are the axis lengths.
  const Mat3d u_cart = m * t * transpose(m);
  Vec3d lambda{};
  Mat3d vectors{};
  std::array<float, 9> axes{};
  if (symmetric_eigen(u_cart, lambda, vectors) && lambda[0] > 0) {
    axes = fractional_axes(s, vectors,
                           {std::sqrt(lambda[0]), std::sqrt(lambda[1]), std::sqrt(lambda[2])});
  } else {
    // A sphere along the screen axes: the root of a third of the trace.
    const double trace = u_cart[0][0] + u_cart[1][1] + u_cart[2][2];
    // A trace of 0.12 gives 0.04 per axis and a radius of 0.2.
    double rms = std::sqrt(std::fabs(trace) / 3.0);
    // A negative radius marks a tensor with a negative eigenvalue. If the eigenvalue search
    // failed, lambda is still zero and the sign stays positive.
    if (std::isfinite(lambda[0]) && lambda[0] < 0) rms = -rms;
    axes = screen_axes(s, {rms, rms, rms});
  }
  return axes;
}

}  // namespace

std::array<float, 9> axes_from_parameters(const Structure& s, const std::array<double, 6>& p,
                                          int type, const std::array<float, 9>& previous) {
  const std::array<float, 9> axes = convert(s, p, type, previous);
  // Values beyond the single-precision range leave nothing to draw or write back.
  if (!all_finite(axes)) return isotropic_axes(s, kDefaultDisplacement);
  return axes;
}

std::array<float, 6> displacement_components(const Structure& s, const std::array<float, 9>& axes,
                                             const Mat3* op) {
  // U_cart = sum of c c^T over the axes taken to Cartesian coordinates; back to the
  // fractional tensor with M^-1 and scaled by the reciprocal lengths.
  const Mat3d m = to_double(s.basis);
  Mat3d u_cart{};
  for (size_t r = 0; r < 3; ++r) {
    Vec3d a{axes[3 * r], axes[3 * r + 1], axes[3 * r + 2]};
    // The rotation acts on fractional components, so it has to come before the step to Cartesian
    // axes.
    if (op != nullptr) a = to_double(*op) * a;
    const Vec3d c = m * a;
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < 3; ++j) u_cart[i][j] += c[i] * c[j];
  }
  const Mat3d to_frac = fractional_of_cartesian(s);
  const Mat3d u = to_frac * u_cart * transpose(to_frac);
  const Vec3d rs{s.reciprocal.a, s.reciprocal.b, s.reciprocal.c};
  auto component = [&](size_t i, size_t j) {
    // Undoes the factor of type 8, so positive definite parameters of that type come back as the
    // same six numbers, apart from rounding. The sign of an axis is lost, since only products of
    // its components enter.
    return static_cast<float>(u[i][j] / (rs[i] * rs[j]));
  };
  return {component(0, 0), component(1, 1), component(2, 2),
          component(0, 1), component(0, 2), component(1, 2)};
}

std::array<float, 6> displacement_components(const Structure& s, int32_t n) {
  return displacement_components(s, s.atom(n).displacement.axes);
}

std::array<float, 7> displacement_record(const Structure& s, int32_t n, int32_t k) {
  std::array<float, 7> words{};
  // An atom number out of range or an atom without axes gives seven zeros; the leading 1 marks a
  // record that holds values.
  if (n < 1 || n > s.atom_count || s.atom(n).displacement.kind == 0) return words;
  words[0] = 1.0f;
  std::optional<Mat3> w;
  // An operation number outside the list means no rotation, not a failure.
  if (k >= 1 && k <= s.op_count) w = s.op(k).rotation();
  const auto u = displacement_components(s, s.atom(n).displacement.axes, w ? &*w : nullptr);
  std::copy(u.begin(), u.end(), words.begin() + 1);
  return words;
}

bool set_displacement_from_parameters(Structure& s, int atom, const std::array<double, 6>& p,
                                      double type, std::array<float, 9>& previous) {
  const std::optional<int> t = displacement_type(type);
  // A refused call returns before anything is written, so both the atom and previous keep their
  // axes.
  if (!t || atom < 1 || atom > s.atom_count) return false;
  previous = axes_from_parameters(s, p, *t, previous);
  Displacement& d = s.atom(atom).displacement;
  d.kind = kDisplacementAxesHeld;
  d.axes = previous;
  return true;
}

}  // namespace latix
