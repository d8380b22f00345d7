// Step A of the space-group determination: the operations completed to a group, with the
// cell reduced along the lattice translations found and a temporary origin.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "spacegroup/determination.h"
#include "spacegroup/determination_internal.h"

namespace latix {

using namespace determination_detail;

namespace {

constexpr float kSnap = 0.05f;  // matrix entries

}  // namespace

// Product of operations a and b: 0 present, 1 appended, -1 failed (full table, analysis).
int Determiner::product(int a, int b) {
  const RgsOp& x = op(a);
  const RgsOp& y = op(b);
  Mat3 w = x.w * y.w;
  Vec3 t = x.w * y.t + x.t;
  for (float& c : t) {
    c = into_reach(c);
    while (c > 0.999f) c -= 1.0f;
    while (c < 0.0f) c += 1.0f;
  }
  if (find_op(w, t) != 0) return 0;
  if (t_.count >= kRgsMaxOps) {
    table_full();
    return -1;
  }
  ++t_.count;
  op(t_.count) = RgsOp{};
  op(t_.count).w = w;
  op(t_.count).t = t;
  if (!analyse(t_.count)) {
    --t_.count;
    return -1;
  }
  return 1;
}

// An operation whose matrix is the identity and whose translation runs along one axis
// shows a cell that is a multiple along that axis; the cell is reduced. True when reduced.
bool Determiner::cell_reducing(int k) {
  const RgsOp& o = op(k);
  if (!is_identity_matrix(o.w, 0.01f)) return false;
  int axis = -1, nonzero = 0;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(o.t[static_cast<size_t>(i)]) > 0.01f) {
      ++nonzero;
      axis = i;
    }
  if (nonzero != 1) return false;
  if (t_.more > 0)
    outf("(A,I4,A,f8.5,a,f8.5,a,f8.5,a)",
         {"Cell reducing symmetry found at", k, ":", o.t[0], "+x,", o.t[1], "+y,", o.t[2], "+z"});
  int kk = static_cast<int>(kGrid * o.t[static_cast<size_t>(axis)] + 0.01f);
  int m = std::min(kk, kGridSteps - kk);
  if (m == 5) m = 1;
  if (m <= 0) return false;
  Mat3 t = Mat3::identity();
  t(axis, axis) = static_cast<float>(m) / kGrid;
  return transform(t);
}

// ---- step A ----
bool Determiner::invalid_symmetry() {
  out("Invaldid symmetry encountered.");
  t_.failure = DeterminationFailure::kInvalidSymmetry;
  return false;
}

bool Determiner::complete_group() {
  if (!keep_snapshot_) take_snapshot();
  const int given_count = t_.count;
  int added = 0;
  int reductions = 0;  // each one at least halves the cell; more than these is no lattice
  constexpr int kMaxReductions = 24;
restart:
  if (t_.given == 0) {
    for (int k = 1; k <= t_.count; ++k)
      if (cell_reducing(k)) {
        if (++reductions > kMaxReductions) {
          return invalid_symmetry();
        }
        k = 0;
      }
  }
  // A cell halved along a centring can leave axes beyond the directions the analysis knows:
  // the reduced cell of the new axes holds them again.
  if (!all_analysable()) reduce_to_niggli();
  // The analyses that failed on the way (in the halved cell) do not count once every
  // operation is analysed in the reduced one.
  if (t_.failure == DeterminationFailure::kAnalysis && all_analysable()) t_.failure.reset();
  if (!analyse_all()) {
    return invalid_symmetry();
  }
  if (!t_.origin_fixed && t_.given == 0) temporary_origin(std::min(given_count, 25));
  for (int k = 1; k <= t_.count; ++k) {
    RgsOp& o = op(k);
    for (float& x : o.w.a) {
      float r = std::round(x);
      if (std::fabs(x - r) <= kSnap && r >= -2.0f && r <= 2.0f) x = r + 0.0f;
    }
    for (float& x : o.t) {
      x -= std::floor(x);
      x = std::round(kGrid * x) / kGrid;
      if (x >= 1.0f) x = 0.0f;
      x += 0.0f;
    }
  }
  analyse_all();
  for (int i = 2; i <= t_.count; ++i)
    for (int j = 2; j <= i; ++j)
      for (int pass = 0; pass < (i == j ? 1 : 2); ++pass) {
        int r = pass == 0 ? product(i, j) : product(j, i);
        if (r < 0) {
          if (!t_.failure) t_.failure = DeterminationFailure::kTableFull;
          return false;
        }
        if (r == 1) {
          ++added;
          if (t_.given == 0 && cell_reducing(t_.count)) {
            if (++reductions > kMaxReductions) {
              return invalid_symmetry();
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

void Determiner::temporary_origin(int first) {
  first = std::min(first, t_.count);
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
            const auto& cl = t_.cell;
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
  if (t_.more > 0) outf("(A,3F10.5,A)", {"TZUR", o[0], o[1], o[2], " applied (temporary)."});
  shift_origin(o);
}

}  // namespace latix
