// Macros and the record file: a macro loop of 100 000 passes over a short body, and LCFF loading
// one entry of 2000 atoms with anisotropic displacement records, each through a fresh program
// (the start of an empty program is measured beside them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench_values.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"

namespace latix {
namespace {

constexpr const char* kEntryName = "bench_record_2000.cff";

void write_entry(int atoms) {
  std::ofstream f(kEntryName);
  f << " 0000\n  500   bench\n"
       "  800    30.10000 -1.E 0   31.20000 -1.E 0   32.30000 -1.E 0  90.000 -1.E 0\n"
       "  810    97.500 -1.E 0  90.000 -1.E 0\n  900   P21/C\n";
  char buf[200];
  for (int n = 1; n <= atoms; ++n) {
    std::snprintf(buf, sizeof buf,
                  " 1200   C %3d          %8.5f -1.E 0 %8.5f -1.E 0 %8.5f -1.E 0\n", n % 1000,
                  spread(n, 1), spread(n, 2), spread(n, 3));
    f << buf;
  }
  for (int n = 1; n <= atoms; ++n) {
    std::snprintf(buf, sizeof buf,
                  " 1500   C %3d 0.%d123E-01  -1.E 0  0.%d234E-01  -1.E 0  0.%d345E-01  -1.E 0\n"
                  " 1510    0.%d100E-02  -1.E 0 -0.%d200E-02  -1.E 0  0.%d300E-02  -1.E 0\n",
                  n % 1000, 2 + n % 3, 2 + n % 4, 2 + n % 5, 1 + n % 7, 1 + n % 5, 1 + n % 3);
    f << buf;
  }
  f << " 9900\n";
}

void BM_EmptyProgram(benchmark::State& state) {
  for (auto _ : state) {
    ScriptFrontEnd fe;
    Engine e(fe);
    e.run();
  }
}
BENCHMARK(BM_EmptyProgram)->Unit(benchmark::kMillisecond);

// setc 100000, one command line, dmnz back to it.
void BM_MacroLoop100000(benchmark::State& state) {
  for (auto _ : state) {
    ScriptFrontEnd fe(
        {"ndlg", "macr 1", "setc 100000", "echo '&'", "dmnz 2", "endm", "1", "echo 'done'"});
    Engine e(fe);
    e.run();
    if (fe.output.size() < 100000 || fe.output.back() != "done")
      state.SkipWithError("the loop did not run to its end");
  }
}
BENCHMARK(BM_MacroLoop100000)->Unit(benchmark::kMillisecond);

void BM_Lcff2000AnisotropicAtoms(benchmark::State& state) {
  write_entry(2000);
  for (auto _ : state) {
    ScriptFrontEnd fe({std::string("open 1 ") + kEntryName, "lcff;"});
    Engine e(fe);
    e.run();
    if (e.current().atom_count != 2002 || e.current().atom(2002).displacement.kind != 8)
      state.SkipWithError("atoms or displacement parameters missing");
  }
}
BENCHMARK(BM_Lcff2000AnisotropicAtoms)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
