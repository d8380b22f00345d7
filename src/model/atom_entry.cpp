// Deleting atoms: the atom table closes up and the code list follows the new numbers.
#include <algorithm>

#include "model/atom_code.h"
#include "model/model_commands.h"

namespace latix {

void delete_atoms(Structure& s, int32_t from, int32_t to) {
  const int32_t n = to - from + 1;
  if (n <= 0) return;
  const size_t first = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1);
  size_t out = first;
  for (size_t i = first; i < s.codes.size(); ++i) {
    int32_t code = s.codes[i];
    int32_t atom = code_atom(code);
    if (atom >= from && atom <= to) continue;
    if (atom > to) code -= n * kCodeAtomFactor;
    s.codes[out++] = code;
  }
  s.codes.resize(out);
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

}  // namespace latix
