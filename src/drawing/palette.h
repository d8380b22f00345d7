// The pens of the 2D drawings, shared by the screen canvas and the plot-file writers so that a
// picture has the same colours and line widths on every device.
#pragma once

#include <array>
#include <cstdint>

namespace latix {

inline constexpr int kPens = 16;

// Colour table, 0 black (the background) ... 15 white, as 0xRRGGBB. The names are the colour
// names the pens were chosen by (SVG colour keywords: "green" is #008000, "darkGray" #a9a9a9).
inline constexpr std::array<uint32_t, kPens> kPenRgb = {
    0x000000, 0x0000ff, 0x008000, 0x00ffff, 0xff0000, 0x8b008b, 0xa9a9a9, 0x808080,
    0xd3d3d3, 0x00008b, 0x006400, 0x008b8b, 0x8b0000, 0xff00ff, 0xffff00, 0xffffff};
inline constexpr std::array<const char*, kPens> kPenNames = {
    "black",    "blue",    "green",     "cyan",     "red",       "darkMagenta",
    "darkGray", "gray",    "lightGray", "darkBlue", "darkGreen", "darkCyan",
    "darkRed",  "magenta", "yellow",    "white"};

// A colour number as a pen: negative numbers are taken modulo 16 as well.
constexpr int pen_index(int32_t n) {
  return static_cast<int>(((n % kPens) + kPens) % kPens);
}

// Line width of a thickness value (primitive 11) in page cm: 0.01 cm per unit (the default
// thickness 3 is 0.3 mm, one pixel of the screen's field); 0 and below is the thinnest line the
// device draws.
constexpr float line_width_cm(int32_t thickness) {
  return thickness > 0 ? 0.01f * static_cast<float>(thickness) : 0.0f;
}

// On a raster device: widths below 1.5 pixels are drawn as one-pixel lines.
constexpr int line_width_px(int32_t thickness, float pixels_per_cm) {
  const float w = line_width_cm(thickness) * pixels_per_cm;
  return w < 1.5f ? 0 : static_cast<int>(w + 0.5f);
}

// The part of a polygon's area a fill pattern covers (primitive 21 with n >= 1: the pattern
// numbered n modulo 16): 1 solid, 2..8 dense dot patterns, 9..14 line hatches, 0 and 15 none.
// Vector files, which have no dot patterns, fill with this coverage as opacity.
constexpr float fill_coverage(int32_t n) {
  constexpr std::array<float, 16> kCoverage = {0.0f,  1.0f,  0.94f, 0.88f, 0.63f, 0.5f,
                                               0.37f, 0.12f, 0.06f, 0.12f, 0.12f, 0.23f,
                                               0.12f, 0.12f, 0.23f, 0.0f};
  return n < 1 ? 1.0f : kCoverage[static_cast<size_t>(n % kPens)];
}

}  // namespace latix
