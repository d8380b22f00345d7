// Atom benchmarks: generation up to a full code list with the duplicate check on, the distance
// table around every atom of a 300-atom asymmetric unit, and writing and executing the
// structure file of a structure with 9999 atoms and 9999 codes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "engine/session_file.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "model/cell.h"
#include "model/distances.h"
#include "model/generator.h"
#include "model/symmetry_group.h"
#include "model/symmetry_text.h"

namespace latix {
namespace {

// A monoclinic structure (P 21/c) of `atoms` atoms spread with a realistic density.
Structure structure_of(int atoms, float a, float b, float c, unsigned seed) {
  Structure s;
  set_cell(s, {a, b, c, 90, 101, 90});
  for (const char* op : {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"})
    s.op(++s.op_count) = parse_symop(op).op;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  s.atom_count = atoms;
  for (int n = 1; n <= atoms; ++n) {
    s.atom(n).set_position({u(rng), u(rng), u(rng)});
    s.atom(n).set_name("C");
    s.atom(n).ext = text4(std::to_string(n));
  }
  return s;
}

void BM_GenerateToFullCodeList(benchmark::State& state) {
  Structure s = structure_of(60, 12, 13, 14, 1);
  GenerateRequest r;
  r.from = 1;
  r.to = s.atom_count;
  r.glp_mode = 1;
  r.glp_tolerance = 0.01f;
  r.centre = {0.5f, 0.5f, 0.5f};
  r.half = {2.5f, 2.5f, 2.5f};
  for (auto _ : state) {
    s.codes.clear();
    s.positions_valid = 0;
    GenerateResult res = generate(s, r, {});
    if (res.error != 1 || static_cast<int>(s.codes.size()) != kMaxCodes)
      state.SkipWithError("the code list did not fill");
  }
}
BENCHMARK(BM_GenerateToFullCodeList)->Unit(benchmark::kMillisecond);

void BM_DistanceTableAroundEveryAtom(benchmark::State& state) {
  // 300 atoms in the asymmetric unit, 1200 in the cell: about 18 cubic angstrom per atom.
  Structure s = structure_of(300, 25, 27, 32.5, 2);
  GenerateRequest settings;
  settings.glp_mode = 0;
  settings.quiet = true;
  int neighbours = 0;
  for (auto _ : state) {
    neighbours = 0;
    for (int n = 1; n <= s.atom_count; ++n) {
      GenerateResult res;
      auto found =
          neighbours_of(s, s.atom(n).position(), 1, s.atom_count, 0.0001f, 3.0f, settings, {}, res);
      neighbours += static_cast<int>(found.size());
      for (const Neighbour& x : found)
        benchmark::DoNotOptimize(
            fmt("(A,F7.4,A,A,A,A,A,3F10.6,A)",
                {"I    =", x.distance, " A    I ", "C   1   ", " I", format_code(x.code), " I ",
                 x.position[0], x.position[1], x.position[2], " I"}));
    }
  }
  state.counters["neighbours"] = neighbours;
}
BENCHMARK(BM_DistanceTableAroundEveryAtom)->Unit(benchmark::kMillisecond);

// The command itself: ATAB with the 300 atoms as centres and as targets, output included.
void BM_AtabCommand(benchmark::State& state) {
  ScriptFrontEnd fe;
  Engine e(fe, all_commands());
  e.run();
  e.structures[0] = structure_of(300, 25, 27, 32.5, 2);
  e.cur = 1;
  size_t lines = 0;
  const CommandRow* atab = find_command("ATAB");
  for (auto _ : state) {
    fe.output.clear();
    e.inject_line("1 300 1 300 3");
    atab->run(e);
    lines = fe.output.size();
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_AtabCommand)->Unit(benchmark::kMillisecond);

// MTRI of a 52-atom asymmetric unit in Fd-3m (192 operations) into P1: about 10 000 images, each
// checked against the images already made.
void BM_MtriFd3m(benchmark::State& state) {
  ScriptFrontEnd fe;
  Engine e(fe, all_commands());
  e.run();
  Structure base;
  base.op_count = 1;
  for (const char* g : {"-y,x+1/4,z+1/4", "x,-y+1/4,-z+1/4", "z,x,y", "-x,-y,-z"})
    base.op(++base.op_count) = parse_symop(g).op;
  check_group(base, true);
  set_cell(base, {40, 40, 40, 90, 90, 90});
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> u(0.0f, 0.125f);
  base.atom_count = 52;
  for (int n = 1; n <= base.atom_count; ++n) {
    base.atom(n).set_position({u(rng), u(rng), u(rng)});
    base.atom(n).set_name("C");
  }
  const CommandRow* mtri = find_command("MTRI");
  int atoms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    e.structures[0] = base;
    e.cur = 1;
    state.ResumeTiming();
    e.inject_line("1 52");
    mtri->run(e);
    atoms = e.structures[0].atom_count;
  }
  state.counters["atoms"] = atoms;
}
BENCHMARK(BM_MtriFd3m)->Unit(benchmark::kMillisecond);

// An engine whose first structure holds 9999 atoms and 9999 codes.
struct FullEngine {
  ScriptFrontEnd fe;
  Engine e{fe, all_commands()};
  FullEngine() {
    e.run();
    Structure& s = e.structures[0];
    s = structure_of(kMaxAtoms, 40, 40, 40, 3);
    for (int i = 1; i <= kMaxCodes; ++i)
      s.codes.push_back(make_code(i, 5, 5 + i % 3, 5, 1 + i % 4));
  }
};

void write_file(const Engine& e, const char* name) {
  std::FILE* f = std::fopen(name, "w");
  for (const std::string& line : structure_file(e, "CLSE ; DLG")) {
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
  }
  std::fclose(f);
}

void BM_PutFullStructure(benchmark::State& state) {
  FullEngine full;
  for (auto _ : state) write_file(full.e, "bench_put.lxf");
  std::remove("bench_put.lxf");
}
BENCHMARK(BM_PutFullStructure)->Unit(benchmark::kMillisecond);

void BM_GetFullStructure(benchmark::State& state) {
  {
    FullEngine full;
    write_file(full.e, "bench_get.lxf");
  }
  for (auto _ : state) {
    ScriptFrontEnd fe({"get bench_get"});
    Engine e(fe, all_commands());
    e.run();
    if (e.structures[0].atom_count != kMaxAtoms ||
        static_cast<int>(e.structures[0].codes.size()) != kMaxCodes)
      state.SkipWithError("the file did not load");
  }
  std::remove("bench_get.lxf");
}
BENCHMARK(BM_GetFullStructure)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
