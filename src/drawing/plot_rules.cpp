/*
 * Ties each rule's kind number to the type of its body, counts rule lengths against the shared
 * capacity, and keeps chain rules in step when atoms are deleted. The kind check compares places
 * in the RuleBody variant, and GroupList::add relies on it and on the word count. Deletion works
 * in place: it renumbers codes or turns the kind negative, but removes no rule.
 */
#include "drawing/plot_rules.h"

#include <cassert>
#include <cstdlib>
#include <numeric>
#include <type_traits>

#include "model/atom_code.h"
#include "model/symmetry_cleanup.h"

namespace latix {

namespace {

template <typename T, typename... Ts>
constexpr size_t index_in(const std::variant<Ts...>*) {
  constexpr bool same[] = {std::is_same_v<T, Ts>...};
  for (size_t i = 0; i < sizeof...(Ts); ++i)
    if (same[i]) return i;
  return sizeof...(Ts);
}

template <typename T>
constexpr size_t index_of = index_in<T>(static_cast<const RuleBody*>(nullptr));

}  // namespace

// The sign is dropped so that a disabled rule still counts as well formed. An empty result equals
// no variant index, so such a kind fails that check.
std::optional<size_t> body_index_of_kind(int32_t kind) {
  switch (std::abs(kind)) {
    case 1: return index_of<OutlineRule>;
    case 2:
    case 3:
    case 4: return index_of<BondRule>;
    case 5: return index_of<LabelRule>;
    case 6: return index_of<TextRule>;
    case 7: return index_of<PpflRule>;
    case 8:
    case 9:
    case 10:
    case 15:
    case 16: return index_of<PolyhedronRule>;
    case 12:
    case 13:
    case 14: return index_of<ChainRule>;
    case 17: return index_of<PolyhedronCodesRule>;
    default: return std::nullopt;
  }
}

int32_t rule_words(const RuleBody& body) {
  struct Words {
    int32_t operator()(const OutlineRule& r) const { return r.line_style ? 6 : 5; }
    int32_t operator()(const BondRule&) const { return 13; }
    // Three words per label: two labels make 5 + 6 = 11.
    int32_t operator()(const LabelRule& r) const {
      return 5 + 3 * static_cast<int32_t>(r.labels.size());
    }
    int32_t operator()(const TextRule& r) const { return 10 + r.text_words(); }
    int32_t operator()(const PpflRule&) const { return 13; }
    int32_t operator()(const PolyhedronRule&) const { return 15; }
    int32_t operator()(const ChainRule& r) const {
      return 7 + static_cast<int32_t>(r.codes.size());
    }
    int32_t operator()(const PolyhedronCodesRule& r) const {
      return 3 + static_cast<int32_t>(r.codes.size());
    }
  };
  return std::visit(Words{}, body);
}

int32_t PlotRule::words() const {
  return rule_words(body);
}

int32_t GroupList::words_used() const {
  return std::accumulate(rules_.begin(), rules_.end(), 0,
                         [](int32_t sum, const PlotRule& r) { return sum + r.words(); });
}

bool GroupList::add(PlotRule rule) {
  assert(rule.well_formed());
  if (!has_room(rule.words())) return false;
  rules_.push_back(std::move(rule));
  return true;
}

// Deleting atoms 3..5 gives n = 3, so a code of atom 7 becomes one of atom 4 with the rest of the
// code unchanged. Rules already disabled keep their old codes.
void follow_deleted_atoms(GroupList& rules, int32_t from, int32_t to) {
  const int32_t n = to - from + 1;
  if (n <= 0) return;
  for (PlotRule& rule : rules) {
    ChainRule* chain = rule.as<ChainRule>();
    if (!chain || rule.disabled()) continue;
    bool disabled = false;
    for (int32_t& code : chain->codes) {
      if (code == 0) break;
      const int32_t atom = code_atom(code);
      if (atom >= from && atom <= to) {
        disabled = true;
      } else if (atom > to) {
        code -= n * kCodeAtomFactor;
      }
    }
    if (disabled) rule.kind = -rule.kind;
  }
}

void follow_removed_atoms(GroupList& rules, const std::vector<int32_t>& ascending) {
  // The runs are taken from the highest down, so each deletion leaves the numbers of the runs
  // still to come valid.
  for (const auto& [first, last] : runs_from_top(ascending))
    follow_deleted_atoms(rules, first, last);
}

}  // namespace latix
