// Typed parameters: a command declares what it reads once, as a `Params` (type string and
// prompt) beside its handler; the handler reads into named variables that hold the defaults,
// and the row's help shows the same declaration.
//
//   constexpr Params kShift{"3FE", "x,y,z?$"};
//   void shift_origin(Engine& e) {
//     float x = 0, y = 0, z = 0;
//     if (!read_or_stop(e, kShift, x, y, z)) return;
//     ...
//   }
//   {"TZUR", 2004, shift_origin, {kShift, "shift the origin by x, y, z"}},
//
// The values are bound in order to the reader's words: int32_t (I, J, Z, C), float (F, G),
// Text4 and Word (A, B, S, R: four characters), Vec3 (three words), Mat3 (nine, column by
// column), std::array<int32_t|float, N> (N words) and std::span<Word> (a run of raw words, for
// lists whose length the line decides). Every variable is written back after the reading, so
// that what was not typed keeps its default.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/read_helpers.h"
#include "core/command_rows.h"
#include "core/numeric.h"
#include "core/word.h"
#include "engine/engine.h"

namespace latix {

namespace params_detail {

template <class T>
struct Binding;

template <>
struct Binding<int32_t> {
  static constexpr size_t kWords = 1;
  static void put(Word* w, const int32_t& v) { w->set_int(v); }
  static void get(const Word* w, int32_t& v) { v = w->as_int(); }
};

template <>
struct Binding<float> {
  static constexpr size_t kWords = 1;
  static void put(Word* w, const float& v) { w->set_real(v); }
  static void get(const Word* w, float& v) { v = w->as_real(); }
};

template <>
struct Binding<Word> {
  static constexpr size_t kWords = 1;
  static void put(Word* w, const Word& v) { *w = v; }
  static void get(const Word* w, Word& v) { v = *w; }
};

template <>
struct Binding<Mat3> {
  static constexpr size_t kWords = 9;
  static void put(Word* w, const Mat3& m) {
    for (size_t i = 0; i < 9; ++i) w[i].set_real(m.a[i]);
  }
  static void get(const Word* w, Mat3& m) {
    for (size_t i = 0; i < 9; ++i) m.a[i] = w[i].as_real();
  }
};

// Four characters (Text4) and arrays of numbers (Vec3 among them).
template <class E, size_t N>
struct Binding<std::array<E, N>> {
  static constexpr bool kText = std::is_same_v<E, char>;
  static_assert(!kText || N == 4, "text parameters are four characters (Text4)");
  static constexpr size_t words() {
    if constexpr (kText) {
      return 1;
    } else {
      return N * Binding<E>::kWords;
    }
  }
  static constexpr size_t kWords = words();
  static void put(Word* w, const std::array<E, N>& v) {
    if constexpr (kText) {
      w->set_text(std::string_view(v.data(), N));
    } else {
      for (size_t i = 0; i < N; ++i) Binding<E>::put(w + i * Binding<E>::kWords, v[i]);
    }
  }
  static void get(const Word* w, std::array<E, N>& v) {
    if constexpr (kText) {
      for (size_t i = 0; i < N; ++i) v[i] = w->char_at(static_cast<int>(i));
    } else {
      for (size_t i = 0; i < N; ++i) Binding<E>::get(w + i * Binding<E>::kWords, v[i]);
    }
  }
};

template <class T>
constexpr bool kIsRun = std::is_same_v<std::remove_cvref_t<T>, std::span<Word>>;

template <class T>
constexpr size_t words_of() {
  static_assert(kIsRun<T> || std::is_lvalue_reference_v<T>,
                "typed parameters are variables that receive what was read");
  if constexpr (kIsRun<T>) {
    return 0;
  } else {
    return Binding<std::remove_cvref_t<T>>::kWords;
  }
}

}  // namespace params_detail

namespace params_detail {

// Copies the typed values into the words (to_words) or back (from_words), in order; a run
// of raw words takes no place here.
template <class... T>
void to_words(Word* w, T&... values) {
  size_t at = 0;
  (
      [&] {
        if constexpr (!kIsRun<T>) {
          Binding<std::remove_cvref_t<T>>::put(w + at, values);
          at += Binding<std::remove_cvref_t<T>>::kWords;
        }
      }(),
      ...);
}
template <class... T>
void from_words(const Word* w, T&... values) {
  size_t at = 0;
  (
      [&] {
        if constexpr (!kIsRun<T>) {
          Binding<std::remove_cvref_t<T>>::get(w + at, values);
          at += Binding<std::remove_cvref_t<T>>::kWords;
        }
      }(),
      ...);
}

}  // namespace params_detail

// Reads the command's parameters into `values` (which hold the defaults) and returns the
// reader's count: how many items of the first type were given, -1 when the reader failed (end
// of input or an error already set). A std::span<Word> must come last: it takes the words that
// remain of the type string's count after the typed values.
template <class... T>
int read_params(Engine& e, const Params& p, T&&... values) {
  using namespace params_detail;
  constexpr size_t kFixed = (words_of<T>() + ... + 0);
  std::span<Word> tail;
  (
      [&] {
        if constexpr (kIsRun<T>) tail = values;
      }(),
      ...);
  if (tail.empty()) {
    std::array<Word, kFixed> w;
    to_words(w.data(), values...);
    const int n = e.read(std::span<Word>(w), p.types, p.prompt);
    from_words(w.data(), values...);
    return n;
  }
  // Typed values first, then the raw run: read into one buffer and copy back.
  std::vector<Word> w(kFixed + tail.size());
  to_words(w.data(), values...);
  std::copy(tail.begin(), tail.end(), w.begin() + static_cast<std::ptrdiff_t>(kFixed));
  const int n = e.read(std::span<Word>(w), p.types, p.prompt);
  from_words(w.data(), values...);
  std::copy(w.begin() + static_cast<std::ptrdiff_t>(kFixed), w.end(), tail.begin());
  return n;
}

// A read that takes no values (the end of the command, "E"): returns the reader's count.
inline int read_params(Engine& e, const Params& p) {
  return e.read(std::span<Word>(), p.types, p.prompt);
}

// As read_params; false when the reader failed, after which the command ends silently.
template <class... T>
bool read_or_stop(Engine& e, const Params& p, T&&... values) {
  return !read_failed(e, read_params(e, p, std::forward<T>(values)...));
}

}  // namespace latix
