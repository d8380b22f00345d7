// What the drawing of a structure reads besides the structure and its rules: the page, the
// style blocks, the drawing state and the words of the settings that shape the picture. The
// commands gather them from the engine (commands/plot_execution.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "drawing/drawing_state.h"
#include "drawing/style.h"

namespace latix {

// The page of a picture: scale (cm per A), origin (cm) and viewing distance (A).
struct Page {
  float scale = 1, origin_x = 12, origin_y = 12, distance = 60;
  // Perspective factor d / (d - z); 1 for a parallel projection (d <= 0); empty behind the eye.
  std::optional<float> perspective(float z) const;
};

struct PlotSettings {
  Page page;
  const std::array<StyleBlock, kStyleBlocks>& style_blocks;
  const DrawingState& drawing;  // fill flag, line and polyhedron styles
  int32_t ortp = 0;             // < 0: the 3D scene; > 0: thermal ellipsoids (ORTEP mode)
  int32_t bsf = 0;              // what an atom's label shows
  int32_t bst = 0;              // the Name form of the label records
  int32_t npen = 15, strd = 3;  // the current pen and line thickness
  float kf = 1;                 // radius factor of the outlines
  float draw_factor = 1.54f;    // scale of the thermal ellipsoids
};

}  // namespace latix
