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

void BM_FmMolecularCrystal500(benchmark::State& state) {
  DiscardingFrontEnd fe;
  Engine e(fe, all_commands());
  e.run();
  const Structure base = molecular_crystal();
  e.settings.fmmc = 9999;
  const CommandRow* fm = find_command("FM");
  std::string last;
  for (auto _ : state) {
    state.PauseTiming();
    e.structures[0] = base;
    e.cur = 1;
    update_views(e);
    fe.output.clear();
    state.ResumeTiming();
    e.inject_line("0 ' ' 3 502");
    fm->run(e);
    if (e.error != 0) state.SkipWithError("FM failed");
  }
  if (!fe.output.empty()) last = fe.output.back();
  state.counters["codes"] = static_cast<double>(e.current().codes.size());
  state.SetLabel(last);
}
BENCHMARK(BM_FmMolecularCrystal500)->Unit(benchmark::kMillisecond);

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
    fz->run(e);
    if (e.error != 0) state.SkipWithError("FZ failed");
  }
  state.counters["codes"] = static_cast<double>(e.current().codes.size());
  state.counters["primitives"] = static_cast<double>(fe.received);
}
BENCHMARK(BM_FzCellTo9998Codes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
