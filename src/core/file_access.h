// Whether a file may be written, and the lines that say why it was not: shared by the units,
// the readers and writers of files and the front ends' graphic file.
#pragma once

#include <string>
#include <string_view>

namespace latix {

// A regular file whose mode gives nobody write permission, or this user none: the program
// leaves it as it is, as editors do. Writing a new file beside it and renaming would go around
// the permission, and root passes access(), so the mode bits are looked at.
bool read_only_file(const std::string& path);

// " Cannot write file NAME: it is read-only"
std::string read_only_message(std::string_view name);

// " Cannot write file NAME: REASON", the reason of the error number err (an I/O error for 0).
std::string cannot_write_message(std::string_view name, int err);

}  // namespace latix
