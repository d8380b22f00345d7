// Atom codes: typed form, printed form, parts and the decoder's checks.
#include <gtest/gtest.h>

#include "model/atom_code.h"

namespace latix {
namespace {

// These tests follow an atom code from typed text to a packed integer, back to text, and through
// the checks against a structure. A code packs the atom number and three cell digits as one
// decimal number, times 200, plus the operation: 12, 555 and 1 give 12555 * 200 + 1 = 2511001.
// Plain numbers have at most four digits and stay as they are, and negative ones select entries of
// the structure's code list.
struct TypedCase {
  const char* text;
  bool ok;
  int32_t value;
  size_t end;  // position after the parse (or of the offending character)
};

TEST(CodeText, TypedFormsAndTheirValues) {
  // A letter extends the operation's tens place, with A as 10: F0 is 150 and J1 is 191. On failure
  // the position stays at the offending character, so the caller can point to it.
  const TypedCase cases[] = {
      {"12", true, 12, 2},
      {"9999", true, 9999, 4},
      {"1255501", true, 2511001, 7},  // identity copy of atom 12
      {"12555F0", true, 2511150, 7},  // operation 150
      {"12555f0", true, 2511150, 7},  // lower case accepted
      {"155501", true, 311001, 6},
      {"-3", true, -3, 2},
      {"-1255501", true, -2511001, 8},
      {"125550", true, 251050, 6},  // a bad operation is the decoder's business
      {"12345", false, 0, 5},       // five characters: neither number nor code
      {"12A4501", false, 0, 2},     // a letter outside the operation's tens place
      {"1255A01", false, 0, 4},
      {"1255J1", true, 1255 * 200 + 19 * 10 + 1, 6},
      {"x", false, 0, 0},
      {"12 34", true, 12, 2},
  };
  for (const TypedCase& c : cases) {
    size_t pos = 0;
    std::optional<int32_t> v = parse_code_text(c.text, pos);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    if (c.ok && v) EXPECT_EQ(*v, c.value) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

TEST(CodeText, PrintedFormReadsBackToTheSameValue) {
  // The operations straddle 100, where the letters begin. Even atom 9999 stays just below
  // 2,000,000,000, so the code fits an int32_t.
  for (int32_t atom : {1, 12, 999, 9999})
    for (int32_t op : {1, 9, 10, 101, 150, 192})
      for (int32_t d : {0, 5, 9}) {
        // Using d and 9 - d makes the first two digits differ, so exchanging them would be
        // noticed.
        int32_t code = make_code(atom, d, 9 - d, 5, op);
        std::string text = code_text(code);
        size_t pos = 0;
        ASSERT_EQ(parse_code_text(text, pos), code) << text;
        CodeParts p = split_code(code);
        EXPECT_EQ(p.atom, atom);
        EXPECT_EQ(p.digit[0], d);
        EXPECT_EQ(p.digit[1], 9 - d);
        EXPECT_EQ(p.op, op);
      }
  EXPECT_EQ(format_code(identity_code(12)), "   1255501");
  EXPECT_EQ(format_code(make_code(12, 5, 5, 5, 150)), "   12555F0");
  EXPECT_EQ(format_code(make_code(1, 5, 5, 5, 101)), "    1555A1");
  EXPECT_EQ(format_code(-identity_code(3)), "   -355501");
  EXPECT_EQ(format_code(42), "        42");
  EXPECT_EQ(format_code(identity_code(1), 12), "      155501");
}

TEST(CodeResolution, ListEntriesAtomNumbersAndCodesAreChecked) {
  Structure s;
  s.op_count = 2;
  s.op(2).set(Mat3{{-1, 0, 0, 0, -1, 0, 0, 0, 1}}, {0, 0, 0.5f});
  s.atom_count = 3;
  s.atom(3).set_position({0.1f, 0.2f, 0.3f});
  // Typed -1 selects this first entry; -2 runs past the end of the list and is refused.
  s.codes = {make_code(3, 6, 5, 4, 2)};
  struct Case {
    int32_t typed;
    CodeProblem problem;
    int32_t code_or_bad;
  } cases[] = {
      {3, CodeProblem::kNone, identity_code(3)},
      {identity_code(3), CodeProblem::kNone, identity_code(3)},
      {-1, CodeProblem::kNone, make_code(3, 6, 5, 4, 2)},
      {-2, CodeProblem::kAtom, -2},
      {0, CodeProblem::kAtom, 0},
      {4, CodeProblem::kAtom, 4},
      {make_code(3, 5, 5, 5, 3), CodeProblem::kOperation, make_code(3, 5, 5, 5, 3)},
      {make_code(3, 5, 5, 5, 0), CodeProblem::kOperation, make_code(3, 5, 5, 5, 0)},
      {make_code(4, 5, 5, 5, 1), CodeProblem::kAtom, 4},
  };
  for (const Case& c : cases) {
    ResolvedCode r = resolve_code(s, c.typed);
    EXPECT_EQ(r.problem, c.problem) << c.typed;
    // The rejected value depends on the problem: the whole code for a bad operation, but the bare
    // atom number, here 4, for a code whose atom does not exist.
    EXPECT_EQ(r.problem == CodeProblem::kNone ? r.code : r.bad_value, c.code_or_bad) << c.typed;
  }
  // Digit 5 means no cell shift, so 6, 5, 4 add 1, 0 and -1 after the operation: x = -0.1 + 1 =
  // 0.9 and z = 0.3 + 0.5 - 1 = -0.2.
  Vec3 p = code_position(s, make_code(3, 6, 5, 4, 2));
  EXPECT_FLOAT_EQ(p[0], 0.9f);
  EXPECT_FLOAT_EQ(p[1], -0.2f);
  EXPECT_FLOAT_EQ(p[2], -0.2f);
}

}  // namespace
}  // namespace latix
