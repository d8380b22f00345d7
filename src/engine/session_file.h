// The structure file of the session: the engine gathers the structures, the settings and the
// lines of the modules whose state the file saves, and the writer in src/formats makes the file.
#pragma once

#include <string_view>
#include <vector>

#include "formats/structure_file.h"

namespace latix {

class Engine;

// The drawing-area lines ZF, UR, F, H, SW, KF and BST that differ from their start values.
std::vector<std::string> drawing_area_section(const Engine& e);
// Settings written once, with structure 1.
std::vector<std::string> settings_section(const Engine& e);
// The whole file of both structures; `last` is its closing line.
std::vector<std::string> structure_file(const Engine& e, std::string_view last);

}  // namespace latix
