// Numbered units: the open-unit table, the input stack of command files, file names asked
// from the user, the output routine with prompts and the log.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/format.h"
#include "engine/engine.h"
#include "engine/file_checks.h"
#include "engine/load_by_kind.h"

namespace latix {

namespace {

bool file_exists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0;
}

bool regular_file(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A reason when the file exists but cannot be read as a text file; empty when it can.
std::string unreadable_reason(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return {};  // opening a pipe here would wait for a writer
  std::FILE* f = std::fopen(name.c_str(), "r");
  if (!f) return std::strerror(errno);
  std::fclose(f);
  return {};
}

// The line as the output routine sends it: at most kOutputLength columns, trailing blanks
// removed, an empty line as one blank.
std::string_view shaped_line(std::string_view text) {
  if (text.size() > kOutputLength) text = text.substr(0, kOutputLength);
  text = rtrim(text);
  return text.empty() ? std::string_view(" ") : text;
}

bool write_all(std::FILE* fp, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::string_view t = shaped_line(line);
    if (std::fwrite(t.data(), 1, t.size(), fp) != t.size() || std::fputc('\n', fp) == EOF)
      return false;
  }
  return std::fflush(fp) == 0;
}

// The file a name stands for: a symbolic link is followed, so that replacing the file keeps the
// link.
std::string link_target(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
  char* real = ::realpath(name.c_str(), nullptr);
  if (!real) return name;
  std::string target = real;
  std::free(real);
  return target;
}

// FOR0nn.DAT, the name a unit gets when nobody named it (units are 1..99).
std::string default_unit_name(int unit) {
  std::string digits = std::to_string(std::clamp(unit, 0, 999));
  return "FOR" + std::string(3 - digits.size(), '0') + digits + ".DAT";
}

}  // namespace

bool Engine::unit_is_open(int unit) const {
  return std::find(units.open.begin(), units.open.end(), unit) != units.open.end();
}

UnitFile* Engine::find_unit_file(int unit) {
  for (UnitFile& f : units.files)
    if (f.unit == unit) return &f;
  return nullptr;
}

bool Engine::read_unit_line(int unit, std::string& line) {
  UnitFile* f = find_unit_file(unit);
  if (!f) return false;
  if (f->mode != UnitFile::Mode::kRead) {
    close_unit_stream(*f);
    f->mode = UnitFile::Mode::kClosed;
    if (!readable_kind(*this, f->name)) return false;
    f->fp = std::fopen(f->name.c_str(), "r");
    f->mode = UnitFile::Mode::kRead;
    if (!f->fp) {
      display(" Cannot read file " + f->name + ": " + std::strerror(errno));
      f->mode = UnitFile::Mode::kClosed;
      return false;
    }
    struct stat st {};
    f->read_limit = ::fstat(::fileno(f->fp), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
    f->bytes_read = 0;
    f->lines_read = 0;
  }
  if (!f->fp) return false;
  // A long file (of blank or comment lines, which no command ends) can be interrupted.
  if (++f->lines_read % 4096 == 0 && poll_interrupt() == kInterruptCode) return false;
  line.clear();
  int c;
  bool any = false;
  while ((f->read_limit < 0 || f->bytes_read < f->read_limit) &&
         (c = getc_unlocked(f->fp)) != EOF) {
    ++f->bytes_read;
    any = true;
    if (c == '\n') break;
    if (line.size() < kLineLength) line += c == '\t' ? ' ' : static_cast<char>(c);
  }
  if (!any) {
    if (std::ferror(f->fp)) display(" Cannot read file " + f->name + ": " + std::strerror(errno));
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A structure file (its first line is NDLG) may switch the plausibility check off for the
  // atoms it holds; the check is given back as it was when the file ends.
  if (!f->read_any && upper(rtrim(line)) == "NDLG") f->check_at_open = settings.pck;
  f->read_any = true;
  return true;
}

// Closes a unit's stream; a write stream that cannot be closed (the last buffered lines could
// not be written) is reported like a failed write.
void Engine::close_unit_stream(UnitFile& f) {
  if (f.check_at_open >= 0) settings.pck = f.check_at_open;
  f.check_at_open = -1;
  f.read_any = false;
  if (!f.fp) return;
  const bool writing = f.mode == UnitFile::Mode::kWrite;
  errno = 0;
  if (std::fclose(f.fp) != 0 && writing) fe.write_line(cannot_write_message(f.name, errno));
  f.fp = nullptr;
}

bool Engine::write_unit_file(int unit, const std::vector<std::string>& lines, bool stay_open) {
  UnitFile* f = find_unit_file(unit);
  if (!f || unit == 6 || unit == units.log_unit || (f->mode == UnitFile::Mode::kWrite && f->fp)) {
    // The console, the log, or a file this command appends to: line by line.
    for (const std::string& line : lines) output_line(unit, line);
    const UnitFile* g = find_unit_file(unit);
    return !g || g->fp != nullptr;
  }
  close_unit_stream(*f);
  f->mode = UnitFile::Mode::kWrite;
  const std::string target = link_target(f->name);
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  auto failed = [this, f, &target](int err) {
    fe.write_line(err == EROFS ? read_only_message(f->name) : cannot_write_message(f->name, err));
    // A file that only the open of this unit made, and that is still empty, goes again.
    struct stat now {};
    if (f->created_empty && ::stat(target.c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
        now.st_size == 0)
      ::unlink(target.c_str());
    f->created_empty = false;
    return false;
  };
  if (read_only_file(target)) return failed(EROFS);
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe cannot be replaced: it is written directly.
    std::FILE* fp = std::fopen(target.c_str(), "w");
    if (!fp) return failed(errno);
    errno = 0;
    const bool written = write_all(fp, lines);
    const int err = errno;
    if (std::fclose(fp) != 0 || !written) return failed(written ? errno : err);
  } else {
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return failed(errno);
    // The new file gets the old one's permissions (a new file those of a plain fopen).
    mode_t mode = st.st_mode & 07777;
    if (!exists) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    std::FILE* fp = ::fdopen(fd, "w");
    if (!fp) {
      const int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return failed(err);
    }
    errno = 0;
    bool ok = write_all(fp, lines);
    int err = errno;
    if (ok && ::fsync(::fileno(fp)) != 0 && errno != EINVAL) ok = false, err = errno;
    if (std::fclose(fp) != 0 && ok) ok = false, err = errno;
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
      ::unlink(temp.c_str());
      return failed(err);
    }
  }
  f->created_empty = false;
  if (stay_open) {
    f->fp = std::fopen(target.c_str(), "a");
    if (!f->fp) return failed(errno);
  } else {
    f->mode = UnitFile::Mode::kClosed;
  }
  return true;
}

void Engine::write_unit_line(int unit, std::string_view text, bool newline) {
  UnitFile* f = find_unit_file(unit);
  if (!f) {
    // A unit written before it was opened gets the default name of that unit.
    if (unit < 1 || unit > 99) return;  // no such unit: the line goes nowhere
    units.files.push_back(
        UnitFile{unit, default_unit_name(unit), nullptr, UnitFile::Mode::kClosed});
    f = &units.files.back();
  }
  if (f->mode != UnitFile::Mode::kWrite) {
    close_unit_stream(*f);
    f->mode = UnitFile::Mode::kWrite;
    if (read_only_file(f->name)) {
      // Reported once; the unit then drops its lines until it is closed or rewound.
      fe.write_line(read_only_message(f->name));
      return;
    }
    f->fp = std::fopen(f->name.c_str(), "w");
    if (!f->fp) {
      fe.write_line(cannot_write_message(f->name, errno));
      return;
    }
  }
  if (!f->fp) return;
  bool ok = std::fwrite(text.data(), 1, text.size(), f->fp) == text.size();
  if (newline) ok = ok && std::fputc('\n', f->fp) != EOF;
  if (unit == units.log_unit || unit == reader.echo_unit) ok = ok && std::fflush(f->fp) == 0;
  if (!ok) {
    // A full disk or a broken device: said once, then the unit drops its lines.
    fe.write_line(cannot_write_message(f->name, errno));
    std::fclose(f->fp);  // already reported
    f->fp = nullptr;
  }
}

void Engine::output_line(int unit, std::string_view text) {
  text = shaped_line(text);
  if (text == "rdrw") return;
  const int log = units.log_unit;
  if (unit > 0) {
    if (unit != log) {
      if (unit == 6) {
        fe.write_line(text);
      } else {
        write_unit_line(unit, text, true);
      }
    }
    if (log != 0 && (unit == 6 || unit == log)) {
      std::string line = units.pending_prompt;
      line += text;
      write_unit_line(log, line, true);
      units.pending_prompt.clear();
    }
    return;
  }
  if (-unit != log || log == 0) {
    fe.write_prompt(text);
  } else {
    write_unit_line(log, text, false);
  }
  if (log != 0) {
    units.pending_prompt += text;
    if (units.pending_prompt.size() > kOutputLength) units.pending_prompt.resize(kOutputLength);
  }
}

void Engine::displayf(std::string_view format, std::initializer_list<FmtArg> args) {
  for (const std::string& line : format_lines(format, args)) display(line);
}

bool Engine::read_line(std::string& line) {
  const int unit = reader.in_unit;
  bool ok;
  if (unit == 5) {
    const ReadResult r = fe.read_line(line);
    if (r == ReadResult::kQuit) throw ProgramExit{true};
    ok = r != ReadResult::kEndOfInput;
    if (r == ReadResult::kCancel || r == ReadResult::kClick) line.clear();
    if (line.size() > kLineLength) line.resize(kLineLength);
  } else {
    ok = read_unit_line(unit, line);
  }
  if (!ok) {
    const std::string stars(15, '*');
    output_line(reader.msg_unit,
                fmt("(A,A,A,I6,A,A)",
                    {" ", stars, " End of file.", reader.lines_read, " lines read. ", stars}));
    // A finished command file hands the input back; only input that keeps ending (the command
    // line's own end, or a command that reads on and on past an end of file) ends the program.
    if (reader.ends_of_file > 5 || unit == 5) throw ProgramExit{};
    ++reader.ends_of_file;
    return false;
  }
  reader.ends_of_file = 0;
  for (char& c : line)
    if (c == '\t') c = ' ';
  ++reader.lines_read;
  if (reader.trace)
    output_line(reader.msg_unit, fmt("(A,I5,A,A)", {" Line ", reader.lines_read, "->", line}));
  if (reader.echo_unit > 0) output_line(reader.echo_unit, line);
  if (units.log_unit != 0 && unit == 5) output_line(units.log_unit, line);
  return true;
}

// The macro call depth is suspended while commands come from a file and resumed (with a
// pending MACC) when input returns to the command line.
void Engine::input_changed(int from, int to) {
  if (from == 5 && to != 5) {
    saved_macro_depth = macro_depth;
    macro_depth = 0;
    reader.line.replace(76, 4, "    ");
  }
  if (from != 5 && to == 5) mark_saved();  // what a file built counts as loaded
  if (from != 5 && to == 5 && saved_macro_depth != 0) {
    macro_depth = saved_macro_depth;
    saved_macro_depth = 0;
    if (reader.pos >= 76) {
      reader.line.replace(76, 4, "MACC");
      reader.pos = 75;
    } else {
      reader.line.replace(75, 5, ";MACC");
    }
  }
}

bool Engine::open_unit(int u, OpenKind kind, std::string name, bool remember) {
  if (u < 1 || u > 99) {
    display(fmt("(A,I5,A)", {"VAZERE0146 - Unit-No.", u, " not allowed."}));
    abort_silently();
    return false;
  }
  if (unit_is_open(u)) {
    if (kind == OpenKind::kCommandFile) units.stack.push_back(u);
    return true;
  }
  if (name.empty()) {
    const auto prompt_text = unit_name_prompt(u);
    const std::string prompt(prompt_text.data(), prompt_text.size());
    const std::string def = default_unit_name(u);
    std::array<Word, 20> words;
    for (size_t i = 0; i < words.size(); ++i)
      words[i] = Word::of_text(i < 3 ? std::string_view(def).substr(i * 4) : "");
    struct FileNameRead {
      ReaderState& r;
      explicit FileNameRead(ReaderState& state) : r(state) { r.file_name = true; }
      ~FileNameRead() { r.file_name = false; }
    } reading_name(reader);
    int n = read(words, "20AR", prompt);
    if (n < 0) {
      abort_silently();
      return false;
    }
    name = std::string(rtrim(words_text(words.data(), 20)));
  }
  if (name == ".") name = std::string(rtrim(units.current_name));
  if (u == 20) {
    std::string up = upper(name);
    if (up.rfind("PRN ", 0) == 0 || up.rfind("PRN:", 0) == 0 || up == "PRN") return true;
    settings.pixel_format = 0;
    std::string head = up.substr(0, 40);
    if (head.find(".IMG") != std::string::npos)
      settings.pixel_format = 2;
    else if (head.find(".PCX") != std::string::npos)
      settings.pixel_format = 1;
    finish_plot_file();  // a graphic file still open is finished first
    // The path keeps its case; the pixel format flag and the plot-file format come from it.
    plot_output.name = name;
    plot_output.file_open = fe.graphic_file(name, 0) == 0;
    return true;
  }
  if (static_cast<int>(units.open.size()) >= kMaxOpenUnits) {
    display("ZVEAEH0240 - Table for open files full.");
    abort_silently();
    return false;
  }
  units.open.push_back(u);
  const bool command = kind == OpenKind::kCommandFile;
  if (command) units.stack.push_back(u);
  if (command || kind == OpenKind::kDataFile) {
    if (!file_exists(name) && name.find('.', 1) == std::string::npos && name.size() <= 76) {
      name += ".lxf";
    }
    std::string reason = file_exists(name) ? unreadable_reason(name) : std::string();
    // Commands and data come from regular files only.
    const bool irregular = reason.empty() && file_exists(name) && !regular_file(name);
    if (!file_exists(name) || !reason.empty() || irregular) {
      units.open.pop_back();
      if (command) units.stack.pop_back();
      if (irregular) {
        readable_kind(*this, name);
      } else if (reason.empty()) {
        display(" LXEAEH0279 - File not found: " + name);
      } else {
        display(" LXEAEH0279 - Cannot read file: " + name + " (" + reason + ")");
      }
      abort_silently();
      return false;
    }
  }
  if (command) {
    // A command file may be one this program is still writing: what was written is read.
    for (UnitFile& w : units.files)
      if (w.fp && w.mode == UnitFile::Mode::kWrite) std::fflush(w.fp);
  }
  UnitFile f{u, name, nullptr, UnitFile::Mode::kClosed};
  if (!command && kind != OpenKind::kDataFile && !file_exists(name)) {
    // created if missing
    if (std::FILE* fp = std::fopen(name.c_str(), "a")) {
      std::fclose(fp);
      f.created_empty = true;
    }
  }
  // Lines written before the unit was opened went to its default file; the name given now
  // takes over the unit.
  detach_unit_file(u);
  units.files.push_back(f);
  if (remember || u == settings.unit_numbers.picture) units.current_name = name;
  return true;
}

int Engine::close_unit(int u) {
  if (!unit_is_open(u) || u == 5 || u == 6) {
    abort_silently();
    return 0;
  }
  auto in_stack = std::find(units.stack.begin(), units.stack.end(), u);
  if (in_stack != units.stack.end() && in_stack + 1 != units.stack.end()) {
    display("ZVEAEH0334 - Illegal position in stack.");
    abort_silently();
    return 0;
  }
  close_unit_file(u);
  if (in_stack != units.stack.end()) {
    units.stack.pop_back();
    int next = units.stack.empty() ? 5 : units.stack.back();
    if (units.stack.empty()) units.stack.push_back(5);
    input_changed(u, next);
    return next;
  }
  return 0;
}

void Engine::close_unit_file(int u) {
  units.open.erase(std::remove(units.open.begin(), units.open.end(), u), units.open.end());
  for (auto it = units.files.begin(); it != units.files.end(); ++it) {
    if (it->unit == u) {
      close_unit_stream(*it);
      units.files.erase(it);
      break;
    }
  }
  if (u == units.log_unit) units.log_unit = 0;
}

void Engine::close_all_units() {
  for (UnitFile& f : units.files) close_unit_stream(f);
  units.files.clear();
  units.open = {5, 6};
  units.stack = {5};
  units.log_unit = 0;
}

bool Engine::attach_unit_file(int unit, const std::string& name, UnitFile::Mode mode) {
  if (mode == UnitFile::Mode::kRead && !regular_file(name)) return false;
  std::FILE* fp = std::fopen(name.c_str(), mode == UnitFile::Mode::kWrite ? "w" : "r");
  if (!fp) return false;
  detach_unit_file(unit);
  units.files.push_back(UnitFile{unit, name, fp, mode});
  return true;
}

void Engine::detach_unit_file(int unit) {
  for (auto it = units.files.begin(); it != units.files.end(); ++it) {
    if (it->unit == unit) {
      close_unit_stream(*it);
      units.files.erase(it);
      return;
    }
  }
}

void Engine::reread_line(int column, std::string_view text) {
  reader.line.replace(static_cast<size_t>(column - 1), text.size(), text);
  reader.pos = 0;
}

void Engine::open_command_file(CommandFile kind, std::string name) {
  int u = 0;
  for (int k = 13; k <= 19; ++k) {
    if (!unit_is_open(k)) {
      u = k;
      break;
    }
  }
  if (u == 0) {
    fail(Routine::PYER, 330, kMsgParams);
    return;
  }
  if (kind == CommandFile::kArgument) name = units.argument;
  const int from = settings.unit_numbers.input;
  const bool remember = kind == CommandFile::kGet || kind == CommandFile::kArgument;
  const std::string name_before = units.current_name;
  if (!open_unit(u, OpenKind::kCommandFile, name, remember)) return;
  if (remember && !reads_as_commands(*this, u, name_before)) return;
  settings.unit_numbers.input = u;
  options.input_unit = u;
  input_changed(from, u);
}

void Engine::edit_units() {
  Settings& s = settings;
  UnitNumbers& n = s.unit_numbers;
  // In the order of the prompt.
  int32_t* fields[9] = {&n.input,  &n.output,  &n.punch, &n.scratch, &n.data,
                        &n.record, &n.picture, &n.log,   &n.display};
  std::array<Word, 9> v;
  for (size_t i = 0; i < v.size(); ++i) v[i] = Word::of_int(*fields[i]);
  if (read(v, kUnitNumbersParams.types, kUnitNumbersParams.prompt) < 0) return;
  const int old_in = n.input;
  for (int i = 0; i < 9; ++i) *fields[i] = v[static_cast<size_t>(i)].as_int();
  if (s.unit_numbers.input != old_in) {
    if (s.unit_numbers.input == 5) {
      // Back to the command line: the command files being read are finished with.
      while (units.stack.size() > 1) {
        close_unit_file(units.stack.back());
        units.stack.pop_back();
      }
      input_changed(old_in, 5);
    } else if (open_unit(s.unit_numbers.input, OpenKind::kCommandFile, "", false)) {
      input_changed(old_in, s.unit_numbers.input);
    } else {
      s.unit_numbers.input = old_in;
    }
  } else if (s.unit_numbers.output != 6 && s.unit_numbers.output != 5 &&
             !unit_is_open(s.unit_numbers.output)) {
    open_unit(s.unit_numbers.output, OpenKind::kPlain, "", false);
  }
  options.input_unit = s.unit_numbers.input;
  options.display_unit = s.unit_numbers.display;
}

// Every unit but the log's is closed and the input returns to the command line.
void Engine::close_units_for_restart() {
  std::vector<int> keep = {5, 6};
  for (auto it = units.files.begin(); it != units.files.end();) {
    if (it->unit == settings.unit_numbers.log) {
      keep.push_back(it->unit);
      ++it;
      continue;
    }
    close_unit_stream(*it);
    if (it->unit == units.log_unit) units.log_unit = 0;
    it = units.files.erase(it);
  }
  units.open = keep;
  units.stack = {5};
}

void Engine::list_open_units() {
  std::vector<FmtArg> args{"Files open:"};
  for (int u : units.open) args.emplace_back(u);
  display(fmt("(A,10I4)", args));
  end_of_command();
}

void Engine::show_current_name() {
  std::string name = units.current_name;
  name.resize(kLineLength, ' ');
  display(name);
  end_of_command();
}

bool Engine::open_unit_number(int u) {
  const bool was_open = unit_is_open(u);
  const OpenKind kind = u == settings.unit_numbers.data ? OpenKind::kDataFile : OpenKind::kPlain;
  if (!open_unit(u, kind, "", false)) return false;
  // A unit opened by its number (OPEN, the commands that write to a unit) names a file that
  // exists or can be made; otherwise no unit is left open.
  const UnitFile* f = find_unit_file(u);
  if (was_open || kind != OpenKind::kPlain || f == nullptr || file_exists(f->name)) return true;
  const std::string name = f->name;
  std::FILE* fp = std::fopen(name.c_str(), "a");
  const int err = errno;
  if (fp) {
    std::fclose(fp);
    return true;
  }
  close_unit_file(u);
  display(" Cannot create file " + name + ": " + std::strerror(err));
  abort_silently();
  return false;
}

void Engine::rewind_unit(int u) {
  if (UnitFile* f = find_unit_file(u)) {
    close_unit_stream(*f);
    f->mode = UnitFile::Mode::kClosed;
  }
}

}  // namespace latix
