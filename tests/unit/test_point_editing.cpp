// The point register and the editing of atoms: rotated, mirrored and inverted images with and
// without the replace option (displacement axes carried along), group moves that move each
// atom once, turns about screen axes and bonds, MVP, and the refusals that leave the atom
// table as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editing_program.h"
#include "temp_dir.h"

namespace latix {
namespace {

// A 10 A cube viewed down z (the start view: orientation 1, centre at the origin), so that
// view coordinates are 10 times the fractional ones.
const std::vector<std::string> kCube = {
    "z 10 10 10 90 90 90", "sy x,y,z",           "at 0 0 0 .1 Q 1",    "at 0 0 0 .1 Q 2",
    "at .1 .2 .3 .3 A 1",  "at .4 .1 .2 .3 B 1", "at .3 .5 .1 .3 C 1", "at .2 .3 .6 .3 D 1"};

std::vector<std::string> with(std::vector<std::string> more) {
  std::vector<std::string> lines = kCube;
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

void expect_at(const Structure& s, int n, const Vec3& x) {
  const Vec3 p = s.atom(n).position();
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(p[i], x[i], 2e-6f) << "atom " << n << " axis " << i;
}

// Displacement axes along a, b, c (fractional), 0.01 long.
void give_axes(Structure& s, int n) {
  s.atom(n).displacement = {8, {0.01f, 0, 0, 0, 0.01f, 0, 0, 0, 0.01f}};
}

TEST_F(InTempDir, ImagesAreAppendedOrWrittenOverTheSourceAtoms) {
  struct Case {
    std::string command;
    int count;                   // atom count after the command
    int first;                   // first image
    std::vector<Vec3> at;        // image positions
    std::array<float, 3> axis1;  // first displacement axis of the first image
  } cases[] = {
      // A quarter turn about the screen z axis: (x, y) -> (-y, x).
      {"dg 3 5 3 90", 9, 7, {{-.2f, .1f, .3f}, {-.1f, .4f, .2f}, {-.5f, .3f, .1f}}, {0, .01f, 0}},
      {"dg 3 5 3 90 r", 6, 3, {{-.2f, .1f, .3f}, {-.1f, .4f, .2f}, {-.5f, .3f, .1f}}, {0, .01f, 0}},
      // Mirror through the plane normal to the screen x axis.
      {"spg 3 4 1", 8, 7, {{-.1f, .2f, .3f}, {-.4f, .1f, .2f}}, {-.01f, 0, 0}},
      {"spg 3 4 1 R", 6, 3, {{-.1f, .2f, .3f}, {-.4f, .1f, .2f}}, {-.01f, 0, 0}},
      // Inversion through atom 6: 2c - x, axes unchanged.
      {"zg 3 4 6", 8, 7, {{.3f, .4f, .9f}, {0, .5f, 1.0f}}, {.01f, 0, 0}},
      {"zg 3 4 6 r", 6, 3, {{.3f, .4f, .9f}, {0, .5f, 1.0f}}, {.01f, 0, 0}},
      {"zg 3 0 6", 6, 0, {}, {}},
      // The turn of half a circle about the axis from atom 3 to atom 3 + (0, 0, 1) (code 3/556).
      {"dgv 4 4 3 " + typed(3, 5, 5, 6, 1) + " 180", 7, 7, {{-.2f, .3f, .2f}}, {-.01f, 0, 0}},
  };
  for (const Case& c : cases) {
    EditingProgram p(with({"@", c.command}));
    p.hook([&p] {
      give_axes(p.s(), 3);
      give_axes(p.s(), 4);
    });
    p.run();
    EXPECT_EQ(p.s().atom_count, c.count) << c.command;
    for (size_t i = 0; i < c.at.size(); ++i)
      expect_at(p.s(), c.first + static_cast<int>(i), c.at[i]);
    if (c.at.empty()) continue;
    const Atom& image = p.s().atom(c.first);
    EXPECT_EQ(image.displacement.kind, 8) << c.command;
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(image.displacement.axes[i], c.axis1[i], 1e-7f) << c.command << " " << i;
    EXPECT_EQ(image.type, upper(image.name)) << c.command;
  }
}

TEST_F(InTempDir, GroupMovesMoveEachAtomOnce) {
  const std::string image = typed(3, 5, 5, 5, 2);  // atom 3 under -x,-y,-z
  struct Case {
    std::string commands;
    Vec3 atom3;
  } cases[] = {
      {"lgc 3 " + image + "; vgc 1 0 0", {.2f, .2f, .3f}},
      {"lgc " + image + " 3; vgc 1 0 0", {0, .2f, .3f}},  // worked out at the image, carried back
      {"lgc 3 3 " + image + "; vgct .05 0 0", {.15f, .2f, .3f}},
      {"lgc 3 " + image + "; dgc 3 90", {-.2f, .1f, .3f}},
      {"lgc 3; dgc 3 90; dtg;", {-.1f, -.2f, .3f}},
      // About the bond from atom 4 to atom 4 + c: a half turn about the line x = .4, y = .1.
      {"lgc 3; dgcv 4 " + typed(4, 5, 5, 6, 1) + " 180", {.7f, 0, .3f}},
      {"lgc 3; dgcv 4 " + typed(4, 5, 5, 6, 1) + " 90; dtg;", {.7f, 0, .3f}},
  };
  for (const Case& c : cases) {
    EditingProgram p(with({"sy -x,-y,-z", c.commands}));
    p.run();
    expect_at(p.s(), 3, c.atom3);
    expect_at(p.s(), 4, {.4f, .1f, .2f});
  }
}

TEST_F(InTempDir, PointRegisterCommands) {
  EditingProgram p(with({"pt .1 .2 .3", "@", "p 1 2 3", "@", "prel 1 0 0", "@", "pl 5", "@",
                         "dp 3 90", "@", "dpv 3 " + typed(3, 5, 5, 6, 1) + " 90", "@",
                         "sp 3 100 4 300", "@", "sp 3 0 4 0", "lgc 4; pl 0", "op"}));
  const Structure* s = nullptr;
  auto point_is = [&p](const Vec3& frac) {
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(p.e.model.point[i], frac[i], 2e-6f) << i;
    // The view coordinates follow: 10 A per cell edge in this view.
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(p.e.model.point_view[i], 10 * frac[i], 2e-5f) << i;
  };
  (void)s;
  p.hook([&] { point_is({.1f, .2f, .3f}); });
  p.hook([&] { point_is({.1f, .2f, .3f}); });
  p.hook([&] { point_is({.2f, .2f, .3f}); });
  p.hook([&] { point_is({.3f, .5f, .1f}); });
  p.hook([&] { point_is({-.5f, .3f, .1f}); });
  // A quarter turn about the line through atom 3 parallel to c.
  p.hook([&] { point_is({.1f - (.3f - .2f), .2f + (-.5f - .1f), .1f}); });
  p.hook([&] { point_is({(.1f + 3 * .4f) / 4, (.2f + 3 * .1f) / 4, (.3f + 3 * .2f) / 4}); });
  p.run();
  EXPECT_TRUE(p.wrote("Command parameters incomplete or invalid."));  // SP with weights 0
  point_is({.4f, .1f, .2f});
  EXPECT_EQ(p.e.editing.located_code, identity_code(4));
}

TEST_F(InTempDir, MovingCopyingAndExchangingAtoms) {
  auto names = [](const Structure& s) {
    std::string out;
    for (int n = 3; n <= s.atom_count; ++n) out += to_string(s.atom(n).name).substr(0, 1);
    return out;
  };
  struct Case {
    std::string command;
    std::string names;
    bool refused;
  } cases[] = {
      {"mvp 6 3", "DABC", false},   {"mvp 3 4", "ABCD", false},   {"mvp 3 5 4", "ABCD", true},
      {"mvp 3 4 7", "CDAB", false}, {"mvp 4 5 3", "BCAD", false}, {"cpg 4 9", "ABCDBCD", false},
      {"cpg 0 4", "ABCD", true},    {"xat 3 6", "DBCA", false},   {"xp 1 10000", "ABCD", true},
  };
  for (const Case& c : cases) {
    EditingProgram p(with({c.command}));
    p.run();
    EXPECT_EQ(names(p.s()), c.names) << c.command;
    EXPECT_EQ(p.wrote("ZV"), c.refused) << c.command;
  }
  EditingProgram x(with({"xp 3 6"}));
  x.run();
  expect_at(x.s(), 3, {.2f, .3f, .6f});
  EXPECT_EQ(to_string(x.s().atom(3).name), "A   ");
}

TEST_F(InTempDir, AFullAtomTableKeepsTheImagesMadeSoFar) {
  std::vector<std::string> lines = kCube;
  for (int i = 0; i < 12; ++i) lines.push_back("cpg;");
  lines.insert(lines.end(), {"@", "dg 3 5 3 90", "zg 3 5 3", "spg 3 5 3"});
  EditingProgram p(lines);
  p.hook([&p] {
    EXPECT_EQ(p.s().atom_count, kMaxAtoms);
    EXPECT_TRUE(p.wrote("Table for parameters full."));
    p.fe.output.clear();
  });
  p.run();
  EXPECT_EQ(p.s().atom_count, kMaxAtoms);
  int refusals = 0;
  for (const std::string& l : p.fe.output)
    refusals += l.find("Table for parameters full.") != std::string::npos;
  EXPECT_EQ(refusals, 3);
}

TEST_F(InTempDir, RefusalsLeaveTheAtomTableAsItWas) {
  const char* cases[] = {
      "dg 3 9 3 90", "dg 5 3 3 90", "dg 3 5 4 90",    "spg 3 5 4",
      "zg 0 5 3",    "xp 0 3",      "dgv 3 5 3 3 90", "dg 3 5 3 90 r; dgv 3 5 -9 3 90"};
  for (const char* command : cases) {
    EditingProgram p(with({"@", command}));
    std::vector<Vec3> before;
    p.hook([&] {
      for (int n = 1; n <= p.s().atom_count; ++n) before.push_back(p.s().atom(n).position());
    });
    p.run();
    EXPECT_TRUE(p.wrote("ZV")) << command;
    if (std::string(command).find(';') != std::string::npos) continue;
    ASSERT_EQ(p.s().atom_count, static_cast<int32_t>(before.size())) << command;
    for (int n = 1; n <= p.s().atom_count; ++n)
      expect_at(p.s(), n, before[static_cast<size_t>(n - 1)]);
  }
}

TEST_F(InTempDir, PointerEditingWithTheScriptedPointer) {
  // VM: two clicks 2 cm apart at scale 1 cm/A and depth 0 move the group by 2 A along x.
  EditingProgram p(with({"lgc 3", "@", "vm", "@", "pm"}));
  p.hook([&p] { p.click(5, 5).click(7, 5); });
  p.hook([&p] { p.click(14, 13); });
  p.run();
  expect_at(p.s(), 3, {.3f, .2f, .3f});
  EXPECT_NEAR(p.e.model.point_view[0], 2.0f, 1e-5f);
  EXPECT_NEAR(p.e.model.point_view[1], 1.0f, 1e-5f);
  // A cancelled pointer leaves everything.
  EditingProgram q(with({"lgc 3", "vm"}));
  q.run();
  expect_at(q.s(), 3, {.1f, .2f, .3f});
}

TEST_F(InTempDir, LabelsOfTheGroupAreRemoved) {
  EditingProgram p(
      with({"ba 1 1 .2", "3 0 0", "4 0 0", "", "ba 1 1 .2", "3 0 0", "", "lgc 3", "egcb"}));
  p.run();
  ASSERT_EQ(p.e.current_drawing().group_list.size(), 1u);
  const LabelRule* l = p.e.current_drawing().group_list[0].as<LabelRule>();
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->labels.size(), 1u);
  EXPECT_EQ(l->labels[0].code, identity_code(4));
}

}  // namespace
}  // namespace latix
