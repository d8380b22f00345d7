// Terminal front end: unit 5 is standard input, the output list is standard output.
#pragma once

#include <cstdio>
#include <string>

#include "engine/frontend.h"

namespace latix {

class ConsoleFrontEnd : public FrontEnd {
 public:
  ConsoleFrontEnd(std::FILE* in, std::FILE* out);
  ~ConsoleFrontEnd() override;
  int poll() override;
  void graphics(PrimitiveCall& primitive) override;
  void write_line(std::string_view text) override;
  int read_line(std::string& line) override;

  // Installs a SIGINT handler that turns Ctrl-C into the interrupt.
  static void install_interrupt_handler();

 private:
  std::FILE* in_;
  std::FILE* out_;
  bool echo_;         // input is not a terminal: typed lines are shown as the output list would
  bool interactive_;  // output is a terminal: flush after every line
};

}  // namespace latix
