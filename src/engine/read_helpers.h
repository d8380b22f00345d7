// Reader patterns that many commands share: give up silently when the reader failed, read a
// matrix of nine reals, read an atom range with the usual defaults.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/engine.h"

namespace latix {

// True when the reader failed (end of input or an error already shown); the command then ends
// silently.
inline bool read_failed(Engine& e, int n) {
  if (n < 0) e.abort_silently();
  return n < 0;
}

// Nine reals s11, s21, ..., s33 (column by column) into m, which holds the defaults. Returns
// the number read; -1 when the reader failed (the command then ends silently).
inline int read_matrix(Engine& e, Mat3& m, std::string_view prompt) {
  std::array<Word, 9> v;
  for (size_t i = 0; i < 9; ++i) v[i] = Word::of_real(m.a[i]);
  const int n = e.read(v, "9FE", prompt);
  if (read_failed(e, n)) return n;
  for (size_t i = 0; i < 9; ++i) m.a[i] = v[i].as_real();
  return n;
}

// "from,to?$": an atom range whose defaults are the first atom number and the atom count.
// False when the reader failed (the command then ends silently).
inline bool read_atom_range(Engine& e, int32_t& from, int32_t& to) {
  std::array<Word, 2> v{Word::of_int(e.settings.spst), Word::of_int(e.current().atom_count)};
  if (read_failed(e, e.read(v, "2IE", "from,to?$"))) return false;
  from = v[0].as_int();
  to = v[1].as_int();
  return true;
}

}  // namespace latix
