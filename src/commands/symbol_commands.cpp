// Space-group symbol handler (module 31: HMS, RG, TRSY, HMSO), the extended symbol handler
// (module 69: EHMS) and INIT (module 73).
#include "commands/symbol_commands.h"

#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

#include "commands/model_commands.h"
#include "commands/params.h"
#include "engine/engine.h"
#include "model/symmetry_group.h"
#include "spacegroup/symbols.h"
#include "spacegroup/tables.h"

namespace latix {

namespace {

// A load that failed: no operations at all.
void fail_load(Engine& e) {
  Structure& s = e.current();
  s.op_count = 0;
  s.clear_space_group();
  e.model.primitive_op_count = 0;
  e.model.acentric_op_count = 0;
}

// Loads the generator record of a code into the (already reset) current structure. `symbol`
// names the group in the messages (empty: the index symbol of the code). A typed symbol
// (`by_symbol`) of a group with several settings loads its standard setting when no setting
// option chooses one; a number stops there.
bool load_record(Engine& e, int code, std::string symbol, bool by_symbol = false) {
  Structure& s = e.current();
  while (true) {
    if (code == 3101 || code == 3301 || code == 6101 || code == 6201) code /= 100;
    e.displayf("(12X,A,I6,A)", {"*** Trying spg.", code, " ***"});
    const spacegroup::GeneratorRecord* rec = spacegroup::find_generators(code);
    if (rec == nullptr) {
      e.displayf("(A,I6,A)", {"ZVHMS0040 - Space group No.", code, " not provided."});
      fail_load(e);
      return false;
    }
    if (symbol.empty()) symbol = symbol_of_code(code);
    std::string sym8 = symbol_field(symbol);
    std::string unique_line =
        fmt("(A,2A4,A,I6,A)", {"ZVHMS0230 - *** Herm.-Maug. symbol ", sym8.substr(0, 4),
                               sym8.substr(4, 4), " (spg-no.", code, ") ***"});
    bool retry = false;
    for (int i = 0; i < rec->entry_count; ++i) {
      int32_t entry = rec->entries[static_cast<size_t>(i)];
      if (entry >= 15) {
        if (s.op_count >= kMaxSymOps) {
          fail_load(e);
          e.fail(Routine::HMS, 150, kMsgSymFull);
          return false;
        }
        s.op(++s.op_count) = spacegroup::real_op(spacegroup::unpack_generator(entry));
      } else if (entry == 11) {
        e.display(unique_line);
        e.displayf("(12X,A)", {"*** not unique (setting) ***"});
        int option = e.spacegroup.setting_option;
        int chosen = option >= 1 && code <= 230 ? code_for_option(code, symbol, option) : 0;
        if (option == 0 && by_symbol && code <= 230) {
          chosen = standard_setting_code(code, symbol);
          if (chosen != 0)
            e.displayf("(12X,A,A,A,I6,A)", {"*** standard setting ", symbol_of_code(chosen),
                                            " taken (spg-no.", chosen, ") ***"});
        }
        if (chosen != 0 && spacegroup::find_generators(chosen)) {
          code = chosen;
          symbol.clear();
          begin_symmetry_load(s);
          retry = true;
          break;
        }
        fail_load(e);
        e.abort_silently();
        return false;
      } else {
        // The products of L need at least one operation between the identity and the last.
        if (entry == 10 && s.op_count < 3) continue;
        GroupReport r = apply_lattice_type(s, e.model, lattice_letter(entry), false);
        if (r.error != 0) {
          for (const std::string& line : r.lines) e.display(line);
          e.display(unique_line);
          return false;
        }
      }
    }
    if (retry) continue;
    s.space_group_symbol = sym8;
    s.space_group_number = code;
    return true;
  }
}

// Reads a text of two words that may run longer ('P 1 21/c 1'), `current` (up to eight
// characters) being the default: the whole text when one was given, otherwise the words
// (their defaults).
bool read_long_text(Engine& e, const Params& p, std::string_view current, std::string& out) {
  struct KeepLongText {
    ReaderState& r;
    explicit KeepLongText(ReaderState& reader) : r(reader) {
      r.keep_long_text = true;
      r.long_text.clear();
    }
    ~KeepLongText() {
      r.keep_long_text = false;
      r.long_text.clear();
    }
  } keep(e.reader);
  Word first = Word::of_text(current.substr(0, 4));
  Word second = Word::of_text(current.size() > 4 ? current.substr(4) : std::string_view());
  bool ok = read_params(e, p, first, second) >= 0;
  out = e.reader.long_text.size() > 8 ? e.reader.long_text : first.as_text() + second.as_text();
  return ok;
}

std::string read_symbol(Engine& e, bool& ok) {
  std::string cur = e.current().space_group_symbol;
  cur.resize(8, ' ');
  std::string text;
  ok = read_long_text(e, kSymbolText, cur, text);
  return text;
}

// Asks for a symbol (the current one as the default) and loads it with `load`.
void load_typed_symbol(Engine& e, bool (*load)(Engine&, std::string_view)) {
  bool ok = false;
  std::string symbol = read_symbol(e, ok);
  if (!ok) {
    e.abort_silently();
    return;
  }
  load(e, symbol);
}

std::optional<int> as_integer(std::string_view text) {
  std::string_view t = rtrim(text);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size()) return std::nullopt;
  for (size_t j = i; j < t.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(t[j]))) return std::nullopt;
  return std::atoi(std::string(t).c_str());
}

}  // namespace

bool transform_operations(Engine& e, const Mat3& t) {
  return transform_operations(e.current(), t);
}

bool load_symbol(Engine& e, std::string_view typed) {
  Structure& s = e.current();
  begin_symmetry_load(s);
  std::string symbol = normalise_symbol(typed);
  const spacegroup::SymbolEntry* entry = index_lookup(symbol);
  if (entry == nullptr) {
    bool p21n_rule = e.spacegroup.setting_option == 2 && symbol == "P21/N";
    if (!settled_as_not_found(symbol)) {
      if (std::optional<WrittenSymbol> w =
              resolve_written_symbol(typed, e.spacegroup.setting_option))
        return load_record(e, w->code, w->symbol, true);
    }
    // The symbol line the CIF reader writes asks for the alternative symbols when the symbol is
    // none of the table (nor a written form of one): its HMS becomes EHMS and the line is read
    // again.
    const std::string& line = e.reader.line;
    if (line.size() >= 12 && line.compare(0, 12, "HMSO 2;  HMS") == 0) {
      e.reread_line(9, "EHMS");
      return false;
    }
    std::string sym8 = symbol_field(normalise_symbol(typed));
    e.displayf("(A,2A4,A)",
               {"ZVHMS0180 - Symbol ", sym8.substr(0, 4), sym8.substr(4, 4), " not found."});
    if (p21n_rule) {
      begin_symmetry_load(s);
      return load_record(e, 1404, "P21/N");
    }
    fail_load(e);
    return false;
  }
  return load_record(e, entry->code, symbol, true);
}

bool load_code(Engine& e, int code) {
  begin_symmetry_load(e.current());
  return load_record(e, code, {});
}

bool load_extended_symbol(Engine& e, std::string_view typed) {
  std::string symbol = normalise_symbol(typed);
  int setting = 0;
  if (!symbol.empty() && (symbol.back() == 'S' || symbol.back() == 'Z')) {
    setting = symbol.back() == 'S' ? 1 : 2;
    symbol.pop_back();
  }
  std::optional<spacegroup::AlternativeMatch> match = spacegroup::find_alternative(symbol);
  if (!match) {
    std::string sym8 = symbol_field(normalise_symbol(typed));
    e.displayf("(A,2A4,A)",
               {"ZVEHMS0178 - Symbol '", sym8.substr(0, 4), sym8.substr(4, 4), "' not found."});
    fail_load(e);
    return false;
  }
  int code = match->code;
  if (setting != 0 && code <= 230) code = code * 100 + setting;
  std::string line = fmt("(A,I6,A)", {"Space group:", code, " Action:"});
  line.resize(26, ' ');
  Mat3 action;
  if (match->action == 0) {
    line += "none";
  } else {
    const auto& m = spacegroup::kActions[static_cast<size_t>(match->action - 1)].m;
    std::vector<FmtArg> args{"TRSY"};
    for (float x : m) args.emplace_back(x);
    line += fmt("(A,9F4.0)", args);
    for (int i = 0; i < 9; ++i) action.a[static_cast<size_t>(i)] = m[static_cast<size_t>(i)];
  }
  e.display(line);
  if (!load_code(e, code)) return false;
  if (match->action != 0 && !transform_operations(e, action)) {
    e.fail(Routine::EHMS, 200, kMsgCoplanar);
    return false;
  }
  return true;
}

void enter_space_group_symbol(Engine& e) {
  load_typed_symbol(e, load_symbol);
}

void enter_space_group_number(Engine& e) {
  Structure& s = e.current();
  std::string cur = std::to_string(s.space_group_number);
  std::string text;
  if (!read_long_text(e, kGroupNumber, cur, text)) {
    e.abort_silently();
    return;
  }
  if (std::optional<int> n = as_integer(text)) {
    load_code(e, *n);
  } else {
    load_symbol(e, text);
  }
}

void transform_symmetry(Engine& e) {
  Mat3 t;
  t.a.fill(0.0f);
  const int n = read_params(e, kOperationsMatrix, t);
  if (n < 0) {
    e.abort_silently();
    return;
  }
  if (n < 9) {
    e.fail(Routine::HMS, 300, kMsgParams);
    return;
  }
  if (!transform_operations(e, t)) e.fail(Routine::HMS, 310, kMsgCoplanar);
}

void choose_setting_option(Engine& e) {
  read_or_stop(e, kSettingOption, e.spacegroup.setting_option);
}

void enter_extended_symbol(Engine& e) {
  load_typed_symbol(e, load_extended_symbol);
}

void start_structure_afresh(Engine& e) {
  e.structure_reset();
  enter_space_group_number(e);
  if (e.error != 0) return;
  enter_cell_constants(e);
}

}  // namespace latix
