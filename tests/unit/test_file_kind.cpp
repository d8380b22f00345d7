// Files are judged by what they hold: the program argument, GET and the desktop's load dialog
// run commands, give CIF and SHELX files to their readers and refuse everything else with one
// line, before a line of it is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "formats/file_kind.h"
#include "frontend/script/script_frontend.h"
#include "temp_dir.h"

using latix::FileKind;

namespace {

bool names_command(std::string_view word) {
  return latix::find_command(word) != nullptr;
}

constexpr const char* kPdb =
    "HEADER    HYDROLASE                               01-JAN-00   3AL1              \n"
    "CRYST1   42.000   42.000   42.000  90.00  90.00  90.00 P 1           1          \n"
    "ATOM      1  N   MET A   1      11.104   6.134  -6.504  1.00  0.00           N  \n"
    "END\n";
constexpr const char* kMmcif =
    "data_3AL1\n#\n_entry.id 3AL1\n#\nloop_\n_atom_site.group_PDB\n_atom_site.id\n"
    "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\nATOM 1 11.104 6.134 -6.504\n";
constexpr const char* kCif =
    "#------\n# a comment\ndata_a\n_cell_length_a 5 _cell_length_b 5 _cell_length_c 5\n"
    "loop_ _atom_site_label _atom_site_fract_x _atom_site_fract_y _atom_site_fract_z\n"
    "Fe1 0 0 0\nFe2 0.5 0.5 0.5\n";
constexpr const char* kShelx = "TITL a\nCELL 0.7 5 5 5 90 90 90\nFE1 1 0 0 0 11 0.01\nEND\n";

void write(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

TEST(FileKind, JudgedByContent) {
  struct Case {
    std::string head;
    FileKind kind;
  };
  const std::vector<Case> cases = {
      {kPdb, FileKind::kPdb},
      {"REMARK   1 made by hand\nATOM      1  C   LIG     1       1.000   2.000   3.000\n",
       FileKind::kPdb},
      {"ATOM      1  CA  GLY A   1       1.000   2.000   3.000  1.00  0.00\n", FileKind::kPdb},
      {kMmcif, FileKind::kMmcif},
      {"data_ATP\n_chem_comp.id ATP\n", FileKind::kMmcif},
      {kCif, FileKind::kCif},
      {"#\\#CIF_2.0\n", FileKind::kCif},
      {"\xef\xbb\xbf"
       "data_bom\n_cell_length_a 5\n",
       FileKind::kCif},
      // small-molecule coordinates win over a stray macromolecular tag
      {"data_x\n_pdbx_note x\n_atom_site_fract_x 0\n", FileKind::kCif},
      {kShelx, FileKind::kShelx},
      {"REM Solution 1\nTITL x\nCELL 0.7 5 5 5 90 90 90\n", FileKind::kShelx},
      {"NDLG\nZ 5.43 5.43 5.43 90 90 90\n", FileKind::kCommands},
      {"\n! a comment\n(another) z 5 5 5 90 90 90 ; oz\n", FileKind::kCommands},
      {"ATOM Si 1 .125 .125 .125\n", FileKind::kCommands},  // the program's own ATOM command
      {"2 p1 p2\n", FileKind::kCommands},                   // a macro call
      {"! only a comment\n", FileKind::kCommands},
      {"zz 5 5 5 90 90 90\noz\nhms p1\n", FileKind::kCommands},  // a typing error in line 1
      {"Hello, this is a letter.\n", FileKind::kOtherText},
      {"Dear reader,\nhelp is near.\nSincerely\n", FileKind::kOtherText},
      {"", FileKind::kEmpty},
      {"  \n\r\n\t\n", FileKind::kEmpty},
      {std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0",
                   10),
       FileKind::kBinary},
      {std::string("\x1f\x8b\x08\0\0\0", 6), FileKind::kCompressed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(latix::file_kind_of(c.head, names_command), c.kind) << c.head;
}

TEST_F(InTempDir, FileKindOfFilesOnDisk) {
  write("cif.txt", kCif);
  write("shelx.txt", kShelx);
  write("3al1.pdb", kPdb);
  std::filesystem::create_directory("dir.cif");
  EXPECT_EQ(latix::file_kind("cif.txt", names_command), FileKind::kCif);
  EXPECT_EQ(latix::file_kind("shelx.txt", names_command), FileKind::kShelx);
  EXPECT_EQ(latix::file_kind("3al1.pdb", names_command), FileKind::kPdb);
  // left to the open, which names the reason
  EXPECT_EQ(latix::file_kind("dir.cif", names_command), FileKind::kUnreadable);
  EXPECT_EQ(latix::file_kind("missing.cif", names_command), FileKind::kUnreadable);
}

// Every structure of the shared test data is judged as what its reader reads.
TEST(FileKind, SharedStructuresAreCifOrShelx) {
  namespace fs = std::filesystem;
  size_t seen = 0;
  for (const auto& [folder, kind] :
       {std::pair{"cif", FileKind::kCif}, {"shelx", FileKind::kShelx}}) {
    for (const auto& entry : fs::directory_iterator(fs::path(LATIX_SHARED_DATA_DIR) / folder)) {
      EXPECT_EQ(latix::file_kind(entry.path().string(), names_command), kind) << entry.path();
      ++seen;
    }
  }
  EXPECT_GE(seen, 40u);
}

TEST(FileKind, RefusalLineNamesFileAndKind) {
  EXPECT_EQ(latix::refusal_line("3al1.pdb", FileKind::kPdb),
            " 3al1.pdb is a PDB file; only small-molecule CIF, SHELX .ins/.res and structure "
            "files are read");
  // longer names keep the line within the 120 columns of the output list
  EXPECT_EQ(latix::refusal_line("some/longer/name.txt", FileKind::kOtherText),
            " some/longer/name.txt is a text file without commands; only CIF, SHELX and "
            "structure files are read");
  const std::string deep = std::string(70, 'd') + "/x.bin";
  EXPECT_EQ(latix::refusal_line(deep, FileKind::kBinary),
            " x.bin is a binary file; only CIF, SHELX and structure files are read");
}

struct Loaded {
  std::vector<std::string> output;
  int atoms = 0;
  bool unsaved = false;
  std::string current_name;
};

// The engine started with `argument`, then the typed lines.
Loaded run(const std::string& argument, std::vector<std::string> typed) {
  latix::ScriptFrontEnd fe(std::move(typed));
  fe.end_with_end_of_input = true;
  latix::Engine e(fe, latix::all_commands(), argument);
  e.run();
  return {fe.output, e.current().atom_count, e.changed_since_saved(), e.units.current_name};
}

bool has(const std::vector<std::string>& out, const std::string& text) {
  for (const std::string& l : out)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// The PDB file's END record used to end the program, after a "No such command" line per
// record; every file that is not read is refused alike, by GET and as the program argument.
TEST_F(InTempDir, FilesOfOtherKindsAreRefusedAndChangeNothing) {
  write("3al1.pdb", kPdb);
  write("3al1.cif", kMmcif);
  write("x.bin", std::string("\0\1\2\3", 4));
  write("letter.txt", "Dear reader,\n");
  write("keep.lxf", "echo 'kept'\n");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"3al1.pdb", "a PDB file"},
      {"3al1.cif", "an mmCIF (macromolecular CIF) file"},
      {"x.bin", "a binary file"},
      {"letter.txt", "a text file without commands"}};
  const int atoms = run("", {"get keep", "z 5 5 5 90 90 90", "at .1 .2 .3 .5 Si 1"}).atoms;
  for (const auto& [name, what] : files) {
    const std::string line =
        " " + name + " is " + what +
        "; only small-molecule CIF, SHELX .ins/.res and structure files are read";
    for (bool as_argument : {true, false}) {
      std::vector<std::string> typed = {"get keep", "z 5 5 5 90 90 90", "at .1 .2 .3 .5 Si 1"};
      if (!as_argument) typed.push_back("get '" + name + "' ; echo 'rest of line'");
      typed.push_back("ofn");
      typed.push_back("echo 'still here'");
      const Loaded r = run(as_argument ? name : std::string(), typed);
      EXPECT_TRUE(has(r.output, line)) << name;
      EXPECT_FALSE(has(r.output, "No such command")) << name;
      EXPECT_FALSE(has(r.output, "rest of line")) << name;
      EXPECT_TRUE(has(r.output, "still here")) << name;
      EXPECT_EQ(r.atoms, atoms) << name;
      // a refused file neither counts as loaded nor becomes the current file
      EXPECT_EQ(r.current_name, "keep.lxf") << name;
      EXPECT_TRUE(r.unsaved) << name;
    }
  }
}

// A CIF or SHELX file under any name goes to its reader, also with an earlier file still open
// on the data-file unit.
TEST_F(InTempDir, CifAndShelxFilesLoadByContentUnderAnyName) {
  write("quartz.txt", kCif);
  write("refined.txt", kShelx);
  write("other.cif",
        "data_o\n_cell_length_a 4 _cell_length_b 4 _cell_length_c 4\n"
        "loop_ _atom_site_label _atom_site_fract_x _atom_site_fract_y "
        "_atom_site_fract_z\nNa1 0 0 0\n");
  for (const std::string name : {"quartz.txt", "refined.txt"}) {
    const Loaded arg = run(name, {});
    EXPECT_EQ(arg.atoms, name == "quartz.txt" ? 4 : 3) << name;
    EXPECT_EQ(arg.current_name, name);
    const Loaded got = run("", {"open 1 other.cif", "get '" + name + "'", "ofn"});
    EXPECT_EQ(got.atoms, name == "quartz.txt" ? 4 : 3) << name;
    EXPECT_EQ(got.current_name, name);
  }
}

}  // namespace
