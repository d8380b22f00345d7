// Planes in atom slots: the vertex search on bodies whose corners and hit counts are known, the
// plane commands in a triclinic cell checked against values worked out here in double
// precision, and the refusals that leave the structure as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "commands/calls.h"
#include "editing_program.h"
#include "model/planes.h"
#include "temp_dir.h"
#include "triclinic_cell.h"

namespace latix {
namespace {

D3 from(const Vec3& v) {
  return {v[0], v[1], v[2]};
}

double last_number(const std::string& line) {
  std::istringstream in(line.substr(line.find_last_of(" :=") + 1));
  double v = 0;
  in >> v;
  return v;
}

// A cubic cell of edge 10 with an atom at the origin in slot 1, then the given lines.
std::vector<std::string> cubic(std::vector<std::string> more) {
  std::vector<std::string> lines = {"z 10", "sy x,y,z", "at 0 0 0 .3 O 1"};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// The atoms a vertex search appended, as fractional positions.
std::vector<Vec3> corners(const Structure& s, int first) {
  std::vector<Vec3> out;
  for (int n = first; n <= s.atom_count; ++n) {
    EXPECT_EQ(to_string(s.atom(n).name), "EBNE");
    EXPECT_EQ(to_string(s.atom(n).ext), "SCHN");
    EXPECT_FLOAT_EQ(s.atom(n).r, 0.3f);
    out.push_back(s.atom(n).position());
  }
  return out;
}

bool holds(const std::vector<Vec3>& points, const Vec3& p) {
  for (const Vec3& q : points)
    if (std::fabs(q[0] - p[0]) < 1e-5f && std::fabs(q[1] - p[1]) < 1e-5f &&
        std::fabs(q[2] - p[2]) < 1e-5f)
      return true;
  return false;
}

TEST_F(InTempDir, CubeOfSixPlanesHasEightCornersAndFourHitsPerPlane) {
  EditingProgram p(cubic({"eml 1 0 0 5", "eml -1 0 0 5", "eml 0 1 0 5", "eml 0 -1 0 5",
                          "eml 0 0 1 5", "eml 0 0 -1 5", "gesp 1 2 7"}));
  p.run();
  const Structure& s = p.s();
  const std::vector<Vec3> c = corners(s, 8);
  ASSERT_EQ(c.size(), 8u);
  for (float x : {-.5f, .5f})
    for (float y : {-.5f, .5f})
      for (float z : {-.5f, .5f}) EXPECT_TRUE(holds(c, {x, y, z})) << x << " " << y << " " << z;
  for (int m = 2; m <= 7; ++m) {
    EXPECT_EQ(s.atom(m).colour, 4) << m;
    EXPECT_FLOAT_EQ(s.atom(m).aux, -5.0f) << m;  // the side of the origin
  }
  EXPECT_EQ(p.e.planes.first_vertex_atom, 8);
}

// The octahedron |x| + |y| + |z| <= 5 A: four faces meet at each corner, so each corner is
// found through the four triples of its faces and appended once, and each face, with three
// corners met through three triples each, counts nine hits.
TEST_F(InTempDir, CornersWhereFourFacesMeetAreAppendedOnceAndCountedPerTriple) {
  std::vector<std::string> lines;
  const double d = 5 / std::sqrt(3.0);
  for (int h : {-1, 1})
    for (int k : {-1, 1})
      for (int l : {-1, 1}) {
        std::ostringstream line;
        line.precision(9);
        line << "eml " << h << " " << k << " " << l << " " << d;
        lines.push_back(line.str());
      }
  lines.push_back("gesp 1 2 9");
  EditingProgram p(cubic(lines));
  p.run();
  const Structure& s = p.s();
  const std::vector<Vec3> c = corners(s, 10);
  ASSERT_EQ(c.size(), 6u);
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {-.5f, .5f}) {
      Vec3 v{0, 0, 0};
      v[static_cast<size_t>(axis)] = sign;
      EXPECT_TRUE(holds(c, v)) << axis << " " << sign;
    }
  for (int m = 2; m <= 9; ++m) EXPECT_EQ(s.atom(m).colour, 9) << m;
}

TEST_F(InTempDir, VertexSearchRefusalsAndItsEnds) {
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    std::string wrote;
    int atoms;  // atom count at the end
  };
  const std::vector<Case> cases = {
      {"a point on a plane",
       {"eml 1 0 0 5", "eml -1 0 0 5", "eml 0 1 0 5", "eml 0 -1 0 0", "gesp 1 2 5"},
       "The point p may not lay on one of the planes (   5).",
       5},
      {"fewer than three planes", {"eml 1 0 0 5", "eml 0 1 0 5", "gesp 1 2 3"}, "ZVEHND 347", 3},
      {"a range beyond the table", {"eml 1 0 0 5", "gesp 1 2 100000"}, "ZVEHND 347", 2},
      {"parallel planes only", {"eml 1 0 0 5", "eml 1 0 0 4", "eml 1 0 0 3", "gesp 1 2 4"}, "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditingProgram p(cubic(c.lines));
    p.run();
    if (!c.wrote.empty()) EXPECT_TRUE(p.wrote(c.wrote));
    EXPECT_EQ(p.s().atom_count, c.atoms);
  }
}

TEST_F(InTempDir, VertexSearchStopsAtAFullTableKeepingWhatItAppended) {
  EditingProgram p(cubic({"eml 1 0 0 5", "eml -1 0 0 5", "eml 0 1 0 5", "eml 0 -1 0 5",
                          "eml 0 0 1 5", "eml 0 0 -1 5", "@", "gesp 1 2 7"}));
  // Room for three corners.
  p.hook([&p] { p.s().atom_count = kMaxAtoms - 3; });
  p.run();
  EXPECT_TRUE(p.wrote("ZVEHND 388 - Table of codes full."));
  EXPECT_EQ(p.s().atom_count, kMaxAtoms);
  EXPECT_EQ(to_string(p.s().atom(kMaxAtoms).name), "EBNE");
}

TEST(VertexSearch, SkipsPlanesWithoutNormalsAndStopsWhenAsked) {
  // The cube, with planes without a normal among them (empty slots).
  std::vector<Plane> planes;
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {-1.0f, 1.0f}) {
      Plane p;
      p.normal[static_cast<size_t>(axis)] = sign;
      p.distance = 1;
      planes.push_back(p);
      planes.push_back({{0, 0, 0}, -0.3f});
    }
  const SideSigns signs = side_signs(planes, {0, 0, 0}, 0.001f);
  ASSERT_FALSE(signs.on_plane);
  int found = 0;
  EXPECT_EQ(find_body_vertices(planes, signs.sides, 0.001f,
                               [&found](const BodyVertex&) { return ++found < 8; }),
            VertexSearchEnd::kStopped);
  EXPECT_EQ(found, 8);
  found = 0;
  EXPECT_EQ(find_body_vertices(
                planes, signs.sides, 0.001f, [&found](const BodyVertex&) { return ++found > 0; },
                [] { return true; }),
            VertexSearchEnd::kInterrupted);
  EXPECT_EQ(found, 0);
}

// Atoms 3..7 of a triclinic cell (slots 1, 2 hold two atoms at the origin).
const std::vector<D3> kSites = {
    {.1, .2, .3}, {.4, .1, .2}, {.3, .5, .1}, {.2, .3, .6}, {.7, .6, .5}};

std::vector<std::string> triclinic(std::vector<std::string> more) {
  std::vector<std::string> lines = triclinic_lines(kSites);
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

TEST_F(InTempDir, PlaneCommandsAgreeWithTheCellWorkedOutHere) {
  const Frame f(5, 6, 7, 80, 85, 95);
  std::vector<D3> x;
  for (const D3& s : kSites) x.push_back(f.at(s));
  // Slot 8: the plane through atoms 3, 4, 5; slot 9: (1 2 -1) at 1.5 A; slot 10: (0 1 1)
  // through atom 6; slot 11: (1 0 0) at 2 A.
  EditingProgram p(
      triclinic({"ep 3 4 5 8 pl 1", "eml 1 2 -1 1.5", "emp 0 1 1 6", "eml 1 0 0 2", "lep 8 6", "@",
                 "wee 8 9", "@", "pve 6 7 8", "@", "peee 9 10 11", "@", "enp 6 7 .25 bi 1", "@"}));
  const auto close_to = [](const D3& got, const D3& want, double tol) {
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << i;
  };
  const auto plane_is = [&](int slot, const D3& n, double d) {
    const Atom& a = p.s().atom(slot);
    close_to(from(a.position()), n, 2e-6);
    EXPECT_NEAR(a.r, d, 2e-5) << slot;
  };
  const auto point_is = [&](const D3& want) {
    close_to(from(p.s().basis * p.e.model.point), want, 2e-5);
  };
  // EP: the normal turned so that d >= 0.
  D3 n8 = unit(crossp(sub(x[1], x[0]), sub(x[2], x[0])));
  double d8 = dotp(n8, x[0]);
  if (d8 < 0) {
    n8 = {-n8[0], -n8[1], -n8[2]};
    d8 = -d8;
  }
  const D3 n9 = f.normal(1, 2, -1), n11 = f.normal(1, 0, 0);
  D3 n10 = f.normal(0, 1, 1);
  double d10 = dotp(n10, x[3]);
  if (d10 < 0) {
    n10 = {-n10[0], -n10[1], -n10[2]};
    d10 = -d10;
  }
  p.hook([&] {
    plane_is(8, n8, d8);
    EXPECT_EQ(to_string(p.s().atom(8).name), "pl  ");
    EXPECT_EQ(to_string(p.s().atom(8).type), "PL  ");
    plane_is(9, n9, 1.5);
    plane_is(10, n10, d10);
    plane_is(11, n11, 2);
    EXPECT_EQ(p.s().atom_count, 11);
    const double lep = std::fabs(dotp(n8, x[3]) - d8);
    EXPECT_NEAR(last_number(p.line_with("Distance =")), lep, 0.006);
    EXPECT_NEAR(last_distance(p.e), lep, 2e-5);
  });
  p.hook([&] {
    const double wee = std::acos(dotp(n8, n9)) * 180 / 3.14159265358979323846;
    EXPECT_NEAR(last_number(p.line_with("Angle:")), wee, 0.006);
    EXPECT_NEAR(p.e.model.last_angle, wee, 1e-3);
  });
  p.hook([&] {
    // PVE: atom 6 + t (atom 7 - atom 6) on plane 8.
    const D3 w = sub(x[4], x[3]);
    const double t = (d8 - dotp(n8, x[3])) / dotp(n8, w);
    point_is({x[3][0] + t * w[0], x[3][1] + t * w[1], x[3][2] + t * w[2]});
  });
  p.hook([&] {
    // PEEE: the point on planes 9, 10 and 11.
    const D3 got = from(p.s().basis * p.e.model.point);
    EXPECT_NEAR(dotp(n9, got), 1.5, 2e-5);
    EXPECT_NEAR(dotp(n10, got), d10, 2e-5);
    EXPECT_NEAR(dotp(n11, got), 2, 2e-5);
  });
  p.hook([&] {
    // ENP: perpendicular to 6 -> 7 through the point three quarters of the way.
    const D3 w = sub(x[4], x[3]);
    D3 n = unit(w);
    const D3 q{x[3][0] + .75 * w[0], x[3][1] + .75 * w[1], x[3][2] + .75 * w[2]};
    double d = dotp(n, q);
    if (d < 0) {
      n = {-n[0], -n[1], -n[2]};
      d = -d;
    }
    plane_is(12, n, d);
    EXPECT_EQ(to_string(p.s().atom(12).name), "bi  ");
    EXPECT_EQ(to_string(p.s().atom(12).ext), "1   ");
  });
  p.run();
}

TEST_F(InTempDir, PlanesAndPointsConvertBothWays) {
  // CVNK turns atom 4 into the plane through it perpendicular to its direction; CVNT turns it
  // back into the point; EL puts the point register there; ESP makes the plane again from it.
  EditingProgram p(triclinic({"cvnk 4 4", "@", "el 4", "cvnt 4 4", "@", "esp 8 pt", "@"}));
  const Frame f(5, 6, 7, 80, 85, 95);
  const D3 x = f.at(kSites[1]);
  const double len = std::sqrt(dotp(x, x));
  const auto plane_is = [&](int slot) {
    const Atom& a = p.s().atom(slot);
    const D3 n = unit(x);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(a.position()[i], n[i], 2e-6);
    EXPECT_NEAR(a.r, len, 2e-5);
  };
  p.hook([&] { plane_is(4); });
  p.hook([&] {
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(p.s().atom(4).position()[i], kSites[1][i], 2e-6);
      EXPECT_NEAR(p.e.model.point[i], kSites[1][i], 2e-6);
    }
    EXPECT_FLOAT_EQ(p.s().atom(4).r, 0.3f);
  });
  p.hook([&] { plane_is(8); });
  p.run();
}

TEST_F(InTempDir, PlaneEdgeCases) {
  EditingProgram p(cubic({"at .5 .5 0 .3 O 2", "at 1 1 0 .3 O 3", "at .2 .3 -.4 .3 O 4", "ep 1 2 3",
                          "eml 0 0 1 5", "@", "el 5", "@", "face 0 0 1 1", "emp 0 0 1 4", "wee 6 7",
                          "enp 2 2", "peee 5 6 6", "pve 1 2 5", "cvnk 1 1", "@"}));
  p.hook([&p] {
    EXPECT_EQ(p.s().atom_count, 5);  // the collinear plane was refused
    EXPECT_TRUE(p.wrote("ZVEHND  93 - Zero vector or vectors coplanar."));
    EXPECT_EQ(p.s().atom(5).position(), (Vec3{0, 0, 1}));
    EXPECT_FLOAT_EQ(p.s().atom(5).r, 5.0f);
    EXPECT_EQ(to_string(p.s().atom(5).name), "UNDF");
  });
  p.hook([&p] {
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(p.e.model.point[i], i == 2 ? 0.5f : 0.0f, 1e-6f);
  });
  p.run();
  const Structure& s = p.s();
  EXPECT_FLOAT_EQ(s.atom(6).r, 10.0f);  // FACE: d times FACF
  // EMP through a point below the origin: the normal turns, d = -n.X.
  EXPECT_EQ(s.atom(7).position(), (Vec3{0, 0, -1}));
  EXPECT_NEAR(s.atom(7).r, 4.0f, 1e-6f);
  EXPECT_EQ(p.line_with("Angle:"), "Angle: 180.00");
  EXPECT_EQ(s.atom_count, 7);
  EXPECT_TRUE(p.wrote("ZVEHND 581 - Zero vector or vectors coplanar."));  // ENP with c1 = c2
  EXPECT_TRUE(p.wrote("ZVEHND 232 - Point does not exist."));             // parallel planes
  EXPECT_TRUE(p.wrote("ZVEHND 302 - Point does not exist."));             // line in the plane
  EXPECT_TRUE(p.wrote("ZVEHND 631 - Zero vector or vectors coplanar."));  // atom at the origin
  EXPECT_EQ(s.atom(1).position(), (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace latix
