// The check of a result: the operations compared with a standard setting in exact integers.
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "spacegroup/determination.h"
#include "spacegroup/determination_internal.h"

namespace latix {

using namespace determination_detail;

namespace {

// An operation in exact integers, when W is integral and t lies on the grid of twelfths
// (within the noise of measured or typed values).
std::optional<spacegroup::IntOp> exact_op(const Mat3& w, const Vec3& t,
                                          const Vec3& tolerance = Vec3{0.05f, 0.05f, 0.05f}) {
  spacegroup::IntOp op;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      float x = w(r, c);
      float rx = std::round(x);
      if (std::fabs(x - rx) > 0.01f) return std::nullopt;
      op.w[static_cast<size_t>(3 * r + c)] = static_cast<int>(rx);
    }
    float x = t[static_cast<size_t>(r)] * kGrid;
    float rx = std::round(x);
    if (std::fabs(x - rx) > tolerance[static_cast<size_t>(r)]) return std::nullopt;
    int v = static_cast<int>(rx) % kGridSteps;
    op.t[static_cast<size_t>(r)] = v < 0 ? v + kGridSteps : v;
  }
  return op;
}

// The group the operations generate, or nothing when it grows beyond any space group's
// conventional cell (the operations then form no group of a lattice in these axes).
std::optional<std::set<spacegroup::IntOp>> bounded_closure(
    const std::vector<spacegroup::IntOp>& gens) {
  constexpr size_t kMaxGroup = 4 * kRgsMaxOps;
  std::vector<spacegroup::IntOp> list{spacegroup::IntOp{}};
  std::set<spacegroup::IntOp> seen(list.begin(), list.end());
  for (size_t i = 0; i < list.size(); ++i)
    for (const spacegroup::IntOp& g : gens) {
      spacegroup::IntOp p = spacegroup::multiply(g, list[i]);
      for (int x : p.w)
        if (x < -1 || x > 1) return std::nullopt;
      if (seen.insert(p).second) {
        list.push_back(p);
        if (list.size() > kMaxGroup) return std::nullopt;
      }
    }
  return seen;
}

// The order of the group the operations generate modulo the lattice of their axes, closed in
// real numbers (translations off the grid are kept as they are); 0 when it grows beyond any
// space group's.
size_t group_order(const std::vector<std::pair<Mat3, Vec3>>& ops) {
  constexpr size_t kMaxGroup = 4 * kRgsMaxOps;
  constexpr float kTol = 2e-3f;
  // Into [0, 1); values near 1 stay (the comparison wraps), so that a translation just below
  // a whole cell is not taken for none.
  auto reduced = [](Vec3 t) {
    for (float& x : t) {
      x -= std::floor(x);
      if (x >= 1.0f) x = 0.0f;
    }
    return t;
  };
  std::vector<std::pair<Mat3, Vec3>> gens;
  for (const auto& [w, t] : ops) {
    Mat3 r = w;
    for (float& x : r.a) x = std::round(x) + 0.0f;
    gens.emplace_back(r, reduced(t));
  }
  std::vector<std::pair<Mat3, Vec3>> list{{Mat3::identity(), Vec3{0, 0, 0}}};
  for (size_t i = 0; i < list.size(); ++i)
    for (const auto& [w, t] : gens) {
      Mat3 pw = w * list[i].first;
      Vec3 pt = reduced(w * list[i].second + t);
      bool known = false;
      for (const auto& [lw, lt] : list)
        if (same_matrix(lw, pw, 0.01f) && same_translation(lt, pt, kTol)) {
          known = true;
          break;
        }
      if (known) continue;
      list.emplace_back(pw, pt);
      if (list.size() > kMaxGroup) return 0;
    }
  return list.size();
}

}  // namespace

namespace determination_detail {

// The operations of the standard setting of space group n (closed, centrings included).
std::optional<std::set<spacegroup::IntOp>> standard_group(int n) {
  const spacegroup::DetectionRecord* rec = spacegroup::find_detection_record(n);
  if (rec == nullptr) return std::nullopt;
  std::vector<spacegroup::IntOp> gens;
  for (int i = 0; i < rec->generator_count(); ++i)
    gens.push_back(spacegroup::unpack_generator(rec->generators[static_cast<size_t>(i)]));
  return bounded_closure(gens);
}

}  // namespace determination_detail

bool operations_in_standard_setting(int n, const std::vector<std::pair<Mat3, Vec3>>& ops,
                                    const Vec3& shift, const Mat3& p) {
  Mat3 pi;
  if (std::fabs(determinant(p)) < 1e-6f) return false;
  invert(p, pi);
  std::vector<spacegroup::IntOp> gens;
  // The operations made exact, back in the starting axes (origin aside): their order does not
  // suffer the noise of the given translations, which large entries of W multiply.
  std::vector<std::pair<Mat3, Vec3>> exact_given;
  // The noise of the given translations (up to about 1e-4) grows with the entries of the
  // change of axes; the grid of twelfths stays far apart.
  Vec3 tolerance;
  for (int r = 0; r < 3; ++r) {
    const float row = std::fabs(pi(r, 0)) + std::fabs(pi(r, 1)) + std::fabs(pi(r, 2));
    tolerance[static_cast<size_t>(r)] = std::clamp(kGrid * 4e-4f * row, 0.05f, 0.2f);
  }
  for (const auto& [w, t] : ops) {
    Vec3 ws = w * shift;
    Vec3 ts;
    for (size_t i = 0; i < 3; ++i) ts[i] = t[i] - std::floor(t[i]) + ws[i] - shift[i];
    std::optional<spacegroup::IntOp> e = exact_op(pi * w * p, pi * ts, tolerance);
    if (!e) return false;
    gens.push_back(*e);
    Vec3 tn = pi * ts;  // on the grid (exact_op checked it), whole cells kept
    for (float& x : tn) x = std::round(x * kGrid) / kGrid;
    exact_given.emplace_back(w, p * tn);
  }
  // The lattice of the starting axes, in the new ones.
  for (int c = 0; c < 3; ++c) {
    std::optional<spacegroup::IntOp> e = exact_op(Mat3::identity(), pi.column(c));
    if (!e) return false;
    gens.push_back(*e);
  }
  std::optional<std::set<spacegroup::IntOp>> got = bounded_closure(gens);
  std::optional<std::set<spacegroup::IntOp>> want = standard_group(n);
  if (!got || !want || *got != *want) return false;
  // The new axes must span lattice translations of the group, not a finer lattice: the group
  // keeps its order per volume.
  const double given = static_cast<double>(group_order(exact_given)) * std::fabs(determinant(p));
  return std::fabs(given - static_cast<double>(want->size())) < 1e-3 * given;
}

}  // namespace latix
