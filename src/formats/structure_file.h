// The program's own structure file: the lines of commands that rebuild a structure when the
// file is executed again. Each function returns the lines of one section.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/format.h"
#include "model/displacement.h"
#include "model/structure.h"

namespace latix {

class Engine;

// The 21-column name field of ATOM and AKRT lines: quoted Name, five blanks, quoted ext.
std::string name_field(const Atom& a);

// Section 15: TF lines of the atoms holding displacement axes, one per Name and ext.
std::vector<std::string> displacement_section(const Engine& e, const Structure& s);

std::vector<std::string> title_section(const Structure& s);
std::vector<std::string> cell_section(const Structure& s, const Structure& other);
// The group's symbol when it has a number, else its operations (operation_lines).
std::vector<std::string> symmetry_section(const Structure& s);
// One line per operation (two for an operation without symbolic form).
std::vector<std::string> operation_lines(const Structure& s);
// Atoms; with `style_blocks` (structure 1) the ATF lines of the blocks in use follow.
std::vector<std::string> atom_section(const Engine& e, const Structure& s, bool style_blocks);
std::vector<std::string> code_section(const Structure& s);
std::vector<std::string> drawing_area_section(const Engine& e);
std::vector<std::string> view_centre_section(const Structure& s, float tolerance);
// Settings written once, with structure 1.
std::vector<std::string> settings_section(const Engine& e);
// The whole file; `last` is its closing line.
std::vector<std::string> structure_file(const Engine& e, std::string_view last);

}  // namespace latix
