// QtFrontEnd: the engine's FrontEnd (src/core/frontend.h) realised by the main window. The
// engine runs in the GUI thread; the window's event loop runs only inside read_line and poll.
#pragma once

#include "core/frontend.h"

namespace latix::qt {

class CLatixApp;

class QtFrontEnd : public FrontEnd {
 public:
  explicit QtFrontEnd(CLatixApp& window) : window_(window) {}
  int poll() override;
  void graphics(PrimitiveCall& primitive) override;
  void write_line(std::string_view text) override;
  void write_prompt(std::string_view text) override;
  ReadResult read_line(std::string& line) override;
  bool end_from_file() override;

 private:
  CLatixApp& window_;
};

}  // namespace latix::qt
