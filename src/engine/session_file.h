// The structure file of the session: the engine gathers the structures, the settings and the
// lines of the modules whose state the file saves, and the writer in src/formats makes the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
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

// A copy of everything the structure file is made of, taken when the work counts as saved;
// its text is made only when it is set beside the work of a later moment.
struct WorkCopy {
  std::array<Structure, 2> structures;
  std::array<StructureDrawing, 2> drawings;
  DrawingState drawing;
  int32_t pen = 0;
  std::array<StyleBlock, kStyleBlocks> style_blocks{};
  Mat3 orientation;
  GeometryState geometry;
  int32_t spst = 3;
  bool tensor_lines = false;
  float view_tolerance = 0.01f;
  std::vector<std::string> drawing_area, settings;
};
WorkCopy copy_work(const Engine& e);
// Both structures as the writer would put them in a file, and what the file leaves out of a
// second structure without atoms and operations (its title and cell), as one text.
std::string work_text(const Engine& e);
std::string work_text(const WorkCopy& w);

}  // namespace latix
