// What every reader and writer of files shares: readers take regular files only and read them
// in pieces that an interrupt can stop; writers leave read-only files alone and say when the
// lines written to a unit did not reach its file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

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

// A regular file whose mode gives nobody write permission, or this user none: the program
// leaves it as it is, as editors do. Writing a new file beside it and renaming would go around
// the permission, and root passes access(), so the mode bits are looked at.
bool read_only_file(const std::string& path);

// " Cannot write file NAME: it is read-only"
std::string read_only_message(std::string_view name);

// " Cannot write file NAME: REASON", the reason of the error number err (an I/O error for 0).
std::string cannot_write_message(std::string_view name, int err);

// A command that writes lines to unit u begins with resume_unit_lines and ends with
// finish_unit_lines, so that no line is dropped without a word. A unit whose writing failed
// before (said then; it drops its lines) is opened again for appending, and when that fails
// too it is said again: false, and nothing is to be written. finish_unit_lines writes out what
// is buffered; false, after saying so, when the lines did not reach the file (now or at an
// earlier line, which was said then).
bool resume_unit_lines(Engine& e, int unit);
bool finish_unit_lines(Engine& e, int unit);

}  // namespace latix
