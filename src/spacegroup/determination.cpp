// The space-group determination on a table of operations.
#include "spacegroup/determination.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "engine/format.h"
#include "model/symmetry_text.h"
#include "spacegroup/exact_setting.h"
#include "spacegroup/tables.h"

namespace latix {

namespace {

constexpr float kSnap = 0.05f;        // matrix entries
constexpr float kProductTol = 0.07f;  // products against the table
constexpr float kDuplicateTol = 0.01f;
constexpr int kMaxRuns = 4;  // identifications of one batch run before it gives up
// Translations and new axes snap to the grid of the translations of the integer operations.
constexpr int kGridSteps = spacegroup::kTranslationDenominator;
constexpr float kGrid = static_cast<float>(kGridSteps);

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

bool is_identity_matrix(const Mat3& w, float tol) {
  return same_matrix(w, Mat3::identity(), tol);
}

bool plausible(const std::array<float, 6>& c) {
  bool ok = c[0] >= 0.9f && c[1] >= 0.9f && c[2] >= 0.9f;
  for (int i = 3; i < 6; ++i)
    ok = ok && c[static_cast<size_t>(i)] >= 1.0f && c[static_cast<size_t>(i)] <= 179.0f;
  ok = ok && c[3] + c[4] + c[5] < 360.0f;
  return ok;
}

std::vector<int> candidates_for(int key1, int key2) {
  std::vector<int> out;
  for (const auto& r : spacegroup::kFingerprints)
    if (r.key1 == key1 && r.key2 == key2)
      for (int i = 0; i < r.number_count(); ++i) out.push_back(r.numbers[static_cast<size_t>(i)]);
  return out;
}

// An operation in exact integers, when W is integral and t lies on the grid of twelfths
// (within the noise of measured or typed values).
std::optional<spacegroup::IntOp> exact_op(const Mat3& w, const Vec3& t) {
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
    if (std::fabs(x - rx) > 0.05f) return std::nullopt;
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

// The operations of the standard setting of space group n (closed, centrings included).
std::optional<std::set<spacegroup::IntOp>> standard_group(int n) {
  const spacegroup::DetectionRecord* rec = spacegroup::find_detection_record(n);
  if (rec == nullptr) return std::nullopt;
  std::vector<spacegroup::IntOp> gens;
  for (int i = 0; i < rec->generator_count(); ++i)
    gens.push_back(spacegroup::unpack_generator(rec->generators[static_cast<size_t>(i)]));
  return bounded_closure(gens);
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

bool operations_in_standard_setting(int n, const std::vector<std::pair<Mat3, Vec3>>& ops,
                                    const Vec3& shift, const Mat3& p) {
  Mat3 pi;
  if (std::fabs(determinant(p)) < 1e-6f) return false;
  invert(p, pi);
  std::vector<spacegroup::IntOp> gens;
  for (const auto& [w, t] : ops) {
    Vec3 ws = w * shift;
    Vec3 ts;
    for (size_t i = 0; i < 3; ++i) ts[i] = t[i] - std::floor(t[i]) + ws[i] - shift[i];
    std::optional<spacegroup::IntOp> e = exact_op(pi * w * p, pi * ts);
    if (!e) return false;
    gens.push_back(*e);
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
  const double given = static_cast<double>(group_order(ops)) * std::fabs(determinant(p));
  return std::fabs(given - static_cast<double>(want->size())) < 1e-3 * given;
}

void Determiner::start() {
  t_.tolv = 0.5f;
  t_.tolp = 0.5f;
  t_.tola = 4.0f;
  t_.quiet = false;
  t_.symbol = std::string(12, ' ');
  t_.number = 0;
  t_.failure.reset();
  t_.state = SearchState::kNone;
  if (!t_.cell_given) t_.cell = {10, 10, 10, 90, 90, 90};
  t_.p = Mat3::identity();
  t_.origin = {0, 0, 0};
  remove_duplicates();
  set_metric();
}

void Determiner::clear_operations() {
  t_.count = 1;
  t_.ops[0] = RgsOp{};
}

// ---- cell ----
void Determiner::set_metric() {
  const auto& c = t_.cell;
  t_.metric = orthogonalisation(c[0], c[1], c[2], c[3], c[4], c[5]);
  if (t_.more > 2) {
    out("");
    print_cell();
    out("");
    out("Base of direct lattice:");
    for (int r = 0; r < 3; ++r)
      outf("(3f10.5)", {t_.metric.m(r, 0), t_.metric.m(r, 1), t_.metric.m(r, 2)});
    out("");
    out("Basis of reciprocal lattice:");
    for (int r = 0; r < 3; ++r)
      outf("(3f10.5)", {t_.metric.m_inv(r, 0), t_.metric.m_inv(r, 1), t_.metric.m_inv(r, 2)});
  }
}

void Determiner::print_cell() {
  const auto& c = t_.cell;
  outf("(a,6f10.5)", {"Cell constants:", c[0], c[1], c[2], c[3], c[4], c[5]});
}

bool Determiner::set_cell(const std::array<float, 6>& c) {
  if (!plausible(c)) {
    outf("(a,6f10.5)", {"Cell constants:", c[0], c[1], c[2], c[3], c[4], c[5]});
    out("Lattice constants not plausible or invalid.");
    t_.failure = DeterminationFailure::kCell;
    return false;
  }
  t_.cell = c;
  t_.cell_given = true;
  set_metric();
  return true;
}

// ---- operations ----

bool Determiner::analyse(int k) {
  RgsOp& o = op(k);
  SymmetryElement el = analyse_operation(o.w, o.t, t_.metric);
  if (el.failed()) {
    if (!t_.quiet)
      for (const std::string& line : analysis_failure_lines(k, o.w, o.t, el)) out(line);
    if (t_.batch) t_.failure = DeterminationFailure::kAnalysis;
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

bool Determiner::analyse_all() {
  bool ok = true;
  for (int k = 1; k <= t_.count; ++k) ok = analyse(k) && ok;
  return ok;
}

void Determiner::remove_op(int k) {
  for (int i = k; i < t_.count; ++i) op(i) = op(i + 1);
  --t_.count;
}

bool Determiner::add_operation(const Mat3& w, const Vec3& t) {
  if (t_.count >= kRgsMaxOps) {
    table_full();
    return false;
  }
  ++t_.count;
  RgsOp& o = op(t_.count);
  o = RgsOp{};
  o.w = w;
  // Whole cells of translation are lattice translations: only the part in [0, 1) counts.
  for (size_t i = 0; i < 3; ++i) o.t[i] = translation_into_cell(t[i]);
  if (!analyse(t_.count)) {
    --t_.count;
    return false;
  }
  for (int k = 1; k < t_.count; ++k) {
    if (same_matrix(op(k).w, w, kDuplicateTol) &&
        same_translation(op(k).t, op(t_.count).t, kDuplicateTol)) {
      outf("(a,i3,a)", {"Duplicate symmetry", t_.count, " not accepted."});
      --t_.count;
      return false;
    }
  }
  RgsOp& added = op(t_.count);
  int order = std::abs(added.type);
  if (!t_.cell_given && (order == 3 || order == 6) && hexagonal_angle(added.axis)) analyse_all();
  return true;
}

bool Determiner::hexagonal_angle(const std::array<int, 3>& ax) {
  int nonzero = (ax[0] != 0) + (ax[1] != 0) + (ax[2] != 0);
  if (nonzero != 1) return false;
  int i = ax[0] != 0 ? 0 : (ax[1] != 0 ? 1 : 2);
  t_.cell[static_cast<size_t>(3 + i)] = 120.0f;
  set_metric();
  outf("(a,i2,a)", {"Angle", i + 1, " of cell parameters set to 120."});
  t_.cell_given = true;
  return true;
}

bool Determiner::append_analysed(const RgsOp& o) {
  if (t_.count >= kRgsMaxOps) {
    table_full();
    return false;
  }
  op(++t_.count) = o;
  return true;
}

void Determiner::table_full() {
  for (int k = 1; k <= t_.count; ++k) out(listing_line(k));
  out("Table for symmetries full.");
  t_.failure = DeterminationFailure::kTableFull;
}

std::string Determiner::listing_line(int k) const {
  SymOpText t = write_symop(op(k).symop());
  if (t.error == 0) return fmt("(i4,a,a)", {k, ") ", t.text});
  return numeric_line(k);
}

std::string Determiner::numeric_line(int k) const {
  const RgsOp& o = op(k);
  return fmt("(i4,a,3(f9.5,3f5.1))",
             {k, ")", o.t[0], o.w(0, 0), o.w(0, 1), o.w(0, 2), o.t[1], o.w(1, 0), o.w(1, 1),
              o.w(1, 2), o.t[2], o.w(2, 0), o.w(2, 1), o.w(2, 2)});
}

std::string Determiner::element_line(int k) const {
  const RgsOp& o = op(k);
  return fmt("(i3,a,i3,i2,a,3i3,a,3f8.5,a,3f8.5)",
             {k, ")", o.type, o.flag, " [", o.axis[0], o.axis[1], o.axis[2], " ] P:", o.location[0],
              o.location[1], o.location[2], "; G:", o.glide[0], o.glide[1], o.glide[2]});
}

int Determiner::remove_duplicates() {
  int removed = 0;
  for (int i = 1; i <= t_.count; ++i)
    for (int j = t_.count; j > i; --j) {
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
bool Determiner::transform(const Mat3& t) {
  float d = determinant(t);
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
  if (t_.more > 1) {
    for (int r = 0; r < 3; ++r) outf("(3f10.5)", {t(r, 0), t(r, 1), t(r, 2)});
    out(" performed.");
    out(" Inverted matrix:");
    for (int r = 0; r < 3; ++r) outf("(3f10.5)", {inv(r, 0), inv(r, 1), inv(r, 2)});
  }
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
    for (float& x : tr) x = translation_into_cell(x);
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
          Vec3 f = inv * Vec3{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
          bool inside = true;
          for (float x : f) inside = inside && x > -0.001f && x < 0.999f;
          if (!inside || abs_sum(f) < 0.01f) continue;
          for (float& x : f) x = translation_into_cell(x);
          if (find_op(Mat3::identity(), f) != 0) continue;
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

Cell Determiner::transformed_cell(const Mat3& t) const {
  const auto& c = t_.cell;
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

int Determiner::find_op(const Mat3& w, const Vec3& t) const {
  for (int k = 1; k <= t_.count; ++k)
    if (same_matrix(op(k).w, w, kProductTol) && same_translation(op(k).t, t, kProductTol)) return k;
  return 0;
}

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

void Determiner::take_snapshot() {
  snapshot_.clear();
  const Vec3 o = t_.p * t_.origin;
  Mat3 pi;
  invert(t_.p, pi);
  for (int k = 1; k <= t_.count; ++k) {
    const RgsOp& x = op(k);
    Mat3 w = t_.p * x.w * pi;
    Vec3 t = t_.p * x.t;
    Vec3 wo = w * o;
    for (size_t i = 0; i < 3; ++i) t[i] = t[i] - wo[i] + o[i];
    snapshot_.emplace_back(w, t);
  }
  for (int c = 0; c < 3; ++c) snapshot_.emplace_back(Mat3::identity(), t_.p.column(c));
}

// A candidate (offset sft, then axes q) verifies when it turns the operations the run started
// from into the standard setting of n.
bool Determiner::verifies(int n, const Vec3& sft, const Mat3& q) const {
  Vec3 origin = t_.origin - sft;
  return operations_in_standard_setting(n, snapshot_, t_.p * origin, t_.p * q);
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

// ---- step B ----
Determiner::Keys Determiner::fingerprint() const {
  std::array<int, 27> count{};
  for (int k = 1; k <= t_.count; ++k) {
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
  keys.key1 =
      c(13) +
      2 * (c(11) +
           4 * (c(10) +
                8 * (c(9) + 16 * (c(6) + 4 * (c(5) + 16 * (c(4) + 8 * (c(3) + 8 * c(1))))))));
  keys.key2 = c(26) + 2 * (c(24) + 8 * (c(23) + 4 * (c(22) + 8 * (c(21) + 4 * c(18)))));
  return keys;
}

void Determiner::list_for_identification() const {
  for (int k = 1; k <= t_.count; ++k) {
    const RgsOp& o = op(k);
    SymOpText t = write_symop(o.symop());
    if (t.error == 0) {
      std::string text = t.text;
      text.resize(24, ' ');
      outf("(i3,a,a,a,2i2,a,2(i3,','),i3,a)",
           {k, ")", text, " Type:", o.type, o.flag, " [", o.axis[0], o.axis[1], o.axis[2], "]"});
    } else {
      out(numeric_line(k) + fmt("(a,2i2)", {" Typ:", o.type, o.flag}));
    }
  }
}

// Step B. Returns true when the group was identified.
bool Determiner::identify() {
  ++t_.attempts;
  if (t_.more > 0) list_for_identification();
  Keys keys = fingerprint();
  std::vector<int> cands;
  bool rhombohedral = false;
  if (t_.given > 0) {
    cands.push_back(t_.given);
  } else if (!keys.allowed) {
    if (!rhombohedral_axes()) {
      out("No standard setting or invalid symmetries.");
      return fail_identification();
    }
    if (t_.failure) return false;
    rhombohedral = true;
    cands = candidates_for(1, t_.count);
  } else {
    cands = candidates_for(keys.key1, keys.key2);
  }
  if (cands.empty()) {
    out("No matching space group found.");
    return fail_identification();
  }
  out("");
  if (sink_) {
    std::vector<FmtArg> args{"Possible space group(s):"};
    for (size_t i = 0; i < cands.size() && i < 8; ++i) args.emplace_back(cands[i]);
    out(fmt("(a,8i4)", args));
  }
  if (cands[0] >= 3 && cands[0] < 16 && t_.given == 0 && !rhombohedral) {
    if (!monoclinic_standardisation()) {
      out("No valid space group or no standard setting.");
      return fail_identification();
    }
  }
  for (int n : cands) {
    int grid = rhombohedral ? 1 : (t_.given > 0 ? 24 : (n >= 143 ? 12 : 8));
    if (setting_test(n, grid)) {
      const spacegroup::DetectionRecord* rec = spacegroup::find_detection_record(n);
      std::string sym = rec ? rec->symbol : "";
      sym.resize(12, ' ');
      outf("(a,3a4,a,i4)",
           {"It is space group ", sym.substr(0, 4), sym.substr(4, 4), sym.substr(8, 4), " no", n});
      t_.state = SearchState::kFound;
      t_.number = n;
      t_.symbol = sym;
      return true;
    }
  }
  out("No valid space group or no standard setting.");
  return fail_identification();
}

bool Determiner::fail_identification() {
  t_.state = t_.attempts <= 1 ? SearchState::kRetry : SearchState::kFailed;
  return false;
}

// Hexagonal axes with an obverse or reverse centring become rhombohedral axes.
bool Determiner::rhombohedral_axes() {
  int highest = 0;
  for (int k = 1; k <= t_.count; ++k) highest = std::max(highest, std::abs(op(k).type));
  if (highest != 3) return false;
  const auto& c = t_.cell;
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3, k = (i + 2) % 3;
    if (std::fabs(c[static_cast<size_t>(i)] - c[static_cast<size_t>(j)]) >= 0.1f ||
        std::fabs(c[static_cast<size_t>(3 + k)] - 120.0f) >= 0.1f ||
        std::fabs(c[static_cast<size_t>(3 + i)] - 90.0f) >= 0.1f ||
        std::fabs(c[static_cast<size_t>(3 + j)] - 90.0f) >= 0.1f)
      continue;
    int kind = 0;
    for (int n = 1; n <= t_.count && kind == 0; ++n) {
      const RgsOp& o = op(n);
      if (!is_identity_matrix(o.w, 0.001f)) continue;
      Vec3 v{o.t[static_cast<size_t>(i)], o.t[static_cast<size_t>(j)], o.t[static_cast<size_t>(k)]};
      auto near = [&](float a, float b, float cc) {
        return std::fabs(v[0] - a) < 0.001f && std::fabs(v[1] - b) < 0.001f &&
               std::fabs(v[2] - cc) < 0.001f;
      };
      if (near(2.0f / 3, 1.0f / 3, 1.0f / 3))
        kind = 1;
      else if (near(1.0f / 3, 2.0f / 3, 1.0f / 3))
        kind = 2;
    }
    if (kind == 0) continue;
    if (i == 1) transform(columns({0, 1, 0, 0, 0, 1, 1, 0, 0}));
    if (i == 2) transform(columns({0, 0, 1, 1, 0, 0, 0, 1, 0}));
    const float t1 = 1.0f / 3, t2 = 2.0f / 3;
    if (kind == 1)
      transform(columns({t2, t1, t1, -t1, t1, t1, -t1, -t2, t1}));
    else
      transform(columns({t1, t2, t1, -t2, -t1, t1, t1, -t1, t1}));
    remove_duplicates();
    set_metric();
    if (!analyse_all()) {
      invalid_symmetry();
    }
    return true;
  }
  return false;
}

// The unique axis goes to b.
bool Determiner::monoclinic_standardisation() {
  int k = 1;
  while (k <= t_.count && op(k).axis == std::array<int, 3>{0, 0, 0}) ++k;
  if (k > t_.count) {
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
  if (t_.cell[4] < 90.0f) transform(columns({-1, 0, 0, 0, -1, 0, 0, 0, 1}));
  return true;
}

// Axis settings tried for a candidate: the standard axes in terms of the present ones.
std::vector<Mat3> Determiner::axis_settings(int n) const {
  std::vector<Mat3> q{Mat3::identity()};
  bool mono = n >= 3 && n <= 15;
  if (n >= 16 || (t_.given > 0 && n >= 3 && !mono)) {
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
            Mat3 m =
                columns({static_cast<float>(p), 0, static_cast<float>(r), 0, static_cast<float>(d),
                         0, static_cast<float>(qq), 0, static_cast<float>(s)});
            if (same_matrix(m, Mat3::identity(), 0.01f)) continue;
            q.push_back(m);
          }
  }
  return q;
}

std::vector<Determiner::Ref> Determiner::references(int n) const {
  std::vector<Ref> refs;
  const spacegroup::DetectionRecord* rec = spacegroup::find_detection_record(n);
  if (rec == nullptr) return refs;
  std::vector<spacegroup::IntOp> gens;
  for (int i = 0; i < rec->generator_count(); ++i)
    gens.push_back(spacegroup::unpack_generator(rec->generators[static_cast<size_t>(i)]));
  if (t_.given > 0) gens = spacegroup::close_group(gens);
  for (const auto& g : gens) {
    SymOp r = spacegroup::real_op(g);
    refs.push_back(Ref{r.rotation(), r.translation()});
  }
  return refs;
}

// The first origin shift on the grid that brings every reference operation, expressed in
// the present axes through q, onto an operation of the table.
bool Determiner::offset_for(const std::vector<Ref>& refs, const Mat3& q, int grid,
                            Vec3& found_shift) const {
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
    for (int k = 1; k <= t_.count; ++k)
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

bool Determiner::setting_test(int n, int grid) {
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
    if (!verifies(n, sft, q)) continue;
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

void Determiner::success(const Vec3& sft, const Mat3& q) {
  if (t_.more > 0) outf("(a,3f10.5)", {"Offset:", sft[0], sft[1], sft[2]});
  // The standard origin lies at -sft in the present axes.
  t_.origin = t_.origin - sft;
  if (t_.more > 1) outf("(a,3f10.6)", {"New origin ", t_.origin[0], t_.origin[1], t_.origin[2]});
  for (int k = 1; k <= t_.count; ++k) {
    RgsOp& o = op(k);
    Vec3 ws = o.w * sft;
    for (size_t i = 0; i < 3; ++i) o.t[i] = translation_into_cell(o.t[i] - ws[i] + sft[i]);
  }
  if (!same_matrix(q, Mat3::identity(), 0.001f)) transform(q);
  print_success(t_.p * t_.origin);
}

// The transformations of a success: the origin shift o in the starting axes, then P.
void Determiner::print_success(const Vec3& shift) {
  out("");
  out("Success! Apply transformations (in that order):");
  Vec3 o = shift;
  for (float& x : o) {
    x -= std::floor(x);
    if (x > 0.5f + 1e-4f) x -= 1.0f;
    x += 0.0f;
  }
  if (abs_sum(o) <= 0.01f)
    out("No origin shift necessary.");
  else
    outf("(a,3f10.5)", {"TZUR", o[0], o[1], o[2]});
  if (sink_) {
    std::vector<FmtArg> args{"TZ "};
    for (float x : t_.p.a) args.emplace_back(x);
    out(fmt("(a,3(3f8.4,2x))", args));
  }
  t_.result_shift = o;
}

// ---- cell reduction ----
void Determiner::reduce_cell() {
  Mat3 basis = Mat3::identity();
  const Mat3& m = t_.metric.m;
  auto len = [&](const Vec3& v) { return length(m * v); };
  for (int k = 1; k <= t_.count; ++k) {
    const RgsOp& o = op(k);
    if (!is_identity_matrix(o.w, 0.001f) || abs_sum(o.t) < 0.001f) continue;
    for (int l = 0; l < 8; ++l) {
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
        if (std::fabs(cs) >= 1.0f - 0.001f) {
          if (lv < lb) basis.set_column(c, v);
          placed = true;
        }
      }
      if (placed) continue;
      std::array<int, 3> order{0, 1, 2};
      std::sort(order.begin(), order.end(),
                [&](int a, int b) { return len(basis.column(a)) > len(basis.column(b)); });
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
  if (determinant(basis) < 0.0f)
    basis.set_column(2, Vec3{-basis(0, 2), -basis(1, 2), -basis(2, 2)});
  if (!same_matrix(basis, Mat3::identity(), 0.0001f)) transform(basis);
}

// ---- step C (coordinate system search) ----
// Returns true when the basis was changed.
bool Determiner::coordinate_search() {
  bool was_quiet = t_.quiet;
  t_.quiet = true;
  bool changed = coordinate_search_inner();
  t_.quiet = was_quiet;
  return changed;
}

bool Determiner::coordinate_search_inner() {
  if (t_.more > 1) {
    out("Symmetries given:");
    for (int k = 1; k <= t_.count; ++k) out(element_line(k));
    out("");
  }
  int translations = 0;
  for (int k = 2; k <= t_.count; ++k) {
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
      outf("(a,i2,a,i3)",
           {"Unit-cell must be reduced first. Direction:", axis, " symmetry nr:", k});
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
  for (int k = 2; k <= t_.count; ++k) {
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
  if (t_.more > 1)
    outf("(a,i3,a,i3,a)", {"Axis of symmetry:", order, " no.", z, " chosen for direction z."});
  const Mat3& m = t_.metric.m;
  auto cart_axis = [&](int k) {
    const auto& ax = op(k).axis;
    return m *
           Vec3{static_cast<float>(ax[0]), static_cast<float>(ax[1]), static_cast<float>(ax[2])};
  };
  // Cubic test: a 3-fold at 54.74 degrees to a 4-fold z, or a 2-fold at that angle to a 3-fold
  // z, which then becomes z.
  bool cubic = false;
  if (order == 4 || order == 3) {
    Vec3 zc0 = cart_axis(z);
    for (int k = 2; k <= t_.count && !cubic; ++k) {
      int ok = std::abs(op(k).type);
      if (ok != (order == 4 ? 3 : 2) || (order == 3 && op(k).type != 2)) continue;
      Vec3 v = cart_axis(k);
      float ang = acos_deg(dot(v, zc0) / (length(v) * length(zc0)));
      if (std::fabs(ang - 54.7356f) < t_.tola || std::fabs(ang - 125.2644f) < t_.tola) {
        cubic = true;
        if (t_.more > 1) out("System must be cubic.");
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
  for (int k = 2; k <= t_.count; ++k)
    if (is_identity_matrix(op(k).w, 0.01f)) centrings.push_back(op(k).t);
  const int range = 3;
  for (const Vec3& c : centrings)
    for (int i = -range; i <= range; ++i)
      for (int j = -range; j <= range; ++j)
        for (int k = -range; k <= range; ++k) {
          Vec3 v = c + Vec3{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
          Vec3 vc = m * v;
          float lv = length(vc);
          if (lv < std::sqrt(0.001f)) continue;
          if (std::fabs(dot(vc, zc) / zl) > t_.tolp) continue;
          if (cubic && std::fabs(lv - zl) > t_.tolv) continue;
          cands.push_back(v);
        }
  std::sort(cands.begin(), cands.end(),
            [&](const Vec3& a, const Vec3& b) { return length(m * a) < length(m * b); });
  Vec3 xa{0, 0, 0}, ya{0, 0, 0};
  bool found = false;
  bool hex = order == 3 || order == 6;
  for (size_t i = 0; i < cands.size() && !found; ++i)
    for (size_t j = i + 1; j < cands.size() && j < i + 40 && !found; ++j) {
      Vec3 a = m * cands[i], b = m * cands[j];
      float cs = dot(a, b) / (length(a) * length(b));
      if (std::fabs(std::fabs(cs) - 1.0f) < 0.01f) continue;
      if (hex && std::fabs(acos_deg(cs) - 120.0f) > t_.tola) continue;
      if ((cubic || order == 4) && std::fabs(acos_deg(cs) - 90.0f) > t_.tola) continue;
      xa = cands[i];
      ya = cands[j];
      found = true;
    }
  if (!found) {
    out("Not enough points found.");
    return false;
  }
  Mat3 basis = Mat3::from_columns(xa, ya, d);
  if (determinant(basis) < 0.0f) basis = Mat3::from_columns(ya, xa, d);
  for (int k = 0; k < 3; ++k) {
    Vec3 c = basis.column(k);
    for (float& x : c) x = std::round(x * kGrid) / kGrid + 0.0f;
    basis.set_column(k, c);
  }
  if (same_matrix(basis, Mat3::identity(), 0.001f)) return false;
  if (std::fabs(determinant(basis)) < 0.01f) return false;
  if (!transform(basis)) return false;
  auto& c = t_.cell;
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
  if (t_.more > 0) {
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
void Determiner::run() {
  take_snapshot();
  // The cell of the starting axes, in which the snapshot holds the operations.
  Mat3 back;
  invert(t_.p, back);
  const Cell c = transformed_cell(back);
  const std::array<float, 6> start_cell{c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
  const std::vector<std::pair<Mat3, Vec3>> given = snapshot_;
  run_rules();
  const bool settled = t_.state == SearchState::kFound;
  const bool pending = t_.state == SearchState::kRetry && !t_.failure;  // interactive, new axes
  if (!settled && !pending && t_.given == 0) identify_exactly(start_cell, given);
}

bool Determiner::identify_exactly(const std::array<float, 6>& cell,
                                  const std::vector<std::pair<Mat3, Vec3>>& ops) {
  std::optional<ExactSetting> found = exact_setting(cell, ops);
  if (!found) return false;
  const int n = found->number;
  std::optional<std::set<spacegroup::IntOp>> group = standard_group(n);
  const spacegroup::DetectionRecord* rec = spacegroup::find_detection_record(n);
  if (!group || rec == nullptr || group->size() > static_cast<size_t>(kRgsMaxOps)) return false;
  // The table in the standard setting: the new cell and the group's operations.
  t_.cell = {cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]};
  set_metric();
  const Cell nc = transformed_cell(found->transformation);
  t_.cell = {nc.a, nc.b, nc.c, nc.alpha, nc.beta, nc.gamma};
  set_metric();
  clear_operations();
  for (const spacegroup::IntOp& o : *group) {
    const SymOp r = spacegroup::real_op(o);
    if (is_identity_matrix(r.rotation(), 0.001f) && abs_sum(r.translation()) == 0.0f) continue;
    RgsOp x;
    x.w = r.rotation();
    x.t = r.translation();
    t_.ops[static_cast<size_t>(t_.count++)] = x;
  }
  analyse_all();
  t_.p = found->transformation;
  Mat3 pi;
  invert(t_.p, pi);
  t_.origin = pi * found->origin_shift;
  print_success(found->origin_shift);
  std::string sym = rec->symbol;
  sym.resize(12, ' ');
  outf("(a,3a4,a,i4)",
       {"It is space group ", sym.substr(0, 4), sym.substr(4, 4), sym.substr(8, 4), " no", n});
  t_.failure.reset();
  t_.state = SearchState::kFound;
  t_.number = n;
  t_.symbol = sym;
  return true;
}

void Determiner::run_rules() {
  keep_snapshot_ = true;
  struct Release {
    bool& flag;
    ~Release() { flag = false; }
  } release{keep_snapshot_};
  t_.attempts = 0;
  t_.state = SearchState::kNone;
  for (int round = 0; round < kMaxRuns; ++round) {
    if (!complete_group()) return;
    identify();
    if (t_.failure) return;
    if (t_.state != SearchState::kRetry) return;
    reduce_cell();
    t_.state = SearchState::kSearching;
    analyse_all();
    bool changed = coordinate_search();
    if (!changed && t_.state == SearchState::kSearching) {
      // Nothing more to try: identify once more in the present axes.
      if (!complete_group()) return;
      if (!identify()) t_.state = SearchState::kFailed;
      return;
    }
    // New axes: a batch run identifies in them at once; an interactive run ends here and
    // the next RGS identifies in them.
    t_.state = SearchState::kRetry;
    if (!t_.batch) return;
  }
  // The identification keeps failing after every change of axes.
  t_.state = SearchState::kFailed;
  if (!t_.failure) t_.failure = DeterminationFailure::kNotIdentified;
}

float translation_into_cell(float x) {
  x -= std::floor(x);
  if (x >= 0.999f) x = 0.0f;
  return x + 0.0f;
}

Determination Determiner::result() const {
  Determination d;
  d.failure = t_.failure;
  d.number = t_.state == SearchState::kFound && !t_.failure ? t_.number : 0;
  d.transformation = t_.p;
  d.origin_shift = t_.result_shift;
  d.symbol = t_.symbol;
  if (d.number == 0) return d;
  if (has_two_origins(d.number) || (d.number >= 3 && d.number <= 15))
    d.setting = 2;
  else if (is_rhombohedral(d.number))
    d.setting = 1;
  return d;
}

bool has_two_origins(int number) {
  static constexpr int kNumbers[] = {48,  50,  59,  68,  70,  85,  86,  88,  125, 126, 129, 130,
                                     133, 134, 137, 138, 141, 142, 201, 203, 222, 224, 227, 228};
  return std::find(std::begin(kNumbers), std::end(kNumbers), number) != std::end(kNumbers);
}

bool is_rhombohedral(int number) {
  static constexpr int kNumbers[] = {146, 148, 155, 160, 161, 166, 167};
  return std::find(std::begin(kNumbers), std::end(kNumbers), number) != std::end(kNumbers);
}

Determination determine(const std::array<float, 6>& cell, const std::vector<SymOp>& ops,
                        const LineSink& sink) {
  DeterminationTable table;
  Determiner rgs(table, sink);
  rgs.start();
  table.batch = true;
  if (rgs.set_cell(cell)) {
    for (const SymOp& op : ops) {
      if (op == SymOp::identity()) continue;
      rgs.add_operation(op.rotation(), op.translation());
      if (table.failure) break;
    }
  }
  if (!table.failure) {
    rgs.run();
  } else if (table.failure != DeterminationFailure::kCell) {
    // An operation the step-wise rules could not take: the exact step on all of them.
    std::vector<std::pair<Mat3, Vec3>> given;
    for (const SymOp& op : ops) given.emplace_back(op.rotation(), op.translation());
    for (int c = 0; c < 3; ++c) given.emplace_back(Mat3::identity(), Mat3::identity().column(c));
    rgs.identify_exactly(cell, given);
  }
  if (!table.failure && table.state != SearchState::kFound)
    table.failure = DeterminationFailure::kNotIdentified;
  return rgs.result();
}

}  // namespace latix
