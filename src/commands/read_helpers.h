// Reader patterns that many commands share: give up silently when the reader failed, read a
// matrix of nine reals, read an atom range with the usual defaults.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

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

// -v without overflow: the most negative integer a user can type becomes the largest.
constexpr int32_t negated(int32_t v) {
  return v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -v;
}

// v + 1 without overflow (a default that counts on from the last number typed).
constexpr int32_t following(int32_t v) {
  return v == std::numeric_limits<int32_t>::max() ? v : v + 1;
}

// Clamps from..to to the atoms held (from at least 1, to at most the atom count). False, with
// the command's error (message 16 at `line` of `routine`), when no atom remains.
inline bool clamp_atom_range(Engine& e, int32_t& from, int32_t& to, Routine routine, int line) {
  from = std::max(from, 1);
  to = std::min(to, e.current().atom_count);
  if (from > to) {
    e.fail(routine, line, kMsgParams);
    return false;
  }
  return true;
}

// True when n names an atom held; else the command's error (message 16 at `line`).
inline bool check_atom_number(Engine& e, int32_t n, Routine routine, int line) {
  if (n >= 1 && n <= e.current().atom_count) return true;
  e.fail(routine, line, kMsgParams);
  return false;
}

// The first n words as numbers and ranges: a number followed by a negative number -m stands
// for n..m, every other number for itself.
struct NumberRange {
  int32_t from, to;
};
inline std::vector<NumberRange> number_ranges(std::span<const Word> v, int n) {
  std::vector<NumberRange> out;
  for (int i = 0; i < n; ++i) {
    const int32_t from = v[static_cast<size_t>(i)].as_int();
    int32_t to = from;
    if (i + 1 < n && v[static_cast<size_t>(i + 1)].as_int() < 0)
      to = negated(v[static_cast<size_t>(++i)].as_int());
    out.push_back({from, to});
  }
  return out;
}

}  // namespace latix
