// Symmetry operations as text: the parser of the "x,y,z" notation and the symbolic writer.
#pragma once

#include <string>
#include <string_view>

#include "model/structure.h"

namespace latix {

// The 22 characters the symbolic parser knows.
inline constexpr std::string_view kSymmetryChars = "0123456789,+- ./XYZxyz";
inline bool is_symmetry_char(char ch) {
  return kSymmetryChars.find(ch) != std::string_view::npos;
}

struct ParsedSymOp {
  SymOp op;
  int error = 0;  // 0, or the parser's code 1, 3, 5, 6, 7, 8, 9
};

// Parses one operation ("-x,-y,1/2+z", "x-y,x,z", "x,y,z+0.25"). Trailing blanks are not part
// of the text; text after the third component is ignored.
ParsedSymOp parse_symop(std::string_view text);

struct SymOpText {
  std::string text;  // "-X, -Y, 1/2+Z"
  int error = 0;     // 1 translation, 2 coefficient of ten or more, 3 non-integral entry
  SymOp snapped;     // the operation with translations on 1/24 and entries on integers
};

// The symbolic form of an operation (tolerance 0.0083).
SymOpText write_symop(const SymOp& op);

// The line "SY '...'" of a structure file for an operation; empty when it has no symbolic form.
std::string symmetry_file_line(const SymOp& op);

}  // namespace latix
