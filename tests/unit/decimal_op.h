// Operations as the test data write them ("-y+0.314900,x+0.464700,z", "x-y,x,z+1/6"), with
// translations kept as they are: the program's own parser counts them in twelfths, which would
// turn an origin shift off that grid into another set of operations.
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/structure.h"

namespace latix {

inline SymOp parse_decimal_op(std::string_view text) {
  Mat3 w;
  for (float& x : w.a) x = 0;
  Vec3 t{0, 0, 0};
  int row = 0;
  size_t i = 0;
  while (i < text.size() && row < 3) {
    const char ch = text[i];
    if (ch == ',') {
      ++row;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(ch))) {
      ++i;
      continue;
    }
    float sign = 1;
    if (ch == '+' || ch == '-') {
      sign = ch == '-' ? -1.0f : 1.0f;
      ++i;
    }
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (c == 'x' || c == 'y' || c == 'z') {
      w(row, c - 'x') += sign;
      ++i;
      continue;
    }
    const std::string rest(text.substr(i));
    char* end = nullptr;
    float v = std::strtof(rest.c_str(), &end);
    i += static_cast<size_t>(end - rest.c_str());
    if (i < text.size() && text[i] == '/') {
      const std::string den(text.substr(i + 1));
      char* e2 = nullptr;
      v /= std::strtof(den.c_str(), &e2);
      i += 1 + static_cast<size_t>(e2 - den.c_str());
    }
    const char after =
        i < text.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))) : 0;
    if (after == 'x' || after == 'y' || after == 'z') {
      w(row, after - 'x') += sign * v;  // a coefficient: "2z"
      ++i;
      continue;
    }
    t[static_cast<size_t>(row)] += sign * v;
  }
  SymOp op;
  op.set(w, t);
  return op;
}

}  // namespace latix
