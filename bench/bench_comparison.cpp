// Structure comparison (CMPZ with its default options and tolerances): a P21/c structure of
// 200 atoms in the asymmetric unit (800 in the cell) against a copy of itself in the P21/n
// setting (c' = a + c) with its origin moved to a general point, the reference atom chosen by
// default. Atoms lie on the sites of a grid of 18 A^3 per atom of the cell moved by a fixed
// pseudo-random step, named C, N, O and S in turn (S the rarest).
//
// Arg 0: atoms in the asymmetric unit.
#include <benchmark/benchmark.h>

#include <cmath>

#include "compare/comparison.h"
#include "model/cell.h"
#include "model/symmetry_text.h"

namespace latix {
namespace {

Structure p21c_structure(int atoms) {
  Structure s;
  s.op_count = 0;
  for (const char* op : {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"})
    s.op(++s.op_count) = parse_symop(op).op;
  const double v = 18.0 * atoms * 4;
  const double a = std::cbrt(v / (0.9 * 1.2 * std::sin(104.0 * 3.14159265 / 180)));
  set_cell(s, {static_cast<float>(a), static_cast<float>(0.9 * a), static_cast<float>(1.2 * a), 90,
               104, 90});
  s.atom_count = atoms;
  // sites of a grid over the asymmetric unit 0 <= y < 1/4 (the other operations fill the rest
  // of the cell without overlap), about as fine along b as along a and c
  const double steps[3] = {0.7548776662466927, 0.5698402909980532, 0.4301597090019468};
  const int mx = static_cast<int>(std::ceil(std::cbrt(4.0 * atoms) - 1e-9));
  const int my = (atoms + mx * mx - 1) / (mx * mx);
  const int dims[3] = {mx, my, mx};
  const char* names[] = {"C", "N", "O", "C", "N", "O", "C", "S"};
  for (int n = 1; n <= atoms; ++n) {
    const int site[3] = {(n - 1) / (my * mx), (n - 1) / mx % my, (n - 1) % mx};
    Vec3 p;
    for (size_t r = 0; r < 3; ++r) {
      const double jitter = std::fmod(steps[r] * n, 1.0) - 0.5;
      const double extent = r == 1 ? 0.25 : 1.0;
      p[r] = static_cast<float>(extent * (site[r] + 0.5 + 0.3 * jitter) / dims[r]);
    }
    Atom& at = s.atom(n);
    at.set_position(p);
    at.set_name(names[n % 8]);
  }
  return s;
}

void BM_CompareSettings(benchmark::State& state) {
  const int atoms = static_cast<int>(state.range(0));
  std::array<Structure, 2> start{p21c_structure(atoms), p21c_structure(atoms)};
  ModelState ms;
  Mat3 t = Mat3::identity();
  t(0, 2) = 1;  // c' = a + c
  Mat3 inverse;
  check_transformation(t, inverse);
  apply_basis_transformation(start[1], ms, t, inverse, 1);
  shift_origin(start[1], ms, {0.31f, 0.17f, 0.43f}, 1);
  ComparisonOptions options;
  ComparisonTolerances tolerances;
  ComparisonHooks hooks;
  int solved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::array<Structure, 2> s = start;
    state.ResumeTiming();
    ComparisonResult r = compare_structures(s, options, tolerances, hooks);
    solved += r.outcome == ComparisonOutcome::kSolved;
    benchmark::DoNotOptimize(r);
  }
  if (solved != static_cast<int>(state.iterations())) state.SkipWithError("not recognised");
}
BENCHMARK(BM_CompareSettings)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
