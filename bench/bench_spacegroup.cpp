// Space groups: loading by symbol, and the determination of all 530 settings of International
// Tables in one batch, beside cctbx's identification of the same operation sets.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/unit/decimal_op.h"
#include "commands/command_table.h"
#include "commands/symbol_commands.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/symmetry_text.h"
#include "spacegroup/determination.h"
#include "spacegroup/symbols.h"
#include "spacegroup/tables.h"

namespace {

using namespace latix;

std::string data_file(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../tests/data/" + name;
}
const std::string kDataFile = data_file("rgs_crosscheck.txt");
// Disguised settings (tools/gen_rgs_families.py): the sample of the tests, or the full run
// that LATIX_RGS_FAMILIES names.
const std::string kFamiliesFile = [] {
  const char* path = std::getenv("LATIX_RGS_FAMILIES");
  return path ? std::string(path) : data_file("rgs_families_sample.txt");
}();

struct Setting {
  std::array<float, 6> cell{};
  std::vector<SymOp> ops;
};

std::vector<Setting> load_settings(const std::string& file = kDataFile) {
  std::ifstream in(file);
  std::vector<Setting> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("SETTING", 0) == 0) {
      out.emplace_back();
    } else if (line.rfind("CELL ", 0) == 0) {
      std::istringstream is(line.substr(5));
      for (float& x : out.back().cell) is >> x;
    } else if (line.rfind("OP ", 0) == 0) {
      out.back().ops.push_back(parse_decimal_op(line.substr(3)));
    }
  }
  return out;
}

void BM_LoadBySymbol(benchmark::State& state) {
  ScriptFrontEnd fe;
  Engine e(fe, all_commands());
  e.run();
  e.spacegroup.setting_option = 2;  // numbers with several settings load setting 2
  size_t i = 0;
  for (auto _ : state) {
    const auto& entry = spacegroup::kSymbolIndex[i++ % spacegroup::kSymbolIndex.size()];
    benchmark::DoNotOptimize(load_symbol(e, entry.symbol));
    if (fe.output.size() > 10000) fe.output.clear();
  }
  state.SetLabel("one symbol of the index per iteration (target < 0.2 ms)");
}

// Seconds cctbx takes per operation set to identify the space-group type (and the change of
// basis to the reference setting), over the sets of a data file it can take (translations on
// its grid); 0 when it cannot run.
double cctbx_seconds_per_set(const std::string& file) {
  std::string cmd = "/usr/bin/python3 - '" + file +
                    "' 2>/dev/null <<'PY'\n"
                    "import sys, time\n"
                    "from cctbx import sgtbx\n"
                    "sets, cur = [], None\n"
                    "for line in open(sys.argv[1]):\n"
                    "    if line.startswith('SETTING'): cur = []; sets.append(cur)\n"
                    "    elif line.startswith('OP '): cur.append(line[3:].strip())\n"
                    "total, n = 0.0, 0\n"
                    "for ops in sets:\n"
                    "    t = time.perf_counter()\n"
                    "    try:\n"
                    "        g = sgtbx.space_group()\n"
                    "        for o in ops: g.expand_smx(sgtbx.rt_mx(o))\n"
                    "        ty = g.type(); ty.number(); ty.cb_op()\n"
                    "    except Exception:\n"
                    "        continue\n"
                    "    total += time.perf_counter() - t; n += 1\n"
                    "print(total / max(n, 1))\n"
                    "PY\n";
  double seconds = 0;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buf[64] = {};
    if (std::fgets(buf, sizeof buf, p)) seconds = std::atof(buf);
    pclose(p);
  }
  return seconds;
}

double cctbx_seconds() {
  static double seconds = -1;
  if (seconds < 0) seconds = cctbx_seconds_per_set(kDataFile) * 530;
  return seconds;
}

// Seconds per determination of every set, over the iterations; `found` counts the identified.
double seconds_per_run(benchmark::State& state, const std::vector<Setting>& settings, int& found) {
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    found = 0;
    for (const Setting& s : settings) found += determine(s.cell, s.ops).number != 0;
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
  }
  return runs > 0 ? total / static_cast<double>(runs) : 0;
}

// The disguised settings, one determination each, against cctbx per operation set.
void BM_DetermineDisguisedSettings(benchmark::State& state) {
  std::vector<Setting> settings = load_settings(kFamiliesFile);
  int found = 0;
  const double per_run = seconds_per_run(state, settings, found);
  double ours = per_run / static_cast<double>(settings.size());
  double theirs = cctbx_seconds_per_set(kFamiliesFile);
  state.counters["cases"] = static_cast<double>(settings.size());
  state.counters["identified"] = found;
  state.counters["us_per_case"] = ours * 1e6;
  state.counters["cctbx_us_per_case"] = theirs * 1e6;
  state.counters["ratio_to_cctbx"] = theirs > 0 ? ours / theirs : 0;
  state.SetLabel("disguised settings (target: ratio <= 0.5)");
}

void BM_DetermineAllSettings(benchmark::State& state) {
  std::vector<Setting> settings = load_settings();
  int found = 0;
  const double per_run = seconds_per_run(state, settings, found);
  double ours = per_run;
  double theirs = cctbx_seconds();
  state.counters["settings"] = static_cast<double>(settings.size());
  state.counters["identified"] = found;
  state.counters["cctbx_s"] = theirs;
  state.counters["ratio_to_cctbx"] = theirs > 0 ? ours / theirs : 0;
  state.SetLabel("530 settings in one batch (target < 2 s)");
}

}  // namespace

BENCHMARK(BM_LoadBySymbol)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetermineAllSettings)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DetermineDisguisedSettings)->Unit(benchmark::kMillisecond)->Iterations(3);
