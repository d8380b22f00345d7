// The drawing pipeline through the scripted front end: rules, best fit, the primitive stream of
// a picture (outlines, sticks, labels, stereo pairs, the 3D scene) and the structure-file lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "drawing/dashes.h"
#include "drawing/plot_executor.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "temp_dir.h"

using namespace latix;

namespace {

// An engine that has run the given lines; the front end keeps output and primitives.
struct Session {
  ScriptFrontEnd fe;
  Engine e{fe, all_commands()};
  explicit Session(std::vector<std::string> lines) : fe(std::move(lines)) { e.run(); }
  std::vector<PrimitiveCall> since(Primitive kind) const {
    // The primitives from the last `kind` on.
    auto it = std::find_if(fe.primitives.rbegin(), fe.primitives.rend(),
                           [kind](const PrimitiveCall& p) { return p.kind == kind; });
    if (it == fe.primitives.rend()) return {};
    return {it.base() - 1, fe.primitives.end()};
  }
  bool wrote(const std::string& text) const {
    return std::find(fe.output.begin(), fe.output.end(), text) != fe.output.end();
  }
};

std::string dump(const std::vector<PrimitiveCall>& calls) {
  std::string s;
  for (const PrimitiveCall& c : calls) {
    s += std::to_string(c.code());
    if (const Point2* p = c.get<Point2>())
      s += " " + std::to_string(p->x) + "," + std::to_string(p->y);
    if (const PenColour* p = c.get<PenColour>()) s += " pen " + std::to_string(p->pen);
    if (const FillPolygon* p = c.get<FillPolygon>()) s += " fill " + std::to_string(p->pattern);
    s += "\n";
  }
  return s;
}

int count(const std::vector<PrimitiveCall>& calls, Primitive kind) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [kind](const PrimitiveCall& c) { return c.kind == kind; }));
}

// A cell of 10 A with three atoms named A, B, C on the a and b axes and their codes listed.
std::vector<std::string> three_atoms(std::vector<std::string> more) {
  std::vector<std::string> lines = {"z 10 10 10",       "sy x,y,z",         "at 0 0 0 .5 A 1",
                                    "at .1 0 0 .5 B 1", "at 0 .2 0 .5 C 1", "aci 1 3"};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

}  // namespace

TEST(BestFit, AtomsSpanningTenByFiveGiveTheFactorOfTheArea) {
  // 10 A by 5 A on the 24 cm area with a 1 cm border: min(22 / 10, 22 / 5) = 2.2 cm/A.
  Session s({"z 10 10 10", "sy x,y,z", "at 0 0 0 .3 A 1", "at 1 .5 0 .3 B 1", "aci 1 2", "h 0",
             "bf", "ozb"});
  EXPECT_FLOAT_EQ(s.e.drawing.scale, 2.2f);
  EXPECT_TRUE(s.wrote("Origin:  1.00,  6.50; Scaling factor:  2.200 cm/A")) << s.fe.output.back();
  // With perspective the nearer atom grows: the box is measured with each atom's factor.
  Session p({"z 10 10 10", "sy x,y,z", "at 0 0 0 .3 A 1", "at 1 .5 .5 .3 B 1", "aci 1 2", "bf"});
  const float q = 60.0f / (60.0f - 5.0f);
  EXPECT_NEAR(p.e.drawing.scale, std::min(22.0f / (10 * q), 22.0f / (5 * q)), 1e-5);
  // A single code cannot be scaled.
  Session one({"z 10 10 10", "sy x,y,z", "at 0 0 0 .3 A 1", "aci 1", "bf"});
  EXPECT_TRUE(one.wrote("ZVFKTR  60 - Impossible to scale model."));
}

// What best fit leaves on the page: every stroke and corner of the picture inside the area's
// border, and the picture touching the border on at least one side.
TEST(BestFit, TheDrawnPictureFitsInsideTheBorder) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"outlines of large atoms", {"pk 1 3 24"}},
      {"outlines in perspective", {"pk 1 3 24", "h 20"}},
      {"thermal ellipsoids", {"tl .9 .2 .4 0 0 0 8", "ortp 1", "pk 1 3 24"}},
      {"label records beside the atoms", {"pk 1 3 24", "ba 15 1 .8 =", "2 .6 0 =", "3 -.5 .8 ;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = {
        "z 10 10 10",        "sy x,y,z",         "spst 1",  "at 0 0 0 1.2 A 1",
        "at .4 0 0 1.2 B 1", "at 0 .2 0 .8 C 1", "aci 1 3", "h 0"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.insert(lines.end(), {"bf", "epu"});
    Session s(lines);
    float xmin = 1e9f, xmax = -1e9f, ymin = 1e9f, ymax = -1e9f;
    for (const PrimitiveCall& p : s.since(Primitive::kBeginPicture)) {
      const Point2* q = p.get<Point2>();
      if (q == nullptr || p.kind == Primitive::kSetOrigin || p.kind == Primitive::kShiftOrigin)
        continue;
      xmin = std::min(xmin, q->x);
      xmax = std::max(xmax, q->x);
      ymin = std::min(ymin, q->y);
      ymax = std::max(ymax, q->y);
    }
    ASSERT_LT(xmin, xmax);
    EXPECT_GE(xmin, 1 - 1e-3f);
    EXPECT_GE(ymin, 1 - 1e-3f);
    EXPECT_LE(xmax, 23 + 1e-3f);
    EXPECT_LE(ymax, 23 + 1e-3f);
    // Tight: the larger range fills the 22 cm inside the border, less the glyphs' own margins.
    EXPECT_GT(std::max(xmax - xmin, ymax - ymin), 21.0f);
  }
}

TEST(Outline, CornersStartAtTheBlockAngleAndStepEvenly) {
  Session s(three_atoms(
      {"atf 1 15 3 15 0 15 3 1000 0 15 3 4 0 8 0 0 0 90", "pk 1 3 4", "h 0", "bf", "epu"}));
  const std::vector<PrimitiveCall> pic = s.since(Primitive::kBeginPicture);
  // Each atom is one filled polygon of four corners, the first at 90 degrees from the x axis.
  ASSERT_EQ(count(pic, Primitive::kStartPolygon), 3);
  ASSERT_EQ(count(pic, Primitive::kAddPolygonPoint), 9);
  const float rho = s.e.drawing.scale * 0.5f;
  auto start = std::find_if(pic.begin(), pic.end(), [](const PrimitiveCall& c) {
    return c.kind == Primitive::kStartPolygon;
  });
  const Point2 c0 = *start->get<Point2>();
  const Point2 c1 = *(start + 1)->get<Point2>();
  const Point2 c2 = *(start + 2)->get<Point2>();
  // Corner 0 lies straight above the centre, corner 1 to its left, corner 2 straight below.
  EXPECT_NEAR(c0.x, c2.x, 1e-4);
  EXPECT_NEAR(c0.y - c2.y, 2 * rho, 1e-3);
  EXPECT_NEAR(c1.y, (c0.y + c2.y) / 2, 1e-3);
  EXPECT_NEAR(c0.x - c1.x, rho, 1e-3);
  EXPECT_EQ(pic.back().kind, Primitive::kEndPicture);
}

TEST(Outline, StereoPairIsUnfilledAndCountsOfCornersAreChecked) {
  Session s(three_atoms({"pk 1 3 6", "stp"}));
  const std::vector<PrimitiveCall> pic = s.since(Primitive::kBeginPicture);
  EXPECT_EQ(count(pic, Primitive::kStartPolygon), 0);  // outlines only
  EXPECT_EQ(count(pic, Primitive::kMoveTo), 6);        // three atoms, two pictures
  Session bad(three_atoms({"pk 1 3 1", "pk 1 3 61", "pk 3 1 6", "vb 3 1 1 3", "vb 1 3"}));
  EXPECT_TRUE(bad.e.current_drawing().group_list.empty());
  EXPECT_EQ(std::count(bad.fe.output.begin(), bad.fe.output.end(),
                       "ZVLPK  100 - Command parameters incomplete or invalid."),
            3);
  EXPECT_TRUE(bad.wrote("ZVLPK  200 - Command parameters incomplete or invalid."));
}

TEST(Stereo, ThePicturesAreShiftedAndTurnedAboutTheVerticalAxis) {
  Session s(three_atoms({"pk 1 3 6", "stpu"}));
  const std::vector<PrimitiveCall> pic = s.since(Primitive::kBeginPicture);
  std::vector<Point2> shifts;
  for (const PrimitiveCall& c : pic)
    if (c.kind == Primitive::kShiftOrigin) shifts.push_back(*c.get<Point2>());
  ASSERT_EQ(shifts.size(), 2u);
  EXPECT_EQ(shifts[0], (Point2{24, 0}));
  EXPECT_EQ(shifts[1], (Point2{-24, 0}));
  // The view is back where it was.
  const Mat3& o = s.e.model.orientation;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(o(r, c), r == c ? 1.0f : 0.0f, 1e-6);
  // Atom B (x = 1 A) is seen turned by -3 and +3 degrees: its centres differ in x only through
  // the turn, the depth changing sign.
  EXPECT_EQ(count(pic, Primitive::kStartPolygon), 6);
  EXPECT_EQ(pic.back().kind, Primitive::kEndPicture);
}

TEST(Scene, ThreeDimensionalViewGetsPointsSpheresAndSticks) {
  Session s(three_atoms({"pk 1 3 6", "vb 1 3 1 3 0 1.5", "ortp -1", "epu"}));
  const std::vector<PrimitiveCall> pic = s.since(Primitive::kBeginPicture);
  EXPECT_EQ(pic[1].kind, Primitive::kSceneSize);
  EXPECT_EQ(count(pic, Primitive::kScenePoint), 3);
  EXPECT_EQ(count(pic, Primitive::kSphere), 3);
  ASSERT_EQ(count(pic, Primitive::kStick), 1);  // A-B at 1 A; A-C at 2 A is too long
  for (const PrimitiveCall& c : pic)
    if (const Stick* st = c.get<Stick>()) {
      EXPECT_FLOAT_EQ(st->radius, 0.06f);
      EXPECT_EQ(st->record_type, 2);
    }
  EXPECT_EQ(count(pic, Primitive::kStartPolygon), 0);
  EXPECT_EQ(pic.back().kind, Primitive::kEndPicture);
}

TEST(Bonds, RulesMatchByRangeAndDistanceAndExclusionsWin) {
  Session s(three_atoms({"vb 1 10 1 10 3.0 1.0", "vb 1 1 3 3 0 2.5 0.1 7"}));
  const GroupList& rules = s.e.current_drawing().group_list;
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_FLOAT_EQ(rules[0].as<BondRule>()->dmin, 1.0f);
  EXPECT_FLOAT_EQ(rules[0].as<BondRule>()->dmax, 3.0f);
  const Structure& st = s.e.current();
  std::vector<StickPair> sticks = find_sticks(st, s.e.current_drawing(), entry_view_positions(st));
  // A-B (1 A) and A-C (2 A) by the first rule; B-C (2.24 A) by the first as well.
  ASSERT_EQ(sticks.size(), 3u);
  EXPECT_EQ(sticks[0].i, 2);
  EXPECT_EQ(sticks[0].j, 1);
  EXPECT_EQ(sticks[0].rule, 0u);
  Session x(three_atoms({"vb 1 10 1 10 3.0 1.0", "np 155501 255501"}));
  const Structure& xt = x.e.current();
  sticks = find_sticks(xt, x.e.current_drawing(), entry_view_positions(xt));
  ASSERT_EQ(sticks.size(), 2u);  // A-B excluded
  EXPECT_EQ(sticks[0].j, 1);
  EXPECT_EQ(sticks[0].i, 3);
}

// The plain loop over earlier entries, as the grid search must reproduce it.
static std::vector<StickPair> plain_sticks(const Structure& s, const StructureDrawing& drawing,
                                           const std::vector<Vec3>& v) {
  std::vector<StickPair> out;
  auto excluded = [&](int32_t a, int32_t b) {
    for (size_t k = 0; k + 1 < drawing.exclusions.size(); k += 2)
      if ((drawing.exclusions[k] == a && drawing.exclusions[k + 1] == b) ||
          (drawing.exclusions[k] == b && drawing.exclusions[k + 1] == a))
        return true;
    return false;
  };
  for (size_t i = 0; i < s.codes.size(); ++i)
    for (size_t j = 0; j < i; ++j) {
      if (excluded(s.codes[i], s.codes[j])) continue;
      const int32_t ni = code_atom(s.codes[i]), nj = code_atom(s.codes[j]);
      for (size_t k = 0; k < drawing.group_list.size(); ++k) {
        const PlotRule& rule = drawing.group_list[k];
        bool match = false;
        if (const auto* b = rule.as<BondRule>()) {
          const bool ranges = (ni >= b->u1 && ni <= b->u2 && nj >= b->z1 && nj <= b->z2) ||
                              (nj >= b->u1 && nj <= b->u2 && ni >= b->z1 && ni <= b->z2);
          const float dx = v[i][0] - v[j][0], dy = v[i][1] - v[j][1], dz = v[i][2] - v[j][2];
          const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
          match = ranges && std::fabs(dx) <= b->dmax && std::fabs(dy) <= b->dmax &&
                  std::fabs(dz) <= b->dmax && d >= b->dmin && d <= b->dmax;
        } else if (const auto* c = rule.as<ChainRule>()) {
          for (size_t q = 0; q + 1 < c->codes.size(); ++q)
            if (c->codes[q] != 0 && c->codes[q + 1] != 0 &&
                ((c->codes[q] == s.codes[i] && c->codes[q + 1] == s.codes[j]) ||
                 (c->codes[q] == s.codes[j] && c->codes[q + 1] == s.codes[i])))
              match = true;
        }
        if (match) {
          out.push_back({static_cast<int32_t>(i + 1), static_cast<int32_t>(j + 1), k});
          break;
        }
      }
    }
  return out;
}

TEST(Bonds, GridSearchGivesThePlainLoopsSticksInItsOrder) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int round = 0; round < 5; ++round) {
    std::vector<std::string> lines = {"z 12 11 13 80 95 100", "sy x,y,z", "sy -x,-y,-z"};
    for (int a = 0; a < 150; ++a)
      lines.push_back("at " + std::to_string(u(rng)) + " " + std::to_string(u(rng)) + " " +
                      std::to_string(u(rng)) + " .3 X" + std::to_string(a % 7) + " 1");
    lines.push_back("aci 1 150");
    lines.push_back("aci 100002 200002 300002");  // inverted copies
    lines.push_back("vb 1 80 1 150 0.5 2.2");
    lines.push_back("vb 60 150 60 150 2.0 3.1 0.05 5");
    lines.push_back("vd 0.1 11 0 0 0 1 9 40 100002 200002");
    lines.push_back("np 1 0 155501 955501");
    Session s(lines);
    const Structure& st = s.e.current();
    const std::vector<Vec3> v = entry_view_positions(st);
    const StructureDrawing& d = s.e.current_drawing();
    const std::vector<StickPair> grid = find_sticks(st, d, v), plain = plain_sticks(st, d, v);
    ASSERT_EQ(grid.size(), plain.size()) << round;
    ASSERT_GT(grid.size(), 50u);
    for (size_t k = 0; k < grid.size(); ++k) {
      EXPECT_EQ(grid[k].i, plain[k].i);
      EXPECT_EQ(grid[k].j, plain[k].j);
      EXPECT_EQ(grid[k].rule, plain[k].rule);
    }
  }
}

TEST(Labels, OneLetterNameIsCentredInItsAtom) {
  // BSF 1 labels every outlined atom; a one-letter text has height 0.9 R and starts at
  // (x - 0.357143 h, y - h / 2); R is the drawn radius, 0.8 of it below six corners.
  Session s(three_atoms({"bsf 1", "pk 1 1 8", "h 0", "bf", "epu"}));
  const std::vector<PrimitiveCall> pic = s.since(Primitive::kBeginPicture);
  const float rho = s.e.drawing.scale * 0.5f;
  const float h = 0.9f * rho;
  const float x = s.e.settings.origin_x, y = s.e.settings.origin_y;  // atom A at the centre
  auto fs = std::find_if(pic.begin(), pic.end(), [](const PrimitiveCall& c) {
    return c.kind == Primitive::kLineThickness;
  });
  ASSERT_NE(fs, pic.end());
  // The text's first stroke point: the glyph "A" begins at its origin.
  auto first = std::find_if(pic.begin(), pic.end(),
                            [](const PrimitiveCall& c) { return c.kind == Primitive::kMoveTo; });
  // The outline is filled, so the first move belongs to the label.
  ASSERT_NE(first, pic.end());
  EXPECT_NEAR(first->get<Point2>()->x, x - 0.357143f * h, 1e-4);
  EXPECT_NEAR(first->get<Point2>()->y, y - h / 2, 1e-4);
}

TEST(DrawingArea, RefusalsKeepTheAreaAndTheFieldHalvesAndDoubles) {
  Session s({"zf 10 10 5", "af 0", "df", "ozb"});
  EXPECT_TRUE(s.wrote("ZVFKTR0141 - X or Y of the drawing area becomes too smal l."));
  EXPECT_TRUE(s.wrote("ZVFKTR 200 - One number out of range."));
  EXPECT_TRUE(s.wrote("Drawing area:  48.00 cm by  24.00 cm;  1.00 cm border"));
  Session h({"hf", "hf", "ozb"});  // the start state is halved already
  EXPECT_TRUE(h.wrote("Drawing area:  24.00 cm by  24.00 cm;  1.00 cm border"));
  Session d({"df", "hf", "hf", "ozb", "zf 30 20 2", "xzf", "ozb"});
  EXPECT_TRUE(d.wrote("Drawing area:  24.00 cm by  24.00 cm;  1.00 cm border"));
  EXPECT_FLOAT_EQ(d.e.settings.field_width, 24.0f);
  EXPECT_FLOAT_EQ(d.e.drawing.saved.width, 30.0f);
}

TEST(Plot, RedrawBeforeAnyPlotDrawsNothingAndEveryPictureEnds) {
  Session s(three_atoms({"rdrw"}));
  EXPECT_EQ(count(s.fe.primitives, Primitive::kBeginPicture), 0);
  // A text on a code that cannot be decoded ends the plot after the picture is closed.
  Session t(three_atoms({"pk 1 3 6", "bt 1 0 0 0 .3 'x'", "dela 1 1", "epu", "stp"}));
  EXPECT_EQ(count(t.fe.primitives, Primitive::kBeginPicture),
            count(t.fe.primitives, Primitive::kEndPicture));
}

TEST(Rules, FullTablesRefuseWithoutChangingWhatIsStored) {
  std::vector<std::string> lines = three_atoms({});
  for (int i = 0; i < 400; ++i) lines.push_back("pk 1 3 6 1");  // 6 words each: 2400 words
  lines.push_back("vb 1 3 1 3 0 2");
  Session s(lines);
  EXPECT_EQ(s.e.current_drawing().group_list.size(), 400u);
  EXPECT_TRUE(s.wrote("ZVLPK  210 - Table for plot commands full."));
  std::vector<std::string> np = three_atoms({});
  for (int i = 0; i < 11; ++i) np.push_back("np 1 2 3 4 5 6 7 8 9 10");
  Session n(np);
  EXPECT_EQ(n.e.current_drawing().exclusions.size(), 100u);
  EXPECT_TRUE(n.wrote(" LXEXPU0593 - Table NPLST full."));
  Session a(three_atoms({"vb 1 3 1 3 0 2", "vd .1 11 0 0 0 1 2 3", "pk 3 5", "afz 5 1 2"}));
  const GroupList& g = a.e.current_drawing().group_list;
  EXPECT_EQ(g[0].as<BondRule>()->colp, 5);
  EXPECT_EQ(g[1].as<ChainRule>()->colp, 5);
}

class DrawingFile : public InTempDir {};

TEST_F(DrawingFile, RulesAreaAndExclusionsLoadBackToTheSameFile) {
  std::vector<std::string> lines = three_atoms({
      "pk 1 3 -8 2",
      "pks A 12 0 1 3",
      "vb 1 3 1 3 0.5 2.25 0.07 5",
      "vbs 1 2 3 3 0 3",
      "vs A B 0 1.5 .1 4 1 2 3 1 3",
      "skg 2 4 2 1 0.3 0.5 0.1 2 0.2 0.4",
      "np 155501 255501 355501 0",
      "ppfl 1 2 3 .2",
      "ve 1 1 2 3 0 2.5 0 0 0 0 0.1 3 1",
      "vd .08 12 0 0 0 1 2 3 0 155501 355501",
      "pfd 4 1 2 3 155501",
      "bt 1 2 .1 -.2 .35 'It''s; a=!' 7 2",
      "zf 30 20 1.5",
      "ur 10 9",
      "h 40",
  });
  lines.push_back("ba 3 2 .3 =");
  for (int i = 0; i < 30; ++i)
    lines.push_back(std::to_string(1 + i % 3) + " ." + std::to_string(i) + " -.5" +
                    (i < 29 ? " =" : " ;"));
  // The file ends with the plot mode and a best fit, which sets the origin again.
  lines.push_back("hf");
  lines.push_back("bf");
  lines.push_back("putc 'a.lxf'");
  Session first(lines);
  const std::string a = slurp("a.lxf");
  ASSERT_NE(a.find("\nBA 3 2 0.3 155501"), std::string::npos) << a;
  ASSERT_NE(a.find("=\n"), std::string::npos);  // the long label rule goes on in a second line
  for (const std::string& line :
       {"\nPK 1 3 -8 2\n", "\nVBS 1 2 3 3 0.0 3.0 0.06 11\n", "\nZF 30.0 20.0 1.5\n", "\nH 40.0\n",
        "\nVB 1 1 2 2 0.0 1.5 0.1 4\n", "\nHF;BF;ECHO '... stpu'\n"})
    EXPECT_NE(a.find(line), std::string::npos) << line << a;
  Session second({"get 'a.lxf'", "putc 'b.lxf'"});
  EXPECT_EQ(slurp("b.lxf"), a);
  EXPECT_EQ(second.e.current_drawing().group_list.size(),
            first.e.current_drawing().group_list.size());
  EXPECT_EQ(second.e.current_drawing().exclusions, first.e.current_drawing().exclusions);
  EXPECT_EQ(second.e.drawing.line_styles[1].colour, 4);
}

TEST(Rotation, EmptyAnswerRepeatsAndMinusReversesTheTurn) {
  // Three steps of 30 degrees about the screen z axis: the second repeats the first, the third
  // is reversed by "-": 30 + 30 - 30 = 30 degrees; "x" ends the sequence.
  Session s(three_atoms({"pk 1 3 6", "d 3 30", "", "-", "x", "echo 'done'"}));
  const Mat3& o = s.e.model.orientation;
  EXPECT_NEAR(o(0, 0), std::cos(30 * kRadiansPerDegree), 1e-5);
  EXPECT_NEAR(o(1, 0), std::sin(30 * kRadiansPerDegree), 1e-5);
  EXPECT_EQ(count(s.fe.primitives, Primitive::kBeginPicture), 3);
  EXPECT_TRUE(s.wrote("done"));
  // "9" ends the sequence and posts VDGC; "-2" turns about the vertical axis the other way.
  Session n(three_atoms({"pk 1 3 6", "d 3 30", "-2", "9"}));
  EXPECT_EQ(count(n.fe.primitives, Primitive::kBeginPicture), 2);
  EXPECT_NEAR(n.e.model.orientation(2, 2), std::cos(30 * kRadiansPerDegree), 1e-5);
  Session bad(three_atoms({"d 5 30", "lc", "d 3 30"}));
  EXPECT_TRUE(bad.wrote("ZVPLTO 500 - Command parameters incomplete or invalid."));
}

// Quartz (COD 10010, P3121) built with commands and drawn into an SVG file in a batch run.
TEST_F(DrawingFile, QuartzPictureAsSvgHoldsEveryAtomAndStick) {
  Session s({"z 4.604 4.604 5.207 90 90 120", "sy x,y,z ; sy y,x,-z+1/3 ; sy -y,x-y,z+1/3",
             "sy -x,-x+y,-z+2/3 ; sy -x+y,-x,z+2/3 ; sy x-y,-y,-z",
             "ae 2 ; at .4458 0 0 .4 Si 1 ; at .3951 .3031 -.0921 .3 O 1", "atb 3 3 4 .6 .6 .6",
             "pk 3 4 12 ; vb 3 3 4 4 1.5 1.7 ; bsf 1 ; bf", "pxlg 'quartz.svg' ; epu ; pxle"});
  const Structure& st = s.e.current();
  const size_t codes = st.codes.size();
  ASSERT_GT(codes, 12u);
  const std::string svg = slurp("quartz.svg");
  ASSERT_EQ(svg.rfind("<?xml", 0), 0u);
  ASSERT_NE(svg.find("</svg>"), std::string::npos);
  // Filled paths: one 12-corner outline per atom and one 4-corner quad per stick; stroked-only
  // paths are the labels.
  size_t atoms = 0, sticks = 0, labels = 0;
  float lo = 1e9f, hi = -1e9f, outline_lo = 1e9f, outline_hi = -1e9f;
  for (size_t at = svg.find("<path d=\""); at != std::string::npos;
       at = svg.find("<path d=\"", at + 1)) {
    const size_t start = at + 9, end = svg.find('"', start);
    const std::string d = svg.substr(start, end - start);
    const size_t tag_end = svg.find("/>", end);
    const bool filled = svg.substr(end, tag_end - end).find("fill=") != std::string::npos;
    const size_t corners = static_cast<size_t>(std::count(d.begin(), d.end(), 'L')) + 1;
    if (!filled) {
      ++labels;
      continue;
    }
    if (corners == 4) ++sticks;
    if (corners != 12) continue;
    ++atoms;
    std::string numbers = d;
    for (char& c : numbers)
      if (c == 'M' || c == 'L' || c == 'Z') c = ' ';
    std::istringstream in(numbers);
    float sum[2] = {0, 0};
    int k = 0;
    for (float v; in >> v; ++k) {
      sum[k % 2] += v;
      outline_lo = std::min(outline_lo, v);
      outline_hi = std::max(outline_hi, v);
    }
    for (float c : sum) {
      lo = std::min(lo, c / 12);
      hi = std::max(hi, c / 12);
    }
  }
  EXPECT_EQ(atoms, codes);
  const size_t expected_sticks =
      find_sticks(st, s.e.current_drawing(), entry_view_positions(st)).size();
  EXPECT_GT(expected_sticks, codes / 2);
  EXPECT_LE(sticks, expected_sticks);  // sticks hidden between overlapping atoms are left out
  EXPECT_GE(sticks, expected_sticks * 9 / 10);
  EXPECT_EQ(labels, codes);  // "Si" and "O" in every atom
  // The best fit puts the atoms within the 1 cm border of the 24 cm area, their outlines too.
  EXPECT_GT(lo, 1.0f - 1e-3f);
  EXPECT_LT(hi, 23.0f + 1e-3f);
  EXPECT_GT(outline_lo, 1.0f - 1e-3f);
  EXPECT_LT(outline_hi, 23.0f + 1e-3f);
  // and an outline reaches it on one side at least
  EXPECT_TRUE(outline_lo < 1.0f + 1e-3f || outline_hi > 23.0f - 1e-3f);
}

namespace {

// A tetrahedron of four O around X in a 10 A cell, with a polyhedron rule in style 2.
std::vector<std::string> tetrahedron(std::vector<std::string> more) {
  std::vector<std::string> lines = {"z 10 10 10",         "sy x,y,z",
                                    "at .5 .5 .5 .5 X 1", "at .6 .6 .6 .3 O 1",
                                    "at .4 .4 .6 .3 O 1", "at .4 .6 .4 .3 O 1",
                                    "at .6 .4 .4 .3 O 1", "aci 1 5",
                                    "k 1 .2 .1",          "ve 1 1 2 5 0 2.5 0 0 0 0 0.1 2 0"};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

std::vector<int32_t> pens_of(const std::vector<PrimitiveCall>& calls) {
  std::vector<int32_t> pens;
  for (const PrimitiveCall& c : calls)
    if (const PenColour* p = c.get<PenColour>()) pens.push_back(p->pen);
  return pens;
}

}  // namespace

TEST(Dashes, PatternRunsAlongTheLineAndNonPositiveLengthsDrawSolid) {
  ScriptFrontEnd fe;
  Engine e(fe, all_commands());
  dashed_polyline(e, {{0, 0}, {1, 0}}, false, 0.2f, 0.2f);
  ASSERT_EQ(fe.primitives.size(), 6u) << dump(fe.primitives);
  const float ends[] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(fe.primitives[i].kind, i % 2 == 0 ? Primitive::kMoveTo : Primitive::kDrawTo);
    EXPECT_NEAR(fe.primitives[i].get<Point2>()->x, ends[i], 1e-5);
  }
  fe.primitives.clear();
  dashed_polyline(e, {{0, 0}, {1, 0}, {1, 1}}, true, 0, 0.2f);  // solid, closed
  EXPECT_EQ(dump(fe.primitives),
            "3 0.000000,0.000000\n2 1.000000,0.000000\n"
            "2 1.000000,1.000000\n2 0.000000,0.000000\n");
}

TEST(Polyhedra, StylesGiveEdgesFillAndDashedBackEdges) {
  // Unstyled: every face outlined in the current pen, nothing filled.
  Session plain(tetrahedron({"h 0", "bf", "epu"}));
  const auto before = plain.since(Primitive::kBeginPicture);
  EXPECT_EQ(count(before, Primitive::kFillPolygon), 0);
  // Style 2: front faces filled in 7 with pattern 2 and edged in 4, back edges dashed in 6.
  Session styled(tetrahedron({"sf 2 4 3 6 1 7 2 .25", "osf", "h 0", "bf", "epu"}));
  EXPECT_TRUE(styled.wrote("SF 2 4 3 6 1 7 2 0.25 0.0 1.0 0.0 0.0 0 0"));
  const auto pic = styled.since(Primitive::kBeginPicture);
  const int fills = count(pic, Primitive::kFillPolygon);
  EXPECT_GE(fills, 1);
  EXPECT_LE(fills, 3);
  const std::vector<int32_t> pens = pens_of(pic);
  EXPECT_EQ(std::count(pens.begin(), pens.end(), 7), fills);
  EXPECT_EQ(std::count(pens.begin(), pens.end(), 4), fills);
  EXPECT_EQ(std::count(pens.begin(), pens.end(), 6), 4 - fills);
  // Dashed back edges: many more moves than faces.
  EXPECT_GT(count(pic, Primitive::kMoveTo), count(before, Primitive::kMoveTo) + 4);
  // A style number outside 1..6 is refused; XC recolours the style.
  Session refused(tetrahedron({"sf 7 1 1", "sf 2 4 3 6 1 7 2", "xc 7 9", "osf"}));
  EXPECT_TRUE(refused.wrote("ZVPLDR 100 - One number out of range."));
  EXPECT_TRUE(refused.wrote("SF 2 4 3 6 1 9 2 0.2 0.0 1.0 0.0 0.0 0 0"));
}

TEST_F(DrawingFile, PolyhedronStylesLoadBackToTheSameFile) {
  Session first(tetrahedron({"sf 2 4 3 6 1 7 2 .25 .5 .5 0 10 1 2", "sf 5 0 2", "putc 'a.lxf'"}));
  const std::string a = slurp("a.lxf");
  EXPECT_NE(a.find("\nSF 2 4 3 6 1 7 2 0.25 0.5 0.5 0.0 10.0 1 2\n"), std::string::npos) << a;
  Session second({"get 'a.lxf'", "putc 'b.lxf'"});
  EXPECT_EQ(slurp("b.lxf"), a);
}

TEST(Outline, LineStyleDashesTheOutline) {
  Session solid(three_atoms({"skg 1 5 2 0", "pk 1 3 8 1", "stp"}));
  Session dashed(three_atoms({"skg 1 5 2 1 0.05", "pk 1 3 8 1", "stp"}));
  EXPECT_EQ(count(solid.since(Primitive::kBeginPicture), Primitive::kMoveTo), 6);
  EXPECT_GT(count(dashed.since(Primitive::kBeginPicture), Primitive::kMoveTo), 6 * 8);
}
