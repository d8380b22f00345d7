// Module 86: structure comparison. CMPZ maps one structure onto the other, CMPO sets its
// options; the molecule finder puts the origin of the last solution into the view centres.
#include <array>
#include <cmath>

#include "commands/calls.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "commands/view_calls.h"
#include "compare/comparison.h"
#include "drawing/view.h"
#include "engine/engine.h"

namespace latix {

namespace {

constexpr Params kTolerances{"4FAE", "tols,tolg,tolw,tolv,ref?$"};
constexpr Params kOptions{"8IE", "Options?$"};

// Tolerances that give a bounded search: a positive distance up to kMaxPartnerDistance, a
// relative axis tolerance below 1, angle and volume tolerances that are not negative.
bool usable(const ComparisonTolerances& t) {
  return t.tols > 0.0f && t.tols <= kMaxPartnerDistance && t.tolg > 0.0f && t.tolg < 1.0f &&
         t.tolw >= 0.0f && t.tolw < 180.0f && t.tolv >= 0.0f && std::isfinite(t.tolv);
}

// CMPZ: compare the two structures.
void compare_two_structures(Engine& e) {
  ComparisonState& st = e.comparison;
  ComparisonTolerances t = st.tolerances;
  if (!read_or_stop(e, kTolerances, t.tols, t.tolg, t.tolw, t.tolv, t.reference)) return;
  t.first_atom = e.settings.spst;
  if (!usable(t)) {
    e.fail(Routine::CMPC, 41, kMsgParams);
    return;
  }
  st.tolerances = t;
  for (const Structure& s : e.structures) {
    bool any = false;
    for (int32_t n = 1; n <= s.atom_count && !any; ++n) any = takes_part(s, n, t.first_atom);
    if (!any) {
      e.fail(Routine::CMPC, 52, kMsgMissingAtoms);
      return;
    }
    if (s.op_count < 1) {
      e.fail(Routine::CMPC, 54, kMsgMissingSym);
      return;
    }
  }
  st.last.reset();
  ComparisonHooks hooks;
  hooks.line = [&e](const std::string& line) { e.display(line); };
  hooks.interrupted = [&e] { return e.poll_interrupt() == kInterruptCode; };
  hooks.print_transformations = e.settings.more > 0;
  ComparisonResult r = compare_structures(e.structures, st.options, t, hooks);
  if (r.cells_changed) cell_changed(e);
  if (r.outcome == ComparisonOutcome::kSolved)
    st.last = r.solution;
  else
    e.abort_silently();
}

// CMPO: list, explain or set the eight options.
void set_comparison_options(Engine& e) {
  std::array<int32_t, 8>& o = e.comparison.options.v;
  std::array<int32_t, 8> given = o;
  const int n = read_params(e, kOptions, given);
  if (read_failed(e, n)) return;
  if (n == 0) {
    e.displayf("(A,8I3)", {"Options:", o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]});
    return;
  }
  const bool explain = given[0] < 0;
  if (explain) given[0] = o[0];
  for (size_t i = 0; i < 8; ++i)
    if (given[i] < kComparisonOptionMin[i] || given[i] > kComparisonOptionMax[i]) {
      e.fail(Routine::CMPC, 27, kMsgRange);
      return;
    }
  if (explain)
    for (const char* line : kComparisonOptionHelp) e.display(line);
  o = given;
}

constexpr CommandRow kRows[] = {
    {"CMPZ",
     8601,
     compare_two_structures,
     {kTolerances, "compare the two structures (tolerances and reference atom)"}},
    {"CMPO",
     8602,
     set_comparison_options,
     {kOptions, "list or set the options of the comparison (-1: explain them)"}},
};

}  // namespace

// The moved structure keeps its view centre c; the target's becomes t c + d, the same point,
// so that both drawings share their origin (with c = 0 the target's centre is the
// displacement itself).
bool apply_comparison_origin(Engine& e) {
  const std::optional<ComparisonSolution>& last = e.comparison.last;
  if (!last) return false;
  const Structure& moved = e.structures[static_cast<size_t>(last->moved - 1)];
  Structure& target = e.structures[static_cast<size_t>(last->target - 1)];
  const Vec3 c = last->t * moved.view_centre;
  for (size_t r = 0; r < 3; ++r) target.view_centre[r] = c[r] + last->displacement[r];
  update_views(e);
  return true;
}

extern const ModuleRows kComparisonModule{86, kRows};

}  // namespace latix
