// Terminal front end: unit 5 is standard input, the output list is standard output.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/frontend.h"

namespace latix {

class ConsoleFrontEnd : public FrontEnd {
 public:
  ConsoleFrontEnd(std::FILE* in, std::FILE* out);
  ~ConsoleFrontEnd() override;
  int poll() override;
  void graphics(PrimitiveCall& primitive) override;
  void write_line(std::string_view text) override;
  void write_prompt(std::string_view text) override;
  int read_line(std::string& line) override;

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
  std::vector<std::string> history_;
  void remember(const std::string& line);
};

}  // namespace latix
