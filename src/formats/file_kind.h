// What a file holds, judged by its first bytes rather than its name: the program reads
// small-molecule CIF files, SHELX instruction files and its own command and structure files,
// and names what it does not read so that a user knows why it was refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace latix {

enum class FileKind {
  kCommands,  // text that may be run as commands (a structure file, a command file)
  kCif,       // a small-molecule CIF (read by LCIF)
  kShelx,     // a SHELX instruction or result file (read by SXL)
  kMmcif,     // a macromolecular CIF
  kPdb,       // a PDB coordinate file
  kCompressed,
  kBinary,
  kEmpty,       // no bytes, or nothing but blanks and line ends
  kOtherText,   // text whose lines mostly start with no command
  kUnreadable,  // missing, not a regular file, or not readable: the caller's open reports it
};

// How much of a file the judgement reads.
inline constexpr size_t kFileKindHead = 64 * 1024;

// Judges the first bytes of a file (`head`, at most kFileKindHead of them). `is_command`
// tells whether a word of up to four characters (upper case) names a command.
FileKind file_kind_of(std::string_view head, bool (*is_command)(std::string_view word));

// Judges the file `path`: kUnreadable when it is not a regular file that can be opened.
FileKind file_kind(const std::string& path, bool (*is_command)(std::string_view word));

// True for the kinds the program does not load. An empty file runs as an empty command file;
// kUnreadable is left to the caller's open, which names the reason.
bool refused(FileKind kind);

// The line that refuses a file of a kind the program does not load:
// " NAME is a PDB file; only small-molecule CIF, SHELX .ins/.res and structure files are read"
std::string refusal_line(std::string_view name, FileKind kind);

}  // namespace latix
