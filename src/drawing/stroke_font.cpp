#include "drawing/stroke_font.h"

#include "engine/engine.h"

namespace latix {
void draw_text(Engine& e, float x, float y, float, std::string_view, int, float, int) {
  e.draw(Primitive::kMoveTo, Point2{x, y});
}
}  // namespace latix
