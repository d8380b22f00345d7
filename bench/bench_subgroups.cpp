// Wyckoff positions and chains of maximal subgroups: OAWY's assignment over 2000 atoms in Fd-3m
// (target below 200 ms) and SPUG's search from Fm-3m down to P1 in at most four steps (target
// below 1 s).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "spacegroup/subgroup_tables.h"
#include "spacegroup/tables.h"

namespace {

using namespace latix;

Structure fd3m() {
  Structure s;
  const spacegroup::GeneratorRecord* r = spacegroup::find_generators(22702);
  std::vector<spacegroup::IntOp> ops = spacegroup::expand(*r);
  s.op_count = static_cast<int32_t>(ops.size());
  for (size_t k = 0; k < ops.size(); ++k) s.ops[k] = spacegroup::real_op(ops[k]);
  return s;
}

// 2000 atoms, a fifth of them on each of the positions 8a, 16c, 32e, 96g and the general one.
std::vector<Vec3> atoms() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<Vec3> out;
  for (int i = 0; i < 2000; ++i) {
    const float x = u(rng), z = u(rng);
    switch (i % 5) {
      case 0: out.push_back({0.125f, 0.125f, 0.125f}); break;
      case 1: out.push_back({0, 0, 0}); break;
      case 2: out.push_back({x, x, x}); break;
      case 3: out.push_back({x, x, z}); break;
      default: out.push_back({x, u(rng), z}); break;
    }
  }
  return out;
}

void BM_WyckoffAssignment2000AtomsFd3m(benchmark::State& state) {
  const Structure s = fd3m();
  const std::vector<Vec3> points = atoms();
  const auto positions = spacegroup::wyckoff_positions(*spacegroup::find_wyckoff_record(22702));
  for (auto _ : state) {
    int assigned = 0;
    for (const Vec3& p : points)
      assigned += spacegroup::assign_position(s, positions, p).position >= 0;
    benchmark::DoNotOptimize(assigned);
  }
}
BENCHMARK(BM_WyckoffAssignment2000AtomsFd3m)->Unit(benchmark::kMillisecond);

void BM_SubgroupChainsFm3mToP1FourSteps(benchmark::State& state) {
  for (auto _ : state) {
    const spacegroup::ChainSearch found = spacegroup::find_chains(225, 1, 4, false);
    benchmark::DoNotOptimize(found.chains.size());
    state.counters["chains"] = static_cast<double>(found.chains.size());
  }
}
BENCHMARK(BM_SubgroupChainsFm3mToP1FourSteps)->Unit(benchmark::kMillisecond);

}  // namespace
