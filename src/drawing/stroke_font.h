// The built-in single-stroke font: every text on a drawing (atom labels, label and text records,
// atom numbers) is drawn as move-to and draw-to primitives, so that texts look the same on every
// device and turn with the drawing.
//
// A glyph is a run of bytes in one stroke table: a byte below 253 is a point (high nibble x cell
// 0..15, low nibble y cell 0..15), 253 lifts the pen, 254 ends the glyph without advance, 255
// ends it and advances the text origin by one pitch (the height). y cell 3 is the base line,
// cell 14 the top of the capitals, cells 0..2 hold the descenders.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace latix {

class Canvas;

inline constexpr uint8_t kStrokePenUp = 253;
inline constexpr uint8_t kStrokeEnd = 254;
inline constexpr uint8_t kStrokeAdvance = 255;

// Text routine state kept between calls: the current text origin and the last primitive kind.
struct StrokeTextState {
  float x = 0, y = 0;
  bool last_was_move = true;
};

// The bytes of the glyph of character code `code` (0..127), up to and including its end byte.
std::span<const uint8_t> glyph_bytes(int code);

// One point of a glyph in cells, and whether the pen moves (true) or draws to it.
struct GlyphPoint {
  int x = 0, y = 0;
  bool move = false;
};
struct Glyph {
  std::vector<GlyphPoint> points;
  bool advances = false;
};
// The strokes of a character as the text routine walks them (codes >= 128 as the blank).
Glyph glyph_strokes(unsigned char code);

// Draws characters first..last (1-based) of `text` at (x, y) page cm, height h cm, angle in
// degrees, through c.draw(Primitive::kMoveTo/kDrawTo, Point2{...}), from and to the text origin
// kept in `st`. x or y >= 999 keeps the current origin coordinate; last == -1: only a move to
// (x, y); last < -1: only a line to it.
void draw_text(Canvas& c, StrokeTextState& st, float x, float y, float h, std::string_view text,
               int first, float angle, int last);

}  // namespace latix
