// The drawing settings as command lines of the structure file and of the listings: style
// blocks (ATF), line styles (SKG), polyhedron styles (SF), the exclusion list (NP), the drawing
// rules (PK, VB, BA, ...) and the drawing area (ZF, UR, F, H). Executing the lines rebuilds what
// they describe.
#pragma once

#include <string>
#include <vector>

#include "drawing/drawing_state.h"
#include "drawing/plot_rules.h"
#include "drawing/style.h"

namespace latix {

class Engine;
struct Structure;

std::string style_block_line(const StyleBlock& b, int number);
std::string line_style_line(const LineStyle& l, int number);
std::string polyhedron_style_line(const PolyhedronStyle& p, int number);
// A polyhedron style with its colours resolved (the current pen where none was given).
PolyhedronStyle effective_polyhedron_style(const Engine& e, int number);
// SF lines of the polyhedron styles that draw something.
std::vector<std::string> polyhedron_style_lines(const Engine& e);

// Section 2: one command (with continuation lines) per drawing rule of the structure.
std::vector<std::string> plot_rule_lines(const Structure& s);
// The settings lines of the plot-list module: the line and polyhedron styles (with
// `line_styles`) and the exclusion list of the structure.
std::vector<std::string> plot_list_settings_lines(const Engine& e, const Structure& s,
                                                  bool line_styles);
// The drawing-area lines ZF, UR, F and H that differ from their start values.
std::vector<std::string> drawing_area_lines(const Engine& e);

}  // namespace latix
