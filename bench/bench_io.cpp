// Loading, saving and tables of big structures, each command timed on its own inside a fresh
// program (the time from handing over its last input line to the next read of a command):
//   GET   of a structure file of 9997 atoms with displacement parameters and a code list of
//         every atom (the file the program's PUTC writes, made once by LCIF, ACI and PUTC);
//   PUTC  of the same structures;
//   LCIF  of CIFs with 500, 5000 and 9997 anisotropic sites (bench_import's layout);
//   ATAB  over every atom of a P1 structure of 9997 atoms at 3.0 A, its output written (lines
//         counted, not kept).
// The files are left in the working directory (bench_io_*.cif, bench_io_9997.lxf, the P1
// structure as bench_io_p1.cif) for bench/io_bench.py, which runs this program and gemmi on
// the same files and prints them side by side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_values.h"
#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"

namespace latix {
namespace {

using Clock = std::chrono::steady_clock;

// Times the command whose last input line is `timed_line` (0-based index of the script):
// from handing that line over to the next read.
class TimingFrontEnd : public ScriptFrontEnd {
 public:
  TimingFrontEnd(std::vector<std::string> lines, size_t timed_line)
      : ScriptFrontEnd(std::move(lines)), timed_(timed_line) {}
  int read_line(std::string& line) override {
    const Clock::time_point now = Clock::now();
    if (reads_ == timed_ + 1) elapsed = now - start_;
    const int status = ScriptFrontEnd::read_line(line);
    if (reads_ == timed_) start_ = Clock::now();
    ++reads_;
    return status;
  }
  void write_line(std::string_view text) override {
    ++lines_written;
    bytes_written += text.size();
  }
  std::chrono::duration<double> elapsed{0};
  size_t lines_written = 0, bytes_written = 0;

 private:
  size_t timed_, reads_ = 0;
  Clock::time_point start_;
};

// Four-character labels, all different: the ext of each atom (the type is its Name).
std::string label(int n) {
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string s = "C";
  s += digits[n / 1296 % 36];
  s += digits[n / 36 % 36];
  s += digits[n % 36];
  return s;
}

// bench_import's CIF (P2_1/c, labels C1 ...) or, with `short_labels`, one whose labels fit in
// four characters.
void write_cif(const std::string& name, int atoms, bool short_labels) {
  std::ofstream f(name);
  f << "data_bench\n_chemical_formula_sum 'C5000'\n"
       "_cell_length_a 40.123(4)\n_cell_length_b 41.456(4)\n_cell_length_c 42.789(5)\n"
       "_cell_angle_alpha 90\n_cell_angle_beta 97.5(1)\n_cell_angle_gamma 90\n"
       "_space_group_name_H-M_alt 'P 1 21/c 1'\n"
       "loop_\n_space_group_symop_operation_xyz\n'x, y, z'\n'-x, y+1/2, -z+1/2'\n"
       "'-x, -y, -z'\n'x, -y-1/2, z-1/2'\n"
       "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
       "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n"
       "_atom_site_occupancy\n";
  char buf[200];
  auto name_of = [&](int n) { return short_labels ? label(n) : "C" + std::to_string(n); };
  for (int n = 1; n <= atoms; ++n) {
    std::snprintf(buf, sizeof buf, "%s C %.5f(3) %.5f(3) %.5f(3) 0.0345(6) 1\n", name_of(n).c_str(),
                  spread(n, 1), spread(n, 2), spread(n, 3));
    f << buf;
  }
  f << "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
       "_atom_site_aniso_U_33\n_atom_site_aniso_U_23\n_atom_site_aniso_U_13\n"
       "_atom_site_aniso_U_12\n";
  for (int n = 1; n <= atoms; ++n) {
    std::snprintf(buf, sizeof buf,
                  "%s 0.0%d31(5) 0.0%d42(6) 0.0%d53(7) 0.00%d1(4) -0.00%d2(4) 0.00%d3(4)\n",
                  name_of(n).c_str(), 2 + n % 3, 2 + n % 4, 2 + n % 5, n % 7, n % 5, n % 3);
    f << buf;
  }
}

// The P1 structure of bench_distances (a cubic grid moved by a fixed pseudo-random step, 18 A^3
// per atom), as a CIF.
void write_p1_cif(const std::string& name, int atoms) {
  std::ofstream f(name);
  const double a = std::cbrt(18.0 * atoms);
  char buf[400];
  std::snprintf(buf, sizeof buf,
                "data_p1\n_cell_length_a %.6f\n_cell_length_b %.6f\n_cell_length_c %.6f\n"
                "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                "_space_group_name_H-M_alt 'P 1'\n"
                "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                "_atom_site_fract_y\n_atom_site_fract_z\n",
                a, a, a);
  f << buf;
  const double steps[3] = {0.7548776662466927, 0.5698402909980532, 0.4301597090019468};
  const int m = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(atoms)) - 1e-9));
  for (int n = 1; n <= atoms; ++n) {
    const int site[3] = {(n - 1) / (m * m), (n - 1) / m % m, (n - 1) % m};
    double p[3];
    for (int i = 0; i < 3; ++i) {
      const double t = n * steps[i] - std::floor(n * steps[i]);
      p[i] = (site[i] + 0.5 + 0.3 * t - 0.15) / m;
    }
    std::snprintf(buf, sizeof buf, "%s C %.6f %.6f %.6f\n", label(n).c_str(), p[0], p[1], p[2]);
    f << buf;
  }
}

constexpr const char* kStructureFile = "bench_io_9997.lxf";

void make_structure_file() {
  static bool made = false;
  if (made) return;
  write_cif("bench_io_short.cif", 9997, true);
  ScriptFrontEnd fe({"open 1 bench_io_short.cif", "lcif", "aci 3 9999", "putc", kStructureFile});
  Engine e(fe, all_commands());
  e.run();
  made = true;
}

// Runs the script in a fresh program per iteration and reports the time of its command whose
// last line is `timed_line`.
void run_timed(benchmark::State& state, const std::vector<std::string>& lines, size_t timed_line,
               int atoms_expected) {
  size_t output_lines = 0;
  for (auto _ : state) {
    TimingFrontEnd fe(lines, timed_line);
    Engine e(fe, all_commands());
    e.run();
    state.SetIterationTime(fe.elapsed.count());
    output_lines = fe.lines_written;
    if (atoms_expected > 0 && e.current().atom_count != atoms_expected)
      state.SkipWithError("atoms missing");
  }
  state.counters["output_lines"] = static_cast<double>(output_lines);
}

void BM_Get9997(benchmark::State& state) {
  make_structure_file();
  run_timed(state, {"get", kStructureFile}, 1, 9999);
}
BENCHMARK(BM_Get9997)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Putc9997(benchmark::State& state) {
  make_structure_file();
  run_timed(state, {"get", kStructureFile, "putc", "bench_io_out.lxf"}, 3, 9999);
  std::remove("bench_io_out.lxf");
}
BENCHMARK(BM_Putc9997)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Lcif(benchmark::State& state) {
  const int atoms = static_cast<int>(state.range(0));
  const std::string name = "bench_io_" + std::to_string(atoms) + ".cif";
  write_cif(name, atoms, false);
  run_timed(state, {"open 1 " + name, "lcif"}, 1, atoms + 2);
}
BENCHMARK(BM_Lcif)->Arg(500)->Arg(5000)->Arg(9997)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AtabP1(benchmark::State& state) {
  const int atoms = static_cast<int>(state.range(0));
  const std::string name = "bench_io_p1.cif";
  write_p1_cif(name, atoms);
  // every atom as centre, every atom as target, 3.0 A
  run_timed(state,
            {"open 1 " + name, "lcif",
             "atab 3 " + std::to_string(atoms + 2) + " 3 " + std::to_string(atoms + 2) + " 3.0"},
            2, atoms + 2);
}
BENCHMARK(BM_AtabP1)->Arg(9997)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
