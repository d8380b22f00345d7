// Module 24: sorts of the atom table and the code list, and the ordering pairs.
#include <algorithm>

#include "commands/handlers.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"
#include "model/sorting.h"

namespace latix {

namespace {

// Handlers that check typed ranges and then pass the work to the sort routines of the model,
// acting on the current structure. Some reorder its code list, others its atom table. The ordering
// pairs are kept in e.model between commands: UA collects them, US applies them and UL empties the
// list, so pairs have to be added before US has something to work with.
constexpr Params kCoordinate{"IE", "Coordinate (1/2/3)?$"};
constexpr Params kNearness{"3IE", "n1,n2,m1?$"};
constexpr Params kAtomRange{"2IE", "from,to?$"};
constexpr Params kTypeList{"2JAAAAAAAAAAAAAAAAAAE", "from,to,s1,...?$"};
constexpr Params kPair{"2CE", "c1,cz?$"};

// SRTT, SRT (view 1: the view coordinate).
void sort_by_coordinate(Engine& e, int32_t view) {
  Structure& s = e.current();
  // No stored default: an omitted answer is refused.
  int32_t k = 0;
  if (!read_or_stop(e, kCoordinate, k)) return;
  if (k < 1 || k > 3) {
    e.fail(Routine::SRT, 50, kMsgParams);
    return;
  }
  // The set starts at a 1-based entry, so it is empty when the list ends before it: with 4 codes
  // and a first entry of 5 nothing can be sorted.
  if (static_cast<int32_t>(s.codes.size()) < s.first_code_of_set) {
    e.fail(Routine::SRT, 70, kMsgMissingCodes);
    return;
  }
  // Typed coordinates run from 1 to 3, the sort counts them from 0.
  sort_codes_by_coordinate(s, k - 1, view != 0);
}

void order_atoms_by_nearness(Engine& e) {
  int32_t typed_n1 = 0, typed_n2 = 0, typed_m1 = 0;
  const int n = read_params(e, kNearness, typed_n1, typed_n2, typed_m1);
  if (read_failed(e, n)) return;
  // The sums below are formed in 64 bits, so that large typed numbers cannot overflow before the
  // range check refuses them.
  const int64_t n1 = typed_n1, n2 = typed_n2;
  // Without a third answer the second block starts right behind the first. For 3,5 m1 becomes 6
  // and last 8: a block of the same length, which must still fit the atom table.
  const int64_t m1 = n == 2 ? n2 + 1 : typed_m1;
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
  // The defaults run from the spst setting to the last atom. In an empty structure the default end
  // is 0, so a start of 1 is refused as a reversed range.
  from = e.settings.spst;
  to = e.current().atom_count;
  if (!read_or_stop(e, kAtomRange, from, to)) return false;
  if (from <= 0 || to > kMaxAtoms || from > to) {
    e.fail(Routine::SRT, 560, kMsgParams);
    return false;
  }
  return true;
}

void sort_by_type_list(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, to = s.atom_count;
  std::array<Text4, 18> typed;
  typed.fill(text4(""));
  if (!read_or_stop(e, kTypeList, from, to, typed)) return;
  if (from <= 0 || to > s.atom_count || to < from) {
    e.fail(Routine::SRT, 1040, kMsgParams);
    return;
  }
  std::vector<Text4> symbols;
  for (const Text4& typed_symbol : typed) {
    // Symbols are compared in upper case, and unanswered places are dropped as blanks.
    Text4 t = upper(typed_symbol);
    if (t != text4("")) symbols.push_back(t);
  }
  // With no symbol typed, the types are taken in the order of their first appearance: C, O, C, H
  // gives the list C, O, H. A 19th different type stops the command before an atom is moved.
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

void add_ordering_pair(Engine& e) {
  int32_t c1 = 0, cz = 0;
  const int n = read_params(e, kPair, c1, cz);
  if (read_failed(e, n)) return;
  auto& pairs = e.model.ordering_pairs;
  // A full table is reported ahead of a missing answer, and in both cases the list stays as it
  // was.
  if (static_cast<int>(pairs.size()) >= kMaxOrderingPairs) {
    e.fail(Routine::SRT, 740, kMsgParamsFull);
    return;
  }
  if (n < 2) {
    e.fail(Routine::SRT, 760, kMsgParams);
    return;
  }
  pairs.push_back({c1, cz});
}

}  // namespace

namespace {

// SRTL, HNH, SRTF: a sort of the atoms from..to (at least two atoms).
template <void (*Sort)(Structure&, int32_t, int32_t)>
void sort_atom_range(Engine& e) {
  // The sort routine is a template argument, so each instance has the plain handler signature that
  // a command row takes. A range of one atom is accepted and left alone.
  int32_t from = 0, to = 0;
  if (atom_range(e, from, to) && from < to) Sort(e.current(), from, to);
}

void sort_by_code_value(Engine& e) {
  if (e.end_of_command()) sort_codes_by_value(e.current());
}
void clear_ordering_pairs(Engine& e) {
  e.model.ordering_pairs.clear();
}
void apply_pairs(Engine& e) {
  apply_ordering_pairs(e.current(), e.model.ordering_pairs);
}

// The number after a handler, as in SRTT and SRT, is passed to it as its second argument and lets
// two commands share one function.
constexpr CommandRow kRows[] = {
    {"SRTT",
     2401,
     sort_by_coordinate,
     0,
     {kCoordinate, "sort the code list by a fractional coordinate"}},
    {"SRT", 2402, sort_by_coordinate, 1, {kCoordinate, "sort the code list by a view coordinate"}},
    {"SRTC", 2403, sort_by_code_value, {"", "", "sort the code list by code value"}},
    {"SRTP", 2404, order_atoms_by_nearness, {kNearness, "order atoms by nearness"}},
    {"SRTN",
     2405,
     sort_atom_range<sort_atoms_by_type>,
     {kAtomRange, "sort atoms from..to by type"}},
    {"HNH",
     2406,
     sort_atom_range<move_hydrogens_back>,
     {kAtomRange, "move hydrogen atoms from..to to the back"}},
    {"UL", 2407, clear_ordering_pairs, {"", "", "empty the ordering pairs"}},
    {"UA", 2408, add_ordering_pair, {kPair, "add an ordering pair"}},
    {"US", 2409, apply_pairs, {"", "", "apply the ordering pairs"}},
    {"SRTL", 2410, sort_by_type_list, {kTypeList, "sort atoms from..to by a list of types"}},
    {"SRTF",
     2411,
     sort_atom_range<sort_atoms_by_colour>,
     {kAtomRange, "sort atoms from..to by colour number"}},
};

}  // namespace

extern const ModuleRows kSortingModule{24, kRows};

}  // namespace latix
