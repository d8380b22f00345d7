// The space-group determination on a table of operations: the run of its steps, the exact
// last step, and the outcome.
#include "spacegroup/determination.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/lattice_reduction.h"
#include "spacegroup/determination_internal.h"
#include "spacegroup/exact_setting.h"

namespace latix {

using namespace determination_detail;

namespace {

constexpr int kMaxRuns = 4;  // identifications of one batch run before it gives up

// The exact step in the Niggli-reduced cell of the given axes, for sheared cells, where the
// large entries of the operations multiply the noise of their translations.
std::optional<ExactSetting> exact_setting_in_reduced_cell(
    const std::array<float, 6>& cell, const std::vector<std::pair<Mat3, Vec3>>& ops) {
  const std::optional<Mat3> axes = niggli_axes(cell);
  if (!axes) return std::nullopt;
  const Mat3& m = *axes;
  Mat3 mi;
  invert(m, mi);
  std::vector<std::pair<Mat3, Vec3>> reduced;
  for (const auto& [w, t] : ops) {
    Mat3 w2 = mi * w * m;
    for (float& x : w2.a) x = std::round(x) + 0.0f;
    reduced.emplace_back(w2, mi * t);
  }
  // The reduced cell: the metric G' = M^T G M.
  const Metric6 g6 = metric_of(cell_of_constants(cell));  // aa, bb, cc, bc, ac, ab
  const double g[3][3] = {{g6[0], g6[5], g6[4]}, {g6[5], g6[1], g6[3]}, {g6[4], g6[3], g6[2]}};
  double h[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) h[i][j] += m(k, i) * g[k][l] * m(l, j);
  const Cell rc = cell_of({h[0][0], h[1][1], h[2][2], h[1][2], h[0][2], h[0][1]});
  std::optional<ExactSetting> found =
      exact_setting({rc.a, rc.b, rc.c, rc.alpha, rc.beta, rc.gamma}, reduced);
  if (!found) return std::nullopt;
  found->transformation = m * found->transformation;
  found->origin_shift = m * found->origin_shift;
  // The result must hold for the operations as given.
  if (!operations_in_standard_setting(found->number, ops, found->origin_shift,
                                      found->transformation))
    return std::nullopt;
  return found;
}

}  // namespace

// ---- the run ----
// Loop of RGS: step A, step B, and after a failed identification the cell reduction, the
// analysis and the coordinate system search before identifying again.
void Determiner::run() {
  // A typed run that follows one which ended in new axes: when the identification fails in
  // these axes too, the exact step decides now, as a batch run does after its second
  // identification, so that the same operations give the same answer both ways.
  const bool repeated = !t_.batch && t_.state == SearchState::kRetry;
  // It checks its results against the operations as the first run took them (the rules have
  // moved them onto the grid since).
  if (!repeated || snapshot_.empty()) take_snapshot();
  // The cell of the starting axes, in which the snapshot holds the operations.
  Mat3 back;
  invert(t_.p, back);
  const Cell c = transformed_cell(back);
  const std::array<float, 6> start_cell{c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
  const std::vector<std::pair<Mat3, Vec3>> given = snapshot_;
  run_rules();
  const bool settled = t_.state == SearchState::kFound;
  const bool pending =
      t_.state == SearchState::kRetry && !t_.failure && !repeated;  // interactive, new axes
  if (!settled && !pending && t_.given == 0) identify_exactly(start_cell, given);
}

bool Determiner::identify_exactly(const std::array<float, 6>& cell,
                                  const std::vector<std::pair<Mat3, Vec3>>& ops) {
  std::optional<ExactSetting> found = exact_setting(cell, ops);
  if (!found) found = exact_setting_in_reduced_cell(cell, ops);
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
