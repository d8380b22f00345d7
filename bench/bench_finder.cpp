// The molecule finder with all its follow-ups (rules, best plane, minimum overlap, cell outline,
// best fit and the picture): FM on a molecular crystal of 500 atoms in the asymmetric unit, and
// FZ filling the cell of a 4995-atom asymmetric unit in P-1 to 9990 codes (9998 with the
// corners of the outline).
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>

#include "commands/command_table.h"
#include "commands/view_calls.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/cell.h"
#include "model/symmetry_text.h"

namespace latix {
namespace {

class DiscardingFrontEnd : public ScriptFrontEnd {
 public:
  void graphics(PrimitiveCall&) override { ++received; }
  long received = 0;
};

// Runs a command row as the dispatcher does, after its parameters were injected.
void run_row(Engine& e, const CommandRow* row) {
  if (row->run != nullptr) {
    row->run(e);
  } else if (row->run_with != nullptr) {
    row->run_with(e, row->arg);
  }
}

// 25 molecules of 20 carbon atoms (a 3 x 3 x 2 block and two more, 1.5 A apart) in P 21/c,
// far enough from each other and from their symmetry copies to stay separate.
Structure molecular_crystal() {
  Structure s;
  set_cell(s, {80, 80, 80, 90, 100, 90});
  for (const char* op : {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"})
    s.op(++s.op_count) = parse_symop(op).op;
  s.atom_count = 2;
  int molecules = 0;
  for (float x : {0.1f, 0.2f, 0.3f, 0.4f})
    for (float y : {0.1f, 0.3f})
      for (float z : {0.1f, 0.3f, 0.5f, 0.7f}) {
        if (++molecules > 25) return s;
        for (int k = 0; k < 20; ++k) {
          const std::array<float, 3> d{static_cast<float>(k % 3), static_cast<float>(k / 3 % 3),
                                       static_cast<float>(k / 9)};
          Atom& a = s.atom(++s.atom_count);
          a.set_position({x + 1.5f * d[0] / 80, y + 1.5f * d[1] / 80, z + 1.5f * d[2] / 80});
          a.set_name("C");
          a.ext = text4(std::to_string(s.atom_count - 2));
        }
      }
  return s;
}

// FM with the parameters `line` on a fresh copy of `base` each iteration, follow-ups `fmop`.
void time_fm(benchmark::State& state, const Structure& base, const std::string& line,
             int32_t fmop) {
  DiscardingFrontEnd fe;
  Engine e(fe, all_commands());
  e.run();
  e.settings.fmmc = 9999;
  e.settings.fmop = fmop;
  const CommandRow* fm = find_command("FM");
  for (auto _ : state) {
    state.PauseTiming();
    e.structures[0] = base;
    e.cur = 1;
    update_views(e);
    fe.output.clear();
    state.ResumeTiming();
    e.inject_line(line);
    run_row(e, fm);
    if (e.error != 0) state.SkipWithError("FM failed");
  }
  state.counters["codes"] = static_cast<double>(e.current().codes.size());
  if (!fe.output.empty()) state.SetLabel(fe.output.back());
}

void BM_FmMolecularCrystal500(benchmark::State& state) {
  time_fm(state, molecular_crystal(), "0 ' ' 3 502", 31);
}
BENCHMARK(BM_FmMolecularCrystal500)->Unit(benchmark::kMillisecond);

// FM alone (no follow-ups) on `molecules` molecules of 11 atoms (9 carbon atoms in a square of
// 1.5 A steps, two hydrogen atoms 1.0 A off two corners) in P 21/c, on a cubic grid of sites
// 6 A apart in the asymmetric unit x < 1/2, y < 1/4. bench/finder_vs_gemmi.sh builds the same
// crystal for the peer (gemmi's neighbour search and a walk over the contacts).
Structure molecule_grid(int molecules) {
  int n = 1;
  while (n * n * n < molecules) ++n;
  const float spacing = 6.0f;
  const float a = 2.0f * static_cast<float>(n) * spacing, b = 2.0f * a,
              c = static_cast<float>(n) * spacing;
  Structure s;
  set_cell(s, {a, b, c, 90, 90, 90});
  for (const char* op : {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"})
    s.op(++s.op_count) = parse_symop(op).op;
  static constexpr float kAtoms[11][3] = {{0, 0, 0},     {1.5, 0, 0}, {3, 0, 0}, {0, 1.5, 0},
                                          {1.5, 1.5, 0}, {3, 1.5, 0}, {0, 3, 0}, {1.5, 3, 0},
                                          {3, 3, 0},     {0, 0, -1},  {3, 3, -1}};
  for (int m = 0; m < molecules; ++m) {
    const float site[3] = {static_cast<float>(m % n), static_cast<float>(m / n % n),
                           static_cast<float>(m / (n * n))};
    const float origin[3] = {(site[0] + 0.3f) / (2.0f * static_cast<float>(n)),
                             (site[1] + 0.2f) / (4.0f * static_cast<float>(n)),
                             (site[2] + 0.3f) / static_cast<float>(n)};
    for (int k = 0; k < 11; ++k) {
      Atom& at = s.atom(++s.atom_count);
      at.set_position({origin[0] + kAtoms[k][0] / a, origin[1] + kAtoms[k][1] / b,
                       origin[2] + kAtoms[k][2] / c});
      at.set_name(k < 9 ? "C" : "H");
      at.ext = text4(std::to_string(s.atom_count));
    }
  }
  return s;
}

void BM_FmMoleculeGrid(benchmark::State& state) {
  const Structure base = molecule_grid(static_cast<int>(state.range(0)));
  state.counters["atoms"] = static_cast<double>(base.atom_count);
  time_fm(state, base, "0 'H' 1 " + std::to_string(base.atom_count), 0);
}
BENCHMARK(BM_FmMoleculeGrid)->Arg(10)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);

void BM_FzCellTo9998Codes(benchmark::State& state) {
  DiscardingFrontEnd fe;
  Engine e(fe, all_commands());
  e.run();
  Structure base;
  set_cell(base, {50, 52, 54, 90, 95, 90});
  for (const char* op : {"x,y,z", "-x,-y,-z"}) base.op(++base.op_count) = parse_symop(op).op;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  base.atom_count = 2;
  for (int n = 0; n < 4995; ++n) {
    Atom& a = base.atom(++base.atom_count);
    a.set_position({u(rng), u(rng), u(rng)});
    a.set_name(n % 3 == 0 ? "O" : "C");
  }
  const CommandRow* fz = find_command("FZ");
  for (auto _ : state) {
    state.PauseTiming();
    e.structures[0] = base;
    e.cur = 1;
    update_views(e);
    fe.output.clear();
    state.ResumeTiming();
    e.inject_line(".5 .5 .5 1 3 4997");
    run_row(e, fz);
    if (e.error != 0) state.SkipWithError("FZ failed");
  }
  state.counters["codes"] = static_cast<double>(e.current().codes.size());
  state.counters["primitives"] = static_cast<double>(fe.received);
}
BENCHMARK(BM_FzCellTo9998Codes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
