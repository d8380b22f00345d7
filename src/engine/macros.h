// Numbered macros: the buffer of their lines, the parameters and loop counter of the macro
// language, and the stack of running macros. The handler (module 19) lives in
// src/commands/macro_commands.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace latix {

class Engine;

inline constexpr int kMacroBufferSize = 4999;  // characters of all macros together
inline constexpr int kMacroCount = 9;
inline constexpr int kMacroParams = 8;
inline constexpr int kMacroParamLength = 12;
inline constexpr int kMacroLevels = 8;       // macros calling macros
inline constexpr int kMacroLineLength = 75;  // an expanded line; column 76 on holds ";MACC"
inline constexpr char kMacroLineEnd = '\0';
inline constexpr char kMacroEnd = '\4';

struct MacroLevel {
  int start = 0;  // index of the macro's first character in the buffer
  int pos = 0;    // index of the next line to run (or of the end mark)
};

struct MacroState {
  // Every stored line ends with kMacroLineEnd, every macro with kMacroEnd.
  std::string buffer;
  // Index + 1 of each macro's first character; 0 when the macro is not defined.
  std::array<int, kMacroCount> start{};
  // p1..p8 of the last call or DFMA, 12 characters each, blank-padded.
  std::array<std::string, kMacroParams> params{};
  std::array<MacroLevel, kMacroLevels> stack{};
  int32_t counter = 0;          // the one loop counter, shared by all levels
  bool redraw_request = false;  // VDGR runs once when the outermost macro ends
  int steps_since_poll = 0;

  MacroState() { params.fill(std::string(kMacroParamLength, ' ')); }
  // The length of parameter k (0..7): the position of its last non-blank character.
  int param_length(int k) const;
  bool defined(int n) const { return n >= 1 && n <= kMacroCount && start[size_t(n - 1)] != 0; }
  // The stored lines of macro n (1..9); empty when it is not defined.
  std::vector<std::string> lines(int n) const;
  // Removes macro n; the text behind it moves down.
  void erase(int n);
};

// The definitions of all macros as a command file defines them again: for each macro "MACR" and
// its number, its lines and "ENDM".
std::vector<std::string> macro_definitions(const MacroState& m);

}  // namespace latix
