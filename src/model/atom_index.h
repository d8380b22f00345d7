// Look-ups that commands run once per line of a big structure file need in constant time: the
// atoms of a Name and ext (TF) and the codes of the code list's current set (ACIM).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/structure.h"

namespace latix {

// Name and ext as one 8-byte key.
inline uint64_t name_key(const Text4& name, const Text4& ext) {
  uint32_t n = 0, x = 0;
  std::memcpy(&n, name.data(), 4);
  std::memcpy(&x, ext.data(), 4);
  return (uint64_t{n} << 32) | x;
}
inline uint64_t name_key(const Atom& a) {
  return name_key(a.name, a.ext);
}

// What an index was built from: the command that last brought it up to date (the engine's
// count of commands run), the structure and the extent it covers. An index kept between
// commands is used again only by the command run right after that one, on the same extent, so
// that no other command can have changed what it covers.
struct IndexStamp {
  uint64_t command = 0;
  int structure = 0;
  int64_t extent = -1, first = -1;
  bool operator==(const IndexStamp&) const = default;
};

// The slots `first`..atom count by Name and ext, in slot order for each key.
class NameIndex {
 public:
  void build(const Structure& s, int32_t first) {
    entries_.clear();
    entries_.reserve(static_cast<size_t>(std::max(s.atom_count - first + 1, 0)));
    for (int32_t n = first; n <= s.atom_count; ++n) entries_.emplace_back(name_key(s.atom(n)), n);
    std::sort(entries_.begin(), entries_.end());
  }
  // The slots holding the key, in slot order.
  template <class F>
  void for_each(uint64_t key, F&& f) const {
    auto at =
        std::lower_bound(entries_.begin(), entries_.end(), std::pair<uint64_t, int32_t>{key, 0});
    for (; at != entries_.end() && at->first == key; ++at) f(at->second);
  }

  IndexStamp stamp;

 private:
  std::vector<std::pair<uint64_t, int32_t>> entries_;
};

// The codes of the code list from its first code of the set on.
struct CodeSetIndex {
  void build(const Structure& s) {
    codes.clear();
    const size_t from = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1);
    for (size_t i = from; i < s.codes.size(); ++i) codes.insert(s.codes[i]);
  }
  std::unordered_set<int32_t> codes;
  IndexStamp stamp;
};

}  // namespace latix
