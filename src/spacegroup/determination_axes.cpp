// Changes of axes and origin of the table of operations, and the reduction of a centred cell.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "core/format.h"
#include "model/lattice_reduction.h"
#include "spacegroup/determination.h"
#include "spacegroup/determination_internal.h"

namespace latix {

using namespace determination_detail;

// ---- transformations ----
bool Determiner::transform(const Mat3& t) {
  // The determinant is the new cell volume over the old one. The refusals up to the inverse return
  // before the cell, the axes or the operations are touched.
  float d = determinant(t);
  if (d < 0.0f) {
    out(" The transformation would generate a left-handed system.");
    return false;
  }
  if (std::fabs(d) < 1e-6f) {
    out("Matrix is singular.");
    return false;
  }
  // Each old lattice point inside the new cell becomes an operation of its own, about d of them
  // counting the identity, so such a cell could never fit the table.
  if (d > static_cast<float>(kRgsMaxOps) * 1.001f) {
    table_full();
    return false;
  }
  // Estimates how many lattice points the search further down would visit; for the identity it is
  // 4 * 4 * 4 = 64. A strongly sheared matrix can have huge entries although its determinant is
  // small.
  double box = 1;
  for (int r = 0; r < 3; ++r)
    box *= std::fabs(t(r, 0)) + std::fabs(t(r, 1)) + std::fabs(t(r, 2)) + 3.0;
  if (box > 1e6) {
    out("Transformation too complex. Unable to handle.");
    return false;
  }
  Mat3 inv;
  invert(t, inv);
  if (t_.more > 1) {
    for (int r = 0; r < 3; ++r) outf("(3f10.5)", {t(r, 0), t(r, 1), t(r, 2)});
    out(" performed.");
    out(" Inverted matrix:");
    for (int r = 0; r < 3; ++r) outf("(3f10.5)", {inv(r, 0), inv(r, 1), inv(r, 2)});
  }
  // The new axes are given in terms of the present ones, so t multiplies from the right, while
  // coordinates such as the origin take the inverse.
  t_.p = t_.p * t;
  for (float& x : t_.p.a) x += 0.0f;
  t_.origin = inv * t_.origin;
  if (t_.more > 1) {
    out("Transformations performed so far:");
    outf("(a,3f10.6)", {"New origin ", t_.origin[0], t_.origin[1], t_.origin[2]});
    std::vector<FmtArg> args{"TZ "};
    for (float x : t_.p.a) args.emplace_back(x);
    out(fmt("(a,9f8.4)", args));
  }
  // New cell from the transformed metric, in double precision so that right angles stay.
  Cell nc = transformed_cell(t);
  t_.cell = {nc.a, nc.b, nc.c, nc.alpha, nc.beta, nc.gamma};
  set_metric();
  out("The new unit-cell is now:");
  outf("(3f10.4,3f10.3)", {nc.a, nc.b, nc.c, nc.alpha, nc.beta, nc.gamma});
  outf("(a,f10.6,a)", {"The new cell-volume is", d, " times the old one."});
  for (int k = 1; k <= t_.count; ++k) {
    RgsOp& o = op(k);
    Mat3 w = inv * o.w * t;
    for (float& x : w.a) {
      float r = std::round(x);
      if (std::fabs(x - r) < 0.001f) x = r + 0.0f;
    }
    Vec3 tr = inv * o.t;
    // In a smaller cell different operations can coincide: with a halved, the translation (1/2, 0,
    // 0) becomes 1 and wraps to 0, a second identity that remove_duplicates drops.
    for (float& x : tr) x = translation_into_cell(x);
    o.w = w;
    o.t = tr;
  }
  remove_duplicates();
  // Lattice translations of the old cell inside the larger new one: the lattice points
  // L = T f with f in [0, 1)^3 lie in the box spanned by the rows of T.
  if (d > 1.001f) {
    // The negative and the positive entries of a row sum to the extremes of that coordinate; one
    // more step each way absorbs rounding. A row (1, -1, 0) gives -2 to 2.
    int lo[3], hi[3];
    for (int r = 0; r < 3; ++r) {
      float a = 0, b = 0;
      for (int c = 0; c < 3; ++c) {
        a += std::min(0.0f, t(r, c));
        b += std::max(0.0f, t(r, c));
      }
      lo[r] = static_cast<int>(std::floor(a)) - 1;
      hi[r] = static_cast<int>(std::ceil(b)) + 1;
    }
    for (int i = lo[0]; i <= hi[0]; ++i)
      for (int j = lo[1]; j <= hi[1]; ++j)
        for (int k = lo[2]; k <= hi[2]; ++k) {
          Vec3 f = inv * Vec3{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
          bool inside = true;
          for (float x : f) inside = inside && x > -0.001f && x < 0.999f;
          // The half-open range takes one point of each set of equivalents: with a doubled, i = 1
          // gives f = 1/2 and is kept, i = 2 gives 1 and is dropped. The zero vector is operation
          // 1 already.
          if (!inside || abs_sum(f) < 0.01f) continue;
          for (float& x : f) x = translation_into_cell(x);
          if (find_op(Mat3::identity(), f) != 0) continue;
          // Unlike the refusals at the top, this one comes after the cell, P and the operations
          // have moved to the new axes.
          if (t_.count >= kRgsMaxOps) {
            table_full();
            return false;
          }
          ++t_.count;
          op(t_.count) = RgsOp{};
          op(t_.count).t = f;
          outf("(a,i3,a,3(f6.4,a))", {"New symmetry added (", t_.count, "): ", f[0], " + x, ", f[1],
                                      " + y, ", f[2], " + z"});
        }
  }
  analyse_all();
  return true;
}

// Works out the cell for new axes t through the metric, G' = T^T G T, and leaves the table as it
// is, so run() can also use it to get back to the starting cell.
Cell Determiner::transformed_cell(const Mat3& t) const {
  const auto& c = t_.cell;
  constexpr double rad = 0.017453292519943295;
  double len[3] = {c[0], c[1], c[2]};
  double cs[3] = {std::cos(c[3] * rad), std::cos(c[4] * rad), std::cos(c[5] * rad)};
  // The cosine of 90 degrees comes out near 6e-17; zeroing it keeps right angles exact.
  for (double& x : cs)
    if (std::fabs(x) < 1e-9) x = 0.0;
  double g[3][3] = {{len[0] * len[0], len[0] * len[1] * cs[2], len[0] * len[2] * cs[1]},
                    {len[0] * len[1] * cs[2], len[1] * len[1], len[1] * len[2] * cs[0]},
                    {len[0] * len[2] * cs[1], len[1] * len[2] * cs[0], len[2] * len[2]}};
  double h[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) h[i][j] += t(k, i) * g[k][l] * t(l, j);
  auto angle = [&](int i, int j) {
    double x = std::clamp(h[i][j] / std::sqrt(h[i][i] * h[j][j]), -1.0, 1.0);
    return static_cast<float>(std::acos(x) / rad);
  };
  Cell nc;
  nc.a = static_cast<float>(std::sqrt(h[0][0]));
  nc.b = static_cast<float>(std::sqrt(h[1][1]));
  nc.c = static_cast<float>(std::sqrt(h[2][2]));
  nc.alpha = angle(1, 2);
  nc.beta = angle(0, 2);
  nc.gamma = angle(0, 1);
  return nc;
}

// Moves the origin by sft, in the present axes: t' = t + W s - s. An inversion with t = 1/2 and s
// = 1/4 gets 1/2 - 1/4 - 1/4 = 0; pure translations do not change.
void Determiner::shift_origin(const Vec3& sft) {
  t_.origin = t_.origin + sft;
  for (int k = 1; k <= t_.count; ++k) {
    RgsOp& o = op(k);
    Vec3 ws = o.w * sft;
    for (size_t i = 0; i < 3; ++i) o.t[i] = translation_into_cell(o.t[i] + ws[i] - sft[i]);
  }
  if (t_.more > 1) outf("(a,3f10.6)", {"New origin ", t_.origin[0], t_.origin[1], t_.origin[2]});
  analyse_all();
}

namespace determination_detail {

// An empty result also covers a cell that is reduced already, besides a matrix that is not
// integral or changes the volume.
std::optional<Mat3> niggli_axes(const std::array<float, 6>& c) {
  const Reduced r = niggli_reduce(metric_of(cell_of_constants(c)));
  Mat3 m;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const double x = r.to_reduced[static_cast<size_t>(row)][static_cast<size_t>(col)];
      if (std::fabs(x - std::round(x)) > 1e-6) return std::nullopt;
      m(row, col) = static_cast<float>(std::round(x)) + 0.0f;
    }
  // The reduced cell keeps its angles when all three axes turn round.
  if (determinant(m) < 0.0f)
    for (float& x : m.a) x = -x + 0.0f;
  if (same_matrix(m, Mat3::identity(), 0.001f) || std::fabs(determinant(m) - 1.0f) > 1e-3f)
    return std::nullopt;
  return m;
}

}  // namespace determination_detail

bool Determiner::reduce_to_niggli() {
  const std::optional<Mat3> m = niggli_axes(t_.cell);
  return m && transform(*m);
}

// ---- cell reduction ----
void Determiner::reduce_cell() {
  // Collects shorter axes from the pure translations in the table; the table itself changes only
  // in the transform at the end.
  Mat3 basis = Mat3::identity();
  const Mat3& m = t_.metric.m;
  auto len = [&](const Vec3& v) { return length(m * v); };
  for (int k = 1; k <= t_.count; ++k) {
    const RgsOp& o = op(k);
    if (!is_identity_matrix(o.w, 0.001f) || abs_sum(o.t) < 0.001f) continue;
    for (int l = 0; l < 8; ++l) {
      // The bits of l subtract 0 or 1 along each axis: (1/2, 1/2, 0) with l = 6 gives (-1/2, -1/2,
      // 0).
      Vec3 sh{static_cast<float>((l >> 2) & 1), static_cast<float>((l >> 1) & 1),
              static_cast<float>(l & 1)};
      Vec3 v = o.t - sh;
      if (v[0] <= -0.999f || v[1] <= -0.999f || v[2] <= -0.999f) continue;
      float lv = len(v);
      if (lv < 1e-4f) continue;
      bool placed = false;
      for (int c = 0; c < 3 && !placed; ++c) {
        Vec3 b = basis.column(c);
        float lb = len(b);
        float cs = dot(m * v, m * b) / (lv * lb);
        // A vector parallel to an axis may replace only that axis, as anywhere else it would make
        // the basis singular; if it is not shorter, it is dropped.
        if (std::fabs(cs) >= 1.0f - 0.001f) {
          if (lv < lb) basis.set_column(c, v);
          placed = true;
        }
      }
      if (placed) continue;
      std::array<int, 3> order{0, 1, 2};
      std::sort(order.begin(), order.end(),
                [&](int a, int b) { return len(basis.column(a)) > len(basis.column(b)); });
      // Tries the longest axis first. With a = 10, b = 6, c = 5, right angles and a C centring,
      // (1/2, 1/2, 0) of length 5.83 replaces a, then (1/2, -1/2, 0) replaces b.
      for (int c : order) {
        if (!(lv < len(basis.column(c)))) continue;
        Mat3 trial = basis;
        trial.set_column(c, v);
        if (std::fabs(determinant(trial)) >= 0.001f) {
          basis = trial;
          break;
        }
      }
    }
  }
  // Transform refuses left-handed axes, and turning c round spans the same lattice. The C-centred
  // example arrives here with determinant -1/2 and leaves with 1/2.
  if (determinant(basis) < 0.0f)
    basis.set_column(2, Vec3{-basis(0, 2), -basis(1, 2), -basis(2, 2)});
  if (!same_matrix(basis, Mat3::identity(), 0.0001f)) transform(basis);
}

}  // namespace latix
