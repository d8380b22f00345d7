#include <gtest/gtest.h>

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

TEST(Format, FixedDropsLeadingZeroOnlyWhenTight) {
  EXPECT_EQ(fmt("(F6.5)", {0.5f}), ".50000");
  EXPECT_EQ(fmt("(F7.5)", {-0.5f}), "-.50000");
  EXPECT_EQ(fmt("(F8.5)", {-0.5f}), "-0.50000");
}

TEST(Format, RevertsToLastGroupOnNewLine) {
  std::vector<std::string> lines = format_lines("(A,2(1X,I2))", {"n:", 1, 2, 3, 4, 5});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "n:  1  2");
  EXPECT_EQ(lines[1], "  3  4");
  EXPECT_EQ(lines[2], "  5");
}

TEST(Format, SlashStartsNewLineAndLiteralsStopAtMissingValue) {
  std::vector<std::string> lines = format_lines("(A/A,I3,' end')", {"one", "two"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
}
