/*
 * Walks the path once and sends it to the canvas as moves and draws, keeping the dash state and
 * its remaining length outside the segment loop so that a piece cut by a corner continues on the
 * next segment.
 */
#include "drawing/dashes.h"

#include <cmath>

#include "core/canvas.h"

namespace latix {

void dashed_polyline(Canvas& c, const std::vector<Point2>& points, bool closed, float dash,
                     float gap) {
  if (points.size() < 2) return;
  std::vector<Point2> path = points;
  if (closed) path.push_back(points.front());
  if (!(dash > 0) || !(gap > 0)) {
    c.draw(Primitive::kMoveTo, path.front());
    for (size_t k = 1; k < path.size(); ++k) c.draw(Primitive::kDrawTo, path[k]);
    return;
  }
  // A line far longer than its pattern would send millions of pieces: keep at most 4096.
  double total = 0;
  for (size_t k = 1; k < path.size(); ++k)
    total += std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y);
  double on = dash, off = gap;
  if (total / (on + off) > 4096) {
    const double stretch = total / (on + off) / 4096;
    on *= stretch;
    off *= stretch;
  }
  bool drawing = true;  // inside a dash
  double left = on;     // of the current dash or gap
  c.draw(Primitive::kMoveTo, path.front());
  for (size_t k = 1; k < path.size(); ++k) {
    const Point2 a = path[k - 1], b = path[k];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    double at = 0;
    // With dash 3 and gap 1, a segment of 5 draws to 3, moves to 4, draws to the corner and
    // carries 2 of that dash on. The strict comparison also keeps a zero-length segment away from
    // the division by len.
    while (len - at > left) {
      at += left;
      const Point2 p{static_cast<float>(a.x + (b.x - a.x) * at / len),
                     static_cast<float>(a.y + (b.y - a.y) * at / len)};
      c.draw(drawing ? Primitive::kDrawTo : Primitive::kMoveTo, p);
      drawing = !drawing;
      left = drawing ? on : off;
    }
    left -= len - at;
    c.draw(drawing ? Primitive::kDrawTo : Primitive::kMoveTo, b);
  }
}

}  // namespace latix
