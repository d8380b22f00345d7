#include "frontend/console/console_frontend.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/format.h"

#ifdef LATIX_HAVE_EDITLINE
#include <editline/readline.h>
#endif

namespace latix {

namespace {

volatile std::sig_atomic_t g_interrupt = 0;

extern "C" void on_sigint(int) {
  g_interrupt = 1;
}

constexpr size_t kHistoryLines = 1000;

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd(std::FILE* in, std::FILE* out)
    : in_(in), out_(out), echo_(!::isatty(::fileno(in))), interactive_(::isatty(::fileno(out))) {
  if (!interactive_) std::setvbuf(out_, nullptr, _IOFBF, 1 << 16);
#ifdef LATIX_HAVE_EDITLINE
  editing_ = !echo_ && interactive_ && in_ == stdin && out_ == stdout;
#else
  editing_ = false;
#endif
  if (editing_) {
    std::ifstream f(history_file());
    for (std::string l; std::getline(f, l);)
      if (!l.empty()) history_.push_back(l);
    if (history_.size() > kHistoryLines)
      history_.erase(history_.begin(), history_.end() - kHistoryLines);
#ifdef LATIX_HAVE_EDITLINE
    using_history();
    for (const std::string& l : history_) add_history(l.c_str());
#endif
  }
}

std::string ConsoleFrontEnd::history_file() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path base = xdg != nullptr && *xdg != 0 ? std::filesystem::path(xdg)
                               : home != nullptr           ? std::filesystem::path(home) / ".config"
                                                           : std::filesystem::path(".");
  return (base / "latix" / "history").string();
}

void ConsoleFrontEnd::remember(const std::string& line) {
  if (line.find_first_not_of(' ') == std::string::npos) return;
  if (!history_.empty() && history_.back() == line) return;
  history_.push_back(line);
  if (history_.size() > kHistoryLines) history_.erase(history_.begin());
#ifdef LATIX_HAVE_EDITLINE
  add_history(line.c_str());
#endif
  const std::filesystem::path file = history_file();
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::trunc);
  for (const std::string& l : history_) out << l << '\n';
}

ConsoleFrontEnd::~ConsoleFrontEnd() {
  std::fflush(out_);
}

void ConsoleFrontEnd::install_interrupt_handler() {
  struct sigaction sa {};
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

int ConsoleFrontEnd::poll() {
  if (g_interrupt) {
    g_interrupt = 0;
    return kInterruptCode;
  }
  return 0;
}

void ConsoleFrontEnd::graphics(PrimitiveCall& primitive) {
  // Pictures are not shown on a terminal. Pointer input is answered by a typed line: the page
  // position "x y" in cm is a click; "!", an empty or unreadable line and the end of input
  // cancel.
  if (primitive.kind == Primitive::kPointerInput) {
    PointerAnswer answer{0, 0, kPointerCancel};
    write_prompt("Pointer x,y (cm) or !?");
    std::string line;
    if (read_line(line) == ReadResult::kLine) {
      for (char& c : line)
        if (c == ',') c = ' ';
      float x = 0, y = 0;
      char rest = 0;
      if (std::sscanf(line.c_str(), " %f %f %c", &x, &y, &rest) == 2 && std::isfinite(x) &&
          std::isfinite(y))
        answer = PointerAnswer{x, y, kPointerClick};
    }
    primitive.payload = answer;
  }
}

void ConsoleFrontEnd::write_line(std::string_view text) {
  if (!prompt_.empty()) {  // a prompt not answered yet stays in the output as a line
    const std::string prompt = std::move(prompt_);
    prompt_.clear();
    write_line(prompt);
  }
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fputc('\n', out_);
  if (interactive_) std::fflush(out_);
}

void ConsoleFrontEnd::write_prompt(std::string_view text) {
  if (!editing_) {
    write_line(text);
    return;
  }
  if (!prompt_.empty()) {  // the earlier prompt, as a line
    const std::string earlier = std::move(prompt_);
    prompt_.clear();
    write_line(earlier);
  }
  prompt_ = std::string(text);
}

void ConsoleFrontEnd::silent_prompt(std::string_view text) {
  // A person at the terminal sees the question also with prompting off; a run whose input is
  // not a terminal writes exactly what the engine writes.
  if (!echo_) silent_prompt_ = std::string(text.substr(0, text.find('$')));
}

bool ConsoleFrontEnd::ask(const std::string& question, std::string& answer) {
  answer.clear();
#ifdef LATIX_HAVE_EDITLINE
  if (g_interrupt != 0) {  // another Ctrl-C before the question: Cancel
    g_interrupt = 0;
    return false;
  }
  char* typed = readline((question + " ").c_str());
  const bool interrupted = g_interrupt != 0;
  g_interrupt = 0;
  if (typed == nullptr) {
    if (interrupted) std::fputc('\n', out_);
    return false;
  }
  answer = typed;
  std::free(typed);
  return true;
#else
  (void)question;
  return false;
#endif
}

ReadResult ConsoleFrontEnd::interrupted_at_prompt(std::string& line) {
  line.clear();
  if (!prompt_interrupts_.second(now_seconds())) return ReadResult::kLine;
  if (!unsaved_ || !unsaved_()) return ReadResult::kQuit;
  // As the desktop's Quit: save, discard or go on working.
  std::string answer;
  if (!ask("Save the changes? (Save/Discard/Cancel)", answer)) return ReadResult::kLine;
  const size_t at = answer.find_first_not_of(' ');
  const char choice = at == std::string::npos
                          ? 'c'
                          : static_cast<char>(std::tolower(static_cast<unsigned char>(answer[at])));
  if (choice == 'd') return ReadResult::kQuit;
  if (choice != 's') return ReadResult::kLine;
  std::string name;
  if (!ask("File name?", name)) return ReadResult::kLine;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  name.erase(0, name.find_first_not_of(' '));
  if (name.empty()) return ReadResult::kLine;
  const std::filesystem::path path(name);
  if (!path.has_extension() && path.has_filename()) name += ".lxf";
  line = "putc " + quote_text(name);
  if (line.size() > 80) {
    line.clear();
    write_line(" Name too long.");
    return ReadResult::kLine;
  }
  // The program ends at the next read if the structures then count as saved.
  quit_after_save_ = true;
  return ReadResult::kLine;
}

ReadResult ConsoleFrontEnd::read_line(std::string& line) {
  if (!silent_prompt_.empty()) {
    if (prompt_.empty()) write_prompt(silent_prompt_);
    silent_prompt_.clear();
  }
  std::fflush(out_);
  line.clear();
  if (quit_after_save_) {
    quit_after_save_ = false;
    if (unsaved_ && !unsaved_()) return ReadResult::kQuit;
  }
#ifdef LATIX_HAVE_EDITLINE
  if (editing_) {
    const std::string prompt = prompt_.empty() ? std::string() : prompt_ + " ";
    prompt_.clear();
    while (true) {
      // A Ctrl-C pressed since the last line (that no command took as its interrupt) counts as
      // one at the prompt, so that a second one is not lost between two reads.
      const bool pending = g_interrupt != 0;
      char* typed = pending ? nullptr : readline(prompt.c_str());
      const bool interrupted = g_interrupt != 0;
      g_interrupt = 0;
      if (typed == nullptr && interrupted) {
        // Ctrl-C at the prompt: what was typed is dropped and the prompt comes again.
        if (!pending) std::fputc('\n', out_);
        const ReadResult r = interrupted_at_prompt(line);
        if (r != ReadResult::kLine || !line.empty()) return r;
        continue;
      }
      if (typed == nullptr) return ReadResult::kEndOfInput;
      line = typed;
      std::free(typed);
      remember(line);
      if (line.size() > 80) line.resize(80);
      return ReadResult::kLine;
    }
  }
#endif
  int c;
  bool any = false;
  while ((c = std::getc(in_)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  g_interrupt = 0;  // an interrupt typed at the prompt has nothing to stop
  if (!any) return ReadResult::kEndOfInput;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > 80) line.resize(80);
  if (echo_ && !line.empty()) write_line(line);
  return ReadResult::kLine;
}

}  // namespace latix
