/*
 * Draws text as pen moves and lines taken from one byte table. The table is cut into glyphs at its
 * end bytes during compilation, which gives an index from character code to first byte.
 * glyph_bytes looks a code up there and returns its run of bytes; glyph_strokes decodes that run
 * into cell points, while draw_text scales, turns and sends the same kind of run to a Canvas. The
 * text origin lives in the caller's StrokeTextState, so a text can carry on where the previous
 * call ended.
 */
#include "drawing/stroke_font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "core/canvas.h"

namespace latix {

namespace {

// Packs a cell into one byte: P(7,14) is 7 * 16 + 14 = 126. Both arguments must be 0..15, and x =
// 15 with y = 13..15 would collide with the control bytes 253..255. The table stays at x <= 14, so
// its largest point byte is P(14,14) = 238.
constexpr uint8_t P(int x, int y) {
  return static_cast<uint8_t>(x * 16 + y);
}
// These three must be tested before a byte is decoded as a point, because their nibbles would also
// read as cells of column 15.
constexpr uint8_t U = kStrokePenUp;
constexpr uint8_t E = kStrokeEnd;
constexpr uint8_t A = kStrokeAdvance;

// The glyphs in code order: the empty glyph (control characters and DEL), the blank, then
// '!' .. '~'. Each glyph ends with E or A; the index table is built from these ends.
// clang-format off
constexpr uint8_t kStrokes[] = {
  E,                                                                                  // empty
  A,                                                                                  // blank
  P(7,14), P(7,6), U, P(7,4), P(7,3), A,                                              // !
  P(4,14), P(4,11), U, P(9,14), P(9,11), A,                                           // "
  P(4,3), P(6,14), U, P(9,3), P(11,14), U, P(1,7), P(13,7), U, P(2,10), P(14,10), A,  // #
  P(13,12), P(11,13), P(3,13), P(1,12), P(1,10), P(3,9), P(11,8), P(13,6), P(13,5), P(11,4),
      P(3,4), P(1,5), U, P(7,14), P(7,3), A,                                          // $
  P(0,3), P(14,14), U, P(2,14), P(0,12), P(2,10), P(4,12), P(2,14), U, P(12,7), P(10,5),
      P(12,3), P(14,5), P(12,7), A,                                                   // %
  P(14,3), P(3,11), P(3,13), P(5,14), P(7,13), P(7,11), P(0,6), P(0,4), P(2,3), P(7,3),
      P(13,8), A,                                                                     // &
  P(7,14), P(7,11), A,                                                                // '
  P(9,14), P(6,11), P(5,8), P(5,7), P(6,4), P(9,1), A,                                // (
  P(5,14), P(8,11), P(9,8), P(9,7), P(8,4), P(5,1), A,                                // )
  P(7,12), P(7,6), U, P(4,11), P(10,7), U, P(4,7), P(10,11), A,                       // *
  P(7,12), P(7,4), U, P(2,8), P(12,8), A,                                             // +
  P(7,4), P(8,4), P(8,3), P(6,1), A,                                                  // ,
  P(0,7), P(14,7), A,                                                                 // -
  P(7,3), P(8,3), P(9,4), P(8,5), P(7,5), P(6,4), P(7,3), A,                          // .
  P(2,3), P(12,14), A,                                                                // /
  P(5,14), P(9,14), P(12,13), P(14,10), P(14,7), P(12,4), P(9,3), P(5,3), P(2,4), P(0,7),
      P(0,10), P(2,13), P(5,14), U, P(12,12), P(2,5), A,                              // 0
  P(3,11), P(8,14), P(8,3), U, P(3,3), P(12,3), A,                                    // 1
  P(1,11), P(2,13), P(5,14), P(9,14), P(12,13), P(13,11), P(12,9), P(1,3), P(14,3), A,  // 2
  P(1,13), P(4,14), P(10,14), P(13,12), P(13,10), P(10,9), P(5,9), U, P(10,9), P(13,8),
      P(14,6), P(13,4), P(10,3), P(4,3), P(1,4), A,                                   // 3
  P(10,3), P(10,14), P(0,6), P(14,6), A,                                              // 4
  P(13,14), P(2,14), P(1,9), P(5,10), P(9,10), P(12,9), P(14,7), P(13,4), P(10,3), P(4,3),
      P(1,4), A,                                                                      // 5
  P(12,13), P(9,14), P(5,14), P(2,12), P(0,8), P(0,6), P(2,4), P(5,3), P(9,3), P(12,4),
      P(14,6), P(13,9), P(10,10), P(5,10), P(2,9), P(0,7), A,                         // 6
  P(0,14), P(14,14), P(5,3), A,                                                       // 7
  P(5,9), P(2,10), P(1,12), P(3,14), P(11,14), P(13,12), P(12,10), P(9,9), P(5,9), P(1,7),
      P(0,5), P(2,3), P(12,3), P(14,5), P(13,7), P(9,9), A,                           // 8
  P(14,10), P(12,8), P(9,7), P(5,7), P(2,8), P(0,10), P(1,13), P(4,14), P(10,14), P(13,12),
      P(14,10), P(14,7), P(12,4), P(9,3), P(4,3), P(2,4), A,                          // 9
  P(7,10), P(7,9), U, P(7,4), P(7,3), A,                                              // :
  P(7,10), P(7,9), U, P(7,4), P(8,4), P(8,3), P(6,1), A,                              // ;
  P(12,12), P(2,8), P(12,4), A,                                                       // <
  P(1,10), P(13,10), U, P(1,6), P(13,6), A,                                           // =
  P(2,12), P(12,8), P(2,4), A,                                                        // >
  P(1,12), P(3,14), P(10,14), P(12,12), P(12,10), P(7,8), P(7,6), U, P(7,4), P(7,3), A,  // ?
  P(10,6), P(10,10), P(7,11), P(5,10), P(4,8), P(5,6), P(7,5), P(10,6), P(12,7), P(13,9),
      P(12,12), P(9,14), P(5,14), P(2,12), P(1,9), P(2,5), P(5,3), P(10,3), A,        // @
  P(0,3), P(7,14), P(14,3), U, P(2,6), P(12,6), A,                                    // A
  P(0,3), P(0,14), P(10,14), P(13,13), P(14,11), P(13,9), P(10,9), U, P(0,9), P(10,9),
      P(13,8), P(14,6), P(13,4), P(10,3), P(0,3), A,                                  // B
  P(14,12), P(12,14), P(4,14), P(1,12), P(0,9), P(0,8), P(1,5), P(4,3), P(12,3), P(14,5),
      A,                                                                              // C
  P(0,3), P(0,14), P(8,14), P(12,12), P(14,9), P(14,8), P(12,5), P(8,3), P(0,3), A,   // D
  P(14,14), P(0,14), P(0,3), P(14,3), U, P(0,9), P(10,9), A,                          // E
  P(14,14), P(0,14), P(0,3), U, P(0,9), P(10,9), A,                                   // F
  P(14,12), P(12,14), P(4,14), P(1,12), P(0,9), P(0,8), P(1,5), P(4,3), P(12,3), P(14,5),
      P(14,8), P(8,8), A,                                                             // G
  P(0,3), P(0,14), U, P(14,3), P(14,14), U, P(0,9), P(14,9), A,                       // H
  P(4,14), P(10,14), U, P(7,14), P(7,3), U, P(4,3), P(10,3), A,                       // I
  P(14,14), P(14,6), P(12,4), P(9,3), P(5,3), P(2,4), P(0,6), A,                      // J
  P(0,3), P(0,14), U, P(14,14), P(0,7), U, P(4,10), P(14,3), A,                       // K
  P(0,14), P(0,3), P(14,3), A,                                                        // L
  P(0,3), P(0,14), P(7,7), P(14,14), P(14,3), A,                                      // M
  P(0,3), P(0,14), P(14,3), P(14,14), A,                                              // N
  P(14,10), P(13,12), P(12,13), P(9,14), P(5,14), P(2,13), P(1,12), P(0,10), P(0,7), P(1,5),
      P(2,4), P(5,3), P(9,3), P(12,4), P(13,5), P(14,7), P(14,10), A,                 // O
  P(0,3), P(0,14), P(10,14), P(13,13), P(14,11), P(13,9), P(10,8), P(0,8), A,         // P
  P(14,10), P(13,12), P(12,13), P(9,14), P(5,14), P(2,13), P(1,12), P(0,10), P(0,7), P(1,5),
      P(2,4), P(5,3), P(9,3), P(12,4), P(13,5), P(14,7), P(14,10), U, P(9,6), P(14,1), A,  // Q
  P(0,3), P(0,14), P(10,14), P(13,13), P(14,11), P(13,9), P(10,8), P(0,8), U, P(7,8),
      P(14,3), A,                                                                     // R
  P(14,12), P(12,14), P(3,14), P(1,13), P(0,11), P(1,9), P(3,8), P(11,8), P(13,7), P(14,5),
      P(13,4), P(11,3), P(3,3), P(0,5), A,                                            // S
  P(0,14), P(14,14), U, P(7,14), P(7,3), A,                                           // T
  P(0,14), P(0,6), P(2,4), P(5,3), P(9,3), P(12,4), P(14,6), P(14,14), A,             // U
  P(0,14), P(7,3), P(14,14), A,                                                       // V
  P(0,14), P(3,3), P(7,10), P(11,3), P(14,14), A,                                     // W
  P(0,14), P(14,3), U, P(0,3), P(14,14), A,                                           // X
  P(0,14), P(7,8), P(14,14), U, P(7,8), P(7,3), A,                                    // Y
  P(0,14), P(14,14), P(0,3), P(14,3), A,                                              // Z
  P(9,14), P(5,14), P(5,1), P(9,1), A,                                                // [
  P(2,14), P(12,3), A,                                                                // backslash
  P(5,14), P(9,14), P(9,1), P(5,1), A,                                                // ]
  P(3,10), P(7,14), P(11,10), A,                                                      // ^
  P(0,1), P(14,1), A,                                                                 // _
  P(6,14), P(8,11), A,                                                                // `
  P(10,10), P(10,3), U, P(10,8), P(8,10), P(4,10), P(1,9), P(0,7), P(1,4), P(4,3), P(8,3),
      P(10,5), A,                                                                     // a
  P(0,14), P(0,3), U, P(0,8), P(2,10), P(7,10), P(10,8), P(10,5), P(7,3), P(2,3), P(0,5),
      A,                                                                              // b
  P(10,9), P(8,10), P(3,10), P(0,8), P(0,5), P(3,3), P(8,3), P(10,4), A,              // c
  P(10,14), P(10,3), U, P(10,8), P(8,10), P(3,10), P(0,8), P(0,5), P(3,3), P(8,3), P(10,5),
      A,                                                                              // d
  P(0,7), P(10,7), P(10,8), P(8,10), P(3,10), P(0,8), P(0,5), P(3,3), P(8,3), P(10,4), A,  // e
  P(9,14), P(6,14), P(4,12), P(4,3), U, P(1,10), P(8,10), A,                          // f
  P(10,10), P(10,1), P(8,0), P(3,0), P(1,1), U, P(10,8), P(8,10), P(3,10), P(0,8), P(0,6),
      P(3,4), P(8,4), P(10,6), A,                                                     // g
  P(0,14), P(0,3), U, P(0,8), P(3,10), P(7,10), P(10,8), P(10,3), A,                  // h
  P(5,10), P(5,3), U, P(5,13), P(5,12), A,                                            // i
  P(7,10), P(7,1), P(5,0), P(2,0), P(1,1), U, P(7,13), P(7,12), A,                    // j
  P(0,14), P(0,3), U, P(10,10), P(0,6), U, P(3,7), P(10,3), A,                        // k
  P(4,14), P(4,5), P(6,3), P(8,3), A,                                                 // l
  P(0,10), P(0,3), U, P(0,8), P(2,10), P(5,10), P(6,8), P(6,3), U, P(6,8), P(8,10), P(11,10),
      P(12,8), P(12,3), A,                                                            // m
  P(0,10), P(0,3), U, P(0,8), P(3,10), P(7,10), P(10,8), P(10,3), A,                  // n
  P(3,10), P(0,8), P(0,5), P(3,3), P(7,3), P(10,5), P(10,8), P(7,10), P(3,10), A,     // o
  P(0,10), P(0,0), U, P(0,8), P(2,10), P(7,10), P(10,8), P(10,5), P(7,3), P(2,3), P(0,5),
      A,                                                                              // p
  P(10,10), P(10,0), U, P(10,8), P(8,10), P(3,10), P(0,8), P(0,5), P(3,3), P(8,3), P(10,5),
      A,                                                                              // q
  P(0,10), P(0,3), U, P(0,7), P(3,10), P(8,10), A,                                    // r
  P(10,9), P(8,10), P(2,10), P(0,9), P(1,7), P(9,6), P(10,4), P(8,3), P(2,3), P(0,4), A,  // s
  P(4,14), P(4,5), P(6,3), P(9,3), U, P(1,10), P(8,10), A,                            // t
  P(0,10), P(0,5), P(2,3), P(7,3), P(10,5), U, P(10,10), P(10,3), A,                  // u
  P(0,10), P(5,3), P(10,10), A,                                                       // v
  P(0,10), P(3,3), P(6,8), P(9,3), P(12,10), A,                                       // w
  P(0,10), P(10,3), U, P(0,3), P(10,10), A,                                           // x
  P(0,10), P(5,3), U, P(10,10), P(4,1), P(2,0), P(0,0), A,                            // y
  P(0,10), P(10,10), P(0,3), P(10,3), A,                                              // z
  P(9,14), P(7,13), P(7,9), P(5,8), P(7,7), P(7,2), P(9,1), A,                        // {
  P(7,14), P(7,0), A,                                                                 // |
  P(5,14), P(7,13), P(7,9), P(9,8), P(7,7), P(7,2), P(5,1), A,                        // }
  P(1,8), P(3,10), P(6,10), P(8,8), P(11,8), P(13,10), A,                             // ~
};
// clang-format on

constexpr size_t kGlyphs = 2 + ('~' - '!' + 1);

// Where each glyph of kStrokes starts, in table order.
constexpr std::array<uint16_t, kGlyphs> glyph_starts() {
  std::array<uint16_t, kGlyphs> starts{};
  // Counts the end bytes met so far, which is also the number of the glyph that begins right after
  // the latest one.
  size_t g = 0;
  starts[0] = 0;
  for (size_t i = 0; i < std::size(kStrokes); ++i) {
    if (kStrokes[i] == E || kStrokes[i] == A) {
      // Byte 0 ends the empty glyph, so the blank starts at 1; byte 1 ends the blank, so '!'
      // starts at 2. The last end byte brings g to kGlyphs, and the test keeps that step from
      // writing past the array.
      if (++g < kGlyphs) starts[g] = static_cast<uint16_t>(i + 1);
    }
  }
  return starts;
}

// Counts the end bytes of the table for the check below. A missing or extra one would shift the
// start of every later glyph, and characters would come out as their neighbours.
constexpr size_t count_glyphs() {
  size_t n = 0;
  for (uint8_t b : kStrokes) n += (b == E || b == A) ? 1 : 0;
  return n;
}
// kGlyphs is 96: the empty glyph, the blank and the 94 characters '!' to '~'. The check covers the
// number of glyphs only, so their order in the table still has to follow the character codes.
static_assert(count_glyphs() == kGlyphs, "one glyph per printable character");

// The glyph index table: where the glyph of each code 0..127 starts in kStrokes.
constexpr std::array<uint16_t, 128> build_index() {
  constexpr std::array<uint16_t, kGlyphs> starts = glyph_starts();
  std::array<uint16_t, 128> index{};
  for (size_t c = 0; c < 128; ++c) {
    if (c < 32 || c == 127) {
      // The empty glyph ends with E, so these codes draw nothing and leave the text origin where
      // it is, unlike the blank.
      index[c] = starts[0];
    } else {
      // The blank, code 32, takes glyph 1; '!' (33) takes glyph 2 and '~' (126) takes glyph 95,
      // the last one.
      index[c] = starts[c - 31];
    }
  }
  return index;
}
// Evaluated by the compiler, so nothing has to be set up before the first lookup. The offsets run
// past 255 and need 16 bits.
constexpr std::array<uint16_t, 128> kIndex = build_index();

}  // namespace

std::span<const uint8_t> glyph_bytes(int code) {
  // A code outside the table becomes the blank, which keeps the lookup below within its 128
  // entries.
  if (code < 0 || code > 127) code = ' ';
  const size_t start = kIndex[static_cast<size_t>(code)];
  // Scans from the first byte to the end byte. For the blank the first byte is already the end, so
  // the run has length 1. The loop needs no bound of its own because the table's last byte is an
  // end byte.
  size_t end = start;
  while (kStrokes[end] != E && kStrokes[end] != A) ++end;
  // The + 1 keeps the end byte in the run, since callers read from it whether to advance. The span
  // is a view of the constant table, so it stays valid and owns nothing.
  return {kStrokes + start, end - start + 1};
}

Glyph glyph_strokes(unsigned char code) {
  Glyph g;
  // Starts true so that the first point of a glyph is reached with the pen up, whatever was drawn
  // before it.
  bool move = true;
  for (uint8_t b : glyph_bytes(code >= 128 ? ' ' : code)) {
    if (b == U) {
      move = true;
    } else if (b == E || b == A) {
      // The end byte is the last of the run, so this is set once: true for A, false for the empty
      // glyph's E.
      g.advances = b == A;
    } else {
      // Byte 126 gives back x = 7, y = 14. For '!' the list is (7,14) move, (7,6) draw, (7,4)
      // move, (7,3) draw: the pen-up byte leaves no point of its own, only the flag on the next
      // one.
      g.points.push_back({b >> 4, b & 15, move});
      move = false;
    }
  }
  return g;
}

// Walks the glyph bytes of each chosen character, turning cells into page points relative to the
// origin in st, and shifts that origin by one pitch per advancing character. On return st holds
// the origin for the next character, which is not where the pen stands.
void draw_text(Canvas& canvas, StrokeTextState& st, float x, float y, float h,
               std::string_view text, int first, float angle, int last) {
  // Each coordinate is tested separately, so a call can set a new x and keep the y of the previous
  // text. Passing 999 for both continues after the last character drawn.
  if (x < 999.0f) st.x = x;
  if (y < 999.0f) st.y = y;
  // A negative last is a pen command: text, first, h and angle are ignored. A last of 0 is not
  // caught here; it sets the origin and the loop below then has nothing to draw.
  if (last < 0) {
    const bool move = last == -1;
    canvas.draw(move ? Primitive::kMoveTo : Primitive::kDrawTo, Point2{st.x, st.y});
    st.last_was_move = move;
    return;
  }
  // At exactly 0 degrees the sine and cosine are skipped, and points and advance are computed
  // without the rotation terms.
  const bool turned = angle != 0.0f;
  float c = 1.0f, s = 0.0f;
  if (turned) {
    // Degrees to radians.
    const float t = angle * 0.0174533f;
    c = std::cos(t);
    s = std::sin(t);
  }
  // The 11 rows from base line to capital top give 11 * 0.09091 * h, so capitals are h high to
  // within rounding. The 14 columns give 14 * 0.05102 * h = 0.714 h, which leaves about 0.286 h of
  // the pitch as the gap to the next character.
  const float dx = 0.05102f * h, dy = 0.09091f * h;
  // first and last are clamped to the text, so a last beyond its length means up to the end. If
  // from ends up above to, as with an empty text, no character is drawn.
  const int from = std::max(first, 1);
  const int to = std::min(last, static_cast<int>(text.size()));
  for (int i = from; i <= to; ++i) {
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise be negative. As
    // 233 it falls under the >= 128 rule and leaves a blank one pitch wide.
    const auto code = static_cast<unsigned char>(text[static_cast<size_t>(i - 1)]);
    bool move = true;
    for (uint8_t b : glyph_bytes(code >= 128 ? ' ' : code)) {
      if (b == U) {
        move = true;
        continue;
      }
      // The advance runs along the turned base line: at 90 degrees the origin moves by h in page y
      // and hardly at all in x. This has to come before the break below, which leaves the glyph
      // for both kinds of end.
      if (b == A) {
        if (turned) {
          st.x += h * c;
          st.y += h * s;
        } else {
          st.x += h;
        }
      }
      if (b == E || b == A) break;
      const float gx = static_cast<float>(b >> 4) * dx;
      // Row 3 is the base line, so it gives 0. Descender rows come out negative: row 0 lies 3 *
      // 0.09091 h = 0.273 h below the origin.
      const float gy = static_cast<float>((b & 15) - 3) * dy;
      // Rotates the offset about the text origin, not about the page origin. At 90 degrees the
      // offset (gx, gy) becomes about (-gy, gx), so the text runs up the page with its capitals
      // pointing to smaller x.
      Point2 p = turned ? Point2{st.x + gx * c - gy * s, st.y + gx * s + gy * c}
                        : Point2{st.x + gx, st.y + gy};
      canvas.draw(move ? Primitive::kMoveTo : Primitive::kDrawTo, p);
      // Recorded before move is cleared, so that st tells the kind of primitive just sent. A blank
      // sends none and leaves the value as it was.
      st.last_was_move = move;
      move = false;
    }
  }
}

}  // namespace latix
