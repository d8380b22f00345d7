// Module 47: MINO, the minimum-overlap orientation.
#include <cmath>

#include "chemistry/min_overlap.h"
#include "commands/chemistry_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "commands/view_calls.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "model/atom_code.h"

namespace latix {

namespace {

// Rings beyond this are refused: they would only repeat turns already tried many times over.
constexpr int32_t kMaxRings = 1000;

// The prompt asks for step, rings and distance in the order in which turn_to_least_overlap hands
// its variables to the read.
constexpr Params kOverlapSearch{"FIFE", "Stepwidth,npt,dist?$"};

// Page positions of the current set; false (error 18) when an entry lies at or behind the eye.
bool page_positions(Engine& e, std::vector<std::array<float, 2>>& page) {
  Structure& s = e.current();
  refresh_positions(s);
  const float d = e.settings.viewing_distance;
  // first_code_of_set counts from 1, so a value of 4 starts at index 3. The max keeps a value of 0
  // from wrapping round to a huge size_t.
  const size_t first = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1);
  page.clear();
  for (size_t i = first; i < s.codes.size(); ++i) {
    const Vec3 v = view_frame(s, s.code_positions[i]);
    if (d > 0) {
      // Written as a negated comparison so that a NaN depth is refused too.
      if (!(d - v[2] > 0)) {
        e.fail(Routine::MINO, 130, kMsgScale);
        return false;
      }
      // Central projection: with d = 100, a point at x = 10 and depth 50 lands at 100 * 10 / 50 =
      // 20, while at depth 0 it stays at 10.
      page.push_back({d * v[0] / (d - v[2]), d * v[1] / (d - v[2])});
    } else {
      page.push_back({v[0], v[1]});
    }
  }
  s.invalidate_frame_positions();
  return true;
}

// Tries the present orientation first, then the turns ring by ring, and leaves the view at the
// lowest sum found. An interrupt still counts as success; false means a refused input, an entry at
// or behind the eye, or an engine error.
bool search(Engine& e) {
  Structure& s = e.current();
  const OverlapSettings p = e.overlap;
  const size_t first = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1);
  if (s.codes.size() < first + 2) {
    e.fail(Routine::MINO, 30, kMsgMissingCodes);
    return false;
  }
  if (p.rings > kMaxRings) {
    e.fail(Routine::MINO, 35, kMsgParams);
    return false;
  }
  const int64_t lowest = int64_t{e.settings.spst} * kCodeAtomFactor - 1;
  std::vector<char> counts;
  // Runs parallel to the page positions: both begin at `first` and hold one element for each code,
  // so the two loops must keep the same range.
  for (size_t i = first; i < s.codes.size(); ++i) counts.push_back(s.codes[i] >= lowest);
  const Mat3 start = e.model.orientation;
  Mat3 best = start;
  float best_sum = 1000000.0f;
  std::vector<std::array<float, 2>> page;
  bool ok = true;
  auto trial = [&]() {
    if (!page_positions(e, page)) return ok = false;
    const float sum = static_cast<float>(overlap_sum(page, counts, p.dist));
    if (e.poll_interrupt() == 27) return false;  // the best orientation so far is kept
    if (sum < best_sum) {
      best_sum = sum;
      best = e.model.orientation;
      if (e.settings.more > 0) e.displayf("(A,F10.2)", {" Testsum:", sum});
    }
    // A sum of zero ends both loops through `go`.
    return sum > 0;
  };
  bool go = trial();
  for (int32_t k = 1; go && k <= p.rings; ++k)
    for (const auto& rc : ring_positions(k)) {
      // Each turn is applied to `start`, not to the previous trial, so the turns don't accumulate.
      e.model.orientation =
          trial_turn(static_cast<float>(rc[0]) * p.step, static_cast<float>(rc[1]) * p.step) *
          start;
      update_views(e);
      if (!(go = trial())) break;
    }
  // Reached after a failure or an interrupt as well, so the view is not left at a trial
  // orientation.
  e.model.orientation = best;
  update_views(e);
  return ok && e.error == 0;
}

void turn_to_least_overlap(Engine& e) {
  OverlapSettings& p = e.overlap;
  // Read into copies, so that a stopped read leaves the stored settings as they were.
  float step = p.step, dist = p.dist;
  int32_t rings = p.rings;
  if (!read_or_stop(e, kOverlapSearch, step, rings, dist)) return;
  p = {step, rings, dist};
  search(e);
}

constexpr CommandRow kRows[] = {
    {"MINO",
     4701,
     turn_to_least_overlap,
     {kOverlapSearch, "turn the view to the least overlap of the atoms"}},
};

}  // namespace

// The arguments replace the stored settings, so they also become the starting values of the next
// MINO.
bool minimum_overlap(Engine& e, float step, int32_t rings, float dist) {
  e.overlap = {step, rings, dist};
  return search(e);
}

extern const ModuleRows kMinOverlapModule{47, kRows};

}  // namespace latix
