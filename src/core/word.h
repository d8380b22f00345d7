// One 32-bit word of the reader's value array and of plotting primitives: an integer, a
// single-precision real or four characters, as the caller's type string defines.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/text4.h"

namespace latix {

struct Word {
  uint32_t bits = 0x20202020u;  // four blanks

  static Word of_int(int32_t v) {
    Word w;
    w.set_int(v);
    return w;
  }
  static Word of_real(float v) {
    Word w;
    w.set_real(v);
    return w;
  }
  static Word of_text(std::string_view t) {
    Word w;
    w.set_text(t);
    return w;
  }
  static Word of_text(const Text4& t) {
    Word w;
    std::memcpy(&w.bits, t.data(), 4);
    return w;
  }

  int32_t as_int() const {
    int32_t v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  float as_real() const {
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  std::string as_text() const {
    char c[4];
    std::memcpy(c, &bits, 4);
    return std::string(c, 4);
  }
  Text4 as_text4() const {
    Text4 t;
    std::memcpy(t.data(), &bits, 4);
    return t;
  }
  char char_at(int i) const {
    char c[4];
    std::memcpy(c, &bits, 4);
    return c[i];
  }

  void set_int(int32_t v) { std::memcpy(&bits, &v, 4); }
  void set_real(float v) { std::memcpy(&bits, &v, 4); }
  // Stores the first four characters of t, blank-padded.
  void set_text(std::string_view t) {
    char c[4] = {' ', ' ', ' ', ' '};
    if (!t.empty()) std::memcpy(c, t.data(), t.size() < 4 ? t.size() : 4);
    std::memcpy(&bits, c, 4);
  }
  void set_char(int i, char ch) {
    char c[4];
    std::memcpy(c, &bits, 4);
    c[i] = ch;
    std::memcpy(&bits, c, 4);
  }
};

// Concatenates the text of n words (4 characters each).
inline std::string words_text(const Word* w, int n) {
  std::string s;
  s.reserve(static_cast<size_t>(n) * 4);
  for (int i = 0; i < n; ++i) s += w[i].as_text();
  return s;
}

// Removes trailing blanks.
// Letters a-z become A-Z; other characters stay (names used as keys).
inline std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

inline std::string_view rtrim(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}
// The characters of a four-character text without its trailing blanks (a view into t).
inline std::string_view rtrim(const Text4& t) {
  return rtrim(std::string_view(t.data(), t.size()));
}
std::string_view rtrim(const Text4&& t) = delete;

}  // namespace latix
