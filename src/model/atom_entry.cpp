// Deleting atoms: the atom table closes up and the code list follows the new numbers.
#include "model/atom_entry.h"

#include <algorithm>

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

}  // namespace latix
