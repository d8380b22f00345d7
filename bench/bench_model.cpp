// Structure model benchmarks: group completion (GRTS 1) of Fd-3m (origin choice 2) from its
// generators, and a basis transformation (TZ) of a full structure.
#include <benchmark/benchmark.h>

#include "model/cell.h"
#include "model/symmetry_group.h"
#include "model/symmetry_text.h"

namespace latix {
namespace {

const char* const kFd3mGenerators[] = {"-y,x+1/4,z+1/4", "x,-y+1/4,-z+1/4", "z,x,y", "-x,-y,-z"};

Structure fd3m_generators() {
  Structure s;
  s.op_count = 1;
  for (const char* g : kFd3mGenerators) s.op(++s.op_count) = parse_symop(g).op;
  return s;
}

void BM_CompleteFd3m(benchmark::State& state) {
  const Structure generators = fd3m_generators();
  Structure s = generators;
  for (auto _ : state) {
    s.op_count = generators.op_count;
    for (int k = 1; k <= s.op_count; ++k) s.op(k) = generators.op(k);
    GroupReport r = check_group(s, true);
    benchmark::DoNotOptimize(r);
    if (s.op_count != 192) state.SkipWithError("Fd-3m did not complete to 192 operations");
  }
}
BENCHMARK(BM_CompleteFd3m)->Unit(benchmark::kMicrosecond);

void BM_TransformFullStructure(benchmark::State& state) {
  Structure s = fd3m_generators();
  check_group(s, true);
  set_cell(s, {12.3f, 12.3f, 12.3f, 90, 90, 90});
  s.atom_count = kMaxAtoms;
  for (int n = 3; n <= s.atom_count; ++n) {
    s.atom(n).set_position({0.001f * static_cast<float>(n % 997), 0.37f, 0.5f});
    if (n % 3 == 0) s.atom(n).displacement.kind = 8;
  }
  ModelState ms;
  ms.init_cell_state();
  // Alternates a basis change and its inverse so that the numbers stay put.
  Mat3 forward = Mat3::from_columns({0, 1, 1}, {1, 0, 1}, {1, 1, 0});
  Mat3 backward;
  invert(forward, backward);
  bool flip = false;
  for (auto _ : state) {
    const Mat3& t = flip ? backward : forward;
    const Mat3& inv = flip ? forward : backward;
    Mat3 checked;
    if (check_transformation(t, checked) != TransformCheck::kOk) state.SkipWithError("check");
    apply_basis_transformation(s, ms, t, inv, 3);
    flip = !flip;
    benchmark::DoNotOptimize(&s.atom(1));
  }
}
BENCHMARK(BM_TransformFullStructure)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace latix
