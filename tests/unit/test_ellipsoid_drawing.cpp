// Thermal ellipsoids in the ORTEP mode: the primitive stream of projected ellipsoids, sticks
// clipped at their boundary and the messages of ellipsoids that cannot be drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/plot_execution.h"
#include "core/format.h"
#include "drawing/ellipsoid.h"
#include "drawing/plot_executor.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"

namespace latix {
namespace {

struct Session {
  ScriptFrontEnd fe;
  Engine e{fe, all_commands()};
  explicit Session(std::vector<std::string> lines) : fe(std::move(lines)) { e.run(); }
  std::vector<PrimitiveCall> picture() const {
    auto it =
        std::find_if(fe.primitives.rbegin(), fe.primitives.rend(),
                     [](const PrimitiveCall& p) { return p.kind == Primitive::kBeginPicture; });
    if (it == fe.primitives.rend()) return {};
    return {it.base() - 1, fe.primitives.end()};
  }
  bool wrote(const std::string& text) const {
    return std::find(fe.output.begin(), fe.output.end(), text) != fe.output.end();
  }
};

// Atoms A (0,0,0), B (1 A along x), C (2 A along y) in a cubic cell of 10 A, all numbered from 1,
// their codes listed; parallel projection; then `more`.
std::vector<std::string> atoms(std::vector<std::string> more) {
  std::vector<std::string> lines = {
      "z 10 10 10",       "sy x,y,z",         "spst 1",  "at 0 0 0 .5 A 1",
      "at .1 0 0 .5 B 1", "at 0 .2 0 .5 C 1", "aci 1 3", "h 0"};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

struct Polygon {
  std::vector<Point2> corners;
  Point2 centre() const {
    Point2 c{0, 0};
    for (const Point2& p : corners) {
      c.x += p.x / static_cast<float>(corners.size());
      c.y += p.y / static_cast<float>(corners.size());
    }
    return c;
  }
};

// Every corner lies on the ellipse of half extents hx, hy along the page axes.
void expect_on_ellipse(const Polygon& p, float hx, float hy) {
  const Point2 centre = p.centre();
  for (const Point2& q : p.corners) {
    const float dx = (q.x - centre.x) / hx, dy = (q.y - centre.y) / hy;
    EXPECT_NEAR(dx * dx + dy * dy, 1.0f, 1e-3f);
  }
}

// The filled polygons of a picture, in order.
std::vector<Polygon> polygons(const std::vector<PrimitiveCall>& pic) {
  std::vector<Polygon> out;
  for (const PrimitiveCall& c : pic) {
    if (c.kind == Primitive::kStartPolygon) out.push_back({{*c.get<Point2>()}});
    if (c.kind == Primitive::kAddPolygonPoint) out.back().corners.push_back(*c.get<Point2>());
  }
  return out;
}

float distance(const Point2& a, const Point2& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

constexpr float kFactor = 1.54f;  // the drawing factor WFKT x F at start

TEST(Ellipsoids, OutlineIsTheProjectionScaledByTheDrawingFactor) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    float half_x, half_y;  // the outline's half extents along the page axes (A)
  } cases[] = {
      {"sphere", {"tl .01 .01 .01 0 0 0 8"}, 0.1f, 0.1f},
      {"seen along its long axis", {"tl .01 .01 .09 0 0 0 8"}, 0.1f, 0.1f},
      {"seen across its long axis", {"tl .01 .01 .09 0 0 0 8", "dk 1 90"}, 0.1f, 0.3f},
      {"long axis along the page x", {"tl .09 .01 .04 0 0 0 8"}, 0.3f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = {"z 10 10 10", "sy x,y,z", "spst 1", "at 0 0 0 .5 A 1"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.insert(lines.end(),
                 {"at .1 .1 .1 .5 B 1", "aci 1 2", "h 0", "ortp 1", "pk 1 2 30", "bf", "epu"});
    Session s(lines);
    const std::vector<Polygon> p = polygons(s.picture());
    ASSERT_EQ(p.size(), 2u);
    const float scale = s.e.drawing.scale;
    // atom A: its ellipsoid; atom B (no axes): the outline circle of radius r
    expect_on_ellipse(p[0], scale * kFactor * c.half_x, scale * kFactor * c.half_y);
    for (const Point2& q : p[1].corners)
      EXPECT_NEAR(distance(q, p[1].centre()), scale * 0.5f, 1e-3f);
    EXPECT_TRUE(s.fe.output.empty() || s.fe.output.back().rfind("ZV", 0) != 0)
        << s.fe.output.back();
  }
}

TEST(Ellipsoids, WithoutTheOrtepModeAtomsKeepTheirOutlines) {
  Session s(atoms({"tl .01 .01 .09 0 0 0 8", "pk 1 3 30", "bf", "epu"}));
  for (const Polygon& p : polygons(s.picture()))
    for (const Point2& q : p.corners)
      EXPECT_NEAR(distance(q, p.centre()), s.e.drawing.scale * 0.5f, 1e-3f);
}

TEST(Ellipsoids, PrincipalEllipsesAndOctantFollowTheBlock) {
  // block 1: inner lines in colour 4, thickness 2; octant filled with pattern 5
  Session s({"z 10 10 10", "sy x,y,z", "spst 1", "at 0 0 0 .5 A 1 1", "tl .01 .02 .03 0 0 0 8",
             "at .2 .2 .2 .5 B 1", "aci 1 2", "h 0", "ortp 1",
             "atf 1 15 3 15 0 15 0 1000 5 4 2 4 0 8 0 0 0 0", "pk 1 1 30", "bf", "epu"});
  const std::vector<PrimitiveCall> pic = s.picture();
  ASSERT_EQ(polygons(pic).size(), 2u);  // the outline, then the octant
  const float scale = s.e.drawing.scale;
  // three halves of principal ellipses and three semi-axes, each a line of its own
  EXPECT_EQ(std::count_if(pic.begin(), pic.end(),
                          [](const PrimitiveCall& c) { return c.kind == Primitive::kMoveTo; }),
            6);
  bool pattern = false;
  for (const PrimitiveCall& c : pic)
    if (const FillPolygon* f = c.get<FillPolygon>(); f && f->pattern == 5) pattern = true;
  EXPECT_TRUE(pattern);
  // The arcs and axes stay within the outline: no point beyond the longest projected semi-axis.
  const Point2 centre = polygons(pic)[0].centre();
  for (const PrimitiveCall& c : pic)
    if (c.kind == Primitive::kDrawTo)
      EXPECT_LE(distance(*c.get<Point2>(), centre), scale * kFactor * std::sqrt(0.03f) + 1e-3f);
}

// The page centre of a code in the picture just drawn (parallel projection).
Point2 page_centre(Session& s, int32_t code) {
  const Structure& st = s.e.current();
  const std::vector<Vec3> v = entry_view_positions(st);
  const Page page = current_page(s.e);
  for (size_t i = 0; i < st.codes.size(); ++i)
    if (st.codes[i] == code)
      return {page.origin_x + page.scale * v[i][0], page.origin_y + page.scale * v[i][1]};
  ADD_FAILURE() << "code " << code << " not listed";
  return {0, 0};
}

TEST(Ellipsoids, SticksEndAtTheEllipsoidBoundary) {
  // A is a sphere of 0.1 A, B is stretched along the bond (0.3 A along x); C has no ellipsoid.
  Session s(atoms({"tf A 1 .01 .01 .01 0 0 0 8", "tf B 1 .09 .01 .01 0 0 0 8", "ortp 1",
                   "pk 1 3 30", "vb 1 3 1 3 0 2.1 .02", "bf", "epu"}));
  std::vector<Polygon> sticks;
  for (const Polygon& p : polygons(s.picture()))
    if (p.corners.size() == 4) sticks.push_back(p);
  ASSERT_EQ(sticks.size(), 2u);  // A-B at 1 A and A-C at 2 A; B-C at 2.24 A is too long
  const float scale = s.e.drawing.scale;
  const Point2 a = page_centre(s, identity_code(1)), b = page_centre(s, identity_code(2)),
               c = page_centre(s, identity_code(3));
  // the distance of each end of a stick from the nearer of two atom centres, nearer end first
  auto cuts = [](const Polygon& q, const Point2& x, const Point2& y) {
    Point2 e1{(q.corners[0].x + q.corners[3].x) / 2, (q.corners[0].y + q.corners[3].y) / 2};
    Point2 e2{(q.corners[1].x + q.corners[2].x) / 2, (q.corners[1].y + q.corners[2].y) / 2};
    if (distance(e1, x) > distance(e2, x)) std::swap(e1, e2);
    return std::pair<float, float>{distance(e1, x), distance(e2, y)};
  };
  const Polygon& ab = std::fabs(sticks[0].corners[0].y - sticks[0].corners[1].y) < 1e-3f
                          ? sticks[0]
                          : sticks[1];  // A-B runs along the page x
  const Polygon& ac = &ab == &sticks[0] ? sticks[1] : sticks[0];
  const auto [at_a, at_b] = cuts(ab, a, b);
  EXPECT_NEAR(at_a, scale * kFactor * 0.1f, 1e-3f);
  EXPECT_NEAR(at_b, scale * kFactor * 0.3f, 1e-3f);
  // A-C: the ellipsoid at A, the outline circle (radius 0.5 A, stick half width 0.02 A) at C
  const auto [at_a2, at_c] = cuts(ac, a, c);
  EXPECT_NEAR(at_a2, scale * kFactor * 0.1f, 1e-3f);
  EXPECT_NEAR(at_c, scale * std::sqrt(0.25f - 0.0004f), 1e-3f);
}

TEST(Ellipsoids, EllipsoidsThatCannotBeDrawnAreSaidAndOutlined) {
  // GTF with a zero axis: a flat ellipsoid cannot be scaled
  Session flat(atoms({"gtf A 1 0 .1 .1", "ortp 1", "pk 1 3 30", "bf", "epu"}));
  EXPECT_TRUE(
      flat.wrote("ZVORPA0155 - Scaling of    " + format_code(identity_code(1)) + " impossible."))
      << ::testing::PrintToString(flat.fe.output);
  const std::vector<Polygon> outlines = polygons(flat.picture());
  ASSERT_EQ(outlines.size(), 3u);
  for (const Polygon& p : outlines)
    expect_on_ellipse(p, flat.e.drawing.scale * 0.5f, flat.e.drawing.scale * 0.5f);
  // axes that are not finite have no principal axes
  Session bad(atoms({"tf B 1 .01 .01 .01 0 0 0 8", "ortp 1", "pk 1 3 30", "bf"}));
  bad.e.current().atom(2).displacement.axes[4] = std::numeric_limits<float>::infinity();
  ASSERT_TRUE(run_plot_executor(bad.e));
  EXPECT_TRUE(bad.wrote("RC from PAXES (NG):" + format_code(identity_code(2))))
      << ::testing::PrintToString(bad.fe.output);
  // a stick wider than the ellipsoid's shorter projected semi-axis (0.154 A), though not wider
  // than the outline (0.5 A)
  Session wide(atoms(
      {"tf A 1 .01 .01 .01 0 0 0 8", "ortp 1", "pk 1 3 30", "vb 1 2 1 2 0 1.5 .2", "bf", "epu"}));
  auto too_wide = [](int32_t i, int32_t j) {
    return fmt("(A,2I10)", {"Bonding stick bigger than atom:", identity_code(i), identity_code(j)});
  };
  EXPECT_TRUE(wide.wrote(too_wide(2, 1)) || wide.wrote(too_wide(1, 2)))
      << ::testing::PrintToString(wide.fe.output);
  // a zero drawing factor leaves nothing to scale
  Session zero(atoms({"tf B 1 .01 .01 .01 0 0 0 8", "wfkt 0", "ortp 1", "pk 1 3 30", "bf", "epu"}));
  EXPECT_TRUE(
      zero.wrote("ZVORPA0155 - Scaling of    " + format_code(identity_code(2)) + " impossible."));
}

TEST(Ellipsoids, SymmetryImagesTurnTheirEllipsoid) {
  // y,x,z maps the long axis along a onto b: the image is long along the page y
  Session s({"z 10 10 10", "sy x,y,z", "sy y,x,z", "spst 1", "at .1 .3 0 .5 A 1",
             "tl .09 .01 .01 0 0 0 8", "aci 155501", "aci 155502", "h 0", "ortp 1", "pk 1 1 30",
             "bf", "epu"});
  std::vector<Polygon> p = polygons(s.picture());
  ASSERT_EQ(p.size(), 2u);
  const Point2 image = page_centre(s, identity_code(1) + 1);
  if (distance(p[0].centre(), image) < distance(p[1].centre(), image)) std::swap(p[0], p[1]);
  const float h = s.e.drawing.scale * kFactor;
  expect_on_ellipse(p[0], 0.3f * h, 0.1f * h);
  expect_on_ellipse(p[1], 0.1f * h, 0.3f * h);
}

}  // namespace
}  // namespace latix
