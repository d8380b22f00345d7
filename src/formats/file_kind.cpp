#include "formats/file_kind.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

namespace latix {

namespace {

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != lower(prefix[i])) return false;
  return true;
}

std::string_view trim_left(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  return s.substr(i);
}

// The lines of the head, one at a time (the last one may be cut short by the head's end).
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool compressed(std::string_view h) {
  constexpr std::array<std::string_view, 5> kMagic = {
      std::string_view("\x1f\x8b", 2), std::string_view("BZh", 3),
      std::string_view("\xfd\x37zXZ", 5), std::string_view("PK\x03\x04", 4),
      std::string_view("\x28\xb5\x2f\xfd", 4)};
  return std::any_of(kMagic.begin(), kMagic.end(), [&](std::string_view m) {
    return h.substr(0, m.size()) == m &&
           (m != "BZh" || (h.size() > 3 && h[3] >= '1' && h[3] <= '9'));
  });
}

// Text has no NUL and few control characters; bytes above 127 (UTF-8, Latin-1) count as text.
bool binary(std::string_view h) {
  size_t control = 0;
  for (char ch : h) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0) return true;
    if ((c < 32 && c != '\n' && c != '\t' && c != '\r' && c != '\f' && c != '\v' && c != 0x1a) ||
        c == 127)
      ++control;
  }
  return control * 100 > h.size();
}

// The first line that holds anything but blanks.
std::string_view first_filled_line(std::string_view head, bool skip_hash_comments) {
  Lines lines(head);
  std::string_view line;
  while (lines.next(line)) {
    line = trim_left(line);
    if (line.empty() || (skip_hash_comments && line[0] == '#')) continue;
    return line;
  }
  return {};
}

std::string_view first_word(std::string_view line) {
  size_t end = 0;
  while (end < line.size() && !blank(line[end])) ++end;
  return line.substr(0, end);
}

bool cif_like(std::string_view head) {
  if (starts_with_nocase(head, "#\\#CIF_")) return true;
  const std::string_view word = first_word(first_filled_line(head, true));
  return starts_with_nocase(word, "data_") || starts_with_nocase(word, "global_") ||
         starts_with_nocase(word, "loop_") || (!word.empty() && word[0] == '_');
}

// Tags that only macromolecular CIF files (and the chemical-component files of that family)
// hold; a file with small-molecule fractional coordinates is read whatever else it holds.
bool macromolecular(std::string_view head) {
  constexpr std::array<std::string_view, 10> kTags = {"_atom_site.cartn_x",
                                                      "_atom_site.group_pdb",
                                                      "_atom_site.label_atom_id",
                                                      "_entity.",
                                                      "_entity_poly",
                                                      "_pdbx_",
                                                      "_struct_asym.",
                                                      "_entry.id",
                                                      "_chem_comp.",
                                                      "_chem_comp_atom."};
  bool marked = false;
  bool fractional = false;
  Lines lines(head);
  std::string_view line;
  while (lines.next(line)) {
    const std::string_view tag = first_word(trim_left(line));
    if (tag.empty() || tag[0] != '_') continue;
    if (starts_with_nocase(tag, "_atom_site_fract_x") ||
        starts_with_nocase(tag, "_atom_site.fract_x"))
      fractional = true;
    for (std::string_view t : kTags)
      if (starts_with_nocase(tag, t)) marked = true;
  }
  return marked && !fractional;
}

bool number_field(std::string_view line, size_t at, size_t width) {
  if (line.size() < at + width) return false;
  const std::string_view f = trim_left(line.substr(at, width));
  if (f.empty()) return false;
  bool digit = false;
  for (char c : f) {
    if (std::isdigit(static_cast<unsigned char>(c)))
      digit = true;
    else if (c != '.' && c != '-' && c != '+' && !blank(c))
      return false;
  }
  return digit;
}

// A PDB record: its name in columns 1-6; atom records also keep the coordinates in their
// columns 31-54 (the program's own ATOM command is free-format).
bool pdb_record(std::string_view line) {
  constexpr std::array<std::string_view, 27> kRecords = {
      "HEADER", "OBSLTE", "TITLE",  "SPLIT",  "CAVEAT", "COMPND", "SOURCE", "KEYWDS", "EXPDTA",
      "NUMMDL", "MDLTYP", "AUTHOR", "REVDAT", "SPRSDE", "JRNL",   "REMARK", "DBREF",  "SEQADV",
      "SEQRES", "HETNAM", "FORMUL", "HELIX",  "SHEET",  "CRYST1", "ORIGX1", "SCALE1", "MODEL"};
  std::string_view name = line.substr(0, std::min<size_t>(6, line.size()));
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  if (name == "ATOM" || name == "HETATM")
    return number_field(line, 30, 8) && number_field(line, 38, 8) && number_field(line, 46, 8);
  return std::find(kRecords.begin(), kRecords.end(), name) != kRecords.end() &&
         (line.size() == name.size() || blank(line[name.size()]));
}

bool shelx_instruction(std::string_view word) {
  constexpr std::array<std::string_view, 8> kFirst = {"TITL", "CELL", "ZERR", "LATT",
                                                      "SYMM", "SFAC", "UNIT", "REM"};
  std::string up;
  for (char c : word) up += upper(c);
  return std::find(kFirst.begin(), kFirst.end(), up) != kFirst.end();
}

// Whether a line of a command file starts as commands do: with a command name, a number or a
// quoted text (answers, a macro call) or a continuation; nullopt for a blank or comment line.
std::optional<bool> command_line(std::string_view line, bool (*is_command)(std::string_view)) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (blank(c) || c == ',' || c == ';') {
      ++i;
    } else if (c == '(') {  // a comment up to ')'
      const size_t close = line.find(')', i);
      i = close == std::string_view::npos ? line.size() : close + 1;
    } else {
      break;
    }
  }
  if (i >= line.size() || line[i] == '!') return std::nullopt;
  const char c = line[i];
  if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == '*' ||
      c == '=' || c == '\'')
    return true;
  std::string word;
  for (; i < line.size() && word.size() < 4; ++i) {
    const char w = line[i];
    if (blank(w) || w == ',' || w == ';' || w == '=' || w == '!' || w == '(') break;
    word += upper(w);
  }
  return is_command(word);
}

// A command file: at least half of its first lines that hold anything start as commands do
// (one faulty line does not make it something else), or it holds nothing but comments.
bool holds_commands(std::string_view head, bool (*is_command)(std::string_view)) {
  constexpr int kLinesJudged = 20;
  int judged = 0, commands = 0;
  Lines lines(head);
  std::string_view line;
  while (judged < kLinesJudged && lines.next(line)) {
    const std::optional<bool> command = command_line(line, is_command);
    if (!command) continue;
    ++judged;
    if (*command) ++commands;
  }
  return 2 * commands >= judged;
}

}  // namespace

FileKind file_kind_of(std::string_view head, bool (*is_command)(std::string_view word)) {
  if (head.substr(0, 3) == "\xef\xbb\xbf") head.remove_prefix(3);  // a UTF-8 byte order mark
  if (compressed(head)) return FileKind::kCompressed;
  if (binary(head)) return FileKind::kBinary;
  const std::string_view first = first_filled_line(head, false);
  if (first.empty()) return FileKind::kEmpty;
  if (cif_like(head)) return macromolecular(head) ? FileKind::kMmcif : FileKind::kCif;
  if (pdb_record(first)) return FileKind::kPdb;
  if (shelx_instruction(first_word(first))) return FileKind::kShelx;
  return holds_commands(head, is_command) ? FileKind::kCommands : FileKind::kOtherText;
}

FileKind file_kind(const std::string& path, bool (*is_command)(std::string_view word)) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FileKind::kUnreadable;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return FileKind::kUnreadable;
  std::string head(kFileKindHead, '\0');
  const size_t n = std::fread(head.data(), 1, head.size(), f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return FileKind::kUnreadable;
  head.resize(n);
  return file_kind_of(head, is_command);
}

bool refused(FileKind kind) {
  // An empty file is an empty command file, as it always was for GET.
  return kind != FileKind::kCommands && kind != FileKind::kEmpty && kind != FileKind::kCif &&
         kind != FileKind::kShelx && kind != FileKind::kUnreadable;
}

std::string refusal_line(std::string_view name, FileKind kind) {
  std::string_view what;
  switch (kind) {
    case FileKind::kMmcif: what = "an mmCIF (macromolecular CIF) file"; break;
    case FileKind::kPdb: what = "a PDB file"; break;
    case FileKind::kCompressed: what = "a compressed file"; break;
    case FileKind::kBinary: what = "a binary file"; break;
    case FileKind::kOtherText: what = "a text file without commands"; break;
    default: what = "a file of an unknown kind"; break;
  }
  // The line fits the 120 columns of the output list: a long name gets the short ending, and
  // a path that is still too long is shortened to its file name.
  constexpr size_t kWidth = 120;
  std::string_view read = "; only small-molecule CIF, SHELX .ins/.res and structure files are read";
  const auto length = [&] { return 1 + name.size() + 4 + what.size() + read.size(); };
  if (length() > kWidth) read = "; only CIF, SHELX and structure files are read";
  if (length() > kWidth) {
    const size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  }
  std::string line = " ";
  line.append(name).append(" is ").append(what).append(read);
  return line;
}

}  // namespace latix
