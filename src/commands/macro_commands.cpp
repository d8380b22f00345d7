// Module 19: numbered macros. A macro is a list of command lines stored between MACR and ENDM
// and run by its number with up to eight parameters. The handler expands one line at a time
// into the reader's line (parameters, the counter, the code-list and atom counts), carries out
// the control words of the macro language itself, and hands every other line to the command
// loop followed by MACC, which brings control back here for the next line. The macros are
// stored in the engine's MacroState (src/engine/macros.h).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "commands/calls.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"
#include "engine/macros.h"

namespace latix {

namespace {

constexpr const char* kMsgWithinMacro = "ZVEXMC0085 - Attempt to change macro within a macro.";
constexpr const char* kMsgInvalid = "ZVEXMC0388 - Invalid parameter in macro.";
constexpr int kPollEvery = 64;  // execution steps between two looks for an interrupt

constexpr Params kMacroNumber{"IE", "No.? $"};
constexpr Params kMacroParamTexts{"3A3A3A3A3A3A3A3AE", "p1,...,p8?$"};
constexpr Params kMacroRange{"2IE", "from,to?$"};
constexpr Params kArithmetic{"IFE", "ArgNo,value?$"};
constexpr Params kComparison{"F3IFE", "Number,L(<),L(=),L(>),Tol?$"};
constexpr Params kLineNumber{"IE", "?$"};
constexpr Params kCounter{"IE", "No? $"};
constexpr Params kCountedJump{"2IE", "Number,line?$"};

// Levels of macros suspended while a command file runs stay below the ones the file starts.
int stack_base(const Engine& e) {
  return std::clamp(e.saved_macro_depth, 0, kMacroLevels);
}

MacroLevel& top_level(Engine& e) {
  const int i = std::clamp(stack_base(e) + e.macro_depth - 1, 0, kMacroLevels - 1);
  return e.macros.stack[static_cast<size_t>(i)];
}

// All running macros end; the rest of the line is dropped.
void abandon(Engine& e) {
  e.discard_line();
  e.macro_depth = 0;
  e.macro_level = 0;
}

void abandon_with(Engine& e, std::string_view message) {
  e.display(message);
  abandon(e);
}

void not_defined(Engine& e, int32_t n) {
  e.displayf("(A,I2,A)", {"ZVEXMC0192 - No macro", n, " defined."});
  e.abort_silently();
}

// "No.? $": a macro number (anything else ends up in the " defined." message).
bool read_macro_number(Engine& e, int32_t& n) {
  return read_or_stop(e, kMacroNumber, n);
}

// p1..p8 (12 characters each); the previous values are the defaults.
bool read_macro_params(Engine& e) {
  MacroState& m = e.macros;
  std::array<std::array<Text4, 3>, kMacroParams> texts;
  for (size_t k = 0; k < kMacroParams; ++k)
    for (size_t j = 0; j < 3; ++j) texts[k][j] = text4(m.params[k].substr(4 * j, 4));
  if (!read_or_stop(e, kMacroParamTexts, texts)) return false;
  for (size_t k = 0; k < kMacroParams; ++k)
    m.params[k] = to_string(texts[k][0]) + to_string(texts[k][1]) + to_string(texts[k][2]);
  return true;
}

// Lines of a definition that is not stored are read up to ENDM.
bool is_endm(std::string_view line) {
  size_t i = line.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  return upper(line.substr(i, 4)) == "ENDM";
}

// The command file ended inside a definition: reading goes on from the unit before it.
void definition_ends_with_file(Engine& e) {
  e.display("ZVEXMC0173 - End of file.");
  if (e.reader.in_unit != 5) e.unit_switch(e.settings.unit_numbers.input, true);
}

void skip_definition(Engine& e) {
  for (std::string line;;) {
    if (!e.read_input_line(line)) {
      definition_ends_with_file(e);
      return;
    }
    if (is_endm(line)) return;
  }
}

// MACR: the lines up to ENDM become macro n.
void define_macro(Engine& e) {
  int32_t n = 0;
  if (!read_macro_number(e, n)) return;
  if (n < 1 || n > kMacroCount) {
    e.fail(69007616);
    return;
  }
  if (e.macro_level != 0) {
    e.display(kMsgWithinMacro);
    skip_definition(e);
    return;
  }
  MacroState& m = e.macros;
  m.erase(n);
  const size_t first = m.buffer.size();
  m.start[static_cast<size_t>(n - 1)] = static_cast<int>(first) + 1;
  for (std::string line;;) {
    if (!e.read_input_line(line)) {
      definition_ends_with_file(e);
      break;
    }
    const size_t lead = line.find_first_not_of(' ');
    if (lead == std::string::npos) continue;
    std::string text(rtrim(std::string_view(line).substr(lead)));
    if (upper(text.substr(0, 4)) == "ENDM") break;
    // The buffer's own marks cannot be part of a line.
    for (char& c : text)
      if (static_cast<unsigned char>(c) < ' ') c = ' ';
    // Room for the line, its end and the macro's end mark.
    if (m.buffer.size() + text.size() + 2 > static_cast<size_t>(kMacroBufferSize)) {
      e.display("ZVEXMC0162 - Macro-buffer full.");
      m.buffer.resize(first);
      m.start[static_cast<size_t>(n - 1)] = 0;
      skip_definition(e);
      return;
    }
    m.buffer += text;
    m.buffer += kMacroLineEnd;
  }
  m.buffer += kMacroEnd;
}

// OMAC: the lines of macro n as stored.
void list_macro(Engine& e) {
  int32_t n = 0;
  if (!read_macro_number(e, n)) return;
  if (!e.macros.defined(n)) return not_defined(e, n);
  for (const std::string& line : e.macros.lines(n)) e.out(line);
}

// QMAC: macro n as a definition on the structure-file unit.
void write_macro(Engine& e) {
  int32_t n = 0;
  if (!read_macro_number(e, n)) return;
  if (!e.macros.defined(n)) return not_defined(e, n);
  const int unit = e.model.file_unit;
  if (!e.unit_is_open(unit)) {
    e.open_unit_number(unit);
    if (e.error != 0 || !e.unit_is_open(unit)) return;
  }
  e.output_line(unit, fmt("(A,I2)", {"MACR", n}));
  for (const std::string& line : e.macros.lines(n)) e.output_line(unit, line);
  e.output_line(unit, "ENDM");
}

// EMAC: erases the macros from..to.
void erase_macros(Engine& e) {
  int32_t first = 0, last = 0;
  if (!read_or_stop(e, kMacroRange, first, last)) return;
  if (e.macro_level != 0) {
    e.display(kMsgWithinMacro);
    e.abort_silently();
    return;
  }
  const int32_t from = std::max(first, 1);
  int32_t to = std::min(last, kMacroCount);
  if (last == 0) to = std::min(from, kMacroCount);
  for (int32_t n = from; n <= to; ++n) e.macros.erase(n);
}

void define_params(Engine& e) {
  read_macro_params(e);
}

// ---- running ----

// Adds the text of one parameter (read as an integer) or of a number after "$P-".
bool read_subtrahend(const MacroState& m, const std::string& b, size_t& i, int64_t& value) {
  if (i + 1 < b.size() && b[i] == '%' && b[i + 1] >= '1' && b[i + 1] <= '8') {
    const std::string text(rtrim(m.params[static_cast<size_t>(b[i + 1] - '1')]));
    const size_t lead = text.find_first_not_of(' ');
    int32_t v = 0;
    if (lead != std::string::npos) {
      const char* begin = text.data() + lead;
      const char* plus = *begin == '+' ? begin + 1 : begin;
      std::from_chars(plus, text.data() + text.size(), v);
    }
    value = v;
    i += 2;
    return true;
  }
  if (i < b.size() && b[i] >= '0' && b[i] <= '9') {
    value = 0;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') {
      value = std::min<int64_t>(value * 10 + (b[i] - '0'), std::numeric_limits<int32_t>::max());
      ++i;
    }
    return true;
  }
  return false;
}

// Expands the stored line at `pos` (moved past its end) into `out`. False when the macros
// were abandoned.
bool expand(Engine& e, int& pos, std::string& out) {
  const MacroState& m = e.macros;
  const std::string& b = m.buffer;
  size_t i = static_cast<size_t>(pos);
  const size_t begin = i;
  out.clear();
  while (i < b.size() && b[i] != kMacroLineEnd && b[i] != kMacroEnd) {
    const char c = b[i++];
    if (c == '%') {
      if (i < b.size() && b[i] >= '1' && b[i] <= '8') {
        const int k = b[i++] - '1';
        out += m.params[static_cast<size_t>(k)].substr(0, static_cast<size_t>(m.param_length(k)));
      } else {
        e.display("ZVEXMC0336 - Illegal argument.");
        const size_t end = b.find(kMacroLineEnd, begin);
        e.display(b.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        abandon(e);
        return false;
      }
    } else if (c == '&') {
      out += std::to_string(m.counter);
    } else if (c == '$' && i < b.size() && (b[i] == 'C' || b[i] == 'c')) {
      ++i;
      out += std::to_string(e.current().codes.size());
    } else if (c == '$' && i < b.size() && (b[i] == 'P' || b[i] == 'p')) {
      ++i;
      int64_t value = int64_t{e.current().atom_count} + 1;
      if (i < b.size() && b[i] == '-') {
        size_t j = i + 1;
        int64_t minus = 0;
        if (read_subtrahend(m, b, j, minus)) {
          value -= minus;
          i = j;
        }
      }
      out += std::to_string(value);
    } else {
      out += c;
    }
    if (out.size() > static_cast<size_t>(kMacroLineLength)) {
      abandon_with(e, "ZVEXMC0274 - Overfull line.");
      return false;
    }
  }
  if (i < b.size() && b[i] == kMacroLineEnd) ++i;
  pos = static_cast<int>(i);
  return true;
}

// The position of line k (1 = first) of the macro starting at `start`; line count + 1 is the
// end mark. False for any other k.
bool line_position(const MacroState& m, int start, int32_t k, int& pos) {
  if (k < 1) return false;
  size_t i = static_cast<size_t>(start);
  for (int32_t line = 1; line < k; ++line) {
    if (i >= m.buffer.size() || m.buffer[i] == kMacroEnd) return false;
    i = m.buffer.find(kMacroLineEnd, i);
    if (i == std::string::npos) return false;
    ++i;
  }
  pos = static_cast<int>(i);
  return true;
}

bool jump(Engine& e, MacroLevel& level, int32_t k) {
  if (!line_position(e.macros, level.start, k, level.pos)) {
    abandon_with(e, kMsgInvalid);
    return false;
  }
  return true;
}

bool at_end(const Engine& e, const MacroLevel& level) {
  const std::string& b = e.macros.buffer;
  return static_cast<size_t>(level.pos) >= b.size() ||
         b[static_cast<size_t>(level.pos)] == kMacroEnd;
}

void append_command(Engine& e, std::string_view command) {
  e.reader.line.replace(75, 5, std::string(";") + std::string(command));
}

// The top macro has ended: the levels below go on, and VDGR follows the outermost one when a
// redraw was asked for.
void finish(Engine& e) {
  while (e.macro_depth > 0) {
    --e.macro_depth;
    e.macro_level = e.macro_depth;
    if (e.macro_depth > 0 && !at_end(e, top_level(e))) {
      append_command(e, "MACC");
      return;
    }
  }
  e.macro_level = 0;
  if (e.macros.redraw_request && e.saved_macro_depth == 0) {
    e.macros.redraw_request = false;
    append_command(e, "VDGR");
  }
}

// The digits after the decimal point of a number's text.
int decimals(std::string_view text) {
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos) return 0;
  int n = 0;
  for (size_t i = dot + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++n;
  return n;
}

// FADD, FMUL: parameter k read as a real, the value added or multiplied, written back with as
// many decimals as the operands ask for.
bool arithmetic(Engine& e, bool add, size_t rest) {
  int32_t k = 0;
  float value = 0.0f;
  if (read_params(e, kArithmetic, k, value) < 0) {
    abandon(e);
    return false;
  }
  if (k < 1 || k > kMacroParams) {
    abandon_with(e, kMsgInvalid);
    return false;
  }
  // The value as typed: the second item after the control word.
  std::string_view line =
      std::string_view(e.reader.line).substr(std::min(rest, e.reader.line.size()));
  std::string_view typed;
  for (int item = 0; item < 2; ++item) {
    const size_t b = line.find_first_not_of(" ,");
    if (b == std::string_view::npos) break;
    const size_t end = line.find_first_of(" ,;", b);
    typed = line.substr(b, end == std::string_view::npos ? std::string_view::npos : end - b);
    line = end == std::string_view::npos ? std::string_view() : line.substr(end);
  }
  std::string& param = e.macros.params[static_cast<size_t>(k - 1)];
  const std::string text(rtrim(param));
  const size_t lead = text.find_first_not_of(' ');
  double p = 0.0;
  if (lead != std::string::npos) {
    char* end = nullptr;
    p = std::strtod(text.c_str() + lead, &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(p)) {
      abandon_with(e, kMsgInvalid);
      return false;
    }
  }
  const int dp = decimals(text), dv = decimals(typed);
  int places = std::min(add ? std::max(dp, dv) : dp + dv, 8);
  double r = add ? p + double(value) : p * double(value);
  std::string out = "************";
  for (; places >= 0 && std::isfinite(r); --places) {
    const double scale = std::pow(10.0, places);
    double rounded = std::round(r * scale) / scale;
    if (!std::isfinite(rounded)) continue;
    if (rounded == 0.0) rounded = 0.0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", places, rounded);
    if (std::string_view(buf).size() <= static_cast<size_t>(kMacroParamLength)) {
      out = buf;
      break;
    }
  }
  out.resize(kMacroParamLength, ' ');
  param = out;
  return true;
}

// MLEG: three-way comparison of the comparison value with a number.
bool compare(Engine& e, MacroLevel& level) {
  float number = 0.0f, tolerance = 0.000001f;
  int32_t below = 0, equal = 0, above = 0;
  if (read_params(e, kComparison, number, below, equal, above, tolerance) < 0) {
    abandon(e);
    return false;
  }
  if (e.poll_interrupt() == kInterruptCode) {
    abandon(e);
    return false;
  }
  const float value = macro_comparison_value(e);
  int32_t target = 0;
  if (std::fabs(value - number) < tolerance) {
    target = equal;
  } else if (value < number) {
    target = below;
  } else {
    target = above;
  }
  return target == 0 || jump(e, level, target);
}

// WAIT: an empty line goes on; any other line ends all macros and is run as a command line.
bool wait_for_line(Engine& e) {
  if (!e.end_of_command()) {
    abandon(e);
    return false;
  }
  std::string line;
  if (!e.read_input_line(line)) {
    abandon(e);
    return false;
  }
  if (rtrim(line).empty()) return true;
  e.macro_depth = 0;
  e.macro_level = 0;
  e.inject_line(line);
  return false;
}

// One integer after a control word; a failed read ends the macros.
bool read_control_int(Engine& e, int32_t& v, const Params& p) {
  if (read_params(e, p, v) < 0) {
    abandon(e);
    return false;
  }
  return true;
}

// Carries out a control word; false when the macros were abandoned or the line was handed on.
bool control_word(Engine& e, std::string_view word, size_t rest, bool& handled) {
  MacroState& m = e.macros;
  MacroLevel& level = top_level(e);
  handled = true;
  if (word == "MVTO") {
    int32_t k = 0;
    return read_control_int(e, k, kLineNumber) && jump(e, level, k);
  }
  if (word == "SETC") return read_control_int(e, m.counter, kCounter);
  if (word == "INC") {
    if (!e.end_of_command()) return abandon(e), false;
    m.counter = m.counter == std::numeric_limits<int32_t>::max() ? m.counter : m.counter + 1;
    return true;
  }
  if (word == "DMNZ") {
    int32_t k = 0;
    if (!read_control_int(e, k, kLineNumber)) return false;
    m.counter = m.counter == std::numeric_limits<int32_t>::min() ? m.counter : m.counter - 1;
    return m.counter == 0 || jump(e, level, k);
  }
  if (word == "IMLE") {
    int32_t limit = 0, line = 0;
    if (read_params(e, kCountedJump, limit, line) < 0) return abandon(e), false;
    m.counter = m.counter == std::numeric_limits<int32_t>::max() ? m.counter : m.counter + 1;
    return m.counter > limit || jump(e, level, line);
  }
  if (word == "MLEG") return compare(e, level);
  if (word == "FADD" || word == "FMUL") return arithmetic(e, word == "FADD", rest);
  if (word == "WAIT") return wait_for_line(e);
  handled = false;
  return true;
}

// The first word of an expanded line, upper-cased; `end` receives the index after it.
std::string first_word(std::string_view line, size_t& end) {
  size_t b = line.find_first_not_of(' ');
  if (b == std::string_view::npos) {
    end = line.size();
    return {};
  }
  size_t e = line.find_first_of(" ,;/", b);
  if (e == std::string_view::npos) e = line.size();
  end = e;
  return upper(line.substr(b, e - b));
}

// The execution step: runs control words until a command line is due, which is left in the
// reader's line (followed by MACC when the macro has more lines).
void run_step(Engine& e) {
  MacroState& m = e.macros;
  e.inject_line("");
  if (e.macro_depth <= 0) {
    e.display("ZVEXMC0262 - Stack empty.");
    return;
  }
  std::string line;
  while (true) {
    if (++m.steps_since_poll >= kPollEvery) {
      m.steps_since_poll = 0;
      if (e.poll_interrupt() == kInterruptCode) {
        abandon_with(e, " Interrupted.");
        return;
      }
    }
    MacroLevel& level = top_level(e);
    if (at_end(e, level)) {
      finish(e);
      return;
    }
    if (!expand(e, level.pos, line)) return;
    e.inject_line(line);
    size_t rest = 0;
    const std::string word = first_word(line, rest);
    bool handled = false;
    if (!word.empty() && word.size() <= 4) {
      e.reader.pos = static_cast<int>(rest);
      if (!control_word(e, word, rest, handled)) return;
      if (handled) {
        e.inject_line("");
        continue;
      }
      e.reader.pos = 0;
    }
    // A command line: the command loop runs it next.
    if (!at_end(e, level)) {
      append_command(e, "MACC");
    } else {
      finish(e);
    }
    return;
  }
}

// "1" .. "9": runs macro n with the parameters typed.
void call_macro(Engine& e) {
  const int32_t n = e.command_code - 1904;
  if (!read_macro_params(e)) return;
  if (!e.macros.defined(n)) return not_defined(e, n);
  if (stack_base(e) + e.macro_depth >= kMacroLevels) {
    abandon_with(e, "ZVEXMC0242 - Stack overflow.");
    return;
  }
  ++e.macro_depth;
  e.macro_level = e.macro_depth;
  MacroLevel& level = top_level(e);
  level.start = e.macros.start[static_cast<size_t>(n - 1)] - 1;
  level.pos = level.start;
  run_step(e);
}

void continue_macro(Engine& e) {
  run_step(e);
}

constexpr CommandRow kRows[] = {
    {"MACR", 1901, define_macro, {kMacroNumber, "define macro n from the lines up to ENDM"}},
    {"OMAC", 1902, list_macro, {kMacroNumber, "list the lines of macro n"}},
    {"QMAC", 1903, write_macro, {kMacroNumber, "write macro n to the structure file"}},
    {"MACC", 1904, continue_macro, {"", "", "run the next line of the running macro"}},
    {"1", 1905, call_macro, {kMacroParamTexts, "run macro 1"}},
    {"2", 1906, call_macro, {kMacroParamTexts, "run macro 2"}},
    {"3", 1907, call_macro, {kMacroParamTexts, "run macro 3"}},
    {"4", 1908, call_macro, {kMacroParamTexts, "run macro 4"}},
    {"5", 1909, call_macro, {kMacroParamTexts, "run macro 5"}},
    {"6", 1910, call_macro, {kMacroParamTexts, "run macro 6"}},
    {"7", 1911, call_macro, {kMacroParamTexts, "run macro 7"}},
    {"8", 1912, call_macro, {kMacroParamTexts, "run macro 8"}},
    {"9", 1913, call_macro, {kMacroParamTexts, "run macro 9"}},
    {"EMAC", 1914, erase_macros, {kMacroRange, "erase the macros from..to"}},
    {"DFMA", 1915, define_params, {kMacroParamTexts, "set the macro parameters"}},
};

}  // namespace

extern const ModuleRows kMacroModule{19, kRows};

}  // namespace latix
