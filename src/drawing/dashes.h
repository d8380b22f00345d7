// Dashed and dotted lines on the page: a line style or a polyhedron's back edges are drawn as
// pieces of solid line (move, draw) along the path.
#pragma once

#include <vector>

#include "core/primitive.h"

namespace latix {

class Canvas;

// The polyline through `points` (closed back to its first point with `closed`) as dashes of
// length `dash` separated by gaps of length `gap` (cm); the pattern runs on across corners.
// A dash or gap that is not positive draws the line solid.
void dashed_polyline(Canvas& c, const std::vector<Point2>& points, bool closed, float dash,
                     float gap);

}  // namespace latix
