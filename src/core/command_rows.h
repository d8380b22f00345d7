// Command rows: each module lists its commands as rows {name, code, handler, what follows}.
// The command table that the dispatcher searches and HELP prints is built from these rows, so a
// command cannot be listed without its handler slot.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace latix {

class Engine;

// What the command loop does after a handler has returned.
enum class After : uint8_t {
  kNext,         // the next command of the line (the handler checked the end of its command)
  kEndCheck,     // check that nothing but separators follows, then the next command
  kReadOptions,  // the input unit, echo unit or dialog flag changed: take the options again
  kExit,         // end the program (devices and units are closed)
  kRestart,      // restart: set up the structure(s) again, run the settings file
};

using CommandFn = void (*)(Engine&);
// A handler shared by several commands, told apart by the integer their rows carry.
using CommandArgFn = void (*)(Engine&, int32_t);
// A handler that decides itself what follows (for example RSTR, which restarts only when its
// option was read).
using FlowFn = After (*)(Engine&);

// What a command reads first: the reader's type string and the prompt. Declared once beside
// the handler, which reads with it (commands/params.h), and shown by HELP NAME.
struct Params {
  std::string_view types, prompt;
};

// The prompt with which unit u (1..99) asks for its file name: "Name for unit   12  ?$".
inline constexpr size_t kUnitNamePromptLength = 22;
constexpr std::array<char, kUnitNamePromptLength> unit_name_prompt(int u) {
  std::array<char, kUnitNamePromptLength> t{};
  constexpr std::string_view head = "Name for unit   ";
  size_t n = 0;
  for (char c : head) t[n++] = c;
  if (u >= 10) t[n++] = static_cast<char>('0' + u / 10);
  t[n++] = static_cast<char>('0' + u % 10);
  while (n < 20) t[n++] = ' ';
  t[n++] = '?';
  t[n++] = '$';
  return t;
}
template <int Unit>
inline constexpr std::array<char, kUnitNamePromptLength> kUnitNamePromptText =
    unit_name_prompt(Unit);
// The file name a command reads for unit `Unit` when none was given.
template <int Unit>
inline constexpr Params kUnitName{
    "20AR", std::string_view(kUnitNamePromptText<Unit>.data(), kUnitNamePromptLength)};

// What HELP NAME says about a command: the type string and prompt of its first reader call
// (empty when it reads nothing) and one line saying what it does.
struct CommandHelp {
  std::string_view types, prompt, purpose;

  constexpr CommandHelp() = default;
  constexpr CommandHelp(std::string_view t, std::string_view p, std::string_view what)
      : types(t), prompt(p), purpose(what) {}
  constexpr CommandHelp(const Params& p, std::string_view what)
      : types(p.types), prompt(p.prompt), purpose(what) {}
};

struct CommandRow {
  // A command whose handler does not exist in this build.
  constexpr CommandRow(std::string_view n, int32_t c) : name(n), code(c) {}
  constexpr CommandRow(std::string_view n, int32_t c, After a) : name(n), code(c), after(a) {}
  constexpr CommandRow(std::string_view n, int32_t c, CommandFn f, After a = After::kNext,
                       CommandHelp h = {})
      : name(n), code(c), run(f), after(a), help(h) {}
  constexpr CommandRow(std::string_view n, int32_t c, CommandFn f, CommandHelp h)
      : name(n), code(c), run(f), help(h) {}
  constexpr CommandRow(std::string_view n, int32_t c, FlowFn f, CommandHelp h = {})
      : name(n), code(c), flow(f), help(h) {}
  // A shared handler run with this row's integer.
  constexpr CommandRow(std::string_view n, int32_t c, CommandArgFn f, int32_t argument,
                       CommandHelp h, After a = After::kNext)
      : name(n), code(c), after(a), help(h), run_with(f), arg(argument) {}

  std::string_view name;  // upper case, at most 4 characters
  // module * 100 + sub-command: the order of HELP, and the number macros and files rely on
  int32_t code = 0;
  CommandFn run = nullptr;
  After after = After::kNext;
  FlowFn flow = nullptr;
  CommandHelp help;
  CommandArgFn run_with = nullptr;
  int32_t arg = 0;  // what run_with is given

  int32_t module() const { return code / 100; }
  bool available() const { return run != nullptr || flow != nullptr || run_with != nullptr; }
};

// The rows of one module, in ascending code order.
struct ModuleRows {
  int32_t module;
  std::span<const CommandRow> rows;
};

}  // namespace latix
