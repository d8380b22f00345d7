// What every reader and writer of files shares: readers take regular files only and read them
// in pieces that an interrupt can stop; writers leave read-only files alone and say when the
// lines written to a unit did not reach its file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/file_access.h"

namespace latix {

class Engine;

// False, after " LXEAEH0279 - Not a regular file: NAME", for a file that exists and is no
// regular file (a device or a pipe may never end, or never answer); true otherwise (a missing
// file is for the caller to report).
bool readable_kind(Engine& e, const std::string& name);

// Reads a whole regular file in pieces, handing each to `piece` and looking for an interrupt
// between them, so that a file of any size can be stopped at once. A file that cannot be read
// is reported.
enum class FileRead { kDone, kFailed, kInterrupted };
FileRead read_file_in_pieces(Engine& e, const std::string& name,
                             const std::function<void(std::string_view)>& piece);

// A command that writes lines to unit u begins with resume_unit_lines and ends with
// finish_unit_lines, so that no line is dropped without a word. A unit whose writing failed
// before (said then; it drops its lines) is opened again for appending, and when that fails
// too it is said again: false, and nothing is to be written. finish_unit_lines writes out what
// is buffered; false, after saying so, when the lines did not reach the file (now or at an
// earlier line, which was said then).
bool resume_unit_lines(Engine& e, int unit);
bool finish_unit_lines(Engine& e, int unit);

}  // namespace latix
