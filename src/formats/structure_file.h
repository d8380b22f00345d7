// The program's own structure file: the lines of commands that rebuild a structure when the
// file is executed again. Each function returns the lines of one section.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chemistry/geometry_state.h"
#include "core/format.h"
#include "drawing/drawing_state.h"
#include "drawing/plot_rules.h"
#include "drawing/style.h"
#include "model/displacement.h"
#include "model/structure.h"

namespace latix {

// The 21-column name field of ATOM and AKRT lines: quoted Name, five blanks, quoted ext.
std::string name_field(const Atom& a);

// Style blocks 1..20 used as colour numbers by atoms of the structures or referred to by bond
// rules (kinds 2..4) or chains (kinds 12..14) of their group lists (`drawings`, one per
// structure).
std::array<bool, kStyleBlocks + 1> style_blocks_in_use(std::span<const Structure> structures,
                                                       std::span<const StructureDrawing> drawings);

// Section 15: TF lines of the atoms holding displacement axes, one per Name and ext, from atom
// `spst` (at least 1) on.
std::vector<std::string> displacement_section(const Structure& s, int32_t spst);

std::vector<std::string> title_section(const Structure& s);
std::vector<std::string> cell_section(const Structure& s, const Structure& other);
// The group's symbol when it has a number, else its operations (operation_lines).
std::vector<std::string> symmetry_section(const Structure& s);
// One line per operation (two for an operation without symbolic form).
std::vector<std::string> operation_lines(const Structure& s);
// Atoms; with `tensor_lines` (TFL) each atom holding axes is followed by its TL line.
std::vector<std::string> atom_section(const Structure& s, bool tensor_lines);
// The ATF lines of the style blocks that either structure uses (written with structure 1).
std::vector<std::string> style_block_section(std::span<const Structure> structures,
                                             std::span<const StructureDrawing> drawings,
                                             std::span<const StyleBlock> blocks);
std::vector<std::string> code_section(const Structure& s);
std::vector<std::string> view_centre_section(const Structure& s, float tolerance);

// What the whole file holds besides the structures: the settings that shape its sections, and
// the lines of the session's modules whose state it saves (assembled by the engine).
struct StructureFileContent {
  const std::array<Structure, 2>& structures;
  const std::array<StructureDrawing, 2>& drawings;  // the drawing rules of each structure
  const DrawingState& drawing;                      // line and polyhedron styles
  int32_t pen = 0;                                  // the current pen
  std::span<const StyleBlock> style_blocks;
  const Mat3& orientation;
  const GeometryState& geometry;
  int32_t spst = 3;           // first atom of the TF lines
  bool tensor_lines = false;  // TFL: TL lines after the atoms instead of TF lines
  float view_tolerance = 0.01f;
  // ZF, UR, F, H, SW, KF, BST: after the code list of structure 1
  std::vector<std::string> drawing_area;
  // the run-wide settings, at the end of structure 1
  std::vector<std::string> settings;
};

// The whole file; `last` is its closing line.
std::vector<std::string> structure_file_lines(const StructureFileContent& c, std::string_view last);

}  // namespace latix
