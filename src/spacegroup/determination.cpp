// The space-group detection program (RGS, module 75).
#include "spacegroup/determination.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/handlers.h"
#include "model/model_commands.h"
#include "model/symmetry_text.h"
#include "spacegroup/analysis.h"
#include "spacegroup/state.h"
#include "spacegroup/symbols.h"
#include "spacegroup/tables.h"

namespace latix {

namespace {

constexpr float kSnap = 0.05f;        // matrix entries
constexpr float kProductTol = 0.07f;  // products against the table
constexpr float kDuplicateTol = 0.01f;
constexpr int kBatchUnit = 7;
constexpr int kMaxRuns = 4;  // identifications of one batch run before it gives up

Vec3 sub(const Vec3& x, const Vec3& y) { return {x[0] - y[0], x[1] - y[1], x[2] - y[2]}; }
Vec3 add(const Vec3& x, const Vec3& y) { return {x[0] + y[0], x[1] + y[1], x[2] + y[2]}; }
float abs_sum(const Vec3& v) { return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]); }

float det3(const Mat3& w) {
  return w(0, 0) * (w(1, 1) * w(2, 2) - w(1, 2) * w(2, 1)) -
         w(0, 1) * (w(1, 0) * w(2, 2) - w(1, 2) * w(2, 0)) +
         w(0, 2) * (w(1, 0) * w(2, 1) - w(1, 1) * w(2, 0));
}

// Into [0, 1); values within 0.001 of 1 become 0.
float into_cell(float x) {
  x -= std::floor(x);
  if (x >= 0.999f) x = 0.0f;
  return x + 0.0f;
}

Mat3 columns(std::initializer_list<float> v) {
  Mat3 m;
  size_t i = 0;
  for (float x : v) m.a[i++] = x;
  return m;
}

bool same_matrix(const Mat3& a, const Mat3& b, float tol) {
  for (size_t i = 0; i < 9; ++i)
    if (std::fabs(a.a[i] - b.a[i]) > tol) return false;
  return true;
}

bool same_translation(const Vec3& a, const Vec3& b, float tol) {
  for (size_t i = 0; i < 3; ++i) {
    float d = std::fabs(a[i] - b[i]);
    if (d > tol && std::fabs(d - 1.0f) > tol) return false;
  }
  return true;
}

SymOp to_symop(const RgsOp& op) {
  SymOp s;
  s.set(op.w, op.t);
  return s;
}

bool is_identity_matrix(const Mat3& w, float tol) { return same_matrix(w, Mat3::identity(), tol); }

class Rgs {
 public:
  Rgs(Engine& e, RgsState& s) : e_(e), s_(s) {}

  bool silent = false;

  void out(const std::string& line) {
    if (!silent) e_.display(line);
  }
  void outf(std::string_view f, std::initializer_list<FmtArg> args) { out(fmt(f, args)); }

  // ---- start-up ----
  void startup() {
    s_.tolv = 0.5f;
    s_.tolp = 0.5f;
    s_.tola = 4.0f;
    s_.quiet = false;
    s_.symbol = std::string(12, ' ');
    s_.number = 0;
    s_.error = 0;
    s_.state = SearchState::kNone;
    s_.rpfl = 1;
    s_.mono_permutation = false;
    if (!s_.cell_given) s_.cell = {10, 10, 10, 90, 90, 90};
    s_.p = Mat3::identity();
    s_.origin = {0, 0, 0};
    s_.initialised = true;
    remove_duplicates();
    set_metric();
  }

  void reset_table() {
    s_.count = 1;
    s_.ops[0] = RgsOp{};
  }

  // ---- cell ----
  void set_metric() {
    const auto& c = s_.cell;
    s_.metric = orthogonalisation(c[0], c[1], c[2], c[3], c[4], c[5]);
    if (s_.more > 2) {
      out("");
      print_cell();
      out("");
      out("Base of direct lattice:");
      for (int r = 0; r < 3; ++r)
        outf("(3f10.5)", {s_.metric.m(r, 0), s_.metric.m(r, 1), s_.metric.m(r, 2)});
      out("");
      out("Basis of reciprocal lattice:");
      for (int r = 0; r < 3; ++r)
        outf("(3f10.5)", {s_.metric.m_inv(r, 0), s_.metric.m_inv(r, 1), s_.metric.m_inv(r, 2)});
    }
  }

  void print_cell() {
    const auto& c = s_.cell;
    outf("(a,6f10.5)", {"Cell constants:", c[0], c[1], c[2], c[3], c[4], c[5]});
  }

  bool plausible(const std::array<float, 6>& c) {
    bool ok = c[0] >= 0.9f && c[1] >= 0.9f && c[2] >= 0.9f;
    for (int i = 3; i < 6; ++i) ok = ok && c[static_cast<size_t>(i)] >= 1.0f && c[static_cast<size_t>(i)] <= 179.0f;
    ok = ok && c[3] + c[4] + c[5] < 360.0f;
    return ok;
  }

  bool set_cell(const std::array<float, 6>& c) {
    if (!plausible(c)) {
      outf("(a,6f10.5)", {"Cell constants:", c[0], c[1], c[2], c[3], c[4], c[5]});
      out("Lattice constants not plausible or invalid.");
      s_.error = 1;
      return false;
    }
    s_.cell = c;
    s_.cell_given = true;
    set_metric();
    return true;
  }

  // ---- operations ----
  RgsOp& op(int k) { return s_.ops[static_cast<size_t>(k - 1)]; }

  bool analyse(int k, bool report = true) {
    RgsOp& o = op(k);
    SymmetryElement el = analyse_operation(o.w, o.t, s_.metric);
    if (el.failed()) {
      if (!s_.quiet && report)
        for (const std::string& line : analysis_failure_lines(k, o.w, o.t, el)) out(line);
      if (s_.batch) s_.error = 4;
      o.type = 0;
      return false;
    }
    o.type = el.type;
    o.axis = el.axis;
    o.location = el.location;
    o.glide = el.intrinsic;
    o.flag = abs_sum(el.intrinsic) > 0.1f ? 1 : 0;
    return true;
  }

  bool analyse_all() {
    bool ok = true;
    for (int k = 1; k <= s_.count; ++k) ok = analyse(k) && ok;
    return ok;
  }

  void remove_op(int k) {
    for (int i = k; i < s_.count; ++i) op(i) = op(i + 1);
    --s_.count;
  }

  // Adding an operation (S, SY, C). Returns false when it was not kept.
  bool add_operation(const Mat3& w, const Vec3& t) {
    if (s_.count >= kRgsMaxOps) {
      table_full();
      return false;
    }
    ++s_.count;
    RgsOp& o = op(s_.count);
    o = RgsOp{};
    o.w = w;
    o.t = t;
    if (!analyse(s_.count)) {
      --s_.count;
      return false;
    }
    for (int k = 1; k < s_.count; ++k) {
      if (same_matrix(op(k).w, w, kDuplicateTol) &&
          std::fabs(op(k).t[0] - t[0]) <= kDuplicateTol &&
          std::fabs(op(k).t[1] - t[1]) <= kDuplicateTol &&
          std::fabs(op(k).t[2] - t[2]) <= kDuplicateTol) {
        outf("(a,i3,a)", {"Duplicate symmetry", s_.count, " not accepted."});
        --s_.count;
        return false;
      }
    }
    RgsOp& added = op(s_.count);
    int order = std::abs(added.type);
    if (!s_.cell_given && (order == 3 || order == 6) && hexagonal_angle(added.axis))
      analyse_all();
    return true;
  }

  // Without a given cell a 3- or 6-fold axis along cell axis i sets the angle between the
  // other two axes to 120 degrees; the cell then counts as given.
  bool hexagonal_angle(const std::array<int, 3>& ax) {
    int nonzero = (ax[0] != 0) + (ax[1] != 0) + (ax[2] != 0);
    if (nonzero != 1) return false;
    int i = ax[0] != 0 ? 0 : (ax[1] != 0 ? 1 : 2);
    s_.cell[static_cast<size_t>(3 + i)] = 120.0f;
    set_metric();
    outf("(a,i2,a)", {"Angle", i + 1, " of cell parameters set to 120."});
    s_.cell_given = true;
    return true;
  }

  void table_full() {
    for (int k = 1; k <= s_.count; ++k) out(listing_line(k));
    out("Table for symmetries full.");
    s_.error = 3;
  }

  std::string listing_line(int k) {
    SymOpText t = write_symop(to_symop(op(k)));
    if (t.error == 0) return fmt("(i4,a,a)", {k, ") ", t.text});
    return numeric_line(k);
  }

  std::string numeric_line(int k) {
    const RgsOp& o = op(k);
    return fmt("(i4,a,3(f9.5,3f5.1))", {k, ")", o.t[0], o.w(0, 0), o.w(0, 1), o.w(0, 2), o.t[1],
                                         o.w(1, 0), o.w(1, 1), o.w(1, 2), o.t[2], o.w(2, 0),
                                         o.w(2, 1), o.w(2, 2)});
  }

  std::string element_line(int k) {
    const RgsOp& o = op(k);
    return fmt("(i3,a,i3,i2,a,3i3,a,3f8.5,a,3f8.5)",
               {k, ")", o.type, o.flag, " [", o.axis[0], o.axis[1], o.axis[2], " ] P:",
                o.location[0], o.location[1], o.location[2], "; G:", o.glide[0], o.glide[1],
                o.glide[2]});
  }

  int remove_duplicates() {
    int removed = 0;
    for (int i = 1; i <= s_.count; ++i)
      for (int j = s_.count; j > i; --j) {
        const RgsOp& a = op(i);
        const RgsOp& b = op(j);
        bool same = same_matrix(a.w, b.w, kDuplicateTol);
        for (size_t c = 0; c < 3 && same; ++c)
          same = std::fabs(a.t[c] - b.t[c]) <= kDuplicateTol ||
                 std::fabs(std::fabs(a.t[c] - b.t[c]) - 1.0f) <= kDuplicateTol;
        if (same) {
          remove_op(j);
          ++removed;
        }
      }
    return removed;
  }

  // ---- transformations ----
  bool transform(const Mat3& t, bool report = true) {
    float d = det3(t);
    if (d < 0.0f) {
      out(" The transformation would generate a left-handed system.");
      return false;
    }
    if (std::fabs(d) < 1e-6f) {
      out("Matrix is singular.");
      return false;
    }
    if (d > static_cast<float>(kRgsMaxOps) * 1.001f) {
      table_full();
      return false;
    }
    double box = 1;
    for (int r = 0; r < 3; ++r)
      box *= std::fabs(t(r, 0)) + std::fabs(t(r, 1)) + std::fabs(t(r, 2)) + 3.0;
    if (box > 1e6) {
      out("Transformation too complex. Unable to handle.");
      return false;
    }
    Mat3 inv;
    invert(t, inv);
    if (s_.more > 1 && report) {
      for (int r = 0; r < 3; ++r) outf("(3f10.5)", {t(r, 0), t(r, 1), t(r, 2)});
      out(" performed.");
      out(" Inverted matrix:");
      for (int r = 0; r < 3; ++r) outf("(3f10.5)", {inv(r, 0), inv(r, 1), inv(r, 2)});
    }
    s_.p = s_.p * t;
    for (float& x : s_.p.a) x += 0.0f;
    s_.origin = inv * s_.origin;
    if (s_.more > 1 && report) {
      out("Transformations performed so far:");
      outf("(a,3f10.6)", {"New origin ", s_.origin[0], s_.origin[1], s_.origin[2]});
      std::vector<FmtArg> args{"TZ "};
      for (float x : s_.p.a) args.emplace_back(x);
      out(fmt("(a,9f8.4)", args));
    }
    // New cell from the transformed metric, in double precision so that right angles stay.
    Cell nc = transformed_cell(t);
    s_.cell = {nc.a, nc.b, nc.c, nc.alpha, nc.beta, nc.gamma};
    set_metric();
    if (report) {
      out("The new unit-cell is now:");
      outf("(3f10.4,3f10.3)", {nc.a, nc.b, nc.c, nc.alpha, nc.beta, nc.gamma});
      outf("(a,f10.6,a)", {"The new cell-volume is", d, " times the old one."});
    }
    for (int k = 1; k <= s_.count; ++k) {
      RgsOp& o = op(k);
      Mat3 w = inv * o.w * t;
      for (float& x : w.a) {
        float r = std::round(x);
        if (std::fabs(x - r) < 0.001f) x = r + 0.0f;
      }
      Vec3 tr = inv * o.t;
      for (float& x : tr) x = into_cell(x);
      o.w = w;
      o.t = tr;
    }
    remove_duplicates();
    // Lattice translations of the old cell inside the larger new one: the lattice points
    // L = T f with f in [0, 1)^3 lie in the box spanned by the rows of T.
    if (d > 1.001f) {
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
            Vec3 f = inv * Vec3{static_cast<float>(i), static_cast<float>(j),
                                static_cast<float>(k)};
            bool inside = true;
            for (float x : f) inside = inside && x > -0.001f && x < 0.999f;
            if (!inside || abs_sum(f) < 0.01f) continue;
            for (float& x : f) x = into_cell(x);
            if (find_op(Mat3::identity(), f) != 0) continue;
            if (s_.count >= kRgsMaxOps) {
              table_full();
              return false;
            }
            ++s_.count;
            op(s_.count) = RgsOp{};
            op(s_.count).t = f;
            outf("(a,i3,a,3(f6.4,a))", {"New symmetry added (", s_.count, "): ", f[0], " + x, ",
                                        f[1], " + y, ", f[2], " + z"});
          }
    }
    analyse_all();
    return true;
  }

  Cell transformed_cell(const Mat3& t) const {
    const auto& c = s_.cell;
    constexpr double rad = 0.017453292519943295;
    double len[3] = {c[0], c[1], c[2]};
    double cs[3] = {std::cos(c[3] * rad), std::cos(c[4] * rad), std::cos(c[5] * rad)};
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

  void shift_origin(const Vec3& sft) {
    s_.origin = add(s_.origin, sft);
    for (int k = 1; k <= s_.count; ++k) {
      RgsOp& o = op(k);
      Vec3 ws = o.w * sft;
      for (size_t i = 0; i < 3; ++i) o.t[i] = into_cell(o.t[i] + ws[i] - sft[i]);
    }
    if (s_.more > 1)
      outf("(a,3f10.6)", {"New origin ", s_.origin[0], s_.origin[1], s_.origin[2]});
    analyse_all();
  }

  int find_op(const Mat3& w, const Vec3& t) {
    for (int k = 1; k <= s_.count; ++k)
      if (same_matrix(op(k).w, w, kProductTol) && same_translation(op(k).t, t, kProductTol))
        return k;
    return 0;
  }

  // Product of operations a and b: 0 present, 1 appended, -1 failed (full table, analysis).
  int product(int a, int b) {
    const RgsOp& x = op(a);
    const RgsOp& y = op(b);
    Mat3 w = x.w * y.w;
    Vec3 t = add(x.w * y.t, x.t);
    for (float& c : t) {
      while (c > 0.999f) c -= 1.0f;
      while (c < 0.0f) c += 1.0f;
    }
    if (find_op(w, t) != 0) return 0;
    if (s_.count >= kRgsMaxOps) {
      table_full();
      return -1;
    }
    ++s_.count;
    op(s_.count) = RgsOp{};
    op(s_.count).w = w;
    op(s_.count).t = t;
    if (!analyse(s_.count)) {
      --s_.count;
      return -1;
    }
    return 1;
  }

  // An operation whose matrix is the identity and whose translation runs along one axis
  // shows a cell that is a multiple along that axis; the cell is reduced. True when reduced.
  bool cell_reducing(int k) {
    const RgsOp& o = op(k);
    if (!is_identity_matrix(o.w, 0.01f)) return false;
    int axis = -1, nonzero = 0;
    for (int i = 0; i < 3; ++i)
      if (std::fabs(o.t[static_cast<size_t>(i)]) > 0.01f) {
        ++nonzero;
        axis = i;
      }
    if (nonzero != 1) return false;
    if (s_.more > 0)
      outf("(A,I4,A,f8.5,a,f8.5,a,f8.5,a)", {"Cell reducing symmetry found at", k, ":", o.t[0],
                                             "+x,", o.t[1], "+y,", o.t[2], "+z"});
    int kk = static_cast<int>(12.0f * o.t[static_cast<size_t>(axis)] + 0.01f);
    int m = std::min(kk, 12 - kk);
    if (m == 5) m = 1;
    if (m <= 0) return false;
    Mat3 t = Mat3::identity();
    t(axis, axis) = static_cast<float>(m) / 12.0f;
    return transform(t);
  }

  // ---- step A ----
  bool complete_group() {
    const int given_count = s_.count;
    int added = 0;
    int reductions = 0;  // each one at least halves the cell; more than these is no lattice
    constexpr int kMaxReductions = 24;
  restart:
    if (s_.given == 0) {
      for (int k = 1; k <= s_.count; ++k)
        if (cell_reducing(k)) {
          if (++reductions > kMaxReductions) {
            out("Invaldid symmetry encountered.");
            s_.error = 2;
            return false;
          }
          k = 0;
        }
    }
    if (!analyse_all()) {
      out("Invaldid symmetry encountered.");
      s_.error = 2;
      return false;
    }
    if (!s_.origin_fixed && s_.given == 0) temporary_origin(std::min(given_count, 25));
    for (int k = 1; k <= s_.count; ++k) {
      RgsOp& o = op(k);
      for (float& x : o.w.a) {
        float r = std::round(x);
        if (std::fabs(x - r) <= kSnap && r >= -2.0f && r <= 2.0f) x = r + 0.0f;
      }
      for (float& x : o.t) {
        x = std::round(12.0f * x) / 12.0f;
        if (x >= 1.0f) x = 0.0f;
        x += 0.0f;
      }
    }
    analyse_all();
    for (int i = 2; i <= s_.count; ++i)
      for (int j = 2; j <= i; ++j)
        for (int pass = 0; pass < (i == j ? 1 : 2); ++pass) {
          int r = pass == 0 ? product(i, j) : product(j, i);
          if (r < 0) {
            if (s_.error == 0) s_.error = 3;
            return false;
          }
          if (r == 1) {
            ++added;
            if (s_.given == 0 && cell_reducing(s_.count)) {
              if (++reductions > kMaxReductions) {
                out("Invaldid symmetry encountered.");
                s_.error = 2;
                return false;
              }
              goto restart;
            }
          }
        }
    out("");
    outf("(i3,a,i3,a)", {given_count, " symmetries present,", added, " symmetries generated."});
    out("");
    return true;
  }

  void temporary_origin(int first) {
    first = std::min(first, s_.count);
    Vec3 o{0, 0, 0};
    bool fixed[3] = {false, false, false};
    auto along_axis = [](const std::array<int, 3>& ax) {
      int nz = (ax[0] != 0) + (ax[1] != 0) + (ax[2] != 0);
      if (nz != 1) return -1;
      return ax[0] != 0 ? 0 : (ax[1] != 0 ? 1 : 2);
    };
    int first_m4 = 0, twofolds = 0;
    bool low_order = true;
    for (int k = 1; k <= first; ++k) {
      int t = op(k).type;
      if (t == -4 && first_m4 == 0) first_m4 = k;
      if (t == 2) ++twofolds;
      if (std::abs(t) > 2 && t != -4) low_order = false;
    }
    if (first_m4 != 0 && low_order && twofolds < 3) {
      o = op(first_m4).location;
    } else {
      std::vector<bool> used(static_cast<size_t>(first) + 1, false);
      for (int type : {-1, -6, -3, 6, 4, 2, -4, -2, 3}) {
        for (int k = 1; k <= first; ++k) {
          if (fixed[0] && fixed[1] && fixed[2]) break;
          const RgsOp& x = op(k);
          if (x.type != type || used[static_cast<size_t>(k)]) continue;
          int i = along_axis(x.axis);
          if (type == -1 || type == -6 || type == -3) {
            o = x.location;
            fixed[0] = fixed[1] = fixed[2] = true;
          } else if (type == -2) {
            if (i < 0 || fixed[i]) continue;
            o[static_cast<size_t>(i)] = x.location[static_cast<size_t>(i)];
            fixed[i] = true;
          } else if (type == 3) {
            int sum = std::abs(x.axis[0]) + std::abs(x.axis[1]) + std::abs(x.axis[2]);
            if (sum == 3) {
              for (int c = 0; c < 3; ++c)
                if (!fixed[c]) {
                  o[static_cast<size_t>(c)] = x.location[static_cast<size_t>(c)];
                  fixed[c] = true;
                }
            } else if (i >= 0) {
              const auto& cl = s_.cell;
              int j = (i + 1) % 3, kk = (i + 2) % 3;
              if (std::fabs(cl[static_cast<size_t>(3 + i)] - 120.0f) > 0.5f ||
                  std::fabs(cl[static_cast<size_t>(3 + j)] - 90.0f) > 0.5f ||
                  std::fabs(cl[static_cast<size_t>(3 + kk)] - 90.0f) > 0.5f)
                continue;
              for (int c : {j, kk})
                if (!fixed[c]) {
                  o[static_cast<size_t>(c)] = x.location[static_cast<size_t>(c)];
                  fixed[c] = true;
                }
            } else {
              continue;
            }
          } else {
            if (i < 0) continue;
            bool any = false;
            for (int c = 0; c < 3; ++c)
              if (c != i && !fixed[c]) {
                o[static_cast<size_t>(c)] = x.location[static_cast<size_t>(c)];
                fixed[c] = true;
                any = true;
              }
            if (!any) continue;
          }
          used[static_cast<size_t>(k)] = true;
        }
      }
    }
    if (abs_sum(o) == 0.0f) return;
    if (s_.more > 0) outf("(A,3F10.5,A)", {"TZUR", o[0], o[1], o[2], " applied (temporary)."});
    shift_origin(o);
  }

  // ---- step B ----
  struct Keys {
    bool allowed = true;
    int key1 = 0, key2 = 0;
  };

  Keys fingerprint() {
    std::array<int, 27> count{};
    for (int k = 1; k <= s_.count; ++k) {
      const RgsOp& o = op(k);
      if (o.type == 0) continue;
      int cls = o.type + 7 + 13 * o.flag;
      if (cls >= 1 && cls <= 26) ++count[static_cast<size_t>(cls)];
    }
    Keys keys;
    std::array<int, 27> pos{};
    for (int cls = 1; cls <= 26; ++cls) {
      int n = count[static_cast<size_t>(cls)];
      if (n == 0) continue;
      const spacegroup::ElementClass* ec = nullptr;
      for (const auto& c : spacegroup::kElementClasses)
        if (c.element_class == cls) ec = &c;
      int p = 0;
      if (ec != nullptr)
        for (int i = 0; i < ec->count_size; ++i)
          if (ec->counts[static_cast<size_t>(i)] == n) p = i + 1;
      if (p == 0) keys.allowed = false;
      pos[static_cast<size_t>(cls)] = p;
    }
    auto c = [&](int i) { return pos[static_cast<size_t>(i)]; };
    keys.key1 = c(13) + 2 * (c(11) + 4 * (c(10) + 8 * (c(9) + 16 * (c(6) + 4 * (c(5) + 16 * (c(4) + 8 * (c(3) + 8 * c(1))))))));
    keys.key2 = c(26) + 2 * (c(24) + 8 * (c(23) + 4 * (c(22) + 8 * (c(21) + 4 * c(18)))));
    return keys;
  }

  std::vector<int> candidates_for(int key1, int key2) {
    std::vector<int> out;
    for (const auto& r : spacegroup::kFingerprints)
      if (r.key1 == key1 && r.key2 == key2)
        for (int i = 0; i < r.number_count(); ++i) out.push_back(r.numbers[static_cast<size_t>(i)]);
    return out;
  }

  void list_for_identification() {
    for (int k = 1; k <= s_.count; ++k) {
      const RgsOp& o = op(k);
      SymOpText t = write_symop(to_symop(o));
      if (t.error == 0) {
        std::string text = t.text;
        text.resize(24, ' ');
        outf("(i3,a,a,a,2i2,a,2(i3,','),i3,a)", {k, ")", text, " Type:", o.type, o.flag, " [",
                                                 o.axis[0], o.axis[1], o.axis[2], "]"});
      } else {
        out(numeric_line(k) + fmt("(a,2i2)", {" Typ:", o.type, o.flag}));
      }
    }
  }

  // Step B. Returns true when the group was identified.
  bool identify() {
    ++s_.attempts;
    if (s_.more > 0) list_for_identification();
    Keys keys = fingerprint();
    std::vector<int> cands;
    bool rhombohedral = false;
    if (s_.given > 0) {
      cands.push_back(s_.given);
    } else if (!keys.allowed) {
      if (!rhombohedral_axes()) {
        out("No standard setting or invalid symmetries.");
        return fail_identification();
      }
      if (s_.error != 0) return false;
      rhombohedral = true;
      cands = candidates_for(1, s_.count);
    } else {
      cands = candidates_for(keys.key1, keys.key2);
    }
    if (cands.empty()) {
      out("No matching space group found.");
      return fail_identification();
    }
    out("");
    std::vector<FmtArg> args{"Possible space group(s):"};
    for (size_t i = 0; i < cands.size() && i < 8; ++i) args.emplace_back(cands[i]);
    out(fmt("(a,8i4)", args));
    if (cands[0] >= 3 && cands[0] < 16 && s_.given == 0 && !rhombohedral) {
      if (!monoclinic_standardisation()) {
        out("No valid space group or no standard setting.");
        return fail_identification();
      }
    }
    for (int n : cands) {
      int grid = rhombohedral ? 1 : (s_.given > 0 ? 24 : (n >= 143 ? 12 : 8));
      if (setting_test(n, grid)) {
        const spacegroup::DetectionRecord* rec = spacegroup::find_detection_record(n);
        std::string sym = rec ? rec->symbol : "";
        sym.resize(12, ' ');
        outf("(a,3a4,a,i4)", {"It is space group ", sym.substr(0, 4), sym.substr(4, 4),
                              sym.substr(8, 4), " no", n});
        s_.state = SearchState::kFound;
        s_.number = n;
        s_.symbol = sym;
        return true;
      }
    }
    out("No valid space group or no standard setting.");
    return fail_identification();
  }

  bool fail_identification() {
    s_.state = s_.attempts <= 1 ? SearchState::kRetry : SearchState::kFailed;
    return false;
  }

  // Hexagonal axes with an obverse or reverse centring become rhombohedral axes.
  bool rhombohedral_axes() {
    int highest = 0;
    for (int k = 1; k <= s_.count; ++k) highest = std::max(highest, std::abs(op(k).type));
    if (highest != 3) return false;
    const auto& c = s_.cell;
    for (int i = 0; i < 3; ++i) {
      int j = (i + 1) % 3, k = (i + 2) % 3;
      if (std::fabs(c[static_cast<size_t>(i)] - c[static_cast<size_t>(j)]) >= 0.1f ||
          std::fabs(c[static_cast<size_t>(3 + k)] - 120.0f) >= 0.1f ||
          std::fabs(c[static_cast<size_t>(3 + i)] - 90.0f) >= 0.1f ||
          std::fabs(c[static_cast<size_t>(3 + j)] - 90.0f) >= 0.1f)
        continue;
      int kind = 0;
      for (int n = 1; n <= s_.count && kind == 0; ++n) {
        const RgsOp& o = op(n);
        if (!is_identity_matrix(o.w, 0.001f)) continue;
        Vec3 v{o.t[static_cast<size_t>(i)], o.t[static_cast<size_t>(j)], o.t[static_cast<size_t>(k)]};
        auto near = [&](float a, float b, float cc) {
          return std::fabs(v[0] - a) < 0.001f && std::fabs(v[1] - b) < 0.001f &&
                 std::fabs(v[2] - cc) < 0.001f;
        };
        if (near(2.0f / 3, 1.0f / 3, 1.0f / 3)) kind = 1;
        else if (near(1.0f / 3, 2.0f / 3, 1.0f / 3)) kind = 2;
      }
      if (kind == 0) continue;
      if (i == 1) transform(columns({0, 1, 0, 0, 0, 1, 1, 0, 0}));
      if (i == 2) transform(columns({0, 0, 1, 1, 0, 0, 0, 1, 0}));
      const float t1 = 1.0f / 3, t2 = 2.0f / 3;
      if (kind == 1) transform(columns({t2, t1, t1, -t1, t1, t1, -t1, -t2, t1}));
      else transform(columns({t1, t2, t1, -t2, -t1, t1, t1, -t1, t1}));
      remove_duplicates();
      set_metric();
      if (!analyse_all()) {
        out("Invaldid symmetry encountered.");
        s_.error = 2;
      }
      return true;
    }
    return false;
  }

  // The unique axis goes to b.
  bool monoclinic_standardisation() {
    int k = 1;
    while (k <= s_.count && op(k).axis == std::array<int, 3>{0, 0, 0}) ++k;
    if (k > s_.count) {
      out("Monoclinic without unique axis.");
      return false;
    }
    const auto& ax = op(k).axis;
    int nz = (ax[0] != 0) + (ax[1] != 0) + (ax[2] != 0);
    if (nz != 1) {
      out("Transformation too complex. Unable to handle.");
      return false;
    }
    if (ax[0] != 0) transform(columns({0, 0, 1, 1, 0, 0, 0, 1, 0}));
    if (ax[2] != 0) transform(columns({0, 1, 0, 0, 0, 1, 1, 0, 0}));
    if (s_.cell[4] < 90.0f) transform(columns({-1, 0, 0, 0, -1, 0, 0, 0, 1}));
    return true;
  }

  // Axis settings tried for a candidate: the standard axes in terms of the present ones.
  std::vector<Mat3> axis_settings(int n) {
    std::vector<Mat3> q{Mat3::identity()};
    bool mono = n >= 3 && n <= 15;
    if (n >= 16 || (s_.given > 0 && n >= 3 && !mono)) {
      Mat3 c = columns({0, 1, 0, 0, 0, 1, 1, 0, 0});
      Mat3 x = columns({0, 1, 0, 1, 0, 0, 0, 0, -1});
      q.push_back(c);
      q.push_back(c * c);
      q.push_back(x);
      q.push_back(x * c);
      q.push_back(x * c * c);
    }
    if (mono) {
      // Cells of the a-c plane with b kept.
      for (int p = -1; p <= 1; ++p)
        for (int qq = -1; qq <= 1; ++qq)
          for (int r = -1; r <= 1; ++r)
            for (int s = -1; s <= 1; ++s) {
              int d = p * s - qq * r;
              if (d != 1 && d != -1) continue;
              Mat3 m = columns({static_cast<float>(p), 0, static_cast<float>(r), 0,
                                static_cast<float>(d), 0, static_cast<float>(qq), 0,
                                static_cast<float>(s)});
              if (same_matrix(m, Mat3::identity(), 0.01f)) continue;
              q.push_back(m);
            }
    }
    return q;
  }

  struct Ref {
    Mat3 w;
    Vec3 t;
  };

  std::vector<Ref> references(int n) {
    std::vector<Ref> refs;
    const spacegroup::DetectionRecord* rec = spacegroup::find_detection_record(n);
    if (rec == nullptr) return refs;
    std::vector<spacegroup::IntOp> gens;
    for (int i = 0; i < rec->generator_count(); ++i)
      gens.push_back(spacegroup::unpack_generator(rec->generators[static_cast<size_t>(i)]));
    if (s_.given > 0) gens = spacegroup::close_group(gens);
    for (const auto& g : gens) {
      Ref r;
      for (int row = 0; row < 3; ++row) {
        r.t[static_cast<size_t>(row)] = static_cast<float>(g.t[static_cast<size_t>(row)]) / 12.0f;
        for (int col = 0; col < 3; ++col)
          r.w(row, col) = static_cast<float>(g.w[static_cast<size_t>(3 * row + col)]);
      }
      refs.push_back(r);
    }
    return refs;
  }

  // The first origin shift on the grid that brings every reference operation, expressed in
  // the present axes through q, onto an operation of the table.
  bool offset_for(const std::vector<Ref>& refs, const Mat3& q, int grid, Vec3& found_shift) {
    Mat3 qi;
    invert(q, qi);
    std::vector<Ref> cur;
    for (const Ref& r : refs) {
      Ref c;
      c.w = q * r.w * qi;
      for (float& x : c.w.a) x = std::round(x) + 0.0f;
      c.t = q * r.t;
      cur.push_back(c);
    }
    // Candidate table operations per reference (same matrix).
    std::vector<std::vector<int>> match(cur.size());
    for (size_t i = 0; i < cur.size(); ++i) {
      for (int k = 1; k <= s_.count; ++k)
        if (same_matrix(op(k).w, cur[i].w, 0.01f)) match[i].push_back(k);
      if (match[i].empty()) return false;
    }
    const float inv_n = 1.0f / static_cast<float>(grid);
    for (int i = 0; i < grid; ++i)
      for (int j = 0; j < grid; ++j)
        for (int k = 0; k < grid; ++k) {
          Vec3 sft{static_cast<float>(i) * inv_n, static_cast<float>(j) * inv_n,
                   static_cast<float>(k) * inv_n};
          bool all = true;
          for (size_t r = 0; r < cur.size() && all; ++r) {
            Vec3 ws = cur[r].w * sft;
            Vec3 t;
            for (size_t c = 0; c < 3; ++c) {
              float x = ws[c] + cur[r].t[c] - sft[c];
              x -= std::floor(x);
              if (x > 0.96f) x -= 1.0f;
              if (x < 0.0f) x = 0.0f;
              t[c] = x;
            }
            bool found = false;
            for (int m : match[r]) {
              const Vec3& u = op(m).t;
              if (std::fabs(u[0] - t[0]) <= 0.01f && std::fabs(u[1] - t[1]) <= 0.01f &&
                  std::fabs(u[2] - t[2]) <= 0.01f) {
                found = true;
                break;
              }
            }
            all = found;
          }
          if (all) {
            found_shift = sft;
            return true;
          }
        }
    return false;
  }

  bool setting_test(int n, int grid) {
    std::vector<Ref> refs = references(n);
    if (refs.empty()) return false;
    const bool mono = n >= 3 && n <= 15;
    bool have = false;
    Vec3 best_shift{0, 0, 0};
    Mat3 best_q;
    float best_score = 0;
    for (const Mat3& q : axis_settings(n)) {
      Vec3 sft;
      if (!offset_for(refs, q, grid, sft)) continue;
      if (!mono) {
        success(sft, q);
        return true;
      }
      // Of the monoclinic cells that fit, the one with an obtuse beta and the shortest a + c.
      Cell c = transformed_cell(q);
      float score = c.a + c.c + (c.beta < 89.99f ? 1e6f : 0.0f);
      if (!have || score < best_score - 1e-3f) {
        have = true;
        best_score = score;
        best_shift = sft;
        best_q = q;
      }
    }
    if (have) success(best_shift, best_q);
    return have;
  }

  void success(const Vec3& sft, const Mat3& q) {
    if (s_.more > 0) outf("(a,3f10.5)", {"Offset:", sft[0], sft[1], sft[2]});
    // The standard origin lies at -sft in the present axes.
    s_.origin = sub(s_.origin, sft);
    if (s_.more > 1)
      outf("(a,3f10.6)", {"New origin ", s_.origin[0], s_.origin[1], s_.origin[2]});
    for (int k = 1; k <= s_.count; ++k) {
      RgsOp& o = op(k);
      Vec3 ws = o.w * sft;
      for (size_t i = 0; i < 3; ++i) o.t[i] = into_cell(o.t[i] - ws[i] + sft[i]);
    }
    if (!same_matrix(q, Mat3::identity(), 0.001f)) transform(q);
    out("");
    out("Success! Apply transformations (in that order):");
    Vec3 o = s_.p * s_.origin;
    for (float& x : o) {
      x -= std::floor(x);
      if (x > 0.5f + 1e-4f) x -= 1.0f;
      x += 0.0f;
    }
    if (abs_sum(o) <= 0.01f) out("No origin shift necessary.");
    else outf("(a,3f10.5)", {"TZUR", o[0], o[1], o[2]});
    std::vector<FmtArg> args{"TZ "};
    for (float x : s_.p.a) args.emplace_back(x);
    out(fmt("(a,3(3f8.4,2x))", args));
    s_.result_shift = o;
  }

  // ---- cell reduction ----
  void reduce_cell() {
    Mat3 basis = Mat3::identity();
    const Mat3& m = s_.metric.m;
    auto len = [&](const Vec3& v) { return length(m * v); };
    for (int k = 1; k <= s_.count; ++k) {
      const RgsOp& o = op(k);
      if (!is_identity_matrix(o.w, 0.001f) || abs_sum(o.t) < 0.001f) continue;
      for (int l = 0; l < 8; ++l) {
        Vec3 sh{static_cast<float>((l >> 2) & 1), static_cast<float>((l >> 1) & 1),
                static_cast<float>(l & 1)};
        Vec3 v = sub(o.t, sh);
        if (v[0] <= -0.999f || v[1] <= -0.999f || v[2] <= -0.999f) continue;
        float lv = len(v);
        if (lv < 1e-4f) continue;
        bool placed = false;
        for (int c = 0; c < 3 && !placed; ++c) {
          Vec3 b = basis.column(c);
          float lb = len(b);
          float cs = dot(m * v, m * b) / (lv * lb);
          if (std::fabs(cs) >= 1.0f - 0.001f) {
            if (lv < lb) basis.set_column(c, v);
            placed = true;
          }
        }
        if (placed) continue;
        std::array<int, 3> order{0, 1, 2};
        std::sort(order.begin(), order.end(), [&](int a, int b) {
          return len(basis.column(a)) > len(basis.column(b));
        });
        for (int c : order) {
          if (!(lv < len(basis.column(c)))) continue;
          Mat3 trial = basis;
          trial.set_column(c, v);
          if (std::fabs(det3(trial)) >= 0.001f) {
            basis = trial;
            break;
          }
        }
      }
    }
    if (det3(basis) < 0.0f) basis.set_column(2, Vec3{-basis(0, 2), -basis(1, 2), -basis(2, 2)});
    if (!same_matrix(basis, Mat3::identity(), 0.0001f)) transform(basis);
  }

  // ---- step C (coordinate system search) ----
  // Returns true when the basis was changed.
  bool coordinate_search() {
    bool was_quiet = s_.quiet;
    s_.quiet = true;
    bool changed = coordinate_search_inner();
    s_.quiet = was_quiet;
    return changed;
  }

  bool coordinate_search_inner() {
    if (s_.more > 1) {
      out("Symmetries given:");
      for (int k = 1; k <= s_.count; ++k) out(element_line(k));
      out("");
    }
    int translations = 0;
    for (int k = 2; k <= s_.count; ++k) {
      const RgsOp& o = op(k);
      if (!is_identity_matrix(o.w, 0.01f)) continue;
      ++translations;
      int nz = 0, axis = 0;
      for (int i = 0; i < 3; ++i)
        if (std::fabs(o.t[static_cast<size_t>(i)]) > 0.01f) {
          ++nz;
          axis = i + 1;
        }
      if (nz == 1) {
        outf("(a,i2,a,i3)", {"Unit-cell must be reduced first. Direction:", axis, " symmetry nr:", k});
        out("No analyzation of symmetries.");
        return false;
      }
    }
    if (translations > 3) {
      out("More than 3 centering symmetries.");
      return false;
    }
    // z: the operation of highest order, then the shortest axis, then the first.
    int z = 1;
    for (int k = 2; k <= s_.count; ++k) {
      const RgsOp& o = op(k);
      const RgsOp& b = op(z);
      int oo = std::abs(o.type), bo = std::abs(b.type);
      auto axlen = [](const RgsOp& x) {
        return std::abs(x.axis[0]) + std::abs(x.axis[1]) + std::abs(x.axis[2]);
      };
      if (oo == 10 || oo == 0) continue;
      if (oo > bo || (oo == bo && axlen(o) < axlen(b))) z = k;
    }
    int order = std::abs(op(z).type);
    if (z == 1 || order <= 1) return false;
    if (s_.more > 1)
      outf("(a,i3,a,i3,a)", {"Axis of symmetry:", order, " no.", z, " chosen for direction z."});
    const Mat3& m = s_.metric.m;
    auto cart_axis = [&](int k) {
      const auto& ax = op(k).axis;
      return m * Vec3{static_cast<float>(ax[0]), static_cast<float>(ax[1]), static_cast<float>(ax[2])};
    };
    // Cubic test: a 3-fold at 54.74 degrees to a 4-fold z, or a 2-fold at that angle to a 3-fold
    // z, which then becomes z.
    bool cubic = false;
    if (order == 4 || order == 3) {
      Vec3 zc0 = cart_axis(z);
      for (int k = 2; k <= s_.count && !cubic; ++k) {
        int ok = std::abs(op(k).type);
        if (ok != (order == 4 ? 3 : 2) || (order == 3 && op(k).type != 2)) continue;
        Vec3 v = cart_axis(k);
        float ang = acos_deg(dot(v, zc0) / (length(v) * length(zc0)));
        if (std::fabs(ang - 54.7356f) < s_.tola || std::fabs(ang - 125.2644f) < s_.tola) {
          cubic = true;
          if (s_.more > 1) out("System must be cubic.");
          if (order == 3) {
            z = k;
            order = 2;
          }
        }
      }
    }
    // New c: the axis direction as a lattice vector; new a, b: the two shortest lattice or
    // centring vectors perpendicular to it (at 120 degrees for 3- and 6-fold axes, at 90 for
    // 4-fold and cubic ones, and as long as c in a cubic system).
    Vec3 d{static_cast<float>(op(z).axis[0]), static_cast<float>(op(z).axis[1]),
           static_cast<float>(op(z).axis[2])};
    Vec3 zc = m * d;
    float zl = length(zc);
    if (zl < 1e-6f) {
      out("Nullvector given:");
      return false;
    }
    out("The plain perpendicular to z is searched for grid points.");
    std::vector<Vec3> cands;
    std::vector<Vec3> centrings{{0, 0, 0}};
    for (int k = 2; k <= s_.count; ++k)
      if (is_identity_matrix(op(k).w, 0.01f)) centrings.push_back(op(k).t);
    const int range = 3;
    for (const Vec3& c : centrings)
      for (int i = -range; i <= range; ++i)
        for (int j = -range; j <= range; ++j)
          for (int k = -range; k <= range; ++k) {
            Vec3 v = add(c, Vec3{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)});
            Vec3 vc = m * v;
            float lv = length(vc);
            if (lv < std::sqrt(0.001f)) continue;
            if (std::fabs(dot(vc, zc) / zl) > s_.tolp) continue;
            if (cubic && std::fabs(lv - zl) > s_.tolv) continue;
            cands.push_back(v);
          }
    std::sort(cands.begin(), cands.end(), [&](const Vec3& a, const Vec3& b) {
      return length(m * a) < length(m * b);
    });
    Vec3 xa{0, 0, 0}, ya{0, 0, 0};
    bool found = false;
    bool hex = order == 3 || order == 6;
    for (size_t i = 0; i < cands.size() && !found; ++i)
      for (size_t j = i + 1; j < cands.size() && j < i + 40 && !found; ++j) {
        Vec3 a = m * cands[i], b = m * cands[j];
        float cs = dot(a, b) / (length(a) * length(b));
        if (std::fabs(std::fabs(cs) - 1.0f) < 0.01f) continue;
        if (hex && std::fabs(acos_deg(cs) - 120.0f) > s_.tola) continue;
        if ((cubic || order == 4) && std::fabs(acos_deg(cs) - 90.0f) > s_.tola) continue;
        xa = cands[i];
        ya = cands[j];
        found = true;
      }
    if (!found) {
      out("Not enough points found.");
      return false;
    }
    Mat3 basis = Mat3::from_columns(xa, ya, d);
    if (det3(basis) < 0.0f) basis = Mat3::from_columns(ya, xa, d);
    for (int k = 0; k < 3; ++k) {
      Vec3 c = basis.column(k);
      for (float& x : c) x = std::round(x * 12.0f) / 12.0f + 0.0f;
      basis.set_column(k, c);
    }
    if (same_matrix(basis, Mat3::identity(), 0.001f)) return false;
    if (std::fabs(det3(basis)) < 0.01f) return false;
    if (!transform(basis)) return false;
    auto& c = s_.cell;
    if (cubic) {
      c[0] = c[1] = c[2] = (c[0] + c[1] + c[2]) / 3;
      c[3] = c[4] = c[5] = 90;
    } else if (order == 4) {
      c[0] = c[1] = (c[0] + c[1]) / 2;
      c[3] = c[4] = c[5] = 90;
    } else if (hex) {
      c[0] = c[1] = (c[0] + c[1]) / 2;
      c[3] = c[4] = 90;
      c[5] = 120;
    } else if (order == 2) {
      c[3] = c[4] = 90;
    }
    if (s_.more > 0) {
      out("Unit-cell idealized; new values used now:");
      outf("(3f10.4,3f10.3)", {c[0], c[1], c[2], c[3], c[4], c[5]});
    }
    set_metric();
    analyse_all();
    return true;
  }

  // ---- the run ----
  // Loop of RGS: step A, step B, and after a failed identification the cell reduction, the
  // analysis and the coordinate system search before identifying again.
  void run(bool enter_at_analysis) {
    s_.attempts = 0;
    s_.state = SearchState::kNone;
    bool at_analysis = enter_at_analysis;
    for (int round = 0; round < kMaxRuns; ++round) {
      if (!at_analysis) {
        if (!complete_group()) return;
        identify();
        if (s_.error != 0) return;
        if (s_.state != SearchState::kRetry) return;
      }
      at_analysis = false;
      reduce_cell();
      s_.state = SearchState::kSearching;
      analyse_all();
      bool changed = coordinate_search();
      if (!changed && s_.state == SearchState::kSearching) {
        // Nothing more to try: identify once more in the present axes.
        if (!complete_group()) return;
        if (!identify()) s_.state = SearchState::kFailed;
        return;
      }
      // New axes: a batch run identifies in them at once; an interactive run ends here and
      // the next RGS identifies in them.
      s_.state = SearchState::kRetry;
      if (!s_.batch) return;
    }
    // The identification keeps failing after every change of axes.
    s_.state = SearchState::kFailed;
    if (s_.error == 0) s_.error = 5;
  }

  // ---- result file ----
  std::vector<std::string> result_lines() {
    std::vector<std::string> lines;
    int n = s_.state == SearchState::kFound ? s_.number : 0;
    if (s_.error == 0 && (n < 1 || n > 230)) {
      out("No valid space group available.");
      s_.error = 5;
    }
    if (s_.error != 0) {
      lines.push_back(fmt("(a,i2,a)", {"ECHO 'RGS: Error", s_.error, "'"}));
      lines.push_back("CLSE;DLG");
      return lines;
    }
    lines.push_back("NDLG");
    if (s_.rpfl != 0) lines.push_back("MTRI;");
    const Vec3& o = s_.result_shift;
    lines.push_back(fmt("(a,3f10.5)", {"TZUR", o[0], o[1], o[2]}));
    const Mat3& p = s_.p;
    // The nine numbers of TZ run over three lines, joined by the reader's continuation mark.
    lines.push_back(fmt("(a,3f12.7,a)", {"TZ ", p(0, 0), p(1, 0), p(2, 0), " ="}));
    lines.push_back(fmt("(3x,3f12.7,a)", {p(0, 1), p(1, 1), p(2, 1), " ="}));
    lines.push_back(fmt("(3x,3f12.7)", {p(0, 2), p(1, 2), p(2, 2)}));
    static const int two_origins[] = {48,  50,  59,  68,  70,  85,  86,  88,  125, 126, 129, 130,
                                      133, 134, 137, 138, 141, 142, 201, 203, 222, 224, 227, 228};
    static const int rhombohedral[] = {146, 148, 155, 160, 161, 166, 167};
    int code = n;
    if (std::find(std::begin(two_origins), std::end(two_origins), n) != std::end(two_origins)) {
      if (s_.first_setting) {
        const spacegroup::OriginShift* sh = spacegroup::find_origin_shift(n);
        Vec3 v{0, 0, 0};
        if (sh)
          for (size_t i = 0; i < 3; ++i) v[i] = static_cast<float>(sh->eighths[i]) / 8.0f;
        lines.push_back(fmt("(a,3f10.5)", {"TZUR", v[0], v[1], v[2]}));
        code = n * 100 + 1;
      } else {
        code = n * 100 + 2;
      }
    } else if (std::find(std::begin(rhombohedral), std::end(rhombohedral), n) !=
               std::end(rhombohedral)) {
      if (s_.first_setting) {
        lines.push_back("RTHO");
        code = n * 100 + 2;
      } else {
        code = n * 100 + 1;
      }
    } else if (n >= 3 && n <= 15) {
      code = n * 100 + 2;
    }
    std::string sym = s_.symbol.substr(0, 8);
    sym.resize(8, ' ');
    // The setting before a monoclinic standard setting has the unique axis c: a' = a, b' = c,
    // c' = -b of the standard one.
    if (s_.mono_permutation && code >= 301 && code <= 1598)
      lines.push_back(fmt("(a,i6)", {"TZ 1 0 0  0 0 1  0 -1 0; RG", code - 1}));
    else
      lines.push_back(fmt("(a,i6,a,2a4,a)", {"RG", code, " (Following Int. Tables 3rd edition; HMS: ",
                                             sym.substr(0, 4), sym.substr(4, 4), ")"}));
    if (s_.rpfl == 1) lines.push_back("RPSY * * -2.0 -1; NPZ * *");
    lines.push_back("CLSE;DLG");
    return lines;
  }

  void write_result(const std::string& name) {
    std::vector<std::string> lines = result_lines();
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (f != nullptr) {
      for (const std::string& l : lines) std::fprintf(f, "%s\n", l.c_str());
      std::fclose(f);
    }
    result_written = true;
    s_.batch = false;
  }

  bool result_written = false;

 private:
  Engine& e_;
  RgsState& s_;
};

}  // namespace

// ---- command loop ----

namespace {

class Session {
 public:
  Session(Engine& e, RgsState& s) : e_(e), s_(s), rgs_(e, s) {}

  int run(int option);

 private:
  Engine& e_;
  RgsState& s_;
  Rgs rgs_;
  bool file_open_ = false;
  int saved_unit_ = 5;
  int saved_dialog_ = 1;
  bool leave_ = false;

  bool open_file(const std::string& name);
  void close_file();
  bool command(const std::string& name);
  void help();
  void end_of_file();
  void finish_batch();
  void read_ops_range(int& from, int& to, bool& ok);
};

bool Session::open_file(const std::string& name) {
  close_file();
  std::FILE* fp = std::fopen(name.c_str(), "r");
  if (fp == nullptr) {
    e_.display("File not found: " + name);
    return false;
  }
  if (UnitFile* old = e_.find_unit_file(kBatchUnit)) {
    if (old->fp) std::fclose(old->fp);
    old->fp = nullptr;
    old->mode = UnitFile::kClosed;
  }
  auto& files = e_.units.files;
  files.erase(std::remove_if(files.begin(), files.end(),
                             [](const UnitFile& f) { return f.unit == kBatchUnit; }),
              files.end());
  UnitFile uf;
  uf.unit = kBatchUnit;
  uf.name = name;
  uf.fp = fp;
  uf.mode = UnitFile::kRead;
  files.push_back(uf);
  saved_unit_ = e_.reader.in_unit;
  saved_dialog_ = e_.reader.dialog;
  e_.reader.in_unit = kBatchUnit;
  e_.reader.dialog = 0;
  e_.discard_line();
  file_open_ = true;
  return true;
}

void Session::close_file() {
  if (!file_open_) return;
  auto& files = e_.units.files;
  for (UnitFile& f : files)
    if (f.unit == kBatchUnit && f.fp) {
      std::fclose(f.fp);
      f.fp = nullptr;
    }
  files.erase(std::remove_if(files.begin(), files.end(),
                             [](const UnitFile& f) { return f.unit == kBatchUnit; }),
              files.end());
  e_.reader.in_unit = saved_unit_;
  e_.reader.dialog = saved_dialog_;
  e_.discard_line();
  file_open_ = false;
}

void Session::help() {
  static const char* first[] = {
      "Z a b c alpha beta gamma  [10 10 10 90 90 90] (Cell constants)",
      "S t1 s11 s12 s13 t2 ... s33 (Symmetry as matrix)",
      "SY 'symb. symmetry'  (Symmetry symbolically)",
      "ST type nr axis pnt gld  [- 1  0 0 0  0 0 0  0 0 0]  (Sy.-type)",
      "C  x y z  (Centering)",
      "ES from to  (Delete symmetries)",
      "OS  from to (List symmetries)",
      "OSY from to (List symmetries)",
      "ANAL (Analyse symmetries)",
      "MORE [0] (Amount of output)",
      "RGS (Search space group)",
      "RTF name  (Result to file)",
      "G name,A-flag  (GET/ANAL/RGS/RTF)",
      "TZ s11 s21 ... s33  (Transform cell)",
      "TZUR  x y z  (Transform cell origin)",
      "RDZ  (Reduce cell)",
      "TOL a e w (Toleranes for axis, planes, and angles)",
      "GET filename (Information from file)",
      "EOF  (End of file)",
      "UR x,y,z  (Set origin and fix it)",
      "EDS  (Remove double symmetries)",
      "RSTR  (Restart program)"};
  static const char* second[] = {"SPG no or symbol (Load generators of space group)",
                                 "RG no or symbol  (Load complete space group )",
                                 "FS   (First setting)",
                                 "SEL  (Select certain symmetries)",
                                 "MKG  (Make group)",
                                 "END  (Terminate program)"};
  e_.display("Commands provided:");
  for (const char* l : first) e_.display(l);
  if (!file_open_) {
    // One line is read whatever it holds, so the prompt is written here and the reader runs
    // without dialog for that line.
    Word w;
    e_.discard_line();
    e_.output_line(-e_.reader.msg_unit, "... hit <CR> to continue");
    int dialog = e_.reader.dialog;
    e_.reader.dialog = 0;
    e_.read(w, "AR", "$");
    e_.reader.dialog = dialog;
    e_.discard_line();
  }
  for (const char* l : second) e_.display(l);
}

std::string rest_text(Engine& e, int words, const char* prompt, const std::string& deflt, bool& ok) {
  std::vector<Word> w(static_cast<size_t>(words));
  for (int i = 0; i < words; ++i) {
    std::string part = deflt.size() > static_cast<size_t>(4 * i) ? deflt.substr(static_cast<size_t>(4 * i), 4) : "";
    w[static_cast<size_t>(i)] = Word::of_text(part);
  }
  std::string type = std::to_string(words) + "AE";
  ok = e.read(std::span<Word>(w), type, prompt) >= 0;
  return std::string(rtrim(words_text(w.data(), words)));
}

void Session::finish_batch() {
  rgs_.write_result("RGS.OUT");
  s_.batch_result = true;
  leave_ = true;
}

void Session::end_of_file() {
  close_file();
  if (s_.batch) {
    rgs_.run(false);
    finish_batch();
  }
}

int Session::run(int option) {
  rgs_.startup();
  rgs_.reset_table();
  s_.batch = false;
  s_.given = 0;
  s_.origin_fixed = false;
  s_.first_setting = false;
  if (option >= 2) s_.mono_permutation = true;
  if (option <= 0) {
    e_.display("Space-group Detection Program  Version 1.3.8");
    e_.display("");
  } else {
    s_.batch = true;
    s_.a_flag = 1;
    if (!open_file("FOR007.DAT")) s_.batch = false;
  }
  e_.discard_line();
  while (!leave_) {
    if (e_.poll_interrupt() == kInterruptCode) {
      e_.error = 0;
      break;
    }
    Word name = Word::of_text("    ");
    int n = e_.read(name, "AR", "RGS>$");
    if (n < 0) {
      if (file_open_) {
        end_of_file();
        continue;
      }
      break;
    }
    if (n == 0) continue;
    std::string cmd = name.as_text();
    for (char& ch : cmd)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (!command(std::string(rtrim(cmd)))) break;
    if (s_.error != 0 && s_.batch && !rgs_.result_written) {
      close_file();
      finish_batch();
    }
  }
  close_file();
  int err = s_.error;
  s_.error = 0;
  return err;
}

// Whether the command line holds more before its end or the next command.
bool more_on_line(const Engine& e) {
  const ReaderState& r = e.reader;
  for (int p = r.pos; p < r.last_col; ++p) {
    char ch = r.line[static_cast<size_t>(p)];
    if (ch == ';' || ch == '!') return false;
    if (ch != ' ') return true;
  }
  return false;
}

bool Session::command(const std::string& c) {
  Engine& e = e_;
  auto read_floats = [&](int n, const char* type, const char* prompt, std::vector<float>& v) {
    std::vector<Word> w(static_cast<size_t>(n));
    for (size_t i = 0; i < w.size(); ++i) w[i] = Word::of_real(i < v.size() ? v[i] : 0.0f);
    int got = e.read(std::span<Word>(w), type, prompt);
    v.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < w.size(); ++i) v[i] = w[i].as_real();
    return got;
  };
  if (c == "Z") {
    std::vector<float> v(s_.cell.begin(), s_.cell.end());
    int got = more_on_line(e) ? read_floats(6, "6FE", "a,b,c,alpha,beta,gamma?$", v) : 0;
    if (got <= 0) {
      rgs_.print_cell();
      return true;
    }
    rgs_.set_cell({v[0], v[1], v[2], v[3], v[4], v[5]});
    if (s_.error == 1 && s_.batch) return true;
    s_.error = s_.error == 1 ? 0 : s_.error;
    return true;
  }
  if (c == "S") {
    std::vector<float> v(12, 0.0f);
    int got = read_floats(12, "12FE", "t1,s11,...,s33?$", v);
    if (got < 12) {
      e.display("Too few parameters.");
      return true;
    }
    Mat3 w;
    Vec3 t;
    for (int r = 0; r < 3; ++r) {
      t[static_cast<size_t>(r)] = v[static_cast<size_t>(4 * r)];
      for (int col = 0; col < 3; ++col) w(r, col) = v[static_cast<size_t>(4 * r + 1 + col)];
    }
    rgs_.add_operation(w, t);
    return true;
  }
  if (c == "SY") {
    std::string text;
    if (!take_inline_symmetry_text(e.reader, text)) {
      bool ok = false;
      text = rest_text(e, 10, "Symmetry?$", "", ok);
      if (!ok) return true;
    }
    ParsedSymOp parsed = parse_symop(rtrim(text));
    bool prefactor = false;
    for (int row = 0; row < 3 && parsed.error == 0; ++row)
      for (int col = 0; col < 3; ++col)
        if (std::fabs(parsed.op.w(row, col)) > 1.0f) prefactor = true;
    if (parsed.error != 0 || prefactor) {
      const char* msg = "";
      switch (prefactor ? -1 : parsed.error) {
        case 1: msg = "Missing x, y or z."; break;
        case 3: msg = "Translation not allowed."; break;
        case 5: msg = "Invalid character."; break;
        case 6: msg = "Multiple translations."; break;
        case 7: msg = "Sign error."; break;
        case 8: msg = "Multiple signs."; break;
        case 9: msg = "Incomplete symmetry."; break;
        case -1: msg = "Prefactor not allowed."; break;
        default: return true;
      }
      e.display(std::string(rtrim(text)));
      std::string line = "Error in symmetry:";
      line.resize(19, ' ');
      e.display(line + msg);
      e.discard_line();
      return true;
    }
    rgs_.add_operation(parsed.op.rotation(), parsed.op.translation());
    return true;
  }
  if (c == "ST") {
    std::array<Word, 11> v;
    const int32_t ints[5] = {0, 1, 0, 0, 0};
    for (size_t i = 0; i < 5; ++i) v[i] = Word::of_int(ints[i]);
    for (size_t i = 5; i < 11; ++i) v[i] = Word::of_real(0.0f);
    if (e.read(v, "5I6FE", "type,no,axis,pnt,glide?$") < 0) return true;
    int type = v[0].as_int(), power = v[1].as_int();
    std::array<int, 3> axis{v[2].as_int(), v[3].as_int(), v[4].as_int()};
    Vec3 pnt{v[5].as_real(), v[6].as_real(), v[7].as_real()};
    Vec3 gld{v[8].as_real(), v[9].as_real(), v[10].as_real()};
    int order = std::abs(type);
    if (type == 0 || order == 5 || order > 6) {
      e.displayf("(a,i3,a)", {"Type of symmetry", type, " not allowed."});
      return true;
    }
    if (order == 1) axis = {1, 0, 0};
    if (!s_.cell_given && (order == 3 || order == 6)) rgs_.hexagonal_angle(axis);
    if (axis == std::array<int, 3>{0, 0, 0} || std::abs(axis[0]) > 2 || std::abs(axis[1]) > 2 ||
        std::abs(axis[2]) > 2) {
      e.displayf("(a,3i3,a)", {"Axis", axis[0], axis[1], axis[2], " not allowed."});
      return true;
    }
    const Mat3& m = s_.metric.m;
    const Mat3& mi = s_.metric.m_inv;
    Vec3 e3 = m * Vec3{static_cast<float>(axis[0]), static_cast<float>(axis[1]), static_cast<float>(axis[2])};
    int mm = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(e3[static_cast<size_t>(i)]) < std::fabs(e3[static_cast<size_t>(mm)])) mm = i;
    size_t j = static_cast<size_t>((mm + 1) % 3), k = static_cast<size_t>((mm + 2) % 3);
    Vec3 e1{0, 0, 0};
    e1[j] = -e3[k];
    e1[k] = e3[j];
    Vec3 e2 = cross(e3, e1);
    Vec3* frame[3] = {&e1, &e2, &e3};
    for (int i = 0; i < 3; ++i) {
      float l = length(*frame[i]);
      if (!(l > 0.0f)) {
        e.displayf("(a,i2,a)", {"Nullvector", i + 1, " found."});
        return true;
      }
      for (float& x : *frame[i]) x /= l;
    }
    float phi = order == 1 ? 0.0f : 6.283185f * static_cast<float>(power) / static_cast<float>(order);
    Mat3 rot;
    rot(0, 0) = std::cos(phi);
    rot(0, 1) = -std::sin(phi);
    rot(1, 0) = std::sin(phi);
    rot(1, 1) = std::cos(phi);
    if (type < 0 && power % 2 != 0)
      for (float& x : rot.a) x = -x;
    Mat3 f = Mat3::from_columns(e1, e2, e3);  // frame to Cartesian
    Mat3 w = mi * f * rot * transpose(f) * m;
    for (float& x : w.a) {
      float r = std::round(x);
      if (std::fabs(x - r) < 1e-4f) x = r + 0.0f;
    }
    Vec3 t{0, 0, 0};
    int flag = 0;
    if ((type == -2 || type > 0) && abs_sum(gld) > 0.0f) {
      Vec3 g = transpose(f) * (m * gld);
      if (type == -2 && std::fabs(g[2]) > 0.001f) {
        e.displayf("(a,3f10.5)", {"Glide vector not in mirror plane:", g[0], g[1], g[2]});
      } else if (type > 1 && std::fabs(g[0]) + std::fabs(g[1]) > 0.001f) {
        e.displayf("(a,3f10.5)", {"Skrew direction not direction of axis.", g[0], g[1], g[2]});
      } else {
        t = gld;
        flag = 1;
      }
    }
    if (type != 1) t = add(t, sub(pnt, w * pnt));
    for (float& x : t) x = into_cell(x);
    if (s_.count >= kRgsMaxOps) {
      rgs_.table_full();
      return true;
    }
    ++s_.count;
    RgsOp& o = s_.ops[static_cast<size_t>(s_.count - 1)];
    o = RgsOp{};
    o.w = w;
    o.t = t;
    o.type = type;
    o.flag = flag;
    o.axis = axis;
    o.location = pnt;
    o.glide = gld;
    if (s_.more > 0) {
      e.display("Symmetry generated:");
      e.displayf("(i3,a,3(f10.5,3f5.1))", {s_.count, ")", t[0], w(0, 0), w(0, 1), w(0, 2), t[1],
                                           w(1, 0), w(1, 1), w(1, 2), t[2], w(2, 0), w(2, 1), w(2, 2)});
    }
    return true;
  }
  if (c == "C") {
    std::vector<float> v{0, 0, 0};
    if (read_floats(3, "3FE", "x,y,z?$", v) < 0) return true;
    Vec3 t{into_cell(v[0]), into_cell(v[1]), into_cell(v[2])};
    rgs_.add_operation(Mat3::identity(), t);
    return true;
  }
  if (c == "ES") {
    std::array<Word, 2> w{Word::of_int(0), Word::of_int(0)};
    int got = e.read(w, "2IE", "from,to?$");
    int from = w[0].as_int(), to = got >= 2 ? w[1].as_int() : from;
    if (to > s_.count) to = s_.count;
    if (got < 1 || from < 1 || from > to) {
      e.display("Data incomplete or unusable.");
      return true;
    }
    if (from == 1) from = 2;  // operation 1 stays the identity
    if (from > to) return true;
    int n = to - from + 1;
    for (int k = from; k + n <= s_.count; ++k) s_.ops[static_cast<size_t>(k - 1)] = s_.ops[static_cast<size_t>(k - 1 + n)];
    s_.count -= n;
    return true;
  }
  if (c == "OS" || c == "OSY" || c == "OST") {
    std::array<Word, 2> w{Word::of_int(1), Word::of_int(s_.count)};
    if (more_on_line(e) && e.read(w, "2IE", "from,to?$") < 0) return true;
    int from = w[0].as_int(), to = w[1].as_int();
    if (to > s_.count) to = s_.count;
    if (from < 1 || from > to) {
      e.display("Data incomplete or unusable.");
      return true;
    }
    for (int k = from; k <= to; ++k) {
      if (c == "OS") {
        e.display(rgs_.numeric_line(k));
      } else if (c == "OST") {
        e.display(rgs_.element_line(k));
      } else {
        SymOpText t = write_symop(to_symop(s_.ops[static_cast<size_t>(k - 1)]));
        if (t.error == 0) {
          e.displayf("(i4,a,a)", {k, ") ", t.text});
        } else {
          e.display(rgs_.numeric_line(k));
          e.displayf("(7x,a,i2)", {"Error", t.error});
        }
      }
    }
    return true;
  }
  if (c == "ANAL") {
    rgs_.analyse_all();
    rgs_.coordinate_search();
    return true;
  }
  if (c == "MORE") {
    int32_t m = s_.more;
    e.read_int(m, "IE", "0,1,2 or 3?$");
    s_.more = std::clamp(m, 0, 3);
    return true;
  }
  if (c == "RGS") {
    rgs_.run(false);
    if (s_.batch || s_.error != 0) finish_batch();
    return true;
  }
  if (c == "RTF") {
    bool ok = false;
    std::string name = more_on_line(e) ? rest_text(e, 20, "Name?$", "RGS.OUT", ok) : "RGS.OUT";
    if (name.empty()) name = "RGS.OUT";
    if (s_.error != 0) {
      e.display("No file written due to errors.");
      return true;
    }
    rgs_.write_result(name);
    return true;
  }
  if (c == "G" || c == "GET") {
    std::array<Word, 21> w;
    std::string def = "FOR007.DAT";
    def.resize(80, ' ');
    for (int i = 0; i < 20; ++i) w[static_cast<size_t>(i)] = Word::of_text(def.substr(static_cast<size_t>(4 * i), 4));
    w[20] = Word::of_int(1);
    if (more_on_line(e) && e.read(w, "20AIE", "Name,A-Flag[1]?$") < 0) return true;
    std::string name(rtrim(words_text(w.data(), 20)));
    if (c == "G") {
      s_.batch = true;
      rgs_.reset_table();
      rgs_.startup();
    }
    s_.a_flag = w[20].as_int();
    if (s_.a_flag < 0) s_.batch = false;
    if (!open_file(name)) s_.batch = false;
    return true;
  }
  if (c == "EOF") {
    if (file_open_) end_of_file();
    return true;
  }
  if (c == "TZ" || c == "TZC") {
    std::vector<float> v(9, 0.0f);
    if (read_floats(9, "9FE", "s11,s21,..,s33?$", v) < 9) {
      e.display("Data incomplete or unusable.");
      return true;
    }
    Mat3 t;
    for (size_t i = 0; i < 9; ++i) t.a[i] = v[i];
    rgs_.transform(t);
    return true;
  }
  if (c == "TZUR" || c == "UR") {
    std::vector<float> v{0, 0, 0};
    if (read_floats(3, "3FE", "x,y,z?$", v) < 0) return true;
    rgs_.shift_origin({v[0], v[1], v[2]});
    if (c == "UR") s_.origin_fixed = true;
    return true;
  }
  if (c == "RTHO") {
    rgs_.transform(columns({-1, 0, 1, 1, -1, 0, 1, 1, 1}));
    return true;
  }
  if (c == "HOTR") {
    const float a = 1.0f / 3, b = 2.0f / 3;
    rgs_.transform(columns({-a, a, a, -a, -b, a, b, a, a}));
    return true;
  }
  if (c == "HTP") {
    int32_t n = 1;
    if (more_on_line(e)) e.read_int(n, "IE", "no.?$");
    const float a = 1.0f / 3, b = 2.0f / 3;
    switch (n) {
      case 1: rgs_.transform(columns({b, a, 0, -a, a, 0, 0, 0, 1})); break;
      case 2: rgs_.transform(columns({a, -a, 0, a, b, 0, 0, 0, 1})); break;
      case 3: rgs_.transform(columns({-a, -b, 0, b, a, 0, 0, 0, 1})); break;
      default: e.display("Data incomplete or unusable.");
    }
    return true;
  }
  if (c == "RDZ") {
    rgs_.reduce_cell();
    return true;
  }
  if (c == "TOL") {
    std::vector<float> v{s_.tolv, s_.tolp, s_.tola};
    int got = more_on_line(e) ? read_floats(3, "3FE", "tolv,tolp,tola?$", v) : 0;
    if (got <= 0) {
      e.displayf("(3(a,f10.5))", {"Tolv:", s_.tolv, " Tolp:", s_.tolp, " Tola:", s_.tola});
      return true;
    }
    s_.tolv = v[0];
    s_.tolp = v[1];
    s_.tola = v[2];
    return true;
  }
  if (c == "EDS") {
    rgs_.remove_duplicates();
    return true;
  }
  if (c == "SEL") {
    std::vector<Word> w(192, Word::of_int(0));
    int got = e.read(std::span<Word>(w), "192IE", "n1,..,nm?$");
    if (got <= 0) return true;
    std::vector<int> pick;
    for (int i = 0; i < got; ++i) {
      int n = w[static_cast<size_t>(i)].as_int();
      if (std::find(pick.begin(), pick.end(), n) != pick.end()) {
        e.display("There may be no two equal numbers.");
        return true;
      }
      if (n < 1 || n > s_.count) {
        e.display("Data incomplete or unusable.");
        return true;
      }
      pick.push_back(n);
    }
    std::array<RgsOp, kRgsMaxOps> copy = s_.ops;
    for (size_t i = 0; i < pick.size(); ++i) s_.ops[i] = copy[static_cast<size_t>(pick[i] - 1)];
    s_.count = static_cast<int>(pick.size());
    return true;
  }
  if (c == "SPG" || c == "RG" || c == "IDG") {
    bool ok = false;
    std::string text = rest_text(e, 2, "Space group? $", "", ok);
    if (!ok) return true;
    std::string sym = normalise_symbol(text);
    int n = 0;
    if (!sym.empty() && std::all_of(sym.begin(), sym.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
      n = std::atoi(sym.c_str());
    } else if (const spacegroup::SymbolEntry* se = spacegroup::find_symbol(sym)) {
      n = se->code > 230 ? se->code / 100 : se->code;
    }
    if (c == "IDG") {
      if (n < 1 || n > 230) {
        e.display("Invalid space group.");
        return true;
      }
      s_.given = n;
      if (rgs_.complete_group()) rgs_.identify();
      s_.given = 0;
      return true;
    }
    if (n < 1 || n > 230) {
      e.display("Invalid space group number.");
      return true;
    }
    const spacegroup::DetectionRecord* rec = spacegroup::find_detection_record(n);
    if (rec == nullptr) {
      e.display("Loading generators failed.");
      return true;
    }
    rgs_.reset_table();
    for (int i = 0; i < rec->generator_count(); ++i) {
      spacegroup::IntOp g = spacegroup::unpack_generator(rec->generators[static_cast<size_t>(i)]);
      Mat3 w;
      Vec3 t;
      for (int r = 0; r < 3; ++r) {
        t[static_cast<size_t>(r)] = static_cast<float>(g.t[static_cast<size_t>(r)]) / 12.0f;
        for (int col = 0; col < 3; ++col) w(r, col) = static_cast<float>(g.w[static_cast<size_t>(3 * r + col)]);
      }
      rgs_.add_operation(w, t);
    }
    std::string s8 = rec->symbol;
    s8.resize(8, ' ');
    e.displayf("(a,2a4,a,i4)", {"Generators loaded for HMS ", s8.substr(0, 4), s8.substr(4, 4), " No.", n});
    bool rh = n == 146 || n == 148 || n == 155 || n == 160 || n == 161 || n == 166 || n == 167;
    if (n >= 143 && n <= 194 && !rh) {
      s_.cell[5] = 120.0f;
      rgs_.set_metric();
      rgs_.analyse_all();
    }
    if (c == "RG") {
      s_.given = -1;
      rgs_.complete_group();
      s_.given = 0;
    }
    return true;
  }
  if (c == "MKG") {
    s_.given = -1;
    rgs_.complete_group();
    s_.given = 0;
    return true;
  }
  if (c == "FS") {
    s_.first_setting = true;
    return true;
  }
  if (c == "OCT") {
    Mat3 inv;
    invert(s_.p, inv);
    for (int r = 0; r < 3; ++r)
      e.displayf("(3f10.6,5x,f10.6)", {inv(r, 0) + 0.0f, inv(r, 1) + 0.0f, inv(r, 2) + 0.0f,
                                        s_.origin[static_cast<size_t>(r)] + 0.0f});
    return true;
  }
  if (c == "RPFL") {
    int32_t v = s_.rpfl;
    e.read_int(v, "IE", "0 / 1: no / yes?$");
    s_.rpfl = v;
    return true;
  }
  if (c == "HELP") {
    help();
    return true;
  }
  if (c == "RSTR") {
    rgs_.startup();
    return true;
  }
  if (c == "END") return false;
  std::string name4 = c;
  name4.resize(4, ' ');
  e.displayf("(a,a4,a)", {"No such command '", name4, "'."});
  e.discard_line();
  return true;
}

}  // namespace

int run_detection(Engine& e, int option) {
  SpaceGroupState& st = spacegroup_state(e);
  Session session(e, st.rgs);
  return session.run(option);
}

Determination determine(Engine& e, const std::array<float, 6>& cell,
                        const std::vector<SymOp>& ops, bool silent) {
  SpaceGroupState& st = spacegroup_state(e);
  RgsState& s = st.rgs;
  Rgs rgs(e, s);
  rgs.silent = silent;
  s.cell_given = false;
  rgs.startup();
  rgs.reset_table();
  s.batch = true;
  s.given = 0;
  s.origin_fixed = false;
  Determination d;
  if (rgs.set_cell(cell)) {
    for (const SymOp& op : ops) {
      if (op == SymOp::identity()) continue;
      rgs.add_operation(op.rotation(), op.translation());
      if (s.error != 0) break;
    }
  }
  if (s.error == 0) rgs.run(false);
  if (s.error == 0 && s.state != SearchState::kFound) s.error = 5;
  d.error = s.error;
  d.number = s.state == SearchState::kFound ? s.number : 0;
  d.symbol = s.symbol;
  d.shift = s.result_shift;
  d.p = s.p;
  s.error = 0;
  s.batch = false;
  return d;
}

void determination_handler(Engine& e) {
  if (e.subcommand != 1) return;
  int option = e.scratch[0].as_int();
  int saved_unit = e.reader.in_unit;
  spacegroup_state(e).rgs.batch_result = false;
  int err = run_detection(e, option);
  e.reader.in_unit = saved_unit;
  e.discard_line();
  // A batch run leaves its result as a command file; it is executed next.
  if (spacegroup_state(e).rgs.batch_result) e.inject_line("GET RGS.OUT");
  (void)err;
}

}  // namespace latix
