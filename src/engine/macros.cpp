// The store of numbered macros: their lines in one buffer, listed and erased by number. The
// commands of the macro language (module 19) are in src/commands/macro_commands.cpp.
#include "engine/macros.h"

#include "core/format.h"
#include "core/word.h"

namespace latix {

int MacroState::param_length(int k) const {
  return static_cast<int>(rtrim(params[static_cast<size_t>(k)]).size());
}

// Splits the buffer at the line ends, up to the macro's end mark; characters with no line end
// behind them are not returned.
std::vector<std::string> MacroState::lines(int n) const {
  std::vector<std::string> out;
  if (!defined(n)) return out;
  std::string line;
  for (size_t i = static_cast<size_t>(start[static_cast<size_t>(n - 1)] - 1);
       i < buffer.size() && buffer[i] != kMacroEnd; ++i) {
    if (buffer[i] == kMacroLineEnd) {
      out.push_back(line);
      line.clear();
    } else {
      line += buffer[i];
    }
  }
  return out;
}

void MacroState::erase(int n) {
  if (!defined(n)) return;
  const int first = start[static_cast<size_t>(n - 1)];
  size_t end = buffer.find(kMacroEnd, static_cast<size_t>(first - 1));
  if (end == std::string::npos) end = buffer.size() - 1;
  // The end mark goes too: with first = 1 and the mark at index 5 the length is 5 - 1 + 2 = 6,
  // which covers indexes 0 to 5.
  const int length = static_cast<int>(end) - first + 2;
  buffer.erase(static_cast<size_t>(first - 1), static_cast<size_t>(length));
  // Macros behind the gap move down by its length. The erased macro's own start equals `first`, so
  // the loop passes it by and it is cleared afterwards.
  for (int& s : start)
    if (s > first) s -= length;
  start[static_cast<size_t>(n - 1)] = 0;
}

std::vector<std::string> macro_definitions(const MacroState& m) {
  std::vector<std::string> out;
  for (int n = 1; n <= kMacroCount; ++n) {
    if (!m.defined(n)) continue;
    out.push_back(fmt("(A,I2)", {"MACR", n}));
    for (std::string& line : m.lines(n)) out.push_back(std::move(line));
    out.emplace_back("ENDM");
  }
  return out;
}

}  // namespace latix
