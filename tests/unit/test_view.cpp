// The view: orientations from codes and lattice planes on oblique cells, the view stack, the
// commands that move the centre or turn the view to a target, and the orientation lines of the
// structure file.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/view_calls.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "temp_dir.h"

namespace latix {
namespace {

struct Program {
  ScriptFrontEnd fe;
  Engine e;
  explicit Program(std::vector<std::string> lines) : fe(std::move(lines)), e(fe, all_commands()) {
    e.run();
  }
  const Structure& s() { return e.current(); }
  // View coordinates of an atom number or a code (as an integer, not its printed form).
  Vec3 view_of(int32_t code) {
    return view_frame(s(), code_position(s(), resolve_code(s(), code).code));
  }
  Vec3 view_of_direction(const Vec3& frac) { return s().view * frac; }
  bool wrote(const std::string& line) {
    for (const std::string& l : fe.output)
      if (l == line) return true;
    return false;
  }
};

void expect_orthonormal(const Mat3& o) {
  const Mat3 p = o * transpose(o);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p(r, c), r == c ? 1.0f : 0.0f, 1e-5f) << r << c;
  Mat3 inverse;
  EXPECT_NEAR(invert(o, inverse), 1.0f, 1e-5f);
}

Vec3 minus(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

const std::vector<std::string> kAtoms = {
    "sy x,y,z",           "at .1 .2 .3 .5 A 1", "at .4 .1 .2 .5 B 1",
    "at .3 .5 .1 .5 C 1", "at .2 .3 .6 .5 D 1",
};

std::vector<std::string> with_atoms(const std::string& cell, std::vector<std::string> more) {
  std::vector<std::string> lines{cell};
  lines.insert(lines.end(), kAtoms.begin(), kAtoms.end());
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

const char* const kObliqueCells[] = {"z 5 6 7 90 110 90", "z 4.9 4.9 5.4 90 90 120",
                                     "z 5 6 7 70 100 115"};

// K with three codes puts the screen x axis from cx1 to cx2; with five codes the y axis lies in
// the plane of the two directions on the side of cy1 -> cy2. The centre is cur's position, here
// away from the origin, and the codes carry lattice translations.
TEST(View, KTurnsTheScreenAxesAlongTheCodesOnObliqueCells) {
  for (const char* cell : kObliqueCells) {
    SCOPED_TRACE(cell);
    {
      Program r(with_atoms(cell, {"k 1 2 356501"}));
      expect_orthonormal(r.e.model.orientation);
      EXPECT_EQ(r.s().view_centre, (Vec3{0.1f, 0.2f, 0.3f}));
      const Vec3 x = minus(r.view_of(make_code(3, 5, 6, 5, 1)), r.view_of(2));
      EXPECT_GT(x[0], 0.1f);
      EXPECT_NEAR(x[1], 0, 1e-5f);
      EXPECT_NEAR(x[2], 0, 1e-5f);
      const Vec3 c = r.view_of(1);
      for (float v : c) EXPECT_NEAR(v, 0, 1e-5f);
    }
    {
      Program r(with_atoms(cell, {"k 4 2 3 1 465501"}));
      expect_orthonormal(r.e.model.orientation);
      const Vec3 x = minus(r.view_of(3), r.view_of(2));
      EXPECT_GT(x[0], 0.1f);
      EXPECT_NEAR(x[1], 0, 1e-5f);
      EXPECT_NEAR(x[2], 0, 1e-5f);
      const Vec3 y = minus(r.view_of(make_code(4, 6, 5, 5, 1)), r.view_of(1));
      EXPECT_GT(y[1], 0.1f);
      EXPECT_NEAR(y[2], 0, 1e-5f);
      for (float v : r.view_of(4)) EXPECT_NEAR(v, 0, 1e-5f);
    }
  }
}

// KML looks along the normal of the lattice plane: lattice vectors in the plane have view
// depth 0; x runs along cx1 -> cx2 when that lies in the plane, and the x axis of the default
// direction lies in the plane as well.
TEST(View, KmlLooksAlongThePlaneNormalOfAHexagonalCell) {
  struct Case {
    const char* command;
    Vec3 in_plane1, in_plane2;  // lattice vectors in the plane
    bool x_along_codes;         // cx1 -> cx2 is atom 1 -> atom 1 + c
  };
  const Case cases[] = {
      {"kml 1 1 0 1 1 155601", {1, -1, 0}, {0, 0, 1}, true},
      {"kml 1 0 0 1 1 155601", {0, 1, 0}, {0, 0, 1}, true},
      {"kml 1 1 1", {1, -1, 0}, {0, 1, -1}, false},
      {"kml 2 -1 3 2", {1, 2, 0}, {0, 3, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Program r(with_atoms("z 4.9 4.9 5.4 90 90 120", {c.command}));
    expect_orthonormal(r.e.model.orientation);
    EXPECT_NEAR(r.view_of_direction(c.in_plane1)[2], 0, 1e-4f);
    EXPECT_NEAR(r.view_of_direction(c.in_plane2)[2], 0, 1e-4f);
    if (c.x_along_codes) {
      const Vec3 x = r.view_of_direction({0, 0, 1});
      EXPECT_NEAR(x[0], 5.4f, 1e-4f);
      EXPECT_NEAR(x[1], 0, 1e-4f);
      for (float v : r.view_of(1)) EXPECT_NEAR(v, 0, 1e-5f);
    }
  }
  // the x axis of the default direction lies in the plane: it has no component along the normal
  Program r(with_atoms("z 4.9 4.9 5.4 90 90 120", {"kml 0 0 1"}));
  const Mat3& o = r.e.model.orientation;
  EXPECT_NEAR(o(2, 2), 1.0f, 1e-5f);  // (0 0 1) of a hexagonal cell: the normal is Cartesian z
}

TEST(View, KmlWithoutANormalIsRefusedAndTheViewStays) {
  Program r(with_atoms("z 4.9 4.9 5.4 90 90 120", {"k 1 2 3", "kml 0 0 0 1 2 3"}));
  EXPECT_TRUE(r.wrote("ZVK    480 - Zero vector or vectors coplanar."));
  const Vec3 x = minus(r.view_of(3), r.view_of(2));
  EXPECT_NEAR(x[1], 0, 1e-5f);
}

// The view stack holds one entry: a second push overflows and keeps the first, the next pop
// only counts down, the one after restores the first entry; then the stack is empty.
TEST(View, StackHoldsOneEntry) {
  Program r(with_atoms("z 5 6 7 90 110 90", {"k 1 2 3"}));
  Engine& e = r.e;
  const Mat3 first = e.model.orientation;
  const Vec3 centre = e.current().view_centre;
  const Mat3 view = e.current().view;
  r.fe.output.clear();
  EXPECT_TRUE(push_view(e));
  rotate_view(e, 3, 30);
  EXPECT_FALSE(push_view(e));
  e.current().view_centre = {0, 0, 0};
  EXPECT_FALSE(pop_view(e));
  EXPECT_NE(e.model.orientation, first);
  EXPECT_TRUE(pop_view(e));
  EXPECT_EQ(e.model.orientation, first);
  EXPECT_EQ(e.current().view_centre, centre);
  EXPECT_EQ(e.current().view, view);
  EXPECT_FALSE(pop_view(e));
  EXPECT_EQ(r.fe.output, (std::vector<std::string>{"ZVK0574 - Stack overflow.",
                                                   "ZVK0590 - Stackpointer out of range.",
                                                   "ZVK0595 - Stack empty."}));
}

// rotate_view turns the picture counter-clockwise about the screen axis, seen from its
// positive end; it is the turn of DK.
TEST(View, RotateViewTurnsThePictureLikeDk) {
  Program r(with_atoms("z 5 6 7 90 110 90", {"k 1 2 3 4 1", "dk 1 25"}));
  Program s(with_atoms("z 5 6 7 90 110 90", {"k 1 2 3 4 1"}));
  rotate_view(s.e, 1, 25);
  EXPECT_EQ(r.e.model.orientation, s.e.model.orientation);
  // seen from +z, the x axis turns toward +y
  Mat3 o;
  o = screen_rotation(3, 90) * o;
  EXPECT_NEAR((o * Vec3{1, 0, 0})[1], 1.0f, 1e-6f);
  rotate_view(s.e, 4, 25);  // no such axis: nothing changes
  rotate_view(r.e, 1, 0);
  EXPECT_EQ(r.e.model.orientation, s.e.model.orientation);
}

// DKSV turns about the screen z axis so that c1 stands straight above c0 on the page, with the
// perspective of each point's depth.
TEST(View, DksvPutsTheSecondCodeStraightAboveTheFirst) {
  for (const char* d : {"dk 1 35", "dk 2 -140"}) {
    SCOPED_TRACE(d);
    Program r(with_atoms("z 5 6 7 90 110 90", {"k 1 2 3 4 1", d, "dksv 2 3"}));
    const float dist = r.e.settings.viewing_distance;
    auto page = [&](int32_t code) {
      const Vec3 v = r.view_of(code);
      const float p = dist / (dist - v[2]);
      return std::array<float, 2>{p * v[0], p * v[1]};
    };
    const auto p0 = page(2), p1 = page(3);
    EXPECT_NEAR(p0[0], p1[0], 1e-4f);
    EXPECT_GT(p1[1], p0[1]);
  }
}

// KOC brings the code to the screen centre; the centre's depth is the front of the set.
TEST(View, KocCentresTheCodeInFrontOfTheSet) {
  Program r(with_atoms("z 5 6 7 90 110 90", {"aci 1 4", "k 1 2 3 4 1", "dk 2 30", "koc 3"}));
  const Vec3 c = r.view_of(3);
  EXPECT_NEAR(c[0], 0, 1e-5f);
  EXPECT_NEAR(c[1], 0, 1e-5f);
  float front = -1e9f;
  for (int32_t n = 1; n <= 4; ++n) front = std::max(front, r.view_of(n)[2]);
  EXPECT_NEAR(front, 0, 1e-5f);
}

// KTG: the view coordinates of the atoms become their Cartesian coordinates; R writes them over
// the atoms, otherwise they are appended with their names.
TEST(View, KtgTakesTheViewCoordinatesAsCartesianCoordinates) {
  const std::vector<std::string> view{"k 1 2 3 4 1", "dk 3 20"};
  Program before(with_atoms("z 5 6 7 90 110 90", view));
  for (const char* command : {"ktg 2 3", "ktg 2 3 r"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> more = view;
    more.push_back(command);
    Program r(with_atoms("z 5 6 7 90 110 90", more));
    const bool replace = std::string(command).back() == 'r';
    EXPECT_EQ(r.s().atom_count, replace ? 4 : 6);
    for (int32_t n = 2; n <= 3; ++n) {
      const int32_t made = replace ? n : n + 3;
      const Vec3 cart = r.s().basis * r.s().atom(made).position();
      const Vec3 want = before.view_of(n);
      for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(cart[i], want[i], 1e-4f) << n << i;
      EXPECT_EQ(r.s().atom(made).name, before.s().atom(n).name);
    }
  }
}

// Orientation lines: run on a fresh program they rebuild O within the rounding of F8.2, and the
// rebuilt O gives the same lines again, also near the turn of 90 degrees where one set of three
// angles loses one of them, and near the 45-degree border between the two orders.
TEST(View, OrientationLinesRebuildTheOrientationAndAreWrittenAgainAlike) {
  std::vector<std::vector<std::string>> views = {
      {},
      {"dk 2 90"},
      {"dk 2 -90"},
      {"dk 1 30", "dk 2 90", "dk 3 20"},
      {"dk 1 30", "dk 3 90", "dk 2 20"},
      {"dk 2 45.004"},
      {"dk 2 45.006"},
      {"dk 1 10", "dk 2 45.005", "dk 3 -7"},
      {"dk 1 180"},
      {"dk 3 -180", "dk 2 -179.999"},
      {"k 1 2 3 4 1"},
      {"imat 0 0 1 1 0 0 0 1 0"},
      {"imat 0 1 0 0 0 1 1 0 0"},
      {"imat 0 -1 0 0 0 1 -1 0 0"},
      {"imat 0.0000012 1 0 0 0 1 1 0 -0.0000012"},
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<float> angle(-180, 180);
  std::uniform_int_distribution<int> axis(1, 3);
  for (int i = 0; i < 40; ++i) {
    std::vector<std::string> turns;
    for (int t = 0; t < 4; ++t)
      turns.push_back("dk " + std::to_string(axis(random)) + " " + std::to_string(angle(random)));
    views.push_back(turns);
  }
  for (int i = 0; i < 40; ++i)  // close to the lost angle of both orders
    views.push_back({"k 1 2 3 4 1", "dk 1 " + std::to_string(angle(random)),
                     "dk " + std::string(i % 2 ? "2" : "3") + " " +
                         std::to_string(90.0f + (angle(random) / 40000.0f)),
                     "dk " + std::string(i % 2 ? "3" : "2") + " " + std::to_string(angle(random))});
  for (const auto& v : views) {
    std::string trace;
    for (const std::string& l : v) trace += l + "; ";
    SCOPED_TRACE(trace);
    Program r(with_atoms("z 5 6 7 90 110 90", v));
    const Mat3& o = r.e.model.orientation;
    const std::vector<std::string> lines = orientation_section(o);
    ASSERT_EQ(lines.size(), 3u);
    Program again(lines);
    const Mat3& rebuilt = again.e.model.orientation;
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(rebuilt.a[i], o.a[i], 3e-4f) << i;
    EXPECT_EQ(orientation_section(rebuilt), lines);
  }
  EXPECT_EQ(orientation_section(Mat3::identity()),
            (std::vector<std::string>{"DK 1    0.00", "DK 2    0.00", "DK 3    0.00"}));
}

// Through the files: PUTC, GET on a fresh program, PUTC again gives the same file, and the
// orientation is back.
using ViewFile = InTempDir;
TEST_F(ViewFile, OrientationSurvivesTheStructureFile) {
  Program r(with_atoms("z 5 6 7 90 110 90", {"k 1 2 3 4 1", "dk 2 63.7", "putc 'first.lxf'"}));
  Program again({"get 'first'", "putc 'second.lxf'"});
  EXPECT_EQ(slurp("first.lxf"), slurp("second.lxf"));
  for (size_t i = 0; i < 9; ++i)
    EXPECT_NEAR(again.e.model.orientation.a[i], r.e.model.orientation.a[i], 3e-4f) << i;
  for (size_t i = 0; i < 9; ++i)
    EXPECT_NEAR(again.e.structures[0].view.a[i], r.e.structures[0].view.a[i], 3e-3f) << i;
}

}  // namespace
}  // namespace latix
