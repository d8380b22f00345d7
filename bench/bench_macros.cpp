// Macros and the record file: a macro loop of 100 000 passes over a short body, and LCFF loading
// one entry of 2000 (and 9997) atoms with anisotropic displacement records, each through a fresh
// program (the start of an empty program is measured beside them).
//
// Measured on the 2-core development machine (RelWithDebInfo): the macro loop 173 ms; LCFF of
// 2000 atoms 23 ms, of 9997 atoms 265 ms. 2000 atoms took 110 ms while TF compared the names of
// every atom through the slot accessor and memcmp; one 8-byte key per atom brought it down. TF
// still looks at every atom for each line (every atom of that name gets the tensor), which is
// what grows faster than the atoms at the capacity.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_values.h"
#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"

namespace latix {
namespace {

std::string entry_name(int atoms) {
  return "bench_record_" + std::to_string(atoms) + ".cff";
}

// The entry is written by SCFF itself from a structure built by commands.
void write_entry(int atoms) {
  std::vector<std::string> lines = {"ndlg", "z 30.1 31.2 32.3 90 97.5 90", "hms 'P21/C'", "ae 2"};
  char buf[200];
  for (int n = 1; n <= atoms; ++n) {
    std::snprintf(buf, sizeof buf, "atom C %d %.5f %.5f %.5f .3", n, spread(n, 1), spread(n, 2),
                  spread(n, 3));
    lines.emplace_back(buf);
    std::snprintf(buf, sizeof buf, "tl 0.0%d12 0.0%d23 0.0%d34 0.00%d1 -0.00%d2 0.00%d3 8",
                  2 + n % 3, 2 + n % 4, 2 + n % 5, n % 7, n % 5, n % 3);
    lines.emplace_back(buf);
  }
  lines.insert(lines.end(), {"open 2 " + entry_name(atoms), "scff", "clse 2"});
  ScriptFrontEnd fe(lines);
  Engine e(fe, all_commands());
  e.run();
}

void BM_EmptyProgram(benchmark::State& state) {
  for (auto _ : state) {
    ScriptFrontEnd fe;
    Engine e(fe, all_commands());
    e.run();
  }
}
BENCHMARK(BM_EmptyProgram)->Unit(benchmark::kMillisecond);

// setc 100000, one command line, dmnz back to it.
void BM_MacroLoop100000(benchmark::State& state) {
  for (auto _ : state) {
    ScriptFrontEnd fe(
        {"ndlg", "macr 1", "setc 100000", "echo '&'", "dmnz 2", "endm", "1", "echo 'done'"});
    Engine e(fe, all_commands());
    e.run();
    if (fe.output.size() < 100000 || fe.output.back() != "done")
      state.SkipWithError("the loop did not run to its end");
  }
}
BENCHMARK(BM_MacroLoop100000)->Unit(benchmark::kMillisecond);

// Arg 0: atoms in the entry (9997 fills the table with the two reserved slots).
void BM_LcffAnisotropicAtoms(benchmark::State& state) {
  const int atoms = static_cast<int>(state.range(0));
  write_entry(atoms);
  for (auto _ : state) {
    ScriptFrontEnd fe({"open 1 " + entry_name(atoms), "lcff;"});
    Engine e(fe, all_commands());
    e.run();
    const int last = atoms + 2;
    if (e.current().atom_count != last || e.current().atom(last).displacement.kind != 8)
      state.SkipWithError("atoms or displacement parameters missing");
  }
}
BENCHMARK(BM_LcffAnisotropicAtoms)->Arg(2000)->Arg(9997)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
