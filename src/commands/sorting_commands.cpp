// Module 24: sorts of the atom table and the code list, and the ordering pairs.
#include <algorithm>

#include "commands/handlers.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"
#include "model/sorting.h"

namespace latix {

namespace {

void sort_by_coordinate(Engine& e, bool view) {
  Structure& s = e.current();
  // No stored default: an omitted answer is refused.
  int32_t k = 0;
  if (read_failed(e, e.read_int(k, "IE", "Coordinate (1/2/3)?$"))) return;
  if (k < 1 || k > 3) {
    e.fail(Routine::SRT, 50, kMsgParams);
    return;
  }
  if (static_cast<int32_t>(s.codes.size()) < s.first_code_of_set) {
    e.fail(Routine::SRT, 70, kMsgMissingCodes);
    return;
  }
  sort_codes_by_coordinate(s, k - 1, view);
}

void nearness(Engine& e) {
  std::array<Word, 3> v{Word::of_int(0), Word::of_int(0), Word::of_int(0)};
  int n = e.read(v, "3IE", "n1,n2,m1?$");
  if (read_failed(e, n)) return;
  const int64_t n1 = v[0].as_int(), n2 = v[1].as_int();
  const int64_t m1 = n == 2 ? n2 + 1 : v[2].as_int();
  const int64_t last = m1 + n2 - n1;
  if (n < 2 || n1 <= 0 || n1 > n2 || n2 > kMaxAtoms || m1 <= 0 || last > kMaxAtoms) {
    e.fail(Routine::SRT, 440, kMsgParams);
    return;
  }
  order_by_nearness(e.current(), static_cast<int32_t>(n1), static_cast<int32_t>(n2),
                    static_cast<int32_t>(m1));
}

// Reads from, to for the atom sorts; false when the command must stop.
bool atom_range(Engine& e, int32_t& from, int32_t& to) {
  if (!read_atom_range(e, from, to)) return false;
  if (from <= 0 || to > kMaxAtoms || from > to) {
    e.fail(Routine::SRT, 560, kMsgParams);
    return false;
  }
  return true;
}

void sort_by_type_list(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 20> v;
  v[0] = Word::of_int(e.settings.spst);
  v[1] = Word::of_int(s.atom_count);
  for (size_t i = 2; i < 20; ++i) v[i] = Word::of_text("");
  if (read_failed(e, e.read(v, "2JAAAAAAAAAAAAAAAAAAE", "from,to,s1,...?$"))) return;
  const int32_t from = v[0].as_int(), to = v[1].as_int();
  if (from <= 0 || to > s.atom_count || to < from) {
    e.fail(Routine::SRT, 1040, kMsgParams);
    return;
  }
  std::vector<Text4> symbols;
  for (size_t i = 2; i < 20; ++i) {
    Text4 t = upper(text4(v[i].as_text()));
    if (t != text4("")) symbols.push_back(t);
  }
  if (symbols.empty()) {
    for (int32_t n = from; n <= to; ++n) {
      const Text4& t = s.atom(n).type;
      if (std::find(symbols.begin(), symbols.end(), t) != symbols.end()) continue;
      if (symbols.size() >= 18) {
        e.fail(Routine::SRT, 327, kMsgStack);
        return;
      }
      symbols.push_back(t);
    }
  }
  sort_atoms_by_types(s, from, to, symbols);
}

void add_pair(Engine& e) {
  std::array<Word, 2> v{Word::of_int(0), Word::of_int(0)};
  int n = e.read(v, "2CE", "c1,cz?$");
  if (read_failed(e, n)) return;
  auto& pairs = e.model.ordering_pairs;
  if (static_cast<int>(pairs.size()) >= kMaxOrderingPairs) {
    e.fail(Routine::SRT, 740, kMsgParamsFull);
    return;
  }
  if (n < 2) {
    e.fail(Routine::SRT, 760, kMsgParams);
    return;
  }
  pairs.push_back({v[0].as_int(), v[1].as_int()});
}

}  // namespace

namespace {

// SRTL, HNH, SRTF: a sort of the atoms from..to (at least two atoms).
template <void (*Sort)(Structure&, int32_t, int32_t)>
void sort_atom_range(Engine& e) {
  int32_t from = 0, to = 0;
  if (atom_range(e, from, to) && from < to) Sort(e.current(), from, to);
}

void srtt(Engine& e) {
  sort_by_coordinate(e, false);
}
void srt(Engine& e) {
  sort_by_coordinate(e, true);
}
void srtc(Engine& e) {
  if (e.end_of_command()) sort_codes_by_value(e.current());
}
void ul(Engine& e) {
  e.model.ordering_pairs.clear();
}
void us(Engine& e) {
  apply_ordering_pairs(e.current(), e.model.ordering_pairs);
}

constexpr CommandRow kRows[] = {
    {"SRTT",
     2401,
     srtt,
     {"IE", "Coordinate (1/2/3)?$", "sort the code list by a fractional coordinate"}},
    {"SRT", 2402, srt, {"IE", "Coordinate (1/2/3)?$", "sort the code list by a view coordinate"}},
    {"SRTC", 2403, srtc, {"", "", "sort the code list by code value"}},
    {"SRTP", 2404, nearness, {"3IE", "n1,n2,m1?$", "order atoms by nearness"}},
    {"SRTN",
     2405,
     sort_atom_range<sort_atoms_by_type>,
     {"2IE", "from,to?$", "sort atoms from..to by type"}},
    {"HNH",
     2406,
     sort_atom_range<move_hydrogens_back>,
     {"2IE", "from,to?$", "move hydrogen atoms from..to to the back"}},
    {"UL", 2407, ul, {"", "", "empty the ordering pairs"}},
    {"UA", 2408, add_pair, {"2CE", "c1,cz?$", "add an ordering pair"}},
    {"US", 2409, us, {"", "", "apply the ordering pairs"}},
    {"SRTL",
     2410,
     sort_by_type_list,
     {"2JAAAAAAAAAAAAAAAAAAE", "from,to,s1,...?$", "sort atoms from..to by a list of types"}},
    {"SRTF",
     2411,
     sort_atom_range<sort_atoms_by_colour>,
     {"2IE", "from,to?$", "sort atoms from..to by colour number"}},
};

}  // namespace

extern const ModuleRows kSortingModule{24, kRows};

}  // namespace latix
