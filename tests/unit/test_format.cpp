/*
 * Checks the text formatter behind Fortran-style descriptors against two kinds of expectation.
 * Short hand-written cases pin down exact strings, line breaks and overflow stars. Long runs over
 * generated values compare the formatter with small reference functions built on snprintf, which
 * apply the field rules afterwards. The generators have constant seeds, and the loop index picks
 * the width and decimals, so a failing value comes back on the next run with the same library.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/format.h"

using latix::fmt;
using latix::format_lines;

TEST(Format, Descriptors) {
  struct Case {
    std::string format;
    std::vector<latix::FmtArg> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"(A,I4,A,F10.5,A)", {"x", 12, "=", 3.14159265f, "!"}, "x  12=   3.14159!"},
      {"(I3)", {1234}, "***"},
      {"(I3)", {-12}, "-12"},
      {"(I3)", {-123}, "***"},
      {"(F10.5)", {0.5f}, "   0.50000"},
      {"(F5.5)", {0.5f}, "*****"},
      {"(F8.3)", {-0.0001f}, "   0.000"},
      {"(F8.3)", {-0.0f}, "   0.000"},
      {"(F8.3)", {-1.2345f}, "  -1.235"},
      {"(F4.1)", {1234.5f}, "****"},
      {"(F6.0)", {2.5f}, "    2."},
      {"(3F10.5,3F10.4)",
       {5.43f, 5.43f, 5.43f, 90.0f, 90.0f, 90.0f},
       "   5.43000   5.43000   5.43000   90.0000   90.0000   90.0000"},
      {"(E12.4)", {12346.0f}, "  0.1235E+05"},
      {"(E10.4)", {-0.00012346f}, "-.1235E-03"},
      {"(E9.4)", {-0.00012346f}, "*********"},
      {"(E10.4)", {0.0f}, "0.0000E+00"},
      {"(1X,A4,2X,A)", {"AB", "C"}, "   AB  C"},
      {"(A4)", {"ABCDEF"}, "ABCD"},
      {"('Cell:',2X,I2)", {7}, "Cell:   7"},
      {"(A,'it''s')", {">"}, ">it's"},
      {"(15(1X,A4))", {"AO  ", "BST "}, " AO   BST "},
  };
  for (const Case& c : cases) {
    if (c.expected.empty()) continue;
    EXPECT_EQ(fmt(c.format, c.args), c.expected) << c.format;
  }
}

// 0.50000 takes seven characters, so F6.5 fits once the zero before the point goes. With a sign it
// takes eight: F7.5 drops the zero, F8.5 has room to keep it.
TEST(Format, FixedDropsLeadingZeroOnlyWhenTight) {
  EXPECT_EQ(fmt("(F6.5)", {0.5f}), ".50000");
  EXPECT_EQ(fmt("(F7.5)", {-0.5f}), "-.50000");
  EXPECT_EQ(fmt("(F8.5)", {-0.5f}), "-0.50000");
}

TEST(Format, RevertsToLastGroupOnNewLine) {
  // The first pass uses up 1 and 2. The values left over go back to the group 2(1X,I2), not to the
  // A, and each return starts a new line.
  std::vector<std::string> lines = format_lines("(A,2(1X,I2))", {"n:", 1, 2, 3, 4, 5});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "n:  1  2");
  EXPECT_EQ(lines[1], "  3  4");
  EXPECT_EQ(lines[2], "  5");
}

TEST(Format, SlashStartsNewLineAndLiteralsStopAtMissingValue) {
  // The I3 finds no value after "two", so output ends there and the literal behind it is not
  // written.
  std::vector<std::string> lines = format_lines("(A/A,I3,' end')", {"one", "two"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
}

namespace {

// The fixed and integer fields as the C library's printf writes them: the reference the
// formatter's own digit conversion must match byte for byte.
std::string printf_fixed(float value, int w, int d) {
  if (std::isnan(value) || std::isinf(value)) return std::string(static_cast<size_t>(w), '*');
  double x = value;
  // Negative zero is not below zero, so it gets no sign here.
  bool negative = x < 0;
  x = std::fabs(x);
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.*f", d, x);
  // Text too long for the buffer has at least 64 characters and could not fit the widest field
  // used here, 60, so stars are the right answer.
  if (n < 0 || n >= static_cast<int>(sizeof buf)) return std::string(static_cast<size_t>(w), '*');
  std::string digits(buf, static_cast<size_t>(n));
  // With no decimals printf leaves out the point, but an F field keeps it: 2.5 with d = 0 becomes
  // "2" and then "2.".
  if (d == 0) digits += '.';
  // The sign is judged after rounding: -0.0001 with three decimals has only zeros left and prints
  // as 0.000.
  if (negative && digits.find_first_not_of("0.") == std::string::npos) negative = false;
  size_t len = digits.size() + (negative ? 1 : 0);
  if (len > static_cast<size_t>(w)) {
    if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.' &&
        len - 1 == static_cast<size_t>(w)) {
      digits.erase(0, 1);
      len -= 1;
    } else {
      return std::string(static_cast<size_t>(w), '*');
    }
  }
  std::string out(static_cast<size_t>(w) - len, ' ');
  if (negative) out += '-';
  return out + digits;
}

std::string printf_int(int32_t v, int w) {
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%d", v);
  // Width zero means as many characters as the number needs, without padding or stars.
  if (w <= 0) return std::string(buf, static_cast<size_t>(n));
  if (n > w) return std::string(static_cast<size_t>(w), '*');
  return std::string(static_cast<size_t>(w - n), ' ') + std::string(buf, static_cast<size_t>(n));
}

}  // namespace

// Random values of every magnitude, values that lie half a step between two printable ones
// (where rounding decides), negative zero and values that round to zero, widths that overflow.
TEST(Format, FixedAndIntegerFieldsMatchPrintf) {
  std::mt19937 random(20261218);
  std::vector<float> values = {0.0f,     -0.0f,           0.5f,     -0.5f,       1.5f,
                               2.5f,     -2.5f,           0.125f,   0.0625f,     1e-7f,
                               -1e-7f,   0.00049999f,     -0.0005f, 99999.5f,    3.4e38f,
                               -3.4e38f, 1.17549435e-38f, 1.4e-45f, 16777216.0f, 2147483648.0f};
  for (int i = 0; i < 20000; ++i) {
    // Random bits taken as a float reach all exponents, which a uniform range would hardly do. NaN
    // and infinity are dropped here and tested on their own below.
    uint32_t bits = static_cast<uint32_t>(random());
    float f;
    std::memcpy(&f, &bits, 4);
    if (std::isfinite(f)) values.push_back(f);
    // an ordinary coordinate or cell value, and one exactly halfway between two steps
    const float plain = std::uniform_real_distribution<float>(-200.0f, 200.0f)(random);
    values.push_back(plain);
    const int d = static_cast<int>(random() % 7);
    // For 12.34, d = 0 gives 12.5, a true tie, while d = 1 gives 12.35, which a float holds only
    // nearly.
    values.push_back(
        static_cast<float>((std::floor(plain * std::pow(10.0, d)) + 0.5) / std::pow(10.0, d)));
  }
  for (size_t i = 0; i < values.size(); ++i) {
    const float v = values[i];
    // Widths run from 1 to 24 and decimals from 0 to 11, and the decimals move on after a full
    // round of widths, so 288 values cover every pair.
    const int w = 1 + static_cast<int>(i % 24);
    const int d = static_cast<int>(i / 24 % 12);
    ASSERT_EQ(latix::format_fixed(v, w, d), printf_fixed(v, w, d)) << v << " F" << w << "." << d;
    ASSERT_EQ(latix::format_fixed(v, 10, 5), printf_fixed(v, 10, 5)) << v;
    ASSERT_EQ(latix::format_fixed(v, 60, 40), printf_fixed(v, 60, 40)) << v;
    const int32_t n = static_cast<int32_t>(random());
    ASSERT_EQ(latix::format_int(n, w), printf_int(n, w)) << n << " I" << w;
    ASSERT_EQ(latix::format_int(n % 1000, 0), printf_int(n % 1000, 0)) << n;
  }
  // The smallest int is written as a subtraction because 2147483648 does not fit an int, and the
  // list needs a single type.
  for (int32_t n : {0, -1, 2147483647, -2147483647 - 1, 99999, -9999})
    for (int w = 0; w <= 12; ++w) EXPECT_EQ(latix::format_int(n, w), printf_int(n, w)) << n;
  for (float v : {std::nanf(""), INFINITY, -INFINITY})
    EXPECT_EQ(latix::format_fixed(v, 6, 2), "******");
}

// Lines that are read back: a number that fills or overflows its field gets a blank and the
// room it needs, in exponent form where the fixed one does not fit or has more digits than the
// reader takes (it stops at an integer mantissa of 16777215).
TEST(Format, ReadableNumbersMatchTheirRule) {
  // Tells whether the reader would take all digits. Once the mantissa has reached the limit, only
  // zeros may follow: 99999.9922 stands at 99999992 after eight digits, so the last 2 makes it
  // fail.
  auto keeps = [](const std::string& number) {
    int64_t mantissa = 0;
    for (char c : number) {
      if (c == 'E') break;
      if (c < '0' || c > '9') continue;
      if (mantissa >= 16777215) {
        if (c != '0') return false;
      } else {
        mantissa = mantissa * 10 + (c - '0');
      }
    }
    return true;
  };
  auto readable = [&](float v, int w, int d) {
    const std::string fixed = printf_fixed(v, w, d);
    char wide[32];
    std::snprintf(wide, sizeof wide, "%.5E", static_cast<double>(v));
    if (!keeps(fixed) || fixed.find('*') != std::string::npos) return " " + std::string(wide);
    // A number that fills its field, such as 1.50 in F4.2, gets a blank in front so that it cannot
    // run into the item before it.
    return fixed[0] == ' ' ? fixed : " " + fixed;
  };
  std::mt19937 random(7);
  std::vector<float> values = {1.5f, -12345.5f, 123456789.0f, -0.0f, 1e30f, 99999.99f, 0.00001f};
  for (int i = 0; i < 5000; ++i) {
    values.push_back(std::uniform_real_distribution<float>(-2e5f, 2e5f)(random));
    values.push_back(std::ldexp(std::uniform_real_distribution<float>(-1.0f, 1.0f)(random),
                                static_cast<int>(random() % 120) - 60));
  }
  for (size_t i = 0; i < values.size(); ++i) {
    // Widths 4 to 12 and decimals 0 to 6 cycle with lengths 9 and 7, which share no factor, so 63
    // values in a row meet every pair.
    const int w = 4 + static_cast<int>(i % 9), d = static_cast<int>(i % 7);
    const std::string format = "(F" + std::to_string(w) + "." + std::to_string(d) + ")";
    ASSERT_EQ(latix::fmt_readable(format, {values[i]}), readable(values[i], w, d))
        << values[i] << " " << format;
  }
  EXPECT_EQ(latix::fmt_readable("(A,I3)", {"N", 12345}), "N 12345");
  EXPECT_EQ(latix::fmt_readable("(A,I5)", {"N", 12}), "N   12");
  EXPECT_EQ(latix::fmt_readable("(A,I2)", {"N", 12}), "N 12");
}
