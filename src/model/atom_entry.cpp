// Deleting atoms: the atom table closes up and the code list follows the new numbers.
#include <algorithm>

#include "model/atom_code.h"
#include "engine/engine.h"
#include "model/model_commands.h"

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
  // Chain records (kinds 12..14) name atoms by code from word 7 to the closing 0: a chain through
  // a deleted atom is disabled, the others follow the new numbers.
  std::vector<int32_t>& g = s.group_list;
  for (size_t pos = 0; pos + 1 < g.size();) {
    const int32_t length = g[pos];
    if (length <= 0) break;
    const int32_t kind = g[pos + 1];
    if (kind >= 12 && kind <= 14) {
      bool disabled = false;
      for (size_t w = pos + 7; w < pos + static_cast<size_t>(length) && w < g.size() && g[w] != 0; ++w) {
        const int32_t atom = code_atom(g[w]);
        if (atom >= from && atom <= to) {
          disabled = true;
        } else if (atom > to) {
          g[w] -= n * kCodeAtomFactor;
        }
      }
      if (disabled) g[pos + 1] = -kind;
    }
    pos += static_cast<size_t>(length);
  }
  for (int32_t m = to + 1; m <= s.atom_count; ++m) {
    const size_t src = static_cast<size_t>(m - 1), dst = static_cast<size_t>(m - 1 - n);
    s.atoms[dst] = s.atoms[src];
    s.colour[dst] = s.colour[src];
    s.displacement_kind[dst] = s.displacement_kind[src];
    s.displacement_axes[dst] = s.displacement_axes[src];
  }
  s.atom_count -= n;
  s.positions_valid = 0;
  s.frame_positions_valid = 0;
}

std::array<bool, kStyleBlocks + 1> style_blocks_in_use(const Engine& e) {
  std::array<bool, kStyleBlocks + 1> used{};
  auto mark = [&used](int32_t block) {
    if (block >= 1 && block <= kStyleBlocks) used[static_cast<size_t>(block)] = true;
  };
  for (const Structure& s : e.structures) {
    for (int32_t n = 1; n <= s.atom_count; ++n) mark(s.colour[static_cast<size_t>(n - 1)]);
    const std::vector<int32_t>& g = s.group_list;
    for (size_t pos = 0; pos + 1 < g.size();) {
      const int32_t length = g[pos];
      if (length <= 0) break;
      const int32_t kind = g[pos + 1];
      if (kind >= 2 && kind <= 4 && pos + 9 < g.size()) mark(g[pos + 9]);
      if (kind >= 12 && kind <= 14 && pos + 3 < g.size()) mark(g[pos + 3]);
      pos += static_cast<size_t>(length);
    }
  }
  return used;
}

}  // namespace latix
