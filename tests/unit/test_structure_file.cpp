// The structure file: executing what PUTC wrote on a fresh program gives back both structures.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "formats/structure_file.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "temp_dir.h"

namespace latix {
namespace {

namespace fs = std::filesystem;

using StructureFile = InTempDir;

// Compares what the file must carry. Everything is expected to match exactly except the basis,
// which has a tolerance. The counts are asserted before the loops so that neither structure is
// indexed beyond its end; a failed ASSERT leaves only this function, and the caller still compares
// the other structure. Atoms and operations count from 1.
void expect_same(const Structure& a, const Structure& b, int which) {
  SCOPED_TRACE("structure " + std::to_string(which));
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.cell.a, b.cell.a);
  EXPECT_EQ(a.cell.gamma, b.cell.gamma);
  for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(a.basis.a[i], b.basis.a[i], 1e-4f) << i;
  ASSERT_EQ(a.op_count, b.op_count);
  for (int k = 1; k <= a.op_count; ++k) EXPECT_EQ(a.op(k), b.op(k)) << k;
  ASSERT_EQ(a.atom_count, b.atom_count);
  for (int n = 1; n <= a.atom_count; ++n) {
    const Atom &x = a.atom(n), &y = b.atom(n);
    EXPECT_EQ(x.position(), y.position()) << n;
    EXPECT_EQ(x.r, y.r) << n;
    EXPECT_EQ(x.name, y.name) << n;
    EXPECT_EQ(x.ext, y.ext) << n;
    EXPECT_EQ(x.type, y.type) << n;
    EXPECT_EQ(a.atom(n).colour, b.atom(n).colour) << n;
  }
  EXPECT_EQ(a.codes, b.codes);
  EXPECT_EQ(a.view_centre, b.view_centre);
}

TEST_F(StructureFile, ExecutingWhatPutcWroteRebuildsBothStructures) {
  // A title full of apostrophes runs past column 80 once they are doubled.
  const std::string long_title =
      "t 'It''s ''quoted'' ''''''''''''''''''''''''''''''''''''''''''' ''''''''''";
  // Within quotes a doubled apostrophe stands for one, so this title begins with It's 'quoted'.
  // The writer has to double them again, which makes the line longer than the title itself.
  ScriptFrontEnd fe1({
      long_title,
      "z 4.913 4.913 5.405 90 90 120",
      "sy x,y,z",
      "sy -y,x-y,z+1/3",
      "sy -x+y,-x,z+2/3",
      "at .4697 0 0 .4 Si 1 2",
      "at .4135 .2669 .1191 .3 O' 1' 3",
      "atom 'x''y' '''' -.25 .125 2.5 .01 20",
      "aci 1 2",
      "aci 155502 356603",
      "ns 2",
      "t 'Second'",
      "z 4 5 6",
      "zbas 0 4 0 -5 0 0 0 0 6",
      "sy x,y,z",
      "sy -x,-y,-z",
      "ae 2",
      "at .5 .5 .5 .5 Cl 1 7",
      "aci 3",
      "aci 1 2",
      "ns 1",
      "putc both.lxf",
  });
  Engine e1(fe1, all_commands());
  e1.run();
  // The second structure gets a single AT line after "ae 2", which makes its atom number 3.
  // Checking this first makes sure the comparison below has atoms to work on.
  ASSERT_EQ(e1.structures[1].atom_count, 3);

  // GET finds both.lxf although the extension is not given. The second engine shares nothing with
  // the first but the file.
  ScriptFrontEnd fe2({"get both"});
  Engine e2(fe2, all_commands());
  e2.run();
  for (size_t k = 0; k < 2; ++k)
    expect_same(e1.structures[k], e2.structures[k], static_cast<int>(k + 1));
  // Comparing the two engines would not notice a title that both hold wrongly, so its beginning is
  // also checked against fixed text.
  EXPECT_EQ(e1.structures[0].title.substr(0, 6), "It's '");
}

// Output lines of a script that sets up a small structure and then runs `tail`.
std::vector<std::string> run_after_setup(const std::vector<std::string>& tail) {
  std::vector<std::string> lines = {"t 'new'", "z 5 6 7", "at .1 .2 .3 .4 Si 1 2"};
  lines.insert(lines.end(), tail.begin(), tail.end());
  ScriptFrontEnd fe(lines);
  Engine e(fe, all_commands());
  e.run();
  return fe.output;
}

bool says_cannot_write(const std::vector<std::string>& output, const std::string& name) {
  // rfind with position 0 tests whether the line starts with the message. The reason after the
  // colon is left open because it comes in several wordings.
  for (const std::string& line : output)
    if (line.rfind(" Cannot write file " + name + ": ", 0) == 0) return true;
  return false;
}

TEST_F(StructureFile, AFailedWriteLeavesTheOldFileAsItWas) {
  {
    std::ofstream good("good.lxf");
    // About 2190 bytes in all, far beyond the 200 byte limit set below, so a file cut short or
    // partly overwritten would differ from this text.
    for (int i = 0; i < 50; ++i) good << "! a good line of an older structure file " << i << "\n";
  }
  const std::string before = slurp("good.lxf");
  // A file size limit makes every write past 200 bytes fail, as a full disk would.
  struct rlimit old_limit {};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  // By default SIGXFSZ ends the process when a write passes the limit. Once it is ignored the
  // write returns an error instead, which is the case under test.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  // Copying the old limits keeps the hard limit, so the soft limit can be raised again afterwards
  // without special rights.
  struct rlimit small = old_limit;
  small.rlim_cur = 200;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, test output included, so the results are only stored
  // here and checked once the limit has been lifted.
  const auto out = run_after_setup({"putc good.lxf", "put"});
  // A new name whose first write fails leaves no empty file behind.
  const auto out_new = run_after_setup({"putc new.lxf"});
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(says_cannot_write(out, "good.lxf"));
  EXPECT_TRUE(says_cannot_write(out_new, "new.lxf"));
  EXPECT_FALSE(fs::exists("new.lxf"));
  EXPECT_EQ(slurp("good.lxf"), before);
  for (const auto& entry : fs::directory_iterator("."))  // no temporary file is left behind
    EXPECT_EQ(entry.path().filename(), "good.lxf");

  // Written completely, the new file takes the old one's place with its permissions.
  fs::permissions("good.lxf", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(says_cannot_write(run_after_setup({"putc good.lxf"}), "good.lxf"));
  // The 14 characters reach just into the cell line: 5 for NDLG and its line break, 8 for the
  // title line and its break, and the Z.
  EXPECT_EQ(slurp("good.lxf").substr(0, 14), "NDLG\nT 'new'\nZ");
  EXPECT_EQ(fs::status("good.lxf").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(StructureFile, AFolderThatCannotBeWrittenIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
  fs::create_directory("ro");
  { std::ofstream("ro/s.lxf") << "NDLG\n"; }
  // The file itself keeps its permissions; only its folder refuses new entries. The write
  // therefore fails at the folder, and the old content must survive.
  fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec);
  const auto out = run_after_setup({"putc 'ro/s.lxf'"});
  // Write permission is given back before the checks, since otherwise the temporary folder could
  // not be emptied afterwards.
  fs::permissions("ro", fs::perms::owner_all);
  EXPECT_TRUE(says_cannot_write(out, "ro/s.lxf"));
  EXPECT_EQ(slurp("ro/s.lxf"), "NDLG\n");
}

// /dev/full can be opened like an ordinary file, but writing to it fails with "no space left", so
// the error shows up only when data is written or flushed.
TEST_F(StructureFile, WritesToAFullDeviceAreReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Devices are written directly; the structure file, the log and an echo unit all say so.
  for (const auto& tail : std::vector<std::vector<std::string>>{
           {"putc /dev/full"}, {"srgs /dev/full"}, {"log 9 /dev/full", "t 'x'"}}) {
    SCOPED_TRACE(tail[0]);
    EXPECT_TRUE(says_cannot_write(run_after_setup(tail), "/dev/full"));
  }
}

// Runs `setup` and saves with PUTC to a.lxf; a fresh program runs `before_load`, loads the file
// and saves it to b.lxf.
struct RoundTrip {
  // The texts of a.lxf and b.lxf. If they are equal, loading kept everything the writer puts into
  // a file; something the writer leaves out altogether would not show here.
  std::string first, second;
  std::array<Structure, 2> loaded;
  int32_t check_after_load = -1;
  std::vector<std::string> output;
};
// Both files go into the current folder and are overwritten by the next call, so this is meant for
// tests that run in a temporary folder.
RoundTrip round_trip(std::vector<std::string> setup, std::vector<std::string> before_load = {}) {
  setup.push_back("putc a.lxf");
  ScriptFrontEnd fe1(setup);
  Engine e1(fe1, all_commands());
  e1.run();
  // The load comes after the caller's lines, so that those settings are already in force when the
  // file is read.
  before_load.insert(before_load.end(), {"get a", "putc b.lxf"});
  ScriptFrontEnd fe2(before_load);
  Engine e2(fe2, all_commands());
  e2.run();
  return {InTempDir::slurp("a.lxf"), InTempDir::slurp("b.lxf"), e2.structures, e2.settings.pck,
          fe2.output};
}

TEST_F(StructureFile, WhatWasSavedLoadsBackExactly) {
  struct Case {
    const char* what;
    std::vector<std::string> setup;
  };
  // Four apostrophes take ten characters in quotes, eight for the doubled ones and two around
  // them, so the first case makes about the widest name fields there are. The others each use a
  // part of the file that needs its own way of writing.
  const Case cases[] = {
      {"names of apostrophes run past column 80",
       {"z 5 6 7", "atom '''''''''' '''''''''' -.123456 -.234567 -.345678 1.2345 17",
        "atom 'a;!=' ' b c' .1 .2 .3 .4 3"}},
      {"coordinates of 3 or more, and wide values",
       {"z 12345.6 5 6 179 1 1", "npck", "atom 'Si' '1' 1234.5678 -99.123456 -3 99999 12345",
        "atom 'O' '1' -99999 0 2.999999 1.5 2"}},
      {"operations without symbolic form and far translations",
       {"z 5 5 5", "s 1 0 0 0 1 0 0 0 1 0 0 0", "s .5 .3 0 0 1 0 0 0 1 100.5 -2000 .25",
        "at .1 .2 .3 .4 Si 1 2", "aci 1 2"}},
      {"a setting chosen by the setting option",
       {"z 10 10 10", "hmso 2", "hms fd-3m", "at .1 .2 .3 .4 Si 1 2", "aci 1 150101"}},
      {"displacement tensors by name",
       {"z 7.1 9.3 11.7 81 103.5 111.2", "spst 1", "at .1 .2 .3 .4 Si 1", "at .3 .2 .1 .4 O 1",
        "at .5 .5 .5 .4 Si 1", "tf Si 1 .021 .034 .047 .004 -.006 .009 8",
        "tf O 1 1.2 1.5 2.0 .1 .2 .3 4"}},
      {"displacement lines after their atoms",
       {"z 7.1 9.3 11.7 81 103.5 111.2", "tfl 1", "at .1 .2 .3 .4 Si 1", "at .3 .2 .1 .4 O 1",
        "at .5 .5 .5 .4 Si 1", "tl .021 .034 .047 .004 -.006 .009 8", "at .6 .5 .5 .4 Si 1",
        "tl .01 .01 -.01 0 0 0 8", "at .7 .5 .5 .4 C 1", "tl .002 .003 .001 .0004 0 0 0"}},
      {"macros, redefined out of order",
       {"z 5 6 7", "macr 3", "echo 'three %1 & $P-%2'", "  ! a comment line", "endm", "macr 1",
        "setc 2", "echo 'one'", "dmnz 2", "endm", "macr 3", "echo 'three again'", "endm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each file is loaded once with the default settings and once by a reader with another setting
    // option and the plausibility check off. What the file means must not depend on either.
    for (const auto& reader : std::vector<std::vector<std::string>>{{}, {"hmso 1", "npck"}}) {
      const RoundTrip r = round_trip(c.setup, reader);
      EXPECT_EQ(r.first, r.second);
      // None of the setups contains a star, so one found in the file would have been put there by
      // the writer.
      EXPECT_EQ(r.first.find('*'), std::string::npos) << r.first;
      for (const std::string& line : r.output)
        EXPECT_EQ(line.find("ZV"), std::string::npos) << line;
      // The file gives the plausibility check back as the reader had it.
      EXPECT_EQ(r.check_after_load, reader.empty() ? 1 : 0);
      std::istringstream lines(r.first);
      for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    }
  }
}

TEST_F(StructureFile, TheLoadedStructureIsTheSavedOne) {
  const RoundTrip r = round_trip({"z 10 10 10", "hmso 2", "hms fd-3m", "npck",
                                  "atom '''''''''' 'x''y' 1234.5 -.25 3.5 1.2345 17",
                                  "at .1 .2 .3 .4 Si 1 2", "aci 1 2"});
  const Structure& s = r.loaded[0];
  // The space group number 227 is followed by the setting in two digits: 227 * 100 + 2. A file
  // that lost the setting option would not give this value back.
  EXPECT_EQ(s.space_group_number, 22702);
  EXPECT_EQ(s.op_count, 192);
  ASSERT_EQ(s.atom_count, 2);
  // Names and extensions are four characters wide; x'y therefore comes back with one trailing
  // blank.
  EXPECT_EQ(std::string(s.atom(1).name.data(), 4), "''''");
  EXPECT_EQ(std::string(s.atom(1).ext.data(), 4), "x'y ");
  EXPECT_EQ(s.atom(1).position(), (Vec3{1234.5f, -0.25f, 3.5f}));
  EXPECT_EQ(s.atom(1).r, 1.2345f);
  EXPECT_EQ(s.atom(1).colour, 17);
  EXPECT_EQ(s.codes.size(), 2u);
}

// A random structure as the command lines that build it: odd names and titles, operations as
// symbols, texts or twelve numbers, atoms anywhere, codes.
struct RandomStructure {
  // Held by reference so that successive structures go on in one random sequence. An additional
  // draw anywhere changes every structure after it, while the results for a given seed may differ
  // between standard libraries.
  std::mt19937& rng;

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  std::string number(float lo, float hi) {
    char buf[32];
    // Six significant digits. Values below 0.0001 come out with an exponent, such as 5.3e-05, so
    // the commands are tried with that form too.
    std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(real(lo, hi)));
    return buf;
  }
  std::string word(int max_length) {
    // Thirteen characters for the indices 0 to 12. Apostrophe, semicolon, exclamation mark and
    // equals sign are there because they can have a meaning of their own in a command line; the
    // length may also be 0.
    static const std::string chars = "AbO'';!= x1'Z";
    std::string w;
    for (int i = pick(0, max_length); i > 0; --i) w += chars[static_cast<size_t>(pick(0, 12))];
    return w;
  }
  // The ops of a group as the setting commands make them; returns the operation count.
  int symmetry(std::vector<std::string>& lines) {
    static const char* const groups[][2] = {{"0", "p121/c1"}, {"2", "fd-3m"}, {"0", "fm-3m"},
                                            {"2", "p21/c"},   {"1", "pnnn"},  {"1", "r-3m"},
                                            {"0", "p1"}};
    // The operation count of the group at the same index in groups, so the two tables must be
    // changed together. Codes draw their operation number from 1 up to this count, and too large
    // an entry would produce codes for operations that do not exist. Setting 1 of r-3m, for
    // example, has 12.
    static const int counts[] = {4, 192, 192, 4, 8, 12, 1};
    static const char* const texts[] = {"-x,y+1/2,-z+1/2", "-x,-y,-z", "y,x,-z", "-y,x-y,z+1/3",
                                        "x+1/2,y+1/2,z"};
    switch (pick(0, 2)) {
      case 0: {
        const int g = pick(0, 6);
        lines.push_back(std::string("hmso ") + groups[g][0] + "; hms '" + groups[g][1] + "'");
        lines.emplace_back("hmso 0");
        return counts[g];
      }
      case 1: {
        lines.emplace_back("sy x,y,z");
        const int n = pick(0, 4);
        for (int i = 0; i < n; ++i) lines.push_back(std::string("sy ") + texts[i]);
        return n + 1;
      }
      default: {
        // Operations that have no symbolic form, with far translations.
        lines.emplace_back("s 1 0 0 0 1 0 0 0 1 0 0 0");
        const int n = pick(1, 3);
        for (int i = 0; i < n; ++i)
          lines.push_back("s " + number(-1, 1) + " 0 0 0 1 0 .5 0 -1 " + number(-3000, 3000) + " " +
                          number(-1, 1) + " 0.25");
        return n + 1;
      }
    }
  }
  void structure(std::vector<std::string>& lines, int atoms, int codes) {
    lines.push_back("t " + quote_text(word(30)));
    // With gamma at 90 and the other angles within 60 to 120, 1 - cos²(alpha) - cos²(beta) is at
    // least 1 - 0.25 - 0.25 = 0.5, so the random angles always describe a cell with a volume.
    lines.push_back("z " + number(1, 30) + " " + number(1, 30) + " " + number(1, 3000) + " " +
                    number(60, 120) + " " + number(60, 120) + " 90");
    const int ops = symmetry(lines);
    // The plausibility check is off only while the atoms are entered, because some of them get
    // coordinates and radii far outside the usual range.
    lines.emplace_back("npck");
    for (int n = 0; n < atoms; ++n) {
      // About one atom in 21 gets far coordinates and large values; the others stay near the cell.
      const bool far = pick(0, 20) == 0;
      lines.push_back("atom " + quote_text(word(4)) + " " + quote_text(word(4)) + " " +
                      number(far ? -20000 : -1, far ? 20000 : 1) + " " + number(-1, 1) + " " +
                      number(far ? -5 : 0, far ? 5 : 1) + " " + number(0, far ? 99999 : 2) + " " +
                      std::to_string(pick(0, far ? 99999 : 20)));
    }
    lines.emplace_back("pck");
    std::string line;
    // Without atoms the loop must not run, as pick(1, 0) would ask for a number from an empty
    // range.
    for (int i = 0; i < codes && atoms > 0; ++i) {
      // The length is tested before a code is added, so a line exceeds 60 characters by no more
      // than one code. The remainder goes out after the loop.
      if (line.size() > 60) {
        lines.push_back(line);
        line.clear();
      }
      if (line.empty()) line = "acim";
      line += " " + code_text(make_code(pick(1, atoms), pick(1, 9), pick(1, 9), pick(1, 9),
                                        pick(1, ops)));
    }
    if (!line.empty()) lines.push_back(line);
  }
};

// Tensors of every size, by name (TF) and after their atoms (TL): what a file holds loads back
// to the text that wrote it, however large or lopsided the tensor; ordinary ones keep 5 and 6
// decimals.
TEST_F(StructureFile, ExtremeTensorsSavedLoadedAndSavedAgainGiveTheSameFile) {
  std::mt19937 rng(20261218);
  auto real = [&rng](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  auto text = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7G", v);
    return std::string(buf);
  };
  // Components in the order U11 U22 U33 U12 U13 U23. The first one has the principal values 1,
  // 1000 and 1999: rounding that is harmless for the large ones can destroy the small one.
  std::vector<std::string> tensors = {"1000 1000 1000 999 0 0",       "1e5 1e5 1e5 0 0 99999",
                                      "5e7 3e7 1e6 1e5 -2e6 0",       "99.99999 1 1 0 0 0",
                                      "1.000001 1.000001 .1 0 0 0",   ".5 .4 .3 .2 .1 .05",
                                      ".000001 .000002 .000003 0 0 0"};
  for (int i = 0; i < 60; ++i) {
    // U = R diag(l) R^T: the largest principal value near 10^k (k from -6 to 7), the others down
    // to a thousandth of it, R a random rotation (from a random unit quaternion). In the layout
    // of ordinary tensors (largest value 10^-3 to 1, five decimals) the principal values stay
    // well above the last decimal: a flatter tensor is not held by any line of five decimals.
    const double largest = std::pow(10.0, real(-6, 7));
    const double least = largest > 1e-3 && largest <= 1 ? 2e-4 : 0;
    const std::array<double, 3> l{largest, std::max(least, largest * std::pow(10.0, -real(0, 3))),
                                  std::max(least, largest * std::pow(10.0, -real(0, 3)))};
    std::array<double, 4> q{real(-1, 1), real(-1, 1), real(-1, 1), real(-1, 1)};
    const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // The matrix below is a rotation only for a quaternion of length 1.
    for (double& x : q) x /= norm;
    const auto [w, x, y, z] = q;
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    // Element (a, b) of R diag(l) R^T. The result is symmetric, so six of the nine elements
    // describe it.
    auto u = [&](int a, int b) {
      return r[a][0] * l[0] * r[b][0] + r[a][1] * l[1] * r[b][1] + r[a][2] * l[2] * r[b][2];
    };
    // (in two lines: seven digits and an exponent each do not fit in 80 columns)
    tensors.push_back(text(u(0, 0)) + " " + text(u(1, 1)) + " " + text(u(2, 2)) + " =\n" +
                      text(u(0, 1)) + " " + text(u(0, 2)) + " " + text(u(1, 2)));
  }
  for (size_t i = 0; i < tensors.size(); ++i) {
    SCOPED_TRACE(tensors[i]);
    // Alternates between a cubic and an oblique cell; in the oblique one the axes are not at right
    // angles and the conversion mixes the components.
    const std::string cell = i % 2 ? "z 7.1 9.3 11.7 81 103.5 111.2" : "z 10 10 10";
    for (const char* tfl : {"tfl 0", "tfl 1"}) {
      std::vector<std::string> setup{cell, tfl, "at .1 .2 .3 .4 Si 1", "spst 1"};
      const std::string tf = "tf Si 1 " + tensors[i] + " 8";
      // The random tensors contain a line break after the continuation sign, and the script takes
      // one line per entry. The fixed tensors have none: find then gives npos and substr returns
      // the whole text.
      const size_t cut = tf.find('\n');
      setup.push_back(tf.substr(0, cut));
      if (cut != std::string::npos) setup.push_back(tf.substr(cut + 1));
      const RoundTrip r = round_trip(setup);
      // The fifth character of tfl is its digit. Finding the matching line first makes sure the
      // tensor was written at all, since two files without it would also be equal.
      ASSERT_NE(r.first.find(tfl[4] == '0' ? "\nTF " : "\nTL "), std::string::npos) << r.first;
      EXPECT_EQ(r.first, r.second);
      for (const std::string& line : r.output)
        EXPECT_EQ(line.find("ZV"), std::string::npos) << line;
    }
  }
  // the first tensor to the step of its largest value: U23 stays 0
  const RoundTrip big = round_trip(
      {"z 10 10 10", "at .1 .2 .3 .4 Si 1", "spst 1", "tf Si 1 1000 1000 1000 999 0 0 8"});
  // Each value has the same eight columns as in an ordinary TF line: 0.01000 there has five
  // decimals, 1000.00 here leaves room for two.
  EXPECT_NE(big.first.find("TF 'Si  '     '1   '     1000.00 1000.00 1000.00  999.00    0.00"
                           "    0.00 8."),
            std::string::npos)
      << big.first;
}

TEST_F(StructureFile, RandomStructuresSavedLoadedAndSavedAgainGiveTheSameFile) {
  std::mt19937 rng(20260314);
  RandomStructure random{rng};
  for (int pair = 0; pair < 20; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    // One pair at full size; the others small.
    const bool full = pair == 7;
    std::vector<std::string> lines = {"ae " + std::to_string(full ? 0 : random.pick(0, 2))};
    // The full pair starts from "ae 0" so that all kMaxAtoms atoms fit. It asks for 50 codes more
    // than the limit, and exactly kMaxCodes are expected after loading.
    random.structure(lines, full ? kMaxAtoms : random.pick(0, 40),
                     full ? kMaxCodes + 50 : random.pick(0, 60));
    if (random.pick(0, 2) != 0) {
      lines.emplace_back("ns 2");
      random.structure(lines, random.pick(0, 30), random.pick(0, 30));
      lines.emplace_back("ns 1");
    }
    {
      // The inner block closes the file, and so flushes it, before GET reads it.
      std::ofstream script("build.lxf");
      for (const std::string& line : lines) script << line << '\n';
      script << "eae 5\n";
    }
    const RoundTrip r = round_trip({"get build"});
    if (full) {
      EXPECT_EQ(r.loaded[0].atom_count, kMaxAtoms);
      EXPECT_EQ(r.loaded[0].codes.size(), static_cast<size_t>(kMaxCodes));
    }
    EXPECT_GT(r.loaded[0].op_count, 0);
    for (const std::string& line : r.output) EXPECT_EQ(line.find("ZV"), std::string::npos) << line;
    EXPECT_EQ(r.first, r.second);
    // The texts can be very long, so the first pair of differing lines is reported separately.
    if (r.first != r.second) {
      std::istringstream a(r.first), b(r.second);
      std::string la, lb;
      while (std::getline(a, la) && std::getline(b, lb))
        if (la != lb) {
          ADD_FAILURE() << la << "\n" << lb;
          break;
        }
    }
  }
}

TEST(StructureFileLines, ZeroCodesAreNotWritten) {
  Structure s;
  // In memory atom 1 without translation and with operation 1 is 311001, printed as 155501; the
  // next atom is 200000 higher. The zero leaves no gap in the line.
  s.codes = {311001, 0, 511001};
  EXPECT_EQ(code_section(s), std::vector<std::string>{"ACIM     155501    255501"});
}

TEST(StructureFileLines, NamesAreQuotedInTheirFieldAndCodesGoSevenToALine) {
  Atom a;
  a.set_name("O'");
  a.ext = text4("1");
  // A name with an apostrophe is written without its trailing blanks, and the padding after the
  // quote makes up for it: 5 + 6 characters here, 6 + 5 for Si. The extension therefore starts in
  // the same column.
  EXPECT_EQ(name_field(a), "'O'''      '1   '    ");
  a.set_name("Si");
  EXPECT_EQ(name_field(a), "'Si  '     '1   '    ");
  EXPECT_EQ(name_field(a).size(), 21u);

  Structure s;
  for (int i = 1; i <= 8; ++i) s.codes.push_back(i * 200000 + 111001);
  std::vector<std::string> lines = code_section(s);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 15), "ACIM     155501");
  // The first code ends at column 15 and each further one takes 10: 15 + 6 * 10 = 75. An eighth
  // would end at 85, beyond column 80.
  EXPECT_EQ(lines[0].size(), 75u);
  EXPECT_EQ(lines[1], "ACIM     855501");
}

TEST_F(StructureFile, DisplacementAxesAreWrittenAsTensorComponents) {
  ScriptFrontEnd fe(
      {"z 10 10 10", "spst 1", "at .1 .2 .3 .5 Si 1", "at .2 .2 .3 .5 Si 1", "at .3 .2 .3 .5 O 1"});
  Engine e(fe, all_commands());
  e.run();
  Structure& s = e.structures[0];
  for (int n : {1, 2}) {
    s.atom(n).displacement.kind = 8;
    // rms displacements 0.1, 0.2 and 0.3 A along a, b and c
    s.atom(n).displacement.axes = {0.01f, 0, 0, 0, 0.02f, 0, 0, 0, 0.03f};
  }
  auto u = displacement_components(s, 1);
  const float want[6] = {0.01f, 0.04f, 0.09f, 0, 0, 0};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(u[i], want[i], 1e-6f) << i;
  // one TF line per Name and ext
  EXPECT_EQ(displacement_section(s, e.settings.spst),
            std::vector<std::string>{
                "TF 'Si  '     '1   '     0.01000 0.04000 0.09000 0.00000 0.00000 0.00000 8."});
  e.settings.tfl = 1;
  std::vector<std::string> atoms = atom_section(s, e.settings.tfl != 0);
  // Three atom lines and a TL line after each of the two atoms with a displacement. The oxygen has
  // none and gets no line.
  ASSERT_EQ(atoms.size(), 5u);
  EXPECT_EQ(atoms[1], "TL   0.010000  0.040000  0.090000  0.000000  0.000000  0.000000 8.");
}

TEST(StructureFileLines, ViewCentreIsWrittenOnlyWhenItIsNotTheOriginOrAtomOne) {
  Structure s;
  EXPECT_TRUE(view_centre_section(s, 0.01f).empty());
  s.view_centre = {0.5f, 0.5f, 0.505f};  // atom 1 sits at the centre of the cell at start
  // The z of 0.505 is 0.005 away from the centre of the cell, less than the 0.01 passed in, so it
  // still counts as the place of atom 1.
  EXPECT_EQ(view_centre_section(s, 0.01f), std::vector<std::string>{"K  1"});
  s.view_centre = {0.25f, 0, 0};
  EXPECT_EQ(view_centre_section(s, 0.01f),
            std::vector<std::string>{"PT    0.25000   0.00000   0.00000 ; KUP"});
}

}  // namespace
}  // namespace latix
