// The structure comparison on real crystals: each structure against a copy of itself in another
// setting or origin (made with TZ, TZC and TZUR) is recognised, and different structures,
// including different arrangements of the same cell or the same arrangement with other
// elements, are not reported as the same. The origin of the last solution moves into the view
// centres for the molecule finder.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/calls.h"
#include "editing_program.h"
#include "temp_dir.h"

namespace latix {
namespace {

std::string cif(const std::string& name) {
  return std::string("'") + LATIX_SHARED_DATA_DIR + "/cif/" + name + "'";
}

// Structure 1 from `first`, structure 2 from `second` followed by `change` (commands on
// structure 2), then the options and CMPZ.
std::vector<std::string> program(const std::string& first, const std::string& second,
                                 const std::vector<std::string>& change,
                                 const std::string& options) {
  // The origin and null atoms of slots 1 and 2 are taken out, so that the comparison and the
  // cell transformations see only the atoms read.
  std::vector<std::string> lines = {"open 1 " + cif(first),  "lcif", "dela 1 2", "ns 2",
                                    "open 1 " + cif(second), "lcif", "dela 1 2", "spst 1"};
  lines.insert(lines.end(), change.begin(), change.end());
  lines.push_back("cmpo " + options);
  lines.push_back("cmpz ;");
  return lines;
}

struct Pair {
  const char* first;
  const char* second;
  std::vector<std::string> change;
  const char* options;
  bool same;
};

class ComparisonCrossCheck : public InTempDir {};

TEST_F(ComparisonCrossCheck, SameCrystalsAreRecognisedAndDifferentOnesAreNot) {
  const std::vector<Pair> pairs = {
      // P21/n against P21/c (c' = a + c), and against an origin moved to a general point
      {"thpp.cif", "thpp.cif", {"tz 1 0 0 0 1 0 1 0 1"}, "0 1 1 1", true},
      {"thpp.cif", "thpp.cif", {"tzur .25 .5 .1"}, "0 1 1 1", true},
      // hexagonal axes a + b, -a; and rhombohedral axes against the obverse hexagonal cell
      // (the file lists atoms that symmetry puts on one place, so several partners are allowed)
      {"2013551.cif", "2013551.cif", {"tz 1 1 0 -1 0 0 0 0 1", "tzur 0 0 .3"}, "0 1 1", true},
      {"9000079.cif", "9000079.cif", {"tzc 1 -1 0 0 1 -1 1 1 1"}, "0 1 1 1", true},
      // the F-centred cell against its primitive rhombohedral cell
      {"2101499-diamond.cif", "2101499-diamond.cif", {"tz 0 .5 .5 .5 0 .5 .5 .5 0"}, "0 1 1", true},
      // a and b exchanged (with c reversed), a shifted origin
      {"1009031.cif", "1009031.cif", {"tz 0 1 0 1 0 0 0 0 -1", "tzur .5 .5 .5"}, "0 1 1", true},
      // a triclinic cell against a longer, non-reduced one
      {"2242624.cif", "2242624.cif", {"tz 1 1 0 0 1 0 0 0 1"}, "0 1 1", true},
      {"lt_quartz.cif", "lt_quartz.cif", {"tzur .1 .2 .3"}, "0 1 1", true},
      {"1011031.cif", "1011031.cif", {"tzur .25 .25 .25"}, "0 1 1", true},
      // the same names, another arrangement: one atom moved in an otherwise identical copy
      {"thpp.cif", "thpp.cif", {"@"}, "0 1 1 1", false},
      {"lt_quartz.cif", "lt_quartz.cif", {"@"}, "0 1 1", false},
      // zinc blende against diamond at the same density: the same arrangement when names are
      // ignored, different with names
      {"1011031.cif", "2101499-diamond.cif", {}, "1 0 1", true},
      {"1011031.cif", "2101499-diamond.cif", {}, "1 1 1", false},
      {"1011031.cif", "2101499-diamond.cif", {}, "1 2 1", false},
      // fcc against diamond at the same density, names ignored
      {"Al.cif", "2104737.cif", {}, "1 0 1", false},
      // quartz in the two enantiomorphs: different cells and hands
      {"lt_quartz.cif", "10010.cif", {}, "0 1 1", false},
      {"2013551.cif", "1009031.cif", {}, "0 0 1", false},
  };
  for (const Pair& p : pairs) {
    std::ostringstream trace;
    trace << p.first << " / " << p.second << " " << (p.change.empty() ? "" : p.change[0])
          << " options " << p.options;
    SCOPED_TRACE(trace.str());
    EditingProgram prog(program(p.first, p.second, p.change, p.options));
    // "@": the last atom of structure 2 moves to another place
    prog.hook([&prog] {
      Structure& s = prog.e.structures[1];
      s.atom(s.atom_count).set_position({.4f, .37f, .21f});
    });
    prog.run();
    std::string tail;
    for (size_t i = prog.fe.output.size() > 12 ? prog.fe.output.size() - 12 : 0;
         i < prog.fe.output.size(); ++i)
      tail += prog.fe.output[i] + "\n";
    EXPECT_EQ(prog.wrote("Comparison successful."), p.same) << tail;
    EXPECT_EQ(prog.wrote("Comparison failed.") || prog.wrote("No candidate found") ||
                  prog.wrote("not agree"),
              !p.same);
    EXPECT_EQ(prog.e.comparison.last.has_value(), p.same);
  }
}

// Read as a user reads them, the files keep the origin and null records in slots 1 and 2 below
// the first atom number; the origin shift leaves those records where they are, and the
// comparison must not look for partners of them.
TEST_F(InTempDir, FilesAsReadCompareWithoutTheirOriginAndNullRecords) {
  for (const char* shift : {"tzur .25 .5 .1", "tz 1 0 0 0 1 0 1 0 1"}) {
    SCOPED_TRACE(shift);
    EditingProgram prog({"open 1 " + cif("thpp.cif"), "lcif", "ns 2", "open 1 " + cif("thpp.cif"),
                         "lcif", shift, "cmpo 0 1 1 1", "cmpz ;"});
    prog.run();
    EXPECT_TRUE(prog.wrote("Comparison successful."));
    EXPECT_EQ(prog.e.structures[1].atom(1).type, text4("ORGN"));
  }
}

TEST_F(InTempDir, TheOriginOfTheLastSolutionGoesIntoTheViewCentres) {
  EditingProgram prog(program("thpp.cif", "thpp.cif", {"tzur .25 .5 .1"}, "0 1 0 1"));
  EXPECT_FALSE(apply_comparison_origin(prog.e));
  prog.run();
  ASSERT_TRUE(prog.e.comparison.last.has_value());
  const ComparisonSolution& s = *prog.e.comparison.last;
  EXPECT_EQ(s.moved, 1);
  EXPECT_EQ(s.target, 2);
  // the copy's atoms moved by -(.25, .5, .1): the displacement is that shift, modulo 1
  const Vec3 want{.75f, .5f, .9f};
  for (size_t r = 0; r < 3; ++r) EXPECT_NEAR(s.displacement[r], want[r], 1e-4) << r;
  prog.e.structures[0].view_centre = {.1f, .2f, .3f};
  EXPECT_TRUE(apply_comparison_origin(prog.e));
  const Vec3& c = prog.e.structures[1].view_centre;
  const Vec3 moved{.85f, .7f, 1.2f};
  for (size_t r = 0; r < 3; ++r) EXPECT_NEAR(c[r], moved[r], 1e-4) << r;
}

}  // namespace
}  // namespace latix
