// Reading foreign files: LCIF of a CIF with 5000 atom sites and anisotropic parameters, SXL of
// a SHELX file with 2000 anisotropic atoms, each through a fresh program (the start of an empty
// program is measured beside them). The CIF is left as bench_import_5000.cif in the working
// directory for bench/gemmi_cif_read.py, which times gemmi reading the same file.
// A big CIF (the 5000 sites followed by 1.3 million reflections, about 40 MB) gives the time
// and the memory of a file that is mostly data the reader does not keep: the counter
// peak_rss_over_file is the process's peak resident memory divided by the file's size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_values.h"
#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"

namespace latix {
namespace {

constexpr const char* kCifName = "bench_import_5000.cif";
constexpr const char* kResName = "bench_import_2000.res";
constexpr const char* kBigCifName = "bench_import_big.cif";

void write_cif(int atoms, const char* name = kCifName, int reflections = 0) {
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
  for (int n = 1; n <= atoms; ++n) {
    std::snprintf(buf, sizeof buf, "C%d C %.5f(3) %.5f(3) %.5f(3) 0.0345(6) 1\n", n, spread(n, 1),
                  spread(n, 2), spread(n, 3));
    f << buf;
  }
  f << "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
       "_atom_site_aniso_U_33\n_atom_site_aniso_U_23\n_atom_site_aniso_U_13\n"
       "_atom_site_aniso_U_12\n";
  for (int n = 1; n <= atoms; ++n) {
    std::snprintf(buf, sizeof buf,
                  "C%d 0.0%d31(5) 0.0%d42(6) 0.0%d53(7) 0.00%d1(4) -0.00%d2(4) 0.00%d3(4)\n", n,
                  2 + n % 3, 2 + n % 4, 2 + n % 5, n % 7, n % 5, n % 3);
    f << buf;
  }
  if (reflections == 0) return;
  f << "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_meas\n"
       "_refln_F_squared_sigma\n";
  for (int n = 0; n < reflections; ++n) {
    std::snprintf(buf, sizeof buf, "%4d %4d %4d %10.2f %8.2f\n", n % 61 - 30, n / 61 % 61 - 30,
                  n / 3721 - 180, 1000 * spread(n, 4), 10 * spread(n, 5));
    f << buf;
  }
}

void write_res(int atoms) {
  std::ofstream f(kResName);
  f << "TITL bench in P2(1)/c\nCELL 0.71073 30.1 31.2 32.3 90 97.5 90\nZERR 4 0.001 0.001 0.001 0 "
       "0.01 0\nLATT 1\nSYMM -X, 1/2+Y, 1/2-Z\nSFAC C H O\nUNIT 8000 0 0\nL.S. 4\nFVAR 1.0 0.5\n";
  char buf[200];
  for (int n = 1; n <= atoms; ++n) {
    std::snprintf(buf, sizeof buf,
                  "C%-3d  1 %10.6f %10.6f %10.6f 11.00000 0.0%d31 0.0%d42 =\n    0.0%d53 0.00%d1 "
                  "-0.00%d2 0.00%d3\n",
                  n % 1000, spread(n, 1), spread(n, 2), spread(n, 3), 2 + n % 3, 2 + n % 4,
                  2 + n % 5, n % 7, n % 5, n % 3);
    f << buf;
  }
  f << "HKLF 4\nEND\n";
}

void run(benchmark::State& state, std::vector<std::string> lines, int atoms) {
  for (auto _ : state) {
    ScriptFrontEnd fe(lines);
    Engine e(fe, all_commands());
    e.run();
    // The file's atoms follow the two reserved slots.
    if (atoms > 0 && e.current().atom_count != atoms + 2) state.SkipWithError("atoms missing");
    if (atoms > 0 && e.current().atom(atoms + 2).displacement.kind != 8)
      state.SkipWithError("displacement parameters missing");
  }
}

void BM_EmptyProgram(benchmark::State& state) {
  run(state, {}, 0);
}
BENCHMARK(BM_EmptyProgram)->Unit(benchmark::kMillisecond);

void BM_Lcif5000AnisotropicSites(benchmark::State& state) {
  write_cif(5000);
  run(state, {std::string("open 1 ") + kCifName, "lcif"}, 5000);
}
BENCHMARK(BM_Lcif5000AnisotropicSites)->Unit(benchmark::kMillisecond);

void BM_LcifBigFile(benchmark::State& state) {
  write_cif(5000, kBigCifName, 1300000);
  run(state, {std::string("open 1 ") + kBigCifName, "lcif"}, 5000);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const double file_kb = static_cast<double>(std::filesystem::file_size(kBigCifName)) / 1024;
  state.counters["file_MB"] = file_kb / 1024;
  state.counters["peak_rss_over_file"] = static_cast<double>(usage.ru_maxrss) / file_kb;
  std::filesystem::remove(kBigCifName);
}
BENCHMARK(BM_LcifBigFile)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Sxl2000AnisotropicAtoms(benchmark::State& state) {
  write_res(2000);
  run(state, {std::string("open 1 ") + kResName, "sxl"}, 2000);
}
BENCHMARK(BM_Sxl2000AnisotropicAtoms)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
