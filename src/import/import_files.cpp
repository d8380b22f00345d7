// Files loaded by their extension.
#include "import/import_files.h"

#include <cctype>

namespace latix {

std::string import_command_line(std::string_view name) {
  const size_t dot = name.rfind('.');
  // A slash after the last dot means the dot belongs to a directory, as in "run.1/data", so there
  // is no extension.
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return {};
  std::string ext;
  for (char c : name.substr(dot + 1))
    ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string command;
  if (ext == "cif") command = "LCIF";
  if (ext == "ins" || ext == "res") command = "SXL";
  if (command.empty()) return {};
  std::string quoted = "'";
  for (char c : name) {
    quoted += c;
    // A quote within the name is doubled: it's.cif becomes LCIF 'it''s.cif'.
    if (c == '\'') quoted += '\'';
  }
  return command + " " + quoted + "'";
}

}  // namespace latix
