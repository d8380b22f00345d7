// Terminal front end: unit 5 is standard input, the output list is standard output.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/frontend.h"

namespace latix {

// Ctrl-C at the prompt: a single one does nothing (there is no command to interrupt); a
// second within a second asks to end the program.
class PromptInterrupts {
 public:
  static constexpr double kWindow = 1.0;  // seconds
  // One Ctrl-C at the prompt at `now` (seconds): true when it is the second within the window.
  bool second(double now) {
    const bool within = have_last_ && now - last_ <= kWindow;
    have_last_ = !within;
    last_ = now;
    return within;
  }

 private:
  bool have_last_ = false;
  double last_ = 0;
};

class ConsoleFrontEnd : public FrontEnd {
 public:
  ConsoleFrontEnd(std::FILE* in, std::FILE* out);
  ~ConsoleFrontEnd() override;
  int poll() override;
  void graphics(PrimitiveCall& primitive) override;
  void write_line(std::string_view text) override;
  void write_prompt(std::string_view text) override;
  ReadResult read_line(std::string& line) override;

  // The question the reader waits on while prompting is off (NDLG); not part of the output,
  // it is shown to a person at a terminal only. The latest one given before a line is read
  // is the one shown.
  void silent_prompt(std::string_view text);

  // Tells whether the structures hold work not saved; asked before Ctrl-C ends the program.
  void set_unsaved_check(std::function<bool()> unsaved) { unsaved_ = std::move(unsaved); }

  // The history file the console shares with the desktop program
  // ($XDG_CONFIG_HOME or ~/.config, then latix/history).
  static std::string history_file();

  // Installs a SIGINT handler that turns Ctrl-C into the interrupt.
  static void install_interrupt_handler();

 private:
  std::FILE* in_;
  std::FILE* out_;
  bool echo_;           // input is not a terminal: typed lines are shown as the output list would
  bool interactive_;    // output is a terminal: flush after every line
  bool editing_;        // both are terminals: lines are read with line editing and history
  std::string prompt_;  // the prompt the line editor shows (editing only)
  std::string silent_prompt_;  // shown when no prompt is pending (terminal input only)
  std::vector<std::string> history_;
  std::function<bool()> unsaved_;
  PromptInterrupts prompt_interrupts_;
  bool quit_after_save_ = false;  // the line handed over saves; the program ends once saved
  void remember(const std::string& line);
  // Ctrl-C at the prompt: kLine to go on reading (`line` may hold the save command), kQuit to
  // end.
  ReadResult interrupted_at_prompt(std::string& line);
  // One answer typed at the terminal (line editing only), outside the history; false at the
  // end of input or a Ctrl-C.
  bool ask(const std::string& question, std::string& answer);
};

}  // namespace latix
