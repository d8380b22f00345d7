#pragma once
#include <string_view>
namespace latix {
class Engine;
void draw_text(Engine& e, float x, float y, float h, std::string_view text, int first, float angle,
               int last);
}  // namespace latix
