// Reader patterns that many commands share: give up silently when the reader failed, bounds of
// typed numbers, numbers and ranges of a list.
#pragma once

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

// -v without overflow: the most negative integer a user can type becomes the largest.
constexpr int32_t negated(int32_t v) {
  return v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -v;
}

// v + 1 without overflow (a default that counts on from the last number typed).
constexpr int32_t following(int32_t v) {
  return v == std::numeric_limits<int32_t>::max() ? v : v + 1;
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
