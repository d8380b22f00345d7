// Nothing a file can do loses work: read-only files are left alone by every writer, and a big
// CIF is read in pieces that the interrupt key stops.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "temp_dir.h"

namespace {

using latix::Engine;
using latix::ScriptFrontEnd;
namespace fs = std::filesystem;

bool said(const ScriptFrontEnd& fe, const std::string& line) {
  return std::find(fe.output.begin(), fe.output.end(), line) != fe.output.end();
}

using FileSafety = InTempDir;

// Tests may run as root, who may write any file: the program looks at the mode bits.
TEST_F(FileSafety, ReadOnlyFilesAreLeftAsTheyAre) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  } cases[] = {
      {"ro.lxf", {"putc 'ro.lxf'"}},
      {"ro.svg", {"pxlg 'ro.svg'", "epu", "pxle"}},
      {"ro.eps", {"pxlg 'ro.eps'", "epu", "pxle"}},
      {"ro.plt", {"hpgl 'ro.plt'", "epu", "hend"}},
      {"ro.dat", {"open 2 'ro.dat'", "scff", "clse 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(c.file) << "what the user keeps\n";
    fs::permissions(c.file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::vector<std::string> lines = {"z 5 6 7", "ae 2", "at .1 .2 .3 .4 Si 1", "pk 1 3 24"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back("echo 'after'");
    ScriptFrontEnd fe(lines);
    Engine e(fe, latix::all_commands());
    e.run();
    EXPECT_TRUE(said(fe, " Cannot write file " + c.file + ": it is read-only"));
    EXPECT_TRUE(said(fe, "after"));
    EXPECT_EQ(slurp(c.file), "what the user keeps\n");
    EXPECT_EQ(fs::status(c.file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const auto& entry : fs::directory_iterator("."))  // no temporary file is left behind
      EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
  }
}

// No value of a CIF runs a command of its own: the symbol, the labels, the title and the
// operations reach the generated lines as items only, so the line after LCIF still runs and
// the second structure keeps its title.
TEST_F(FileSafety, NoCifValueRunsACommand) {
  std::ofstream("evil.cif")
      << "data_x\n_chemical_formula_sum 'C2 ;END'\n_cell_length_a 5\n_cell_length_b 5\n"
         "_cell_length_c 5\n_symmetry_space_group_name_H-M '/END'\n"
         "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x,-y,-z'\n"
         "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
         "\"';EN\" .1 .2 .3\n/END .3 .2 .1\n'=;NS' .2 .2 .2\n";
  ScriptFrontEnd fe(
      {"ndlg", "ns 2", "t 'kept'", "ns 1", "open 1 evil.cif", "lcif", "echo 'alive'"});
  Engine e(fe, latix::all_commands());
  e.run();
  EXPECT_TRUE(said(fe, "alive"));
  EXPECT_EQ(e.cur, 1);
  EXPECT_EQ(e.structures[1].title.substr(0, 4), "kept");
  EXPECT_EQ(e.current().atom_count, 5);
}

// A CIF of a few atoms followed by a long reflection list (about 6 MB).
void write_big_cif(const std::string& name) {
  std::ofstream f(name);
  f << "data_big\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n"
       "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
       "C1 .1 .2 .3\nO1 .3 .2 .1\n"
       "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_meas\n";
  char row[64];
  for (int n = 0; n < 250000; ++n) {
    std::snprintf(row, sizeof row, "%4d %4d %4d %12.2f\n", n % 41 - 20, n / 41 % 41 - 20,
                  n / 1681 - 75, 0.5 * n);
    f << row;
  }
}

TEST_F(FileSafety, ABigCifStopsAtTheInterruptWhileItIsRead) {
  write_big_cif("big.cif");
  ASSERT_GT(fs::file_size("big.cif"), 3u << 20);
  {
    ScriptFrontEnd fe({"open 1 big.cif", "lcif", "echo 'after'"});
    fe.interrupt_after_polls = 2;  // while the second megabyte is read
    Engine e(fe, latix::all_commands());
    e.run();
    EXPECT_TRUE(said(fe, " LCIF interrupted: nothing loaded from big.cif."));
    EXPECT_TRUE(said(fe, "after"));
    EXPECT_LE(e.current().atom_count, 2);
  }
  // Read to its end, the reflection list (not kept) does not disturb the atoms.
  ScriptFrontEnd fe({"open 1 big.cif", "lcif"});
  Engine e(fe, latix::all_commands());
  e.run();
  EXPECT_TRUE(said(fe, " Data block big: 2 atoms, 0 with anisotropic parameters."));
  EXPECT_EQ(e.current().atom_count, 4);
}

}  // namespace
