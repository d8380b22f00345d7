// The stroke font: the glyph table and the text routine's primitive stream.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "drawing/stroke_font.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"

using namespace latix;

namespace {

// One pen movement as the tests compare it: with move set the pen travels lifted to (x, y),
// otherwise it draws a line there from the previous point.
struct Stroke {
  bool move;
  float x, y;
};

// An engine with its own recording front end. The engine is built on fe, so fe has to be declared
// first: members are constructed in declaration order.
struct Text {
  ScriptFrontEnd fe;
  Engine e{fe, all_commands()};
  // Flattens the recorded primitives into pen movements. A primitive that carries no single point
  // is skipped, and one that carries a point but is not kMoveTo counts as a drawn line.
  std::vector<Stroke> strokes() const {
    std::vector<Stroke> out;
    for (const PrimitiveCall& c : fe.primitives) {
      if (const Point2* p = c.get<Point2>())
        out.push_back({c.kind == Primitive::kMoveTo, p->x, p->y});
    }
    return out;
  }
};

// Packs grid points the way the glyph table stores them, x in the high four bits and y in the low
// four: (7, 14) becomes 7 * 16 + 14 = 126. Both coordinates must stay within 0..15, or they spill
// into each other.
std::vector<uint8_t> cells(std::initializer_list<std::pair<int, int>> points) {
  std::vector<uint8_t> v;
  for (auto [x, y] : points) v.push_back(static_cast<uint8_t>(x * 16 + y));
  return v;
}

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(StrokeFont, TellingGlyphsAreByteExact) {
  const std::vector<uint8_t> up{kStrokePenUp}, adv{kStrokeAdvance};
  struct Case {
    char c;
    std::vector<uint8_t> bytes;
  };
  // A blank consists of the advance byte alone, while the two control characters give only the end
  // byte and so do not advance. That difference decides whether the text origin moves.
  const std::vector<Case> cases = {
      {'A', concat(concat(concat(cells({{0, 3}, {7, 14}, {14, 3}}), up), cells({{2, 6}, {12, 6}})),
                   adv)},
      {'1', concat(concat(concat(cells({{3, 11}, {8, 14}, {8, 3}}), up), cells({{3, 3}, {12, 3}})),
                   adv)},
      {'-', concat(cells({{0, 7}, {14, 7}}), adv)},
      {'O', concat(cells({{14, 10},
                          {13, 12},
                          {12, 13},
                          {9, 14},
                          {5, 14},
                          {2, 13},
                          {1, 12},
                          {0, 10},
                          {0, 7},
                          {1, 5},
                          {2, 4},
                          {5, 3},
                          {9, 3},
                          {12, 4},
                          {13, 5},
                          {14, 7},
                          {14, 10}}),
                   adv)},
      {'.', concat(cells({{7, 3}, {8, 3}, {9, 4}, {8, 5}, {7, 5}, {6, 4}, {7, 3}}), adv)},
      {' ', adv},
      {'\0', {kStrokeEnd}},
      {'\x1f', {kStrokeEnd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    auto bytes = glyph_bytes(c.c);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), c.bytes);
  }
}

TEST(StrokeFont, EveryPrintableCharacterHasStrokesOnTheGrid) {
  // Code 32, the blank, is left out because it has no strokes.
  for (int c = 33; c <= 126; ++c) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c)));
    const Glyph g = glyph_strokes(static_cast<unsigned char>(c));
    EXPECT_TRUE(g.advances);
    // This has to be an ASSERT: front() below must not be called on an empty list.
    ASSERT_GE(g.points.size(), 2u);
    // A glyph that began with a draw would be joined by a line to wherever the pen was left.
    EXPECT_TRUE(g.points.front().move);
    int draws = 0;
    for (const GlyphPoint& p : g.points) {
      EXPECT_LE(p.x, 14);  // x 15 with y 13..15 would collide with the control bytes
      EXPECT_LE(p.y, 14);  // nothing above the capitals
      draws += p.move ? 0 : 1;
    }
    EXPECT_GE(draws, 1);
  }
  // Glyphs that differ on the page differ in the table (no copied placeholder glyphs).
  for (int a = 33; a <= 126; ++a) {
    for (int b = a + 1; b <= 126; ++b) {
      auto ga = glyph_bytes(a), gb = glyph_bytes(b);
      // The form of std::equal with four iterators also compares the lengths, so glyphs of
      // different size are simply unequal and neither range is read past its end.
      EXPECT_FALSE(std::equal(ga.begin(), ga.end(), gb.begin(), gb.end()))
          << static_cast<char>(a) << " " << static_cast<char>(b);
    }
  }
}

TEST(StrokeFont, GlyphIsDrawnInCellsOfItsHeight) {
  Text t;
  draw_text(t.e, t.e.stroke_text, 1.0f, 2.0f, 2.0f, "A", 1, 0.0f, 1);
  // Size of one grid cell at height 2. Row 3 is the baseline and row 14 the top of the capitals,
  // so the apex of the A at (7, 14) lies 11 rows up: 2 + 11 * 0.18182 = 4.00002, one height above
  // the origin. In x it lies at 1 + 7 * 0.10204 = 1.71428.
  const float dx = 0.05102f * 2, dy = 0.09091f * 2;
  const std::vector<Stroke> want = {{true, 1.0f, 2.0f},
                                    {false, 1.0f + 7 * dx, 2.0f + 11 * dy},
                                    {false, 1.0f + 14 * dx, 2.0f},
                                    {true, 1.0f + 2 * dx, 2.0f + 3 * dy},
                                    {false, 1.0f + 12 * dx, 2.0f + 3 * dy}};
  const std::vector<Stroke> got = t.strokes();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].move, want[i].move);
    EXPECT_FLOAT_EQ(got[i].x, want[i].x);
    EXPECT_FLOAT_EQ(got[i].y, want[i].y);
  }
  EXPECT_FLOAT_EQ(t.e.stroke_text.x, 3.0f);  // advanced by the height
  EXPECT_FLOAT_EQ(t.e.stroke_text.y, 2.0f);
  EXPECT_FALSE(t.e.stroke_text.last_was_move);
}

TEST(StrokeFont, OriginMovesByTheTextAndItsRange) {
  struct Case {
    const char* what;
    std::string text;
    int first, last;
    size_t strokes;
    float x_after;
  };
  // Each character with an advance moves the origin by one height, here 0.5, whether or not it
  // draws. Strokes count moves and lines together: an A gives 5 and a hyphen 2, so "--" gives 4
  // and ends at 5 + 2 * 0.5 = 6. Code 200 is negative where char is signed, so the lookup has to
  // treat it as unsigned.
  const std::vector<Case> cases = {
      {"three blanks only move the origin", "   ", 1, 3, 0, 5.0f + 3 * 0.5f},
      {"code 200 is a blank", std::string(1, static_cast<char>(200)), 1, 1, 0, 5.5f},
      {"a control character draws nothing and stays", "\x07", 1, 1, 0, 5.0f},
      {"only the range first..last", "-A-", 2, 2, 5, 5.5f},
      {"a count beyond the text stops at its end", "--", 1, 9, 4, 6.0f},
      {"first below 1 starts at the first", "-", -3, 1, 2, 5.5f},
      {"count 0 draws nothing", "AAA", 1, 0, 0, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Text t;
    draw_text(t.e, t.e.stroke_text, 5.0f, 1.0f, 0.5f, c.text, c.first, 0.0f, c.last);
    EXPECT_EQ(t.strokes().size(), c.strokes);
    EXPECT_FLOAT_EQ(t.e.stroke_text.x, c.x_after);
    EXPECT_FLOAT_EQ(t.e.stroke_text.y, 1.0f);
  }
}

TEST(StrokeFont, CountsBelowZeroOnlyMoveOrDraw) {
  Text t;
  // With a last argument of -1 the text is ignored and the pen moves to the point; with -2 it
  // draws a line there.
  draw_text(t.e, t.e.stroke_text, 3.0f, 4.0f, 1.0f, "ABC", 1, 0.0f, -1);
  draw_text(t.e, t.e.stroke_text, 6.0f, 999.0f, 1.0f, "ABC", 1, 0.0f, -2);
  const std::vector<Stroke> got = t.strokes();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].move);
  EXPECT_FLOAT_EQ(got[0].x, 3.0f);
  EXPECT_FALSE(got[1].move);
  EXPECT_FLOAT_EQ(got[1].x, 6.0f);
  EXPECT_FLOAT_EQ(got[1].y, 4.0f);  // y 999 kept the origin's y
}

TEST(StrokeFont, TwoCallsWith999ContinueOneLine) {
  Text one, two;
  draw_text(one.e, one.e.stroke_text, 2.0f, 3.0f, 0.4f, "Si-O", 1, 0.0f, 4);
  draw_text(two.e, two.e.stroke_text, 2.0f, 3.0f, 0.4f, "Si", 1, 0.0f, 2);
  // 999 in both coordinates takes up the origin where the first call left it, at x = 2 + 2 * 0.4 =
  // 2.8. The equal stroke counts below also show that the split adds no extra move.
  draw_text(two.e, two.e.stroke_text, 999.0f, 999.0f, 0.4f, "-O", 1, 0.0f, 2);
  const std::vector<Stroke> a = one.strokes(), b = two.strokes();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].move, b[i].move);
    EXPECT_FLOAT_EQ(a[i].x, b[i].x);
    EXPECT_FLOAT_EQ(a[i].y, b[i].y);
  }
  EXPECT_FLOAT_EQ(two.e.stroke_text.x, 2.0f + 4 * 0.4f);
}

TEST(StrokeFont, RotatedTextTurnsAboutItsOrigin) {
  Text flat, turned;
  draw_text(flat.e, flat.e.stroke_text, 0.0f, 0.0f, 1.0f, "-1", 1, 0.0f, 2);
  draw_text(turned.e, turned.e.stroke_text, 10.0f, 10.0f, 1.0f, "-1", 1, 90.0f, 2);
  const std::vector<Stroke> a = flat.strokes(), b = turned.strokes();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].move, b[i].move);
    // A quarter turn: (x, y) -> (-y, x) about the origin (10, 10).
    EXPECT_NEAR(b[i].x, 10.0f - a[i].y, 1e-4f);
    // The end of the hyphen, cell (14, 7), is near (0.714, 0.364) in the flat text and so near
    // (9.636, 10.714) in the turned one. The tolerance absorbs the rounding of sine and cosine in
    // single precision.
    EXPECT_NEAR(b[i].y, 10.0f + a[i].x, 1e-4f);
  }
  EXPECT_NEAR(turned.e.stroke_text.x, 10.0f, 1e-4f);
  // Two characters of height 1 advance along the turned baseline, so the origin climbs from y 10
  // to 12 and x stays.
  EXPECT_NEAR(turned.e.stroke_text.y, 12.0f, 1e-4f);
}
