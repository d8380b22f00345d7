// VSUM over every atom of a 1000-atom oxide: rock-salt MgO as a 5 x 5 x 5 supercell in P1
// (a = 21.06 A), every atom a central atom and every atom a target, six Mg-O bonds at 2.106 A
// within the default limit of 2.7 A. Arg 0 is the listing option (0: the sum lines only,
// 1: also every neighbour). The neighbours come from the generator's grid of images, one
// sphere per central atom with the largest pair limit of its types, so the run stays linear in
// the atoms.
//
// Measured on the 2-core development machine with other builds running (RelWithDebInfo):
// opt 0 7.8 ms CPU (18.8 ms wall clock), opt 1 13.4 ms CPU (33.4 ms wall clock, 7000 lines).
// Looking up the pair limit for every pair of atoms instead of once per type cost 123 ms CPU.
#include <benchmark/benchmark.h>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/cell.h"

namespace latix {
namespace {

Structure magnesium_oxide() {
  Structure s;
  s.op_count = 1;
  set_cell(s, {21.06f, 21.06f, 21.06f, 90, 90, 90});
  int n = 0;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j)
      for (int k = 0; k < 10; ++k) {
        Atom& a = s.atom(++n);
        a.set_position(
            {static_cast<float>(i) / 10, static_cast<float>(j) / 10, static_cast<float>(k) / 10});
        a.set_name((i + j + k) % 2 == 0 ? "Mg" : "O");
      }
  s.atom_count = n;
  return s;
}

void BM_ValenceSumsOfAThousandAtomOxide(benchmark::State& state) {
  ScriptFrontEnd fe({"ox mg 2", "ox o -2"});
  Engine e(fe, all_commands());
  e.run();
  e.structures[0] = magnesium_oxide();
  e.cur = 1;
  const CommandRow* vsum = find_command("VSUM");
  const std::string line = "1 1000 1 1000 " + std::to_string(state.range(0));
  size_t lines = 0;
  for (auto _ : state) {
    fe.output.clear();
    e.inject_line(line);
    vsum->run(e);
    lines = fe.output.size();
  }
  if (lines < 1000) state.SkipWithError("VSUM wrote fewer than 1000 lines");
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ValenceSumsOfAThousandAtomOxide)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
