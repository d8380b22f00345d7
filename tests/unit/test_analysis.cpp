// Operation analysis of the detection program and the listing analysis of the symmetry listing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "model/cell.h"
#include "model/operation_analysis.h"
#include "model/symmetry_text.h"

namespace latix {
namespace {

SymOp op_of(std::string_view text) {
  ParsedSymOp p = parse_symop(text);
  EXPECT_EQ(p.error, 0) << text;
  return p.op;
}

SymmetryElement analyse(std::string_view text, const Orthogonalisation& o) {
  SymOp op = op_of(text);
  return analyse_operation(op.rotation(), op.translation(), o);
}

void expect_vec(const Vec3& v, float x, float y, float z, const std::string& what) {
  EXPECT_NEAR(v[0], x, 1e-4f) << what;
  EXPECT_NEAR(v[1], y, 1e-4f) << what;
  EXPECT_NEAR(v[2], z, 1e-4f) << what;
}

TEST(OperationAnalysis, AxisCandidatesArePrimitiveAndUniqueUpToSign) {
  const auto& c = axis_candidates();
  EXPECT_EQ((std::array<int, 3>{0, 0, 1}), c[0]);
  EXPECT_EQ((std::array<int, 3>{1, -1, 0}), c[6]);
  for (size_t i = 0; i < c.size(); ++i)
    for (size_t j = 0; j < i; ++j) {
      EXPECT_NE(c[i], c[j]);
      EXPECT_NE(c[i], (std::array<int, 3>{-c[j][0], -c[j][1], -c[j][2]}));
    }
}

TEST(OperationAnalysis, ElementsOfCommonOperations) {
  Orthogonalisation cube = orthogonalisation(10, 10, 10, 90, 90, 90);
  struct Case {
    const char* text;
    int type;
    std::array<int, 3> axis;
    Vec3 intrinsic, location;
    int status;
  };
  const Case cases[] = {
      {"x,y,z", 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0},
      {"x+1/2,y+1/2,z", 1, {0, 0, 0}, {0.5f, 0.5f, 0}, {0, 0, 0}, -1},
      {"-x,-y,-z", -1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0},
      {"-x+1/2,-y,-z", -1, {0, 0, 0}, {0, 0, 0}, {0.25f, 0, 0}, 0},
      {"-x,y+1/2,-z", 2, {0, 1, 0}, {0, 0.5f, 0}, {0, 0, 0}, -1},
      {"-x+1/2,-y,z", 2, {0, 0, 1}, {0, 0, 0}, {0.25f, 0, 0}, 0},
      {"x,-y,z+1/2", -2, {0, 1, 0}, {0, 0, 0.5f}, {0, 0, 0}, -1},
      {"x,-y+1/2,z", -2, {0, 1, 0}, {0, 0, 0}, {0, 0.25f, 0}, 0},
      {"z,x,y", 3, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0},
      {"-y,x,z+1/4", 4, {0, 0, 1}, {0, 0, 0.25f}, {0, 0, 0}, -1},
      {"-z,-x,-y", -3, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0},
      {"-z+1/2,-x+1/2,-y+1/2", -3, {1, 1, 1}, {0, 0, 0}, {0.25f, 0.25f, 0.25f}, 0},
      {"y,-x,-z", -4, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SymmetryElement el = analyse(c.text, cube);
    EXPECT_EQ(el.type, c.type) << c.text;
    EXPECT_EQ(el.axis, c.axis) << c.text;
    EXPECT_EQ(el.has_intrinsic, c.status) << c.text;
    expect_vec(el.intrinsic, c.intrinsic[0], c.intrinsic[1], c.intrinsic[2], c.text);
    expect_vec(el.location, c.location[0], c.location[1], c.location[2], c.text);
  }
}

TEST(OperationAnalysis, HexagonalAxesUseTheMetric) {
  Orthogonalisation hex = orthogonalisation(5, 5, 8, 90, 90, 120);
  SymmetryElement six = analyse("x-y,x,z+1/6", hex);
  EXPECT_EQ(six.type, 6);
  EXPECT_EQ(six.axis, (std::array<int, 3>{0, 0, 1}));
  EXPECT_EQ(six.has_intrinsic, -1);
  expect_vec(six.intrinsic, 0, 0, 1.0f / 6, "6_1");
  SymmetryElement two = analyse("y,x,-z", hex);
  EXPECT_EQ(two.type, 2);
  EXPECT_EQ(two.axis, (std::array<int, 3>{1, 1, 0}));
  EXPECT_EQ(two.has_intrinsic, 0);
}

// True when W v = v, i.e. v lies along the axis or in the plane of the element.
bool on_element(const Mat3& w, const Vec3& v, float tol) {
  Vec3 wv = w * v;
  return std::fabs(wv[0] - v[0]) + std::fabs(wv[1] - v[1]) + std::fabs(wv[2] - v[2]) < tol;
}

TEST(OperationAnalysis, PlanesWhoseCosetNeedsALatticeShift) {
  // The coset of y+1/2,x+1/2,z holds the mirrors y = x +- 1/2; the location lies on one.
  Orthogonalisation square = orthogonalisation(8, 8, 5, 90, 90, 90);
  SymmetryElement m = analyse("y+1/2,x+1/2,z", square);
  EXPECT_EQ(m.type, -2);
  EXPECT_EQ(m.has_intrinsic, 0);
  expect_vec(m.intrinsic, 0, 0, 0, "mirror");
  EXPECT_NEAR(std::fabs(m.location[1] - m.location[0]), 0.5f, 1e-4f);

  // The glide of -y+1/4,-x+3/4,z+3/4 is (-1/4, 1/4, 3/4); reduced component by component it
  // would leave the plane.
  Orthogonalisation cube = orthogonalisation(10, 10, 10, 90, 90, 90);
  SymmetryElement g = analyse("-y+1/4,-x+3/4,z+3/4", cube);
  EXPECT_EQ(g.type, -2);
  EXPECT_EQ(g.has_intrinsic, -1);
  expect_vec(g.intrinsic, -0.25f, 0.25f, 0.75f, "glide");
  expect_vec(g.location, 0.25f, 0.25f, 0, "glide");
}

// Every operation of the sample (each setting as tabulated, after an origin shift, and after
// an origin shift and a change of basis) against the element cctbx finds for it. The analysis
// may describe another member of the coset (W, t + lattice), so the test asks that the
// program's intrinsic part lies on the element and that its point and intrinsic part describe
// (W, t + l) for an integer l, given cctbx's point x_c and intrinsic part g_c:
// l = g - g_c - (W - I)(x - x_c).
TEST(OperationAnalysis, AgreesWithCctbxOnEverySetting) {
  // LATIX_OPERATION_ELEMENTS names a full run of tools/gen_operation_elements.py --all.
  const char* full = std::getenv("LATIX_OPERATION_ELEMENTS");
  std::string path = full ? full : LATIX_TEST_DATA_DIR "/operation_elements_sample.txt";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  constexpr float tol = 2e-3f;
  std::string line, name;
  Orthogonalisation o{};
  int checked = 0, outside_table = 0;
  while (std::getline(in, line)) {
    std::istringstream is(line);
    std::string tag;
    is >> tag;
    if (tag == "CASE") {
      name = line.substr(5);
    } else if (tag == "CELL") {
      float a, b, c, al, be, ga;
      is >> a >> b >> c >> al >> be >> ga;
      o = orthogonalisation(a, b, c, al, be, ga);
    } else if (tag == "E") {
      Mat3 w;
      Vec3 t, g, x;
      std::array<int, 3> axis;
      int type;
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) is >> w(r, c);
      is >> t[0] >> t[1] >> t[2] >> type >> axis[0] >> axis[1] >> axis[2];
      is >> g[0] >> g[1] >> g[2] >> x[0] >> x[1] >> x[2];
      ASSERT_TRUE(is) << line;
      std::string what = name + ": " + line;
      SymmetryElement el = analyse_operation(w, t, o);
      bool beyond = std::abs(axis[0]) > 3 || std::abs(axis[1]) > 3 || std::abs(axis[2]) > 3;
      if (beyond && el.has_intrinsic == 3) {
        ++outside_table;
        continue;
      }
      ASSERT_FALSE(el.failed()) << what << " reason " << el.has_intrinsic;
      ++checked;
      EXPECT_EQ(el.type, type) << what;
      std::array<int, 3> minus{-axis[0], -axis[1], -axis[2]};
      EXPECT_TRUE(el.axis == axis || el.axis == minus) << what;
      EXPECT_TRUE(on_element(w, el.intrinsic, tol)) << what;
      Vec3 dx{el.location[0] - x[0], el.location[1] - x[1], el.location[2] - x[2]};
      Vec3 wdx = w * dx;
      for (size_t i = 0; i < 3; ++i) {
        float l = el.intrinsic[i] - g[i] - (wdx[i] - dx[i]);
        EXPECT_NEAR(l, std::round(l), tol) << what << " component " << i;
      }
      float size =
          std::fabs(el.intrinsic[0]) + std::fabs(el.intrinsic[1]) + std::fabs(el.intrinsic[2]);
      EXPECT_EQ(el.has_intrinsic == -1, type >= -2 && type != -1 && size > tol) << what;
    }
  }
  EXPECT_GT(checked, 4000);
  EXPECT_LT(outside_table, checked / 100);
}

TEST(OperationAnalysis, FailureReasonsAndReport) {
  Orthogonalisation cube = orthogonalisation(10, 10, 10, 90, 90, 90);
  SymOp half = SymOp::identity();
  half.w(0, 0) = 0.5f;
  SymmetryElement el = analyse_operation(half.rotation(), half.translation(), cube);
  EXPECT_EQ(el.has_intrinsic, 1);
  auto lines = analysis_failure_lines(3, half.rotation(), half.translation(), el);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "  3) 0.00000  0.5  0.0  0.0 0.00000  0.0  1.0  0.0 0.00000  0.0  0.0  1.0");
  EXPECT_EQ(lines[1], "Cannot analyze symmetry   3. Reason: Determinant:   0.50000 not +1 or -1.");

  // A 2-fold along [1 0 4] lies outside the candidate table.
  Mat3 w;
  Vec3 d{1, 0, 4};
  float dd = dot(d, d);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      w(r, c) = 2 * d[static_cast<size_t>(r)] * d[static_cast<size_t>(c)] / dd - (r == c ? 1 : 0);
  // Not integral in a cubic cell, but its determinant and trace are those of a 2-fold.
  el = analyse_operation(w, {0, 0, 0}, cube);
  EXPECT_EQ(el.has_intrinsic, 3);
  lines = analysis_failure_lines(2, w, {0, 0, 0}, el);
  EXPECT_EQ(lines[1], "Cannot analyze symmetry   2. Reason: No axis found.");

  // Determinant 1, trace 4.
  SymOp big = SymOp::identity();
  big.w(0, 1) = 1;
  big.w(1, 0) = 1;
  big.w(1, 1) = 2;
  el = analyse_operation(big.rotation(), big.translation(), cube);
  EXPECT_EQ(el.has_intrinsic, 2);
  lines = analysis_failure_lines(4, big.rotation(), big.translation(), el);
  EXPECT_EQ(lines[1],
            "Cannot analyze symmetry   4. Reason: Trace:   4.00000 must lie within -3,..,+3.");
}

TEST(ListingAnalysis, LinesAndMessages) {
  Structure s;
  set_cell(s, Cell{10, 10, 10, 90, 90, 90});
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"x,y,z", "Type:  1 Axis: 0 0 0 Pt:  0.0000  0.0000  0.0000 Gld:  0.0000  0.0000  0.0000"},
      {"-x,-y,z+1/2",
       "Type:  2 Axis: 0 0 1 Pt:  0.0000  0.0000  0.0000 Gld:  0.0000  0.0000  0.5000"},
      {"-x+1/2,-y,z",
       "Type:  2 Axis: 0 0 1 Pt:  0.2500  0.0000  0.0000 Gld:  0.0000  0.0000  0.0000"},
      {"x,-y,z+1/2",
       "Type: -2 Axis: 0 1 0 Pt:  0.0000  0.0000  0.0000 Gld:  0.0000  0.0000  0.5000"},
      {"x,-y+1/2,z",
       "Type: -2 Axis: 0 1 0 Pt:  0.0000  0.2500  0.0000 Gld:  0.0000  0.0000  0.0000"},
      {"-x+1/2,-y,-z",
       "Type: -1 Axis: 0 0 0 Pt:  0.2500  0.0000  0.0000 Gld:  0.0000  0.0000  0.0000"},
      {"z,x,y", "Type:  3 Axis: 1 1 1 Pt:  0.0000  0.0000  0.0000 Gld:  0.0000  0.0000  0.0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(listing_analysis(op_of(c.text), s.basis), c.line) << c.text;

  SymOp half = SymOp::identity();
  half.w(0, 0) = 0.5f;
  EXPECT_EQ(listing_analysis(half, s.basis), "Determinant:     0.50000 invalid.");
  SymOp big = SymOp::identity();
  big.w(0, 1) = 1;
  big.w(1, 0) = 1;
  big.w(1, 1) = 2;
  EXPECT_EQ(listing_analysis(big, s.basis), "Trace:     4.00000 invalid.");
  SymOp odd = op_of("-x,-y,z");
  odd.w(0, 1) = 3;  // determinant and trace of a 2-fold, no axis in the grid
  EXPECT_EQ(listing_analysis(odd, s.basis).substr(0, 8), "Type:  2");
}

}  // namespace
}  // namespace latix
