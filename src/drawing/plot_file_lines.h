// The drawing settings as command lines of the structure file and of the listings: style
// blocks (ATF), line styles (SKG), polyhedron styles (SF), the exclusion list (NP), the drawing
// rules (PK, VB, BA, ...) and the drawing area (ZF, UR, F, H). Executing the lines rebuilds what
// they describe.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/drawing_state.h"
#include "drawing/plot_rules.h"
#include "drawing/style.h"

namespace latix {

struct Structure;

std::string style_block_line(const StyleBlock& b, int number);
std::string line_style_line(const LineStyle& l, int number);
std::string polyhedron_style_line(const PolyhedronStyle& p, int number);
// A polyhedron style with its colours resolved (the current pen where none was given).
PolyhedronStyle effective_polyhedron_style(PolyhedronStyle p, int32_t pen);
// SF lines of the polyhedron styles that draw something.
std::vector<std::string> polyhedron_style_lines(
    const std::array<PolyhedronStyle, kPolyhedronStyles>& styles, int32_t pen);

// Section 2: one command (with continuation lines) per drawing rule of the structure.
std::vector<std::string> plot_rule_lines(const GroupList& rules);
// The settings lines of the plot-list module: the line and polyhedron styles of `d` (with
// `line_styles`; pen: the current pen) and the exclusion list of the structure.
std::vector<std::string> plot_list_settings_lines(const DrawingState& d, int32_t pen,
                                                  const StructureDrawing& structure,
                                                  bool line_styles);
// The values of the drawing area that its lines write.
struct AreaLines {
  float field_width = 24.0f, field_height = 24.0f, border = 1.0f;
  float origin_x = 12.0f, origin_y = 12.0f, field_centre_x = 12.0f, field_centre_y = 12.0f;
  float f_factor = 1.0f, viewing_distance = 60.0f;
};
// The drawing-area lines ZF, UR, F and H that differ from their start values.
std::vector<std::string> drawing_area_lines(const AreaLines& a);

}  // namespace latix
