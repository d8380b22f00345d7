// Test front end: command lines come from a list, output lines and plotting primitives are
// collected. When the list is used up the front end quits (like closing the window).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/frontend.h"

namespace latix {

struct Primitive {
  int code;
  std::vector<int32_t> data;
};

class ScriptFrontEnd : public FrontEnd {
 public:
  explicit ScriptFrontEnd(std::vector<std::string> lines = {}) : input_(lines.begin(), lines.end()) {}

  int poll() override;
  int graphics(int32_t* data, int code) override;
  void write_line(std::string_view text) override { output.emplace_back(text); }
  int read_line(std::string& line) override;

  void add_input(std::string line) { input_.push_back(std::move(line)); }

  std::vector<std::string> output;       // every line written
  std::vector<Primitive> primitives;     // every primitive received
  int interrupt_after_polls = -1;        // > 0: the n-th poll reports an interrupt
  bool end_with_end_of_input = false;    // true: end of the list is end of input, not quit
  // Answer to pointer input (primitive 8): x, y and key (32 click, 33 cancel).
  float pointer_x = 0, pointer_y = 0;
  int pointer_key = 33;

 private:
  std::deque<std::string> input_;
  int polls_ = 0;
};

}  // namespace latix
