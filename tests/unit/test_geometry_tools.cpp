// Molecule volume and geometry tools: the volume of overlapping spheres, the motion that
// attaches a fragment along a bond, symmetry elements and the idealisation to their group, and
// the commands whose effects the transcripts cannot show (LAF's picture, SVE's view).
#include <gtest/gtest.h>

#include <cmath>

#include "chemistry/geometry_tools.h"
#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "model/cell.h"

namespace latix {
namespace {

TEST(MoleculeVolume, LensesComeOffAndNestedSpheresAreNamed) {
  struct Case {
    std::vector<Ball> balls;
    float volume;
    int inside_first;  // code of the first sphere of a nested pair, 0 for none
  } cases[] = {
      {{{1, {0, 0, 0}, 1}, {2, {1, 0, 0}, 1}}, 7.0686f, 0},  // 2 (4 pi / 3) - 2 (pi / 3) 0.25 2.5
      {{{1, {0, 0, 0}, 1}, {2, {3, 0, 0}, 1}}, 8.3776f, 0},  // apart: two whole spheres
      {{{1, {0, 0, 0}, 1}, {2, {2, 0, 0}, 1}}, 8.3776f, 0},  // touching
      {{{1, {0, 0, 0}, 1}, {2, {0, 0, 0}, 1}}, 0, 1},        // at one place
      {{{1, {0, 0, 0}, .5f}, {2, {0, .2f, 0}, 2}}, 0, 1},    // one inside the other
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    const MoleculeVolume v = molecule_volume(c.balls);
    if (c.inside_first != 0) {
      ASSERT_TRUE(v.inside.has_value());
      EXPECT_EQ(v.inside->first, c.inside_first);
    } else {
      EXPECT_FALSE(v.inside.has_value());
      EXPECT_NEAR(v.volume, c.volume, 1e-3f);
    }
  }
}

Structure oblique_cell() {
  Structure s;
  s.op_count = 1;
  set_cell(s, {7, 8, 9, 80, 100, 110});
  return s;
}

TEST(AttachFragment, TheFragmentBondLiesAlongTheStructureBondAtTheDistance) {
  const Structure s = oblique_cell();
  const Vec3 cz1{.5f, .5f, .5f}, cz2{.55f, .4f, .52f}, other{.6f, .6f, .45f};
  const Vec3 cu1{.1f, .2f, .3f}, cu2{.2f, .25f, .28f};
  const std::optional<RigidMotion> m = attachment_motion(s, cz1, cz2, cu1, cu2, 1.47f);
  ASSERT_TRUE(m.has_value());
  auto cart = [&s](const Vec3& f) { return s.basis * f; };
  const Vec3 z1 = cart(m->apply(cz1)), z2 = cart(m->apply(cz2)), o = cart(m->apply(other));
  const Vec3 u1 = cart(cu1), u2 = cart(cu2);
  const Vec3 bond = difference(u2, u1);
  const Vec3 placed = difference(z1, u1);
  EXPECT_NEAR(length(placed), 1.47f, 1e-4f);
  EXPECT_NEAR(dot(placed, bond) / (length(placed) * length(bond)), 1.0f, 1e-5f);  // along it
  const Vec3 back = difference(z2, z1);
  EXPECT_NEAR(dot(back, bond) / (length(back) * length(bond)), -1.0f, 1e-5f);  // toward cu1
  // a rigid motion: the fragment keeps its shape
  EXPECT_NEAR(length(back), length(difference(cart(cz2), cart(cz1))), 1e-4f);
  EXPECT_NEAR(length(difference(o, z1)), length(difference(cart(other), cart(cz1))), 1e-4f);
  EXPECT_NEAR(length(difference(o, z2)), length(difference(cart(other), cart(cz2))), 1e-4f);
  // a fragment bond already pointing the other way turns half round
  EXPECT_TRUE(attachment_motion(s, cz1, difference(cz1, {.1f, 0, 0}), cu1, cu2, 1).has_value());
  EXPECT_FALSE(attachment_motion(s, cz1, cz1, cu1, cu2, 1).has_value());
  EXPECT_FALSE(attachment_motion(s, cz1, cz2, cu1, cu1, 1).has_value());
}

TEST(Idealisation, ElementsMakeTheirGroupAndPositionsObeyIt) {
  Structure s;
  s.op_count = 1;
  set_cell(s, {6, 6, 8, 90, 90, 90});
  // a 4-fold along c fits the tetragonal lattice, along a it does not
  const std::optional<SymOp> four = element_operation(s, 4, 3, {.5f, .5f, 0}, {0, 0, 0}, 0.01f);
  ASSERT_TRUE(four.has_value());
  EXPECT_FALSE(element_operation(s, 4, 1, {0, 0, 0}, {0, 0, 0}, 0.01f).has_value());
  EXPECT_FALSE(element_operation(s, 5, 3, {0, 0, 0}, {0, 0, 0}, 0.01f).has_value());
  const std::optional<std::vector<SymOp>> group = close_group({*four});
  ASSERT_TRUE(group.has_value());
  EXPECT_EQ(group->size(), 4u);
  EXPECT_FALSE(element_operation(s, 6, 3, {0, 0, 0}, {0, 0, 0}, 0.01f).has_value());

  // four atoms nearly on a square about (0.5, 0.5): the idealised square
  s.atom_count = 4;
  const Vec3 near[4] = {{.7f, .5f, .1f}, {.5f, .71f, .1f}, {.3f, .49f, .1f}, {.5f, .29f, .11f}};
  std::vector<int32_t> atoms;
  for (int n = 1; n <= 4; ++n) {
    s.atom(n).set_name("C");
    s.atom(n).set_position(near[n - 1]);
    atoms.push_back(n);
  }
  const std::optional<std::vector<Vec3>> ideal = idealised_positions(s, atoms, *group, 0.2f);
  ASSERT_TRUE(ideal.has_value());
  for (int n = 0; n < 4; ++n) {
    const Vec3 turned = four->apply((*ideal)[static_cast<size_t>(n)]);
    const Vec3 next = (*ideal)[static_cast<size_t>((n + 1) % 4)];
    for (size_t i = 0; i < 3; ++i) {
      const float d = turned[i] - next[i];
      EXPECT_NEAR(d - std::round(d), 0.0f, 1e-5f) << n;  // the same place, modulo the lattice
    }
  }
  // an atom without a partner under the group: no idealisation
  EXPECT_FALSE(idealised_positions(s, {1, 2, 3}, *group, 0.2f).has_value());
}

struct Program {
  ScriptFrontEnd fe;
  Engine e{fe, all_commands()};
  explicit Program(std::vector<std::string> lines) : fe(std::move(lines)) { e.run(); }
};

TEST(FramePicture, DrawsTheFrameAndKeepsItForTheOrtepFile) {
  Program r({"z 10; sy x,y,z", "at .1 .1 0 1 A 1; at .4 .3 0 1 B 1; aci 1 2", "laf 1 2 3 2"});
  const std::optional<std::string> line = ortep_frame_line(r.e.geometry);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, "  218    311001    511001   3   2");  // the codes as integers
  // the mask is filled, then the frame is drawn in colour 3 and thickness 2, closed
  std::vector<Point2> frame;
  bool colour = false, thickness = false, filled = false;
  for (const PrimitiveCall& p : r.fe.primitives) {
    if (p.kind == Primitive::kFillPolygon) filled = true;
    if (p.kind == Primitive::kColour) colour = std::get<PenColour>(p.payload).pen == 3;
    if (p.kind == Primitive::kLineThickness)
      thickness = std::get<LineThickness>(p.payload).thickness == 2;
    if (p.kind == Primitive::kMoveTo || p.kind == Primitive::kDrawTo)
      frame.push_back(std::get<Point2>(p.payload));
  }
  EXPECT_TRUE(filled && colour && thickness);
  ASSERT_EQ(frame.size(), 5u);
  EXPECT_EQ(frame.front(), frame.back());
  EXPECT_NE(frame[0].x, frame[2].x);
  EXPECT_NE(frame[0].y, frame[2].y);
  // without codes (an empty group) the frame is forgotten
  Program none({"z 10; sy x,y,z", "laf 0 0 3 2"});
  EXPECT_FALSE(ortep_frame_line(none.e.geometry).has_value());
}

TEST(LineThroughPlane, TheViewComesBackAndTheGroupGivesItsCodes) {
  Program r({"z 10; sy x,y,z", "at .1 .1 .1 1 A 1; at .2 .3 .4 1 B 1; at .5 .2 .1 1 C 1",
             "at .3 .3 .8 1 D 1; at .3 .3 -.2 1 E 1", "lgc 4 5 1 2 3", "dk 1 30", "sve 0 0"});
  // SVE took codes 1 and 2 of the group for its line and fitted the plane to the rest
  ASSERT_LE(r.e.group_codes.size(), 3u);
  EXPECT_EQ(r.e.drawing.view.stack_count, 0);
  // the view is the one before SVE, and the point register agrees with it
  const Structure& s = r.e.current();
  const Vec3 v = view_frame(s, r.e.model.point);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(v[i], r.e.model.point_view[i], 1e-4f);
  EXPECT_NEAR(r.e.model.orientation(1, 1), std::cos(30 * kRadiansPerDegree), 1e-5f);
}

}  // namespace
}  // namespace latix
