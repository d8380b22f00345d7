// A program run from typed lines for the editing and measuring tests: a line "@" runs a hook
// on the engine at that point of the input (to set what no command sets, or to look between
// commands), and pointer answers can be queued.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "core/errors.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"

namespace latix {

class HookFrontEnd : public ScriptFrontEnd {
 public:
  using ScriptFrontEnd::ScriptFrontEnd;
  std::vector<std::function<void()>> hooks;
  ReadResult read_line(std::string& line) override {
    const ReadResult r = ScriptFrontEnd::read_line(line);
    if (r == ReadResult::kLine && line == "@") {
      if (next_hook_ < hooks.size()) hooks[next_hook_++]();
      line = " ";
    }
    return r;
  }

 private:
  size_t next_hook_ = 0;
};

struct EditingProgram {
  HookFrontEnd fe;
  Engine e{fe, all_commands()};
  explicit EditingProgram(std::vector<std::string> lines) : fe(std::move(lines)) {}
  EditingProgram& hook(std::function<void()> f) {
    fe.hooks.push_back(std::move(f));
    return *this;
  }
  EditingProgram& click(float x, float y) {
    fe.pointers.push_back({x, y, kPointerClick});
    return *this;
  }
  EditingProgram& run() {
    e.run();
    return *this;
  }
  Structure& s() { return e.current(); }
  bool wrote(const std::string& text) const {
    for (const std::string& l : fe.output)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // The last output line holding `text`.
  std::string line_with(const std::string& text) const {
    for (auto it = fe.output.rbegin(); it != fe.output.rend(); ++it)
      if (it->find(text) != std::string::npos) return *it;
    return {};
  }
};

// The typed form of a code.
inline std::string typed(int32_t atom, int32_t d1, int32_t d2, int32_t d3, int32_t op) {
  return code_text(make_code(atom, d1, d2, d3, op));
}

}  // namespace latix
