/*
 * Finds the basis change that carries one lattice onto another. match_lattices turns each cell
 * into a metric, takes it to a primitive basis by its lattice letter, reduces it with
 * niggli_reduce and then tries small integer matrices between the two reduced metrics. The
 * matrices of these stages multiply on the right, so their product expresses the last basis in the
 * first one. The functions share no state, and nullopt reports input that cannot be used.
 */
#include "model/lattice_reduction.h"

#include <algorithm>
#include <cmath>

namespace latix {

namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;

Basis unit() {
  return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

// Metric of the basis change applied to g: G' = T^T G T.
Metric6 transformed(const Metric6& g, const Basis& t) {
  // The off-diagonal order is b.c, a.c, a.b, so g[5] fills places (0,1) and (1,0) while g[3] fills
  // (1,2) and (2,1).
  const double m[3][3] = {{g[0], g[5], g[4]}, {g[5], g[1], g[3]}, {g[4], g[3], g[2]}};
  double r[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) r[i][j] += t[k][i] * m[k][l] * t[l][j];
  return {r[0][0], r[1][1], r[2][2], r[1][2], r[0][2], r[0][1]};
}

}  // namespace

Basis basis_product(const Basis& x, const Basis& y) {
  Basis r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += x[i][k] * y[k][j];
  return r;
}

std::optional<Basis> basis_inverse(const Basis& m) {
  const double d = determinant(m);
  if (std::fabs(d) < 1e-12) return std::nullopt;
  Basis r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices carry the cofactor sign, so no factor -1 is needed: i = 0, j = 1 gives
      // m[2][1] * m[0][2] - m[2][2] * m[0][1].
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, e = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][e] - m[a][e] * m[b][c]) / d;
    }
  return r;
}

// The determinant is the primitive cell's share of the centred volume: 1 for P, 1/2 for A, B, C
// and I, 1/4 for F, 1/3 for R. All are positive, so the handedness is kept.
std::optional<Basis> primitive_basis(char lattice) {
  const double h = 0.5, t = 1.0 / 3.0;
  switch (lattice) {
    case 'P': return unit();
    case 'A': return Basis{{{1, 0, 0}, {0, h, -h}, {0, h, h}}};
    case 'B': return Basis{{{h, 0, -h}, {0, 1, 0}, {h, 0, h}}};
    case 'C': return Basis{{{h, -h, 0}, {h, h, 0}, {0, 0, 1}}};
    case 'I': return Basis{{{-h, h, h}, {h, -h, h}, {h, h, -h}}};
    case 'F': return Basis{{{0, h, h}, {h, 0, h}, {h, h, 0}}};
    case 'R': return Basis{{{2 * t, -t, -t}, {t, t, -2 * t}, {t, t, t}}};
    default: return std::nullopt;
  }
}

Metric6 metric_of(const Cell& c) {
  const double a = c.a, b = c.b, cc = c.c;
  return {a * a,
          b * b,
          cc * cc,
          b * cc * std::cos(c.alpha * kRad),
          a * cc * std::cos(c.beta * kRad),
          a * b * std::cos(c.gamma * kRad)};
}

Cell cell_of(const Metric6& g) {
  Cell c;
  const double a = std::sqrt(g[0]), b = std::sqrt(g[1]), cc = std::sqrt(g[2]);
  c.a = static_cast<float>(a);
  c.b = static_cast<float>(b);
  c.c = static_cast<float>(cc);
  // Rounding can push a cosine just past 1, where acos would give NaN; hence the clamp.
  c.alpha = static_cast<float>(std::acos(std::clamp(g[3] / (b * cc), -1.0, 1.0)) / kRad);
  c.beta = static_cast<float>(std::acos(std::clamp(g[4] / (a * cc), -1.0, 1.0)) / kRad);
  c.gamma = static_cast<float>(std::acos(std::clamp(g[5] / (a * b), -1.0, 1.0)) / kRad);
  const double v2 = g[0] * g[1] * g[2] + 2 * g[3] * g[4] * g[5] - g[0] * g[3] * g[3] -
                    g[1] * g[4] * g[4] - g[2] * g[5] * g[5];
  c.volume = static_cast<float>(std::sqrt(std::max(v2, 0.0)));
  return c;
}

// A to zeta describe the input metric under the matrix m, with the off-diagonal terms doubled, so
// a step must change both together. The step matrices have determinant +1. Most steps restart the
// pass because they can upset an earlier condition; the loop ends when a pass reaches its end, or
// after 1000 passes with the state reached by then.
Reduced niggli_reduce(const Metric6& g, double epsilon_relative) {
  double A = g[0], B = g[1], C = g[2];
  double xi = 2 * g[3], eta = 2 * g[4], zeta = 2 * g[5];
  // The tolerance grows with the squared lengths: A = B = C = 100 gives 1e-5 * 100 * 3 = 0.003.
  const double e = epsilon_relative * std::cbrt(std::max(A * B * C, 1e-30)) * 3;
  Basis m = unit();
  auto apply = [&m](const Basis& step) { m = basis_product(m, step); };
  auto sign = [](double v) { return v < 0 ? -1.0 : 1.0; };
  auto sign_e = [e](double v) { return v < -e ? -1 : (v > e ? 1 : 0); };
  for (int guard = 0; guard < 1000; ++guard) {
    // A1
    if (A > B + e || (std::fabs(A - B) <= e && std::fabs(xi) > std::fabs(eta) + e)) {
      std::swap(A, B);
      std::swap(xi, eta);
      apply({{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}});
    }
    // A2
    if (B > C + e || (std::fabs(B - C) <= e && std::fabs(eta) > std::fabs(zeta) + e)) {
      std::swap(B, C);
      std::swap(eta, zeta);
      apply({{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}});
      continue;
    }
    // A3, A4: the three off-diagonal terms all positive or all non-positive.
    const int l = sign_e(xi), mm = sign_e(eta), n = sign_e(zeta);
    if (l * mm * n == 1) {
      apply(
          {{{l < 0 ? -1.0 : 1.0, 0, 0}, {0, mm < 0 ? -1.0 : 1.0, 0}, {0, 0, n < 0 ? -1.0 : 1.0}}});
      xi = std::fabs(xi);
      eta = std::fabs(eta);
      zeta = std::fabs(zeta);
    } else {
      double f[3] = {1, 1, 1};
      int zero = -1;
      const int s[3] = {l, mm, n};
      for (int k = 0; k < 3; ++k) {
        if (s[k] == 1) f[k] = -1;
        if (s[k] == 0) zero = k;
      }
      // An odd number of flips would make the basis left-handed. Flipping one more axis, whose
      // term is zero within e, restores the determinant +1.
      if (f[0] * f[1] * f[2] < 0 && zero >= 0) f[zero] = -1;
      apply({{{f[0], 0, 0}, {0, f[1], 0}, {0, 0, f[2]}}});
      xi = -std::fabs(xi);
      eta = -std::fabs(eta);
      zeta = -std::fabs(zeta);
    }
    // A5
    if (std::fabs(xi) > B + e || (std::fabs(xi - B) <= e && 2 * eta < zeta - e) ||
        (std::fabs(xi + B) <= e && zeta < -e)) {
      // Replaces c by c - s b: with B = 4, C = 9 and xi = 6, s is 1, C becomes 7 and xi becomes
      // -2.
      const double s = sign(xi);
      C = B + C - xi * s;
      eta = eta - zeta * s;
      xi = xi - 2 * B * s;
      apply({{{1, 0, 0}, {0, 1, -s}, {0, 0, 1}}});
      continue;
    }
    // A6
    if (std::fabs(eta) > A + e || (std::fabs(eta - A) <= e && 2 * xi < zeta - e) ||
        (std::fabs(eta + A) <= e && zeta < -e)) {
      const double s = sign(eta);
      C = A + C - eta * s;
      xi = xi - zeta * s;
      eta = eta - 2 * A * s;
      apply({{{1, 0, -s}, {0, 1, 0}, {0, 0, 1}}});
      continue;
    }
    // A7
    if (std::fabs(zeta) > A + e || (std::fabs(zeta - A) <= e && 2 * xi < eta - e) ||
        (std::fabs(zeta + A) <= e && eta < -e)) {
      const double s = sign(zeta);
      B = A + B - zeta * s;
      xi = xi - eta * s;
      zeta = zeta - 2 * A * s;
      apply({{{1, -s, 0}, {0, 1, 0}, {0, 0, 1}}});
      continue;
    }
    // A8
    const double sum = xi + eta + zeta + A + B;
    if (sum < -e || (std::fabs(sum) <= e && 2 * (A + eta) + zeta > e)) {
      C = A + B + C + xi + eta + zeta;
      xi = 2 * B + xi + zeta;
      eta = 2 * A + eta + zeta;
      apply({{{1, 0, 1}, {0, 1, 1}, {0, 0, 1}}});
      continue;
    }
    break;
  }
  return {{A, B, C, xi / 2, eta / 2, zeta / 2}, m};
}

std::optional<LatticeMatch> match_lattices(const Cell& from, char from_lattice, const Cell& to,
                                           char to_lattice) {
  const std::optional<Basis> pf = primitive_basis(from_lattice), pt = primitive_basis(to_lattice);
  if (!pf || !pt) return std::nullopt;
  const Reduced rf = niggli_reduce(transformed(metric_of(from), *pf));
  const Reduced rt = niggli_reduce(transformed(metric_of(to), *pt));
  const Basis tf = basis_product(*pf, rf.to_reduced);  // from -> reduced from
  const Basis tt = basis_product(*pt, rt.to_reduced);  // to -> reduced to
  const std::optional<Basis> tt_inverse = basis_inverse(tt);
  if (!tt_inverse) return std::nullopt;
  const double scale = (rt.metric[0] + rt.metric[1] + rt.metric[2]) / 3;
  if (!(scale > 0)) return std::nullopt;
  // Reduced cells of one lattice differ at most by a unimodular matrix of small entries.
  std::optional<LatticeMatch> best;
  Basis u{};
  // The nine base-3 digits of code, each less 1, are the elements of u, so the loop covers all 3^9
  // = 19683 matrices of -1, 0 and 1.
  for (int code = 0; code < 19683; ++code) {
    int c = code;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        u[i][j] = c % 3 - 1;
        c /= 3;
      }
    if (std::fabs(determinant(u) - 1) > 1e-9) continue;
    const Metric6 g = transformed(rf.metric, u);
    double residual = 0;
    for (int k = 0; k < 6; ++k) {
      const double d = (g[k] - rt.metric[k]) / scale;
      residual += d * d;
    }
    residual *= 1e7;
    // Reduced `to` equals reduced `from` times u, hence T = tf * u * inverse(tt). The unit matrix
    // is among the candidates, so even unrelated lattices yield a result and the caller must judge
    // the residual. Of equal residuals the first one stays.
    if (!best || residual < best->residual)
      best = LatticeMatch{basis_product(basis_product(tf, u), *tt_inverse), residual};
  }
  return best;
}

}  // namespace latix
