// Test front end: command lines come from a list, output lines and plotting primitives are
// collected. When the list is used up the front end quits (like closing the window).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/frontend.h"

namespace latix {

class ScriptFrontEnd : public FrontEnd {
 public:
  explicit ScriptFrontEnd(std::vector<std::string> lines = {})
      : input_(lines.begin(), lines.end()) {}

  int poll() override;
  void graphics(PrimitiveCall& primitive) override;
  void write_line(std::string_view text) override { output.emplace_back(text); }
  ReadResult read_line(std::string& line) override;

  void add_input(std::string line) { input_.push_back(std::move(line)); }

  std::vector<std::string> output;        // every line written
  std::vector<PrimitiveCall> primitives;  // every primitive received, answers included
  int interrupt_after_polls = -1;         // > 0: the n-th poll reports an interrupt
  bool end_with_end_of_input = false;     // true: end of the list is end of input, not quit
  // Answers to pointer input, taken in order; when none is left, `pointer` answers.
  std::deque<PointerAnswer> pointers;
  // Answer to pointer input: x, y and key (kPointerClick or kPointerCancel).
  PointerAnswer pointer{0, 0, kPointerCancel};

 private:
  std::deque<std::string> input_;
  int polls_ = 0;
};

}  // namespace latix
