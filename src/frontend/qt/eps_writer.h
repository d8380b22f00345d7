// Encapsulated PostScript of a 3D frame from an OpenGL feedback buffer (GL_3D_COLOR: every
// vertex is x, y, z, red, green, blue, alpha): points, lines with colour steps, flat polygons
// and smooth polygons as gouraud-shaded triangles, written farthest first. Free of OpenGL calls
// so that it can be checked on known buffers.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

namespace latix::qt {

// Feedback token values of OpenGL.
inline constexpr float kPassThroughToken = 1792, kPointToken = 1793, kLineToken = 1794,
                       kPolygonToken = 1795, kBitmapToken = 1796, kDrawPixelToken = 1797,
                       kCopyPixelToken = 1798, kLineResetToken = 1799;
inline constexpr int kFeedbackVertex = 7;  // floats per vertex of GL_3D_COLOR

struct EpsFrame {
  std::array<float, 4> viewport{};  // x, y, width, height
  std::array<float, 3> clear{};     // background red, green, blue
  float line_width = 1, point_size = 1;
};

struct EpsResult {
  std::string text;
  int primitives = 0;        // points, lines and polygons written
  std::vector<int> skipped;  // tokens of other kinds, in buffer order
  bool truncated = false;    // the buffer ended inside a primitive or held an unknown value
};

// The whole file. Tokens the scene does not draw (bitmaps, pixel copies, pass-through markers)
// are skipped and listed; an unknown value or a cut-off primitive ends the walk, and the file
// is finished with what came before.
EpsResult write_eps(std::span<const float> feedback, const EpsFrame& frame);

}  // namespace latix::qt
