// The group of codes: picking atoms on the page (overlaps, the corner of the square, a cancel),
// typed codes with ranges, following bonds through a small molecule and a ring, and the group
// commands that edit the code list and the atoms.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/plot_execution.h"
#include "drawing/group_of_codes.h"
#include "drawing/plot_executor.h"
#include "editing_program.h"
#include "frontend/console/console_frontend.h"
#include "temp_dir.h"

namespace latix {
namespace {

// A 10 A cube: atom 3 at x = 1 A and atom 4 at x = 1.5 A overlap (r 0.5); atom 5 is far off.
const std::vector<std::string> kPair = {
    "z 10 10 10 90 90 90", "sy x,y,z",           "at 0 0 0 .1 Q 1",   "at 0 0 0 .1 Q 2",
    "at .1 .1 0 .5 A 1",   "at .15 .1 0 .5 B 1", "at .8 .8 0 .5 C 1", "aci 3 5"};

// The page position of a point given in view coordinates at depth 0.
std::array<float, 2> page_of(const Engine& e, float x, float y) {
  const Page p = current_page(e);
  return {p.origin_x + p.scale * x, p.origin_y + p.scale * y};
}

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(InTempDir, PickTakesTheLaterOfOverlappingAtomsAndMissesTheCornerOfTheSquare) {
  EditingProgram p(with(kPair, {"@", "m", "ogc"}));
  p.hook([&p] {
    // Inside the square of atom 3 but outside its circle: |dx| = |dy| = 0.45 r.
    const auto corner = page_of(p.e, 1.0f - 0.45f, 1.0f - 0.45f);
    const auto between = page_of(p.e, 1.25f, 1.0f);
    p.click(corner[0], corner[1]).click(between[0], between[1]);
  });
  p.run();
  EXPECT_TRUE(
      p.wrote(">>>>>>>>>>>>>>>>>>>>>>>>>>>> No atom in vicinity. <<<<<<<<<<<<<<<<<<<<<<<<"));
  EXPECT_EQ(p.e.group_codes, std::vector<int32_t>{identity_code(4)});
  // The pick is listed as OC lists entry 2, and marked with a cross.
  EXPECT_TRUE(p.wrote("    2  B   1   "));
  int lines = 0;
  for (const PrimitiveCall& c : p.fe.primitives) lines += c.kind == Primitive::kDrawTo;
  EXPECT_EQ(lines, 2);
}

TEST_F(InTempDir, PickOnAnEmptySetAndPickingIntoAFullGroup) {
  EditingProgram empty({"z 10 10 10 90 90 90", "sy x,y,z", "at 0 0 0 .1 Q 1", "at 0 0 0 .1 Q 2",
                        "at .1 .1 0 .5 A 1", "m"});
  empty.run();
  EXPECT_TRUE(empty.wrote("Missing codes."));

  // 120 codes already: the pick is listed and refused, the group keeps its codes.
  std::vector<std::string> lines = kPair;
  for (int i = 0; i < 4; ++i)
    lines.push_back("agc 3 4 5 3 4 5 3 4 5 3 4 5 3 4 5 3 4 5 3 4 5 3 4 5 3 4 5 3 4 5");
  lines.insert(lines.end(), {"@", "ma"});
  EditingProgram full(lines);
  full.hook([&full] {
    const auto at = page_of(full.e, 8.0f, 8.0f);
    full.click(at[0], at[1]);
  });
  full.run();
  EXPECT_EQ(full.e.group_codes.size(), 120u);
  EXPECT_TRUE(full.wrote("ZVGC010073 - List for group of codes full."));
}

// With both structures on the page a click that misses the current one searches the other;
// the current structure stays the one the command started in.
TEST_F(InTempDir, PickSearchesTheOtherStructureWhenBothAreDrawn) {
  std::vector<std::string> lines = kPair;
  lines.insert(lines.end(), {"ns 2"});
  lines.insert(lines.end(), kPair.begin(), kPair.end());
  lines.insert(lines.end(), {"at .5 .5 0 .5 D 1", "aci 6", "ns 1", "plt 2", "@", "m"});
  EditingProgram p(lines);
  p.hook([&p] {
    const auto at = page_of(p.e, 5.0f, 5.0f);
    p.click(at[0], at[1]);
  });
  p.run();
  EXPECT_EQ(p.e.cur, 1);
  EXPECT_EQ(p.e.group_codes, std::vector<int32_t>{identity_code(6)});
  EXPECT_TRUE(p.wrote("    4  D   1   "));
}

TEST_F(InTempDir, TypedCodesRangesAndTheGroupListing) {
  EditingProgram p(
      with(kPair, {"lgc 3 " + typed(4, 5, 5, 5, 1) + " -" + typed(4, 5, 6, 5, 1) + " -1", "ogc",
                   "agc 5", "lgc;", "agc 4"}));
  p.hook([] {});
  p.run();
  EXPECT_EQ(p.e.group_codes, std::vector<int32_t>{identity_code(4)});
  // Before the last two commands: 3, the range 4/555..4/565 (two codes) and list entry 1.
  EXPECT_TRUE(p.wrote("Current group of codes:"));
  EXPECT_TRUE(p.wrote("   1             2             3             4"));
  EXPECT_TRUE(p.wrote("    355501        455501        456501        355501"));
}

// A chain C1-C2-C3-C4 with H on C2 and an isolated X; bonds of 1.0..1.6 A.
const std::vector<std::string> kChain = {"z 10 10 10 90 90 90",
                                         "sy x,y,z",
                                         "at 0 0 0 .1 Q 1",
                                         "at 0 0 0 .1 Q 2",
                                         "at .10 .10 .10 .3 C 1",
                                         "at .25 .10 .10 .3 C 2",
                                         "at .40 .10 .10 .3 C 3",
                                         "at .55 .10 .10 .3 C 4",
                                         "at .25 .25 .10 .3 H 1",
                                         "at .80 .80 .80 .3 X 1",
                                         "aci 3 8",
                                         "vb 3 8 3 8 1.6 1.0"};

TEST_F(InTempDir, FollowingBondsTakesWhatLiesBeyondTheSecondAtom) {
  struct Case {
    std::string command;
    std::vector<int32_t> atoms;
  } cases[] = {
      {"agct 4 5", {4, 5, 6}},
      {"agct 5 4", {5, 4, 3, 7}},
      {"agct 8 3", {8, 3, 4, 5, 7, 6}},
      {"lgc 6 5; agct 0 0", {6, 5, 4, 3, 7}},
  };
  for (const Case& c : cases) {
    EditingProgram p(with(kChain, {c.command}));
    p.run();
    std::vector<int32_t> expected;
    for (int32_t a : c.atoms) expected.push_back(identity_code(a));
    EXPECT_EQ(p.e.group_codes, expected) << c.command;
    EXPECT_FALSE(p.wrote("Warning! Starting atom met.")) << c.command;
  }
}

TEST_F(InTempDir, FollowingBondsRoundARingMeetsTheStartingAtom) {
  EditingProgram p({"z 10 10 10 90 90 90", "sy x,y,z", "at 0 0 0 .1 Q 1", "at 0 0 0 .1 Q 2",
                    "at .10 .10 .1 .3 C 1", "at .25 .10 .1 .3 C 2", "at .25 .25 .1 .3 C 3",
                    "at .10 .25 .1 .3 C 4", "aci 3 6", "vb 3 6 3 6 1.6 1.0", "agct 3 4; ogc",
                    "agc;"});
  p.run();
  EXPECT_TRUE(p.wrote("Warning! Starting atom met."));
  EXPECT_FALSE(p.wrote("Current group of codes:"));  // the rest of the line was dropped
  EXPECT_EQ(p.e.group_codes, (std::vector<int32_t>{identity_code(3), identity_code(4),
                                                   identity_code(5), identity_code(6)}));
  // An excluded bond is not followed; without a second code the command is refused.
  EditingProgram q({"z 10 10 10 90 90 90", "sy x,y,z", "at 0 0 0 .1 Q 1", "at 0 0 0 .1 Q 2",
                    "at .10 .10 .1 .3 C 1", "at .25 .10 .1 .3 C 2", "at .25 .25 .1 .3 C 3",
                    "aci 3 5", "vb 3 5 3 5 1.6 1.0", "@", "agct 3 4", "@", "lgc;", "agct 3"});
  q.hook([&q] { q.e.current_drawing().exclusions = {identity_code(4), identity_code(5)}; });
  q.hook([&q] {
    EXPECT_EQ(q.e.group_codes, (std::vector<int32_t>{identity_code(3), identity_code(4)}));
  });
  q.run();
  EXPECT_TRUE(q.wrote("Command parameters incomplete or invalid."));
}

TEST_F(InTempDir, GroupCommandsOnTheCodeListAndTheAtoms) {
  // AGCC 565 appends the shifted code; CTGC 5 0 takes every entry of atom 5; DGCC removes them.
  EditingProgram p(with(
      kPair, {"aci " + typed(5, 5, 6, 5, 1), "lgc 3", "agcc 565", "@", "ctgc 5 0", "@", "dgcc", "@",
              "lgc 3 4; lgcc", "@", "lgc 3 " + typed(3, 5, 6, 5, 1) + " 4; egcp", "agcc 595"}));
  p.hook([&p] { EXPECT_EQ(p.s().codes.back(), make_code(3, 5, 6, 5, 1)); });
  p.hook([&p] {
    EXPECT_EQ(p.e.group_codes, (std::vector<int32_t>{identity_code(5), make_code(5, 5, 6, 5, 1)}));
  });
  p.hook([&p] {
    EXPECT_EQ(p.s().codes,
              (std::vector<int32_t>{identity_code(3), identity_code(4), make_code(3, 5, 6, 5, 1)}));
  });
  p.hook([&p] {
    EXPECT_EQ(p.s().codes, (std::vector<int32_t>{identity_code(3), identity_code(4)}));
    EXPECT_EQ(p.s().atom_count, 5);
  });
  p.run();
  // EGCP deleted atoms 4 and 3 once each: atom 5 (C) is now atom 3, the group is empty.
  EXPECT_EQ(p.s().atom_count, 3);
  EXPECT_EQ(to_string(p.s().atom(3).name), "C   ");
  EXPECT_TRUE(p.e.group_codes.empty());

  EditingProgram shift(with(kPair, {"lgc " + typed(3, 5, 9, 5, 1), "agcc 565"}));
  shift.run();
  EXPECT_TRUE(shift.wrote("ZVGC010318 - Would generate invalid code."));
}

TEST_F(InTempDir, AtomsAtTheGroupsCodesAndTheCentreOfTheGroup) {
  EditingProgram p(with(kPair, {"sy -x,-y,-z", "lgc 3 " + typed(4, 6, 5, 5, 2), "agca 1", "spgc 0",
                                "lgc;", "spgc 1"}));
  p.run();
  ASSERT_EQ(p.s().atom_count, 7);
  EXPECT_TRUE(p.wrote("Atoms generated:   6 -   7"));
  const Vec3 image = p.s().atom(7).position();
  EXPECT_NEAR(image[0], 1 - 0.15f, 1e-6f);
  EXPECT_NEAR(image[1], -0.1f, 1e-6f);
  EXPECT_EQ(p.e.group_codes, std::vector<int32_t>{});
  EXPECT_TRUE(p.wrote("ZVGC010111 - List for group of codes empty."));
  // Before LGC emptied it, the group held the new atoms' identity codes; SPGC 0 put the point
  // register at their mean.
  EXPECT_NEAR(p.e.model.point[0], (0.1f + 0.85f) / 2, 1e-6f);
  EXPECT_NEAR(p.e.model.point[1], 0.0f, 1e-6f);
}

}  // namespace
}  // namespace latix

namespace latix {
namespace {

// The console answers the pointer with a typed line: "x y" in cm is a click, "!" a cancel.
TEST_F(InTempDir, TheConsoleReadsPointerPositionsAsTypedLines) {
  {
    std::ofstream in("input.txt");
    in << "z 10 10 10 90 90 90\nsy x,y,z\nae 2\nat .1 .1 0 .5 A 1\nat .8 .8 0 .5 C 1\n"
       << "aci 3 4\nm\n13 13\n20,20\n!\nogc\n";
  }
  std::FILE* in = std::fopen("input.txt", "r");
  std::FILE* out = std::fopen("output.txt", "w");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  {
    ConsoleFrontEnd fe(in, out);
    Engine e(fe, all_commands());
    e.run();
    EXPECT_EQ(e.group_codes, (std::vector<int32_t>{identity_code(3), identity_code(4)}));
  }
  std::fclose(in);
  std::fclose(out);
  const std::string text = slurp("output.txt");
  EXPECT_NE(text.find("Pointer x,y (cm) or !?"), std::string::npos);
  EXPECT_EQ(text.find("No atom in vicinity."), std::string::npos);
  EXPECT_NE(text.find("    355501        455501"), std::string::npos);
}

}  // namespace
}  // namespace latix
