// Space-group symbols: the symbol index and the settings table as HMS, RG and EHMS search them,
// and the transformation of the operations of TRSY.
#include "spacegroup/symbols.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/word.h"
#include "model/cell.h"
#include "model/symmetry_group.h"
#include "spacegroup/tables.h"

namespace latix {

std::string normalise_symbol(std::string_view symbol) {
  std::string s(rtrim(symbol));
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

namespace {

// TRSY snaps the entries of the new matrices to the grid of the integer operations.
constexpr float kGrid = static_cast<float>(spacegroup::kTranslationDenominator);

}  // namespace

std::string symbol_field(std::string_view s) {
  std::string f(s.substr(0, std::min<size_t>(s.size(), 8)));
  f.resize(8, ' ');
  return f;
}

char lattice_letter(int entry) {
  switch (entry) {
    case 1: return 'P';
    case 2: return 'F';
    case 3: return 'A';
    case 4: return 'B';
    case 5: return 'C';
    case 6: return 'I';
    case 7: return 'R';
    case 8: return 'Z';
    case 9: return 'Q';
    case 10: return 'L';
    case 14: return 'S';
    default: return ' ';
  }
}

namespace {

// The setting option a choice suffix of the settings table stands for: origin choice 1 or 2,
// rhombohedral axes (1) or hexagonal axes (2); 0 for none.
int choice_option(char choice) {
  switch (choice) {
    case '1':
    case 'R': return 1;
    case '2':
    case 'H': return 2;
    default: return 0;
  }
}

std::string_view setting_name(const spacegroup::Setting& s) {
  std::string_view full = s.symbol;
  return full.substr(0, full.find(':'));
}

char setting_choice(const spacegroup::Setting& s) {
  std::string_view full = s.symbol;
  size_t colon = full.find(':');
  return colon == std::string_view::npos ? '\0' : full[colon + 1];
}

}  // namespace

int code_for_option(int number, std::string_view symbol, int option) {
  for (const auto& s : spacegroup::kSettings)
    if (s.number == number && setting_name(s) == symbol &&
        choice_option(setting_choice(s)) == option)
      return s.code;
  return number * 100 + option;
}

const spacegroup::SymbolEntry* index_lookup(std::string& symbol) {
  if (const spacegroup::SymbolEntry* entry = spacegroup::find_symbol(symbol)) return entry;
  size_t bar = symbol.find('-');
  if (bar == std::string::npos || bar == 0 || bar >= 7) return nullptr;
  std::string swapped = symbol;
  std::swap(swapped[bar], swapped[bar - 1]);
  const spacegroup::SymbolEntry* entry = spacegroup::find_symbol(swapped);
  if (entry) symbol = swapped;
  return entry;
}

namespace {

// The one setting among `candidates` (several only when they differ by their choice, which the
// option then picks), or none.
std::optional<WrittenSymbol> only_setting(const std::vector<const spacegroup::Setting*>& candidates,
                                          int option) {
  const spacegroup::Setting* found = nullptr;
  for (const spacegroup::Setting* s : candidates) {
    if (candidates.size() > 1 && choice_option(setting_choice(*s)) != option) continue;
    if (found) return std::nullopt;
    found = s;
  }
  if (!found) return std::nullopt;
  return WrittenSymbol{found->code, std::string(setting_name(*found))};
}

}  // namespace

std::optional<WrittenSymbol> resolve_written_symbol(std::string_view typed, int option) {
  std::string compact;
  for (char c : normalise_symbol(typed))
    if (c != ' ') compact += c;
  char choice = '\0';
  if (size_t colon = compact.find(':'); colon != std::string::npos) {
    if (colon + 2 != compact.size() || choice_option(compact[colon + 1]) == 0) return std::nullopt;
    choice = compact[colon + 1];
    option = choice_option(choice);
    compact.resize(colon);
  }
  if (compact.empty()) return std::nullopt;
  if (const spacegroup::SymbolEntry* entry = index_lookup(compact)) {
    if (choice == '\0') return WrittenSymbol{entry->code, compact};
    int code = entry->code;
    const spacegroup::GeneratorRecord* rec = spacegroup::find_generators(code);
    if (code <= 230 && rec && rec->entry_count > 0 && rec->entries[0] == 11)
      code = code_for_option(code, compact, option);
    const spacegroup::Setting* s = spacegroup::find_setting(code);
    if (s == nullptr || setting_choice(*s) != choice) return std::nullopt;
    return WrittenSymbol{code, compact};
  }
  std::vector<const spacegroup::Setting*> full, short_forms;
  for (const auto& s : spacegroup::kSettings) {
    std::string_view name = setting_name(s);
    if (choice != '\0' && setting_choice(s) != choice) continue;
    if (name == compact) full.push_back(&s);
    bool unique_b =
        s.number >= 3 && s.number <= 15 && name.size() > 3 && name[1] == '1' && name.back() == '1';
    if (unique_b && compact.size() + 2 == name.size() && name[0] == compact[0] &&
        name.substr(2, name.size() - 3) == std::string_view(compact).substr(1))
      short_forms.push_back(&s);
  }
  if (!full.empty()) return only_setting(full, option);
  return only_setting(short_forms, option);
}

int standard_setting_code(int number, std::string_view symbol) {
  std::string compact;
  for (char c : normalise_symbol(symbol))
    if (c != ' ') compact += c;
  // The settings the symbol names: in full, or as the short monoclinic symbol of unique axis b.
  std::vector<const spacegroup::Setting*> named;
  for (const auto& s : spacegroup::kSettings) {
    if (s.number != number) continue;
    std::string_view name = setting_name(s);
    const bool unique_b =
        s.number >= 3 && s.number <= 15 && name.size() > 3 && name[1] == '1' && name.back() == '1';
    if (name == compact ||
        (unique_b && compact.size() + 2 == name.size() && name[0] == compact[0] &&
         name.substr(2, name.size() - 3) == std::string_view(compact).substr(1)))
      named.push_back(&s);
  }
  // Of settings that differ by their choice, origin choice 2 and hexagonal axes.
  const spacegroup::Setting* taken = nullptr;
  for (const spacegroup::Setting* s : named)
    if (taken == nullptr || choice_option(setting_choice(*s)) == 2) taken = s;
  if (taken != nullptr && spacegroup::find_generators(taken->code) != nullptr) return taken->code;
  // A symbol of no setting of its own: the number's standard setting as the determination
  // reports it (unique axis b and cell choice 1, origin choice 2, hexagonal axes).
  for (int setting : {2, 1})
    if (spacegroup::find_generators(number * 100 + setting) != nullptr)
      return number * 100 + setting;
  return 0;
}

bool settled_as_not_found(std::string_view symbol) {
  return symbol == "P21/N" || spacegroup::find_alternative(symbol).has_value();
}

std::string symbol_of_code(int code) {
  for (const auto& entry : spacegroup::kSymbolIndex)
    if (entry.code == code) return entry.symbol;
  if (const spacegroup::Setting* s = spacegroup::find_setting(code)) {
    std::string_view sym = s->symbol;
    return std::string(sym.substr(0, sym.find(':')));
  }
  return {};
}

void begin_symmetry_load(Structure& s) {
  s.op_count = 1;
  s.op(1) = SymOp::identity();
  s.clear_space_group();
}

bool transform_operations(Structure& s, const Mat3& t) {
  Mat3 inv;
  if (check_transformation(t, inv) != TransformCheck::kOk) return false;
  for (int k = 1; k <= s.op_count; ++k) {
    SymOp& op = s.op(k);
    Mat3 w = inv * op.rotation() * t;
    Vec3 tr = inv * op.translation();
    for (float& x : w.a) x = std::round(x * kGrid) / kGrid + 0.0f;
    for (float& x : tr) x = reduce_translation(x);
    op.set(w, tr);
  }
  s.clear_space_group();
  return true;
}

}  // namespace latix
