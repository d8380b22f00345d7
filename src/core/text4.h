// Four characters, blank-padded and never terminated: atom names, extensions, types, device and
// command names. A Word holding text and a Text4 are the same four bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace latix {

using Text4 = std::array<char, 4>;

// The first four characters of s, blank-padded.
inline Text4 text4(std::string_view s) {
  Text4 t{' ', ' ', ' ', ' '};
  if (!s.empty()) std::memcpy(t.data(), s.data(), std::min<size_t>(s.size(), 4));
  return t;
}
inline std::string to_string(const Text4& t) {
  return std::string(t.data(), 4);
}

// Letters a-z become A-Z, other characters stay.
inline Text4 upper(const Text4& t) {
  Text4 u = t;
  for (char& ch : u)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return u;
}

}  // namespace latix
