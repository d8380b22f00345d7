// Distance tables: the search of ATAB over every atom at 3.0 A (every atom as centre, all atoms
// as targets), on P1 structures and on Fd-3m (origin choice 2, 192 operations). The structures
// are those of bench/gemmi_neighbours.py: a cubic cell of 18 A^3 per atom of the cell, atoms on
// the sites of a cubic grid moved by a fixed pseudo-random step, so both programs see the same
// contacts.
//
// Arg 0 "shared": 1 = one generator for the whole table, as ATAB runs it (the images' grid is
// built once); 0 = a fresh generator per centre, which loops over every atom and operation as
// the table did before the grid.
//
// Measured on the 2-core development machine under heavy load from other builds (Release; CPU
// time of the table in ms; the machine's wall-clock figures were up to ten times higher).
// "plain" is arg 1 = 0. gemmi 0.5.7 NeighborSearch (populate + find_atoms per atom,
// bench/gemmi_neighbours.py, wall clock, best of five, same load), and gemmi on a quiet
// machine for the sizes measured there. Contacts: the table's (gemmi's marks in brackets
// where they differ: it lists the images of an atom near a special position separately).
//
// | structure | atoms | plain loops | image grid | gemmi, loaded | gemmi, quiet | contacts       |
// |-----------|-------|-------------|------------|---------------|--------------|----------------|
// | P1        |   500 |        3.82 |       1.35 |          1.44 |          1.2 | 2464           |
// | P1        |  2000 |        49.6 |       5.70 |          26.6 |          4.3 | 11314          |
// | P1        |  5000 |             |       14.8 |         119.1 |              | 29354          |
// | P1        |  9997 |             |       27.5 |         266.2 |         21.5 | 51392          |
// | Fd-3m     |   125 |        37.6 |       1.50 |          1.34 |              | 914 (1045)     |
// | Fd-3m     |   250 |       130.0 |       8.25 |          20.4 |           75 | 1787 (1914)    |
// | Fd-3m     |   500 |             |       49.5 |          44.3 |              | 32904 (49445)  |
// | Fd-3m     |  1000 |             |       48.4 |         149.8 |              | 21199 (24411)  |
// | Fd-3m     |  2000 |             |       80.1 |         599.5 |          868 | 13488 (14355)  |
//
// A third of the Fd-3m times is the building of the grid of 192 x atoms images, once per table.
#include <benchmark/benchmark.h>

#include <cmath>

#include "model/cell.h"
#include "model/distances.h"
#include "model/symmetry_group.h"
#include "model/symmetry_text.h"

namespace latix {
namespace {

const char* const kFd3mGenerators[] = {"-y,x+1/4,z+1/4", "x,-y+1/4,-z+1/4", "z,x,y", "-x,-y,-z"};

Structure bench_structure(int atoms, bool fd3m) {
  Structure s;
  s.op_count = 1;
  if (fd3m) {
    for (const char* g : kFd3mGenerators) s.op(++s.op_count) = parse_symop(g).op;
    check_group(s, true);
  }
  const double a = std::cbrt(18.0 * atoms * s.op_count);
  set_cell(s, {static_cast<float>(a), static_cast<float>(a), static_cast<float>(a), 90, 90, 90});
  s.atom_count = atoms;
  // site n - 1 of a cubic grid, moved by up to 0.15 of a spacing along each axis
  const double steps[3] = {0.7548776662466927, 0.5698402909980532, 0.4301597090019468};
  const int m = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(atoms)) - 1e-9));
  for (int n = 1; n <= atoms; ++n) {
    const int site[3] = {(n - 1) / (m * m), (n - 1) / m % m, (n - 1) % m};
    Vec3 p;
    for (size_t i = 0; i < 3; ++i) {
      const double f = n * steps[i] - std::floor(n * steps[i]);
      p[i] = static_cast<float>((site[i] + 0.5 + 0.3 * f - 0.15) / m);
    }
    s.atom(n).set_position(p);
  }
  return s;
}

void run_table(benchmark::State& state, bool fd3m) {
  const int atoms = static_cast<int>(state.range(0));
  const bool shared = state.range(1) != 0;
  Structure s = bench_structure(atoms, fd3m);
  GenerateRequest settings;
  settings.glp_mode = 0;
  settings.glp_tolerance = 0.01f;
  size_t contacts = 0;
  for (auto _ : state) {
    contacts = 0;
    Generator g(s);
    for (int n = 1; n <= atoms; ++n) {
      GenerateResult res;
      const Vec3 c = s.atom(n).position();
      std::vector<Neighbour> found =
          shared ? neighbours_of(g, s, c, 1, atoms, 0.0001f, 3.0f, settings, {}, res)
                 : neighbours_of(s, c, 1, atoms, 0.0001f, 3.0f, settings, {}, res);
      contacts += found.size();
    }
  }
  state.counters["contacts"] = static_cast<double>(contacts);
}

void BM_TableP1(benchmark::State& state) {
  run_table(state, false);
}
BENCHMARK(BM_TableP1)
    ->ArgsProduct({{500, 2000, 5000, 9997}, {1}})
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond);

void BM_TableFd3m(benchmark::State& state) {
  run_table(state, true);
}
BENCHMARK(BM_TableFd3m)
    ->ArgsProduct({{125, 250, 500, 1000, 2000}, {1}})
    ->Args({125, 0})
    ->Args({250, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
