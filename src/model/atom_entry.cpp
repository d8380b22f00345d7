// Deleting atoms: the atom table closes up and the code list follows the new numbers.
#include <algorithm>

#include "commands/model_commands.h"
#include "engine/engine.h"
#include "model/atom_code.h"

namespace latix {

void delete_atoms(Structure& s, int32_t from, int32_t to) {
  const int32_t n = to - from + 1;
  if (n <= 0) return;
  const size_t first =
      std::min(static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1), s.codes.size());
  size_t out = first;
  for (size_t i = first; i < s.codes.size(); ++i) {
    int32_t code = s.codes[i];
    int32_t atom = code_atom(code);
    if (atom >= from && atom <= to) continue;
    if (atom > to) code -= n * kCodeAtomFactor;
    s.codes[out++] = code;
  }
  s.codes.resize(out);
  for (int32_t m = to + 1; m <= s.atom_count; ++m) s.atom(m - n) = s.atom(m);
  s.atom_count -= n;
  s.invalidate_positions();
}

std::array<bool, kStyleBlocks + 1> style_blocks_in_use(const Engine& e) {
  std::array<bool, kStyleBlocks + 1> used{};
  auto mark = [&used](int32_t block) {
    if (block >= 1 && block <= kStyleBlocks) used[static_cast<size_t>(block)] = true;
  };
  for (size_t k = 0; k < e.structures.size(); ++k) {
    const Structure& s = e.structures[k];
    for (int32_t n = 1; n <= s.atom_count; ++n) mark(s.atom(n).colour);
    for (const PlotRule& rule : e.structure_drawings[k].group_list) {
      if (rule.disabled()) continue;
      if (const BondRule* bond = rule.as<BondRule>()) mark(bond->colp);
      if (const ChainRule* chain = rule.as<ChainRule>()) mark(chain->colp);
    }
  }
  return used;
}

}  // namespace latix
