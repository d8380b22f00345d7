// Picking and following bonds on 9999 codes: one pick as the pointer commands answer a click
// (view positions of the code list, then the search from the last entry back), and AGCT
// through a connected framework (a simple cubic net of 9999 atoms joined by one bond rule).
#include <benchmark/benchmark.h>

#include <random>

#include "commands/command_table.h"
#include "commands/view_calls.h"
#include "drawing/group_of_codes.h"
#include "drawing/plot_executor.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "model/cell.h"

namespace latix {
namespace {

struct Framework {
  ScriptFrontEnd fe;
  Engine e{fe, all_commands()};
  // Atoms on a 22 x 22 x 21 net of spacing 1.5 A (the first 9999 points), or at random.
  explicit Framework(bool net) {
    e.run();
    Structure& s = e.current();
    set_cell(s, {40, 40, 40, 90, 90, 90});
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    s.atom_count = kMaxAtoms;
    for (int n = 1; n <= kMaxAtoms; ++n) {
      const int i = n - 1;
      const Vec3 p = net ? Vec3{1.5f * static_cast<float>(i % 22) / 40,
                                1.5f * static_cast<float>(i / 22 % 22) / 40,
                                1.5f * static_cast<float>(i / 484) / 40}
                         : Vec3{u(rng), u(rng), u(rng)};
      s.atom(n).set_position(p);
      s.atom(n).set_name("C");
      s.atom(n).r = 0.4f;
      s.codes.push_back(identity_code(n));
    }
    s.first_code_of_set = 1;
    s.invalidate_positions();
    e.current_drawing().group_list.add(
        {2, BondRule{1, kMaxAtoms, 1, kMaxAtoms, 0.1f, 1.6f, 0.06f, 1, 0, 0, 0}});
    update_views(e);
  }
};

void BM_PickOn9999Atoms(benchmark::State& state) {
  Framework f(false);
  const Structure& s = f.e.current();
  // A click that misses everything searches the whole list.
  const PickPoint miss{1000, 1000, f.e.settings.viewing_distance, 1};
  for (auto _ : state) {
    const std::vector<Vec3> view = entry_view_positions(s);
    benchmark::DoNotOptimize(pick_entry(s, view, miss));
  }
}
BENCHMARK(BM_PickOn9999Atoms)->Unit(benchmark::kMillisecond);

void BM_FollowBondsThrough9999Codes(benchmark::State& state) {
  Framework f(true);
  const Structure& s = f.e.current();
  for (auto _ : state)
    benchmark::DoNotOptimize(follow_bonds(s, f.e.current_drawing(), identity_code(1),
                                          identity_code(2), static_cast<size_t>(kMaxGroupCodes)));
}
BENCHMARK(BM_FollowBondsThrough9999Codes)->Unit(benchmark::kMillisecond);

// The same walk without the group's limit: every code of the framework is reached.
void BM_FollowBondsWholeFramework(benchmark::State& state) {
  Framework f(true);
  const Structure& s = f.e.current();
  for (auto _ : state) {
    const FollowedBonds r =
        follow_bonds(s, f.e.current_drawing(), identity_code(1), identity_code(2), kMaxCodes);
    if (r.group.size() != static_cast<size_t>(kMaxAtoms)) state.SkipWithError("not connected");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FollowBondsWholeFramework)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
