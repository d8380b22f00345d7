// The record file: the records of an entry turned into command lines (Z, ATOM, TF, S, and GTY
// at the end), and the records of one structure (SCFF). The loader that reads the records and
// runs the lines is in src/commands/record_file_commands.cpp.
#include "formats/record_file.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "core/format.h"
#include "core/word.h"
#include "model/displacement.h"
#include "model/structure.h"

namespace latix {

namespace {

constexpr size_t kColumns = 80;

std::string_view cols(const std::string& text, int first, int last) {
  return record_columns(text, first, last);
}

// Writes `text` into the line from column `column` on.
void put(std::string& line, int column, std::string_view text) {
  line.replace(static_cast<size_t>(column - 1), text.size(), text);
}

// Record columns first..last go to the line from column `line_column` on.
struct Field {
  int line_column, first, last;
};
void copy_fields(std::string& line, const std::string& rec, std::initializer_list<Field> fields) {
  for (const Field& f : fields) put(line, f.line_column, cols(rec, f.first, f.last));
}

void clear_line(std::string& line) {
  line.assign(kColumns, ' ');
}

// Every field holds something: a record cut short (or with a field left blank) is passed over
// rather than read with its numbers shifted into other places.
bool filled(const std::string& rec, std::initializer_list<std::pair<int, int>> fields) {
  for (const auto& [first, last] : fields)
    if (rtrim(cols(rec, first, last)).find_first_not_of(' ') == std::string_view::npos)
      return false;
  return true;
}

// Fields are data: a generated line must not end early or start a command of its own, so a
// field goes into a line only when the reader takes it as the one item it stands for.

// A number as the reader reads one (sign, digits with one point, an E exponent, a fraction),
// with blanks only around it.
bool number_field(std::string_view field) {
  const size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::string_view f = rtrim(field.substr(first));
  size_t i = 0;
  auto number = [&f, &i] {
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
    int digits = 0, points = 0;
    for (; i < f.size() && ((f[i] >= '0' && f[i] <= '9') || f[i] == '.'); ++i) {
      if (f[i] == '.') {
        ++points;
      } else {
        ++digits;
      }
    }
    if (digits == 0 || points > 1) return false;
    if (i < f.size() && f[i] == 'E') {
      ++i;
      if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    }
    return true;
  };
  if (!number()) return false;
  if (i < f.size() && f[i] == '/') {
    ++i;
    if (!number()) return false;
  }
  return i == f.size();
}

// A Name or ext: printable characters that the reader takes as one word (no blank inside, no
// separator, comment, continuation or opening quote).
bool text_field(std::string_view field) {
  const size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return true;
  const std::string_view f = rtrim(field.substr(first));
  if (f[0] == '\'') return false;
  for (char c : f)
    if (c <= ' ' || c > '~' || std::string_view(";/!(=,*").find(c) != std::string_view::npos)
      return false;
  return true;
}

// Checks the record's fields (columns first..last) before any of them goes into a line; a
// field that cannot be represented is kept in `shown` (printable), and the record is passed
// over.
bool fields_usable(const RecordFileState& r, std::string& shown,
                   std::initializer_list<std::pair<int, int>> numbers,
                   std::initializer_list<std::pair<int, int>> texts = {}) {
  std::string_view bad;
  for (const auto& [first, last] : numbers)
    if (bad.empty() && !number_field(cols(r.record, first, last)))
      bad = cols(r.record, first, last);
  for (const auto& [first, last] : texts)
    if (bad.empty() && !text_field(cols(r.record, first, last))) bad = cols(r.record, first, last);
  if (bad.empty()) return true;
  shown.clear();
  for (char c : rtrim(bad.substr(bad.find_first_not_of(' '))))
    shown += c >= ' ' && c <= '~' ? c : '?';
  return false;
}

// A field that reads as exactly -1 (the "no value" of a coordinate).
bool is_minus_one(std::string_view field) {
  const std::string text(rtrim(field));
  const size_t lead = text.find_first_not_of(' ');
  if (lead == std::string::npos) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str() + lead, &end);
  return end != nullptr && *end == '\0' && v == -1.0;
}

// " 240": one operation; explicit operations replace those of a symbol.
void operation_record(RecordFileState& r, Structure& s, std::string& line) {
  clear_line(line);
  if (r.symmetry_source != 1) {
    s.op_count = 0;
    s.clear_space_group();
    r.symmetry_source = 1;
  }
  put(line, 1, "S");
  int column = 3;
  for (int row = 0; row < 3; ++row) {
    const int t = 11 + 20 * row;
    put(line, column, cols(r.record, t, t + 7));
    column += 9;
    for (int k = 0; k < 3; ++k) {
      put(line, column, cols(r.record, t + 8 + 4 * k, t + 11 + 4 * k));
      column += 5;
    }
  }
  put(line, 75, ";Y");
  r.centring = r.record[8];
}

}  // namespace

std::string_view record_columns(const std::string& text, int first, int last) {
  return std::string_view(text).substr(static_cast<size_t>(first - 1),
                                       static_cast<size_t>(last - first + 1));
}

RecordStep translate_record(RecordFileState& r, Structure& s, std::string& line) {
  const std::string& rec = r.record;
  const std::string_view code = cols(rec, 1, 4);
  RecordStep step;
  auto usable = [&r, &step](std::initializer_list<std::pair<int, int>> numbers,
                            std::initializer_list<std::pair<int, int>> texts = {}) {
    if (fields_usable(r, step.field, numbers, texts)) return true;
    step.kind = RecordStep::kUnusable;
    return false;
  };
  // Records that start a line of their own end a cell or tensor line begun before.
  auto begin_line = [&r, &line] {
    r.cell_started = false;
    r.tensor_kind = 0;
    clear_line(line);
  };
  auto complete = [&step] {
    step.kind = RecordStep::kLine;
    return step;
  };
  if (code == "  40") {
    s.title.replace(10, 8, " FORMEL:");
    s.title.replace(18, 54, cols(rec, 9, 62));
    return step;
  }
  if (code == "  80") {
    begin_line();
    if (!filled(rec, {{9, 17}, {26, 34}, {43, 51}, {60, 66}}) ||
        !usable({{9, 17}, {26, 34}, {43, 51}, {60, 66}}))
      return step;
    put(line, 1, "Z");
    copy_fields(line, rec, {{3, 9, 17}, {13, 26, 34}, {23, 43, 51}, {33, 60, 66}});
    r.cell_started = true;
    return step;
  }
  if (code == "  81") {
    // no first cell record: nothing to complete
    if (!r.cell_started || !filled(rec, {{9, 15}, {24, 30}})) return step;
    if (!usable({{9, 15}, {24, 30}})) {
      r.cell_started = false;  // the cell's line is not run
      return step;
    }
    copy_fields(line, rec, {{41, 9, 15}, {49, 24, 30}});
    put(line, 57, ";Y");
    r.cell_started = false;
    return complete();
  }
  if (code == "  90") {
    step.kind = RecordStep::kSymbol;
    return step;
  }
  if (code == " 120") {
    begin_line();
    r.atom_fields.clear();
    if (!filled(rec, {{24, 31}, {40, 47}, {56, 63}}) ||
        !usable({{24, 31}, {40, 47}, {56, 63}}, {{9, 10}, {11, 13}}))
      return step;
    if (is_minus_one(cols(rec, 24, 31)) && is_minus_one(cols(rec, 40, 47)) &&
        is_minus_one(cols(rec, 56, 63)))
      return step;
    put(line, 1, "ATOM");
    copy_fields(line, rec, {{6, 9, 10}, {9, 11, 13}, {13, 24, 31}, {22, 40, 47}, {31, 56, 63}});
    put(line, 40, ".3;Y");
    r.atom_fields = std::string(cols(line, 5, 12));
    return complete();
  }
  if (code == " 121") {
    const char kind = rec[8] == 'B' ? '6' : rec[8] == 'U' ? '8' : 0;
    // no letter, no value, or no atom before it
    if (kind == 0 || r.atom_fields.empty() || !filled(rec, {{10, 20}}) || !usable({{10, 20}}))
      return step;
    begin_line();
    put(line, 1, "TF  ");
    put(line, 5, r.atom_fields);
    put(line, 13, cols(rec, 10, 20));
    put(line, 25, "0 0 0 0 0");
    put(line, 35, std::string(1, kind));
    put(line, 37, ";Y");
    return complete();
  }
  if (code == " 130" || code == " 140" || code == " 150") {
    begin_line();
    if (!filled(rec, {{14, 24}, {34, 44}, {54, 64}}) ||
        !usable({{14, 24}, {34, 44}, {54, 64}}, {{9, 10}, {11, 13}}))
      return step;
    r.tensor_kind = code[2] == '3' ? '0' : code[2] == '4' ? '4' : '8';
    put(line, 1, "TF");
    copy_fields(line, rec, {{4, 9, 10}, {7, 11, 13}, {10, 14, 24}, {21, 34, 44}, {32, 54, 64}});
    return step;
  }
  if (code == " 131" || code == " 141" || code == " 151") {
    // a second half without its first half
    if (r.tensor_kind == 0 || !filled(rec, {{9, 19}, {29, 39}, {49, 59}})) return step;
    if (!usable({{9, 19}, {29, 39}, {49, 59}})) {
      r.tensor_kind = 0;  // the tensor's line is not run
      return step;
    }
    copy_fields(line, rec, {{43, 9, 19}, {54, 29, 39}, {65, 49, 59}});
    put(line, 77, std::string(1, r.tensor_kind));
    put(line, 78, ";Y");
    r.tensor_kind = 0;
    return complete();
  }
  if (code == " 240") {
    begin_line();
    for (int t = 11; t <= 51; t += 20)
      if (!filled(rec, {{t, t + 7}, {t + 8, t + 11}, {t + 12, t + 15}, {t + 16, t + 19}}) ||
          !usable({{t, t + 7}, {t + 8, t + 11}, {t + 12, t + 15}, {t + 16, t + 19}}))
        return step;
    operation_record(r, s, line);
    return complete();
  }
  return step;
}

bool entry_end_line(const RecordFileState& r, const Structure& s, std::string& line) {
  clear_line(line);
  bool applied = false;
  if (r.symmetry_source == 1) {
    static constexpr std::string_view kLetters = "PFABCIQ S";
    char letter = 'P';
    if (r.centring >= '0' && r.centring <= '8')
      letter = kLetters[static_cast<size_t>(r.centring - '0')];
    put(line, 1, "GTY P /");
    put(line, 5, std::string(1, letter));
  } else if (r.symbol_partly_loaded) {
    put(line, 1, "GTY");
    put(line, 6, std::string(1, s.space_group_symbol[0]));
    put(line, 9, ";");
    applied = true;
  }
  put(line, 77, r.saved_tail);
  return applied;
}

namespace {

std::string uncertainty() {
  return " -1.E 0 ";
}

}  // namespace

std::vector<std::string> record_entry(const Structure& s, int first_atom) {
  std::vector<std::string> out;
  const std::string su = uncertainty();
  const std::string lead = "   ";  // columns 6 to 8
  out.emplace_back(" 0000");
  out.push_back("  500" + lead + s.title.substr(0, 71));
  const Cell& c = s.cell;
  out.push_back("  800" + lead + fmt("(F9.5)", {c.a}) + su + fmt("(F9.5)", {c.b}) + su +
                fmt("(F9.5)", {c.c}) + su + fmt("(F7.3)", {c.alpha}) + su);
  out.push_back("  810" + lead + fmt("(F7.3)", {c.beta}) + su + fmt("(F7.3)", {c.gamma}) + su);
  if (s.space_group_number != 0) out.push_back("  900" + lead + s.space_group_symbol.substr(0, 8));
  const int first = std::max(first_atom, 1);
  auto name_ext = [](const Atom& a) {
    return to_string(a.name).substr(0, 2) + to_string(a.ext).substr(0, 3);
  };
  for (int n = first; n <= s.atom_count; ++n) {
    const Atom& a = s.atom(n);
    out.push_back(" 1200" + lead + name_ext(a) + std::string(10, ' ') + fmt("(F8.5)", {a.x}) + su +
                  fmt("(F8.5)", {a.y}) + su + fmt("(F8.5)", {a.z}) + su);
  }
  for (int n = first; n <= s.atom_count; ++n) {
    const Atom& a = s.atom(n);
    if (a.displacement.kind != kDisplacementAxesHeld) continue;
    const std::array<float, 7> u = displacement_record(s, n, 0);
    auto value = [&u](size_t i) { return format_exp(u[i], 11, 4) + " " + uncertainty(); };
    out.push_back(" 1500" + lead + name_ext(a) + value(1) + value(2) + value(3));
    out.push_back(" 1510" + lead + value(4) + value(5) + value(6));
  }
  if (s.space_group_number == 0) {
    for (int k = 1; k <= s.op_count; ++k) {
      const SymOp& op = s.op(k);
      std::string line = " 240" + fmt("(I2)", {s.op_count - k}) + "  0 ";
      for (int row = 0; row < 3; ++row) {
        line += fmt("(F8.5)", {op.t(row)});
        for (int col = 0; col < 3; ++col) line += fmt("(F4.0)", {op.w(row, col)});
      }
      out.push_back(line + "  0");
    }
  }
  out.emplace_back(" 9900");
  for (std::string& line : out) line = std::string(rtrim(line));
  return out;
}

}  // namespace latix
