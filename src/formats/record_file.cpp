// The record file (LCFF, Y, SCFF). Loading turns each record of an entry into a command line
// in the reader's line (Z, ATOM, TF, S, and GTY at the end), each but the last followed by
// ";Y", so that Y brings control back here for the following records; the command loop runs
// the lines, reports their errors and, while a load is pending, calls the reader again after
// an error. Only the title and a space group named by symbol are set here directly.
#include "formats/record_file.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "commands/calls.h"
#include "engine/engine.h"
#include "engine/file_checks.h"
#include "model/displacement.h"
#include "model/structure.h"
#include "spacegroup/symbols.h"

namespace latix {

namespace {

// Columns first..last (1-based, inclusive) of an 80-column text.
std::string_view cols(const std::string& text, int first, int last) {
  return std::string_view(text).substr(static_cast<size_t>(first - 1),
                                       static_cast<size_t>(last - first + 1));
}

// Writes `text` into the reader's line from column `column` on.
void put(Engine& e, int column, std::string_view text) {
  e.reader.line.replace(static_cast<size_t>(column - 1), text.size(), text);
}

// Record columns first..last go to the line from column `line_column` on.
struct Field {
  int line_column, first, last;
};
void copy_fields(Engine& e, const std::string& rec, std::initializer_list<Field> fields) {
  for (const Field& f : fields) put(e, f.line_column, cols(rec, f.first, f.last));
}

void clear_line(Engine& e) {
  e.reader.line.assign(kLineLength, ' ');
}

// The line in the reader's line is complete: the command loop runs it next.
void line_complete(Engine& e) {
  e.record_file.record_waiting = false;
  e.reader.pos = 0;
  e.reader.new_line = false;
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
// field that cannot be represented is named with the record's number in its file, and the
// record is passed over.
bool fields_usable(Engine& e, std::initializer_list<std::pair<int, int>> numbers,
                   std::initializer_list<std::pair<int, int>> texts = {}) {
  const RecordFileState& r = e.record_file;
  const UnitFile* file = e.find_unit_file(e.settings.unit_numbers.data);
  const long record_number = file ? file->lines_read : 0;  // the line just read
  std::string_view bad;
  for (const auto& [first, last] : numbers)
    if (bad.empty() && !number_field(cols(r.record, first, last)))
      bad = cols(r.record, first, last);
  for (const auto& [first, last] : texts)
    if (bad.empty() && !text_field(cols(r.record, first, last))) bad = cols(r.record, first, last);
  if (bad.empty()) return true;
  std::string shown;
  for (char c : rtrim(bad.substr(bad.find_first_not_of(' '))))
    shown += c >= ' ' && c <= '~' ? c : '?';
  e.out(" LCFF - record " + std::to_string(record_number) + " passed over: '" + shown +
        "' cannot be read as a field.");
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

// The end of the entry: the lattice type of explicit operations (or of a symbol whose loading
// stopped early), then the tail the line LCFF was typed on had (a running macro's MACC).
void end_entry(Engine& e) {
  RecordFileState& r = e.record_file;
  e.pending_record_load = -1;
  clear_line(e);
  if (r.symmetry_source == 1) {
    static constexpr std::string_view kLetters = "PFABCIQ S";
    char letter = 'P';
    if (r.centring >= '0' && r.centring <= '8')
      letter = kLetters[static_cast<size_t>(r.centring - '0')];
    put(e, 1, "GTY P /");
    put(e, 5, std::string(1, letter));
  } else if (r.symbol_partly_loaded) {
    put(e, 1, "GTY");
    put(e, 6, std::string(1, e.current().space_group_symbol[0]));
    put(e, 9, ";");
    e.out(std::string(cols(e.reader.line, 1, 8)) + " applied.");
    e.settings.glp_mode = 1;
  }
  put(e, 77, r.saved_tail);
  e.reader.pos = 0;
  e.reader.new_line = false;
}

// "  90": the space group of a symbol, as HMS and then EHMS load it; their errors do not stop
// the load.
void space_group_record(Engine& e) {
  RecordFileState& r = e.record_file;
  if (r.symmetry_source != 0) return;
  const std::string symbol(cols(r.record, 9, 16));
  const bool loaded = load_symbol(e, symbol);
  Structure& s = e.current();
  if (!loaded && s.op_count > 1) r.symbol_partly_loaded = true;
  if (s.op_count > 0) {
    r.symmetry_source = -1;
  } else {
    load_extended_symbol(e, symbol);
    if (s.op_count > 0) r.symmetry_source = -1;
  }
  e.error = 0;
}

// " 240": one operation; explicit operations replace those of a symbol.
void operation_record(Engine& e) {
  RecordFileState& r = e.record_file;
  clear_line(e);
  if (r.symmetry_source != 1) {
    Structure& s = e.current();
    s.op_count = 0;
    s.clear_space_group();
    r.symmetry_source = 1;
  }
  put(e, 1, "S");
  int column = 3;
  for (int row = 0; row < 3; ++row) {
    const int t = 11 + 20 * row;
    put(e, column, cols(r.record, t, t + 7));
    column += 9;
    for (int k = 0; k < 3; ++k) {
      put(e, column, cols(r.record, t + 8 + 4 * k, t + 11 + 4 * k));
      column += 5;
    }
  }
  put(e, 75, ";Y");
  r.centring = r.record[8];
}

// Returns true when a line is complete.
bool handle_record(Engine& e, std::string_view code) {
  RecordFileState& r = e.record_file;
  const std::string& rec = r.record;
  // Records that start a line of their own end a cell or tensor line begun before.
  auto begin_line = [&r, &e] {
    r.cell_started = false;
    r.tensor_kind = 0;
    clear_line(e);
  };
  if (code == "  40") {
    Structure& s = e.current();
    s.title.replace(10, 8, " FORMEL:");
    s.title.replace(18, 54, cols(rec, 9, 62));
    return false;
  }
  if (code == "  80") {
    begin_line();
    if (!filled(rec, {{9, 17}, {26, 34}, {43, 51}, {60, 66}}) ||
        !fields_usable(e, {{9, 17}, {26, 34}, {43, 51}, {60, 66}}))
      return false;
    put(e, 1, "Z");
    copy_fields(e, rec, {{3, 9, 17}, {13, 26, 34}, {23, 43, 51}, {33, 60, 66}});
    r.cell_started = true;
    return false;
  }
  if (code == "  81") {
    // no first cell record: nothing to complete
    if (!r.cell_started || !filled(rec, {{9, 15}, {24, 30}})) return false;
    if (!fields_usable(e, {{9, 15}, {24, 30}})) {
      r.cell_started = false;  // the cell's line is not run
      return false;
    }
    copy_fields(e, rec, {{41, 9, 15}, {49, 24, 30}});
    put(e, 57, ";Y");
    r.cell_started = false;
    return true;
  }
  if (code == "  90") {
    space_group_record(e);
    return false;
  }
  if (code == " 120") {
    begin_line();
    r.atom_fields.clear();
    if (!filled(rec, {{24, 31}, {40, 47}, {56, 63}}) ||
        !fields_usable(e, {{24, 31}, {40, 47}, {56, 63}}, {{9, 10}, {11, 13}}))
      return false;
    if (is_minus_one(cols(rec, 24, 31)) && is_minus_one(cols(rec, 40, 47)) &&
        is_minus_one(cols(rec, 56, 63)))
      return false;
    put(e, 1, "ATOM");
    copy_fields(e, rec, {{6, 9, 10}, {9, 11, 13}, {13, 24, 31}, {22, 40, 47}, {31, 56, 63}});
    put(e, 40, ".3;Y");
    r.atom_fields = std::string(cols(e.reader.line, 5, 12));
    return true;
  }
  if (code == " 121") {
    const char kind = rec[8] == 'B' ? '6' : rec[8] == 'U' ? '8' : 0;
    // no letter, no value, or no atom before it
    if (kind == 0 || r.atom_fields.empty() || !filled(rec, {{10, 20}}) ||
        !fields_usable(e, {{10, 20}}))
      return false;
    begin_line();
    put(e, 1, "TF  ");
    put(e, 5, r.atom_fields);
    put(e, 13, cols(rec, 10, 20));
    put(e, 25, "0 0 0 0 0");
    put(e, 35, std::string(1, kind));
    put(e, 37, ";Y");
    return true;
  }
  if (code == " 130" || code == " 140" || code == " 150") {
    begin_line();
    if (!filled(rec, {{14, 24}, {34, 44}, {54, 64}}) ||
        !fields_usable(e, {{14, 24}, {34, 44}, {54, 64}}, {{9, 10}, {11, 13}}))
      return false;
    r.tensor_kind = code[2] == '3' ? '0' : code[2] == '4' ? '4' : '8';
    put(e, 1, "TF");
    copy_fields(e, rec, {{4, 9, 10}, {7, 11, 13}, {10, 14, 24}, {21, 34, 44}, {32, 54, 64}});
    return false;
  }
  if (code == " 131" || code == " 141" || code == " 151") {
    // a second half without its first half
    if (r.tensor_kind == 0 || !filled(rec, {{9, 19}, {29, 39}, {49, 59}})) return false;
    if (!fields_usable(e, {{9, 19}, {29, 39}, {49, 59}})) {
      r.tensor_kind = 0;  // the tensor's line is not run
      return false;
    }
    copy_fields(e, rec, {{43, 9, 19}, {54, 29, 39}, {65, 49, 59}});
    put(e, 77, std::string(1, r.tensor_kind));
    put(e, 78, ";Y");
    r.tensor_kind = 0;
    return true;
  }
  if (code == " 240") {
    begin_line();
    for (int t = 11; t <= 51; t += 20)
      if (!filled(rec, {{t, t + 7}, {t + 8, t + 11}, {t + 12, t + 15}, {t + 16, t + 19}}) ||
          !fields_usable(e, {{t, t + 7}, {t + 8, t + 11}, {t + 12, t + 15}, {t + 16, t + 19}}))
        return false;
    operation_record(e);
    return true;
  }
  return false;
}

// The reader: records are taken until a line is complete or the entry ends.
void read_records(Engine& e) {
  RecordFileState& r = e.record_file;
  if (e.pending_record_load < 0) return;
  const int unit = e.settings.unit_numbers.data;
  if (e.pending_record_load == 0) {
    r.saved_tail = e.reader.line.substr(76, 4);
    if (!e.unit_is_open(unit)) {
      e.open_unit_number(unit);
      if (e.error != 0 || !e.unit_is_open(unit)) return;
    }
    // A unit opened before (OPEN) may name a device: no entry is read from it.
    if (const UnitFile* f = e.find_unit_file(unit); f && !readable_kind(e, f->name)) {
      e.pending_record_load = -1;
      e.abort_silently();
      return;
    }
    r.symbol_partly_loaded = false;
    e.settings.glp_mode = 0;
  }
  while (true) {
    if (!r.record_waiting) {
      std::string line;
      if (!e.read_unit_line(unit, line)) {
        e.out(fmt("(A,I3)", {"End of file on", unit}));
        r.record_waiting = false;
        end_entry(e);
        return;
      }
      line.resize(kLineLength, ' ');
      r.record = std::move(line);
      r.record_waiting = true;
    }
    const std::string_view code = cols(r.record, 1, 4);
    if (code == " 000") {
      if (e.pending_record_load > 0) {
        end_entry(e);  // the record starts the next entry and waits for it
        return;
      }
      e.pending_record_load = 1;
      Structure& s = e.current();
      s.title.assign(kTitleLength, ' ');
      s.title.replace(0, 4, "COL=");
      s.title.replace(4, 6, cols(r.record, 9, 14));
      r.record_waiting = false;
      continue;
    }
    if (cols(r.record, 1, 3) == " 99") {
      r.record_waiting = false;
      end_entry(e);
      return;
    }
    if (handle_record(e, code)) {
      line_complete(e);
      return;
    }
    r.record_waiting = false;
  }
}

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

bool load_record_file(Engine& e) {
  e.pending_record_load = 0;
  const int32_t depth = e.macro_depth;
  e.structure_reset();
  e.macro_depth = depth;
  set_up_program_inputs(e);
  e.record_file.symmetry_source = 0;
  e.record_file.tensor_kind = 0;
  e.record_file.cell_started = false;
  e.record_file.atom_fields.clear();
  e.current().atom_count = 2;
  read_records(e);
  return true;
}

bool next_record(Engine& e) {
  read_records(e);
  return true;
}

bool continue_record_load(Engine& e) {
  read_records(e);
  return true;
}

bool save_record(Engine& e) {
  const int unit = e.settings.unit_numbers.record;
  if (!e.unit_is_open(unit)) {
    e.open_unit_number(unit);
    if (e.error != 0 || !e.unit_is_open(unit)) return true;
  }
  if (!resume_unit_lines(e, unit)) {
    e.abort_silently();
    return true;
  }
  for (const std::string& line : record_entry(e.current(), e.settings.spst))
    e.output_line(unit, line);
  if (!finish_unit_lines(e, unit)) e.abort_silently();
  return true;
}

}  // namespace latix
