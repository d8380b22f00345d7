// GET and the program argument load a file by what it holds (src/formats/file_kind.h).
#pragma once

#include <string>

#include "formats/file_kind.h"

namespace latix {

class Engine;
struct CommandSet;

// The kind of the file `path`, a text judged by the command names of `commands`.
FileKind judge_file(const std::string& path, const CommandSet& commands);

// Called once the command file of GET or of the program argument is open on unit u: true when
// the file holds commands. A CIF or SHELX file goes to its reader instead (on the data-file
// unit) and any other file is refused with one line; the unit is then given back unread,
// `name_before` stays the current file name, and the result is false.
bool reads_as_commands(Engine& e, int u, const std::string& name_before);

}  // namespace latix
