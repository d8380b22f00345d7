// Run-wide drawing state beside the settings: the drawing area's border and scale, the plot
// mode of the last picture, the area kept by ZF, the fill flag of the plot executor, the six
// line styles, the six polyhedron styles and the defaults that the label commands remember.
#pragma once

#include <array>
#include <cstdint>

#include "drawing/view.h"

namespace latix {

// A line style of SKG. An unset style (colour negative) draws with the current pen and
// thickness.
struct LineStyle {
  int32_t colour = -1, thickness = 0, iflag = 0;
  float d = 0, wst = 0, winc = 0;
  int32_t irep = 0;
  float l1 = 0, l2 = 0;
  bool set() const { return colour >= 0; }
};
inline constexpr int kLineStyles = 6;

// A polyhedron style of SF: front edges in colour cr and thickness sr (drawn when sr > 0), back
// edges in cs and ss (drawn dashed, dashes of dist cm, when ss > 0), front faces filled in cf
// with pattern nf (when nf > 0). The light direction v1, v2, v3, w, nz and ns are kept and
// written but do not change the picture. A style that draws nothing (sr, ss and nf all 0)
// draws like no style: edges in the current pen and thickness.
struct PolyhedronStyle {
  int32_t cr = -1, sr = 0, cs = -1, ss = 0, cf = -1, nf = 0;  // colours -1: the current pen
  float dist = 0.2f, v1 = 0.0f, v2 = 1.0f, v3 = 0.0f, w = 0.0f;
  int32_t nz = 0, ns = 0;
  bool draws() const { return sr > 0 || ss > 0 || nf > 0; }
};
inline constexpr int kPolyhedronStyles = 6;

// The plot modes that RDRW repeats.
enum PlotMode : int32_t { kNoPlot = 0, kStereo = 1, kStereoSorted = 3, kSingleSorted = 4 };

// Width, height and border of the drawing area with the plot mode and half-field flag: what ZF
// keeps and XZF exchanges.
struct AreaRecord {
  float width = 24.0f, height = 24.0f, border = 1.0f;
  int32_t plot_mode = kNoPlot;
  int32_t half_field = 1;
};

struct DrawingState {
  float border = 1.0f;
  float scale = 1.0f;  // cm per A
  int32_t half_field = 1;
  int32_t plot_mode = kNoPlot;  // last plot mode
  AreaRecord saved;
  // Atom outlines are filled (on for the sorted pictures, off for the unsorted stereo pair).
  bool fill = true;
  std::array<LineStyle, kLineStyles> line_styles{};
  std::array<PolyhedronStyle, kPolyhedronStyles> polyhedron_styles{};
  // BA: the character size and offsets answered last.
  float label_size = 0.2f, label_xoff = 0.0f, label_yoff = 0.0f;
  // the view commands besides O: the saved view, the view stack, the plane walk
  ViewState view;
};

// Largest exclusion list of a structure (entries, read as pairs).
inline constexpr int kMaxExclusions = 100;

}  // namespace latix
