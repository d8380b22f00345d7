// The typed parameter reader on its own: items, separators, defaults, messages.
#include <gtest/gtest.h>

#include <cmath>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"

using latix::Engine;
using latix::ScriptFrontEnd;
using latix::Word;

namespace {

// Everything one read leaves behind, copied out because the front end and engine that produced it
// live only inside read().
struct Read {
  std::vector<Word> values;
  int count;
  std::vector<int32_t> counts;
  std::vector<std::string> output;
};

// Reads `type` from the given input lines, with the values pre-loaded to `init`.
Read read(std::vector<std::string> lines, const std::string& type, std::vector<Word> init,
          bool dialog = true) {
  // The front end must be declared before the engine, which writes its messages into it, and is
  // still needed afterwards for its output.
  ScriptFrontEnd fe(std::move(lines));
  Engine e(fe, latix::all_commands());
  latix::ReaderOptions opts;
  opts.dialog = dialog ? 1 : 0;
  e.reader_options(opts);
  Read r;
  r.values = std::move(init);
  // The values go in as defaults and come back in the same words. The prompt is shown without its
  // closing $, as "Values?".
  r.count = e.read(r.values, type, "Values?$");
  // Copies the first four counters, so the reader must hold at least that many.
  r.counts.assign(e.reader.counts.begin(), e.reader.counts.begin() + 4);
  r.output = fe.output;
  return r;
}

std::vector<Word> ints(std::initializer_list<int> v) {
  std::vector<Word> w;
  for (int i : v) w.push_back(Word::of_int(i));
  return w;
}
std::vector<Word> reals(std::initializer_list<float> v) {
  std::vector<Word> w;
  for (float f : v) w.push_back(Word::of_real(f));
  return w;
}

}  // namespace

TEST(Reader, IntegersKeepDefaultsForMissingItems) {
  // One item answers a type of two: the count is 1 and the second word keeps its 8.
  Read r = read({"5"}, "2IE", ints({7, 8}));
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.values[0].as_int(), 5);
  EXPECT_EQ(r.values[1].as_int(), 8);
  EXPECT_EQ(r.output, std::vector<std::string>({"Values?"}));
}

TEST(Reader, SkippedItemsCountButKeepTheirValues) {
  // An item left empty between commas, or given as *, is counted although its word stays 9, so the
  // count is 3 with one or two values changed.
  Read r = read({"1,,3"}, "3FE", reals({9, 9, 9}));
  EXPECT_EQ(r.count, 3);
  EXPECT_FLOAT_EQ(r.values[0].as_real(), 1.0f);
  EXPECT_FLOAT_EQ(r.values[1].as_real(), 9.0f);
  EXPECT_FLOAT_EQ(r.values[2].as_real(), 3.0f);
  r = read({"* * 7"}, "3FE", reals({9, 9, 9}));
  EXPECT_EQ(r.count, 3);
  EXPECT_FLOAT_EQ(r.values[0].as_real(), 9.0f);
  EXPECT_FLOAT_EQ(r.values[2].as_real(), 7.0f);
}

TEST(Reader, RealSyntax) {
  struct Case {
    const char* text;
    float value;
  };
  // A lone sign or point reads as zero here. 12345678901 has more digits than a float holds, and
  // 1E38 lies just under the largest float, about 3.4e38.
  for (Case c : {Case{"1/4", 0.25f}, Case{"2.5E-3", 0.0025f}, Case{"1/3", 1.0f / 3.0f},
                 Case{"-1/2", -0.5f}, Case{"-", 0.0f}, Case{".", 0.0f}, Case{"+.5", 0.5f},
                 Case{"12345678901", 1.2345678e10f}, Case{"1E38", 1e38f}, Case{"0.1", 0.1f}}) {
    Read r = read({c.text}, "FE", reals({9}));
    EXPECT_EQ(r.count, 1) << c.text;
    EXPECT_FLOAT_EQ(r.values[0].as_real(), c.value) << c.text;
  }
}

TEST(Reader, MalformedNumbersGiveTheirMessage) {
  struct Case {
    const char* text;
    const char* type;
    const char* message;
  };
  // 1E39 is beyond the float range. A lone "-" is an error for an integer though it is 0 for a
  // real, and 2147483648 is one more than INT32_MAX.
  for (Case c : {Case{"1E39", "FE", " Number too large."}, Case{"1/0", "FE", " Number too large."},
                 Case{"1/2/3", "FE", " Illegal character in floating point number."},
                 Case{"1.2.3", "FE", " Illegal character in floating point number."},
                 Case{"x", "FE", " Illegal character in floating point number."},
                 Case{"x", "IE", " Illegal character in integer number."},
                 Case{"-", "IE", " Illegal character in integer number."},
                 Case{"2147483648", "IE", " Illegal character in integer number."},
                 Case{"99999999999999999999", "IE", " Illegal character in integer number."}}) {
    // The word is loaded as the integer 42 even for the FE cases, so an unchanged 42 shows that a
    // failed read stored nothing.
    Read r = read({c.text}, c.type, ints({42}));
    EXPECT_EQ(r.count, -1) << c.text;
    EXPECT_EQ(r.values[0].as_int(), 42) << c.text;
    // Prompt, echoed line, marker line and message make four; the size is asserted first because
    // output[3] is read next.
    ASSERT_EQ(r.output.size(), 4u) << c.text;
    EXPECT_EQ(r.output[3], c.message) << c.text;
  }
  // The digits alone exceed INT32_MAX, yet with the sign the value fits and must be accepted.
  Read r = read({"-2147483648"}, "IE", ints({0}));
  EXPECT_EQ(r.values[0].as_int(), INT32_MIN);
}

TEST(Reader, TrailingTextIsUnexpected) {
  Read r = read({"12abc"}, "IE", ints({0}));
  // The number before the stray text has already been stored when the error is reported.
  EXPECT_EQ(r.values[0].as_int(), 12);
  ASSERT_EQ(r.output.size(), 4u);
  EXPECT_EQ(r.output[1], " Line     1->12abc");
  // The $ stands at index 15, the same as the "a" in the echoed line: 13 characters of prefix,
  // then "12".
  EXPECT_EQ(r.output[2], " **** Error    $");
  EXPECT_EQ(r.output[3], " Unexpected information.");
}

TEST(Reader, QuotedAndLongTexts) {
  // A doubled quote inside quotes stands for one, so the text is four characters and fills one
  // word exactly.
  Read r = read({"'it''s'"}, "AE", {Word::of_text("xxxx")});
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.values[0].as_text(), "it's");
  std::vector<Word> init(18, Word::of_text("zzzz"));
  // Seven characters take two words, padded with blanks. Unlike missing numbers, the words not
  // reached are blanked instead of keeping their "zzzz".
  r = read({"abcdefg"}, "18AE", init);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.values[0].as_text(), "abcd");
  EXPECT_EQ(r.values[1].as_text(), "efg ");
  EXPECT_EQ(r.values[17].as_text(), "    ");
  // The fifth character does not fit in a single word: the first four are kept and the message is
  // given.
  r = read({"abcde"}, "AE", {Word::of_text("xxxx")});
  EXPECT_EQ(r.values[0].as_text(), "abcd");
  EXPECT_EQ(r.output.back(), " String too long.");
  // A quoted text may run on into the next line. Only the part before the line break is compared.
  r = read({"'two", "lines'"}, "4AE", std::vector<Word>(4));
  EXPECT_EQ(latix::words_text(r.values.data(), 4).substr(0, 3), "two");
}

TEST(Reader, SemicolonLeavesTheRestForTheNextCommand) {
  // Both reads need the same engine, so the helper, which builds a new one each time, will not do.
  // There is one input line: the second read must get its "z" from what the first left after the
  // semicolon.
  ScriptFrontEnd fe({"3 ; z"});
  Engine e(fe, latix::all_commands());
  std::vector<Word> v = ints({0, 0});
  EXPECT_EQ(e.read(v, "2IE", "n?$"), 1);
  Word name;
  EXPECT_EQ(e.read(name, "AR", "1>$"), 1);
  EXPECT_EQ(name.as_text(), "z   ");
}

TEST(Reader, CommentsAndContinuation) {
  Read r = read({"4 (a comment) ! another"}, "IE", ints({0}));
  EXPECT_EQ(r.values[0].as_int(), 4);
  EXPECT_EQ(r.output.size(), 1u);
  // The closing = joins the next line to this answer, so three items are counted over two lines.
  r = read({"1 2 =", "3"}, "3IE", ints({0, 0, 0}));
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.values[2].as_int(), 3);
  r = read({"1 (comment over", "two lines) 2"}, "2IE", ints({0, 0}));
  EXPECT_EQ(r.values[1].as_int(), 2);
}

TEST(Reader, DialogPromptsAgainOnEmptyAnswer) {
  // Each empty line brings the prompt back, hence three prompts for three lines. A lone semicolon
  // is an answer: it ends the read with count 0 and the defaults kept.
  Read r = read({"", "", "5"}, "IE", ints({0}));
  EXPECT_EQ(r.values[0].as_int(), 5);
  EXPECT_EQ(r.output, std::vector<std::string>({"Values?", "Values?", "Values?"}));
  r = read({";"}, "2IE", ints({1, 2}));
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.values[1].as_int(), 2);
}

TEST(Reader, OptionalLettersStopQuietly) {
  // The "x" is no number, so the first word keeps its 9 and the letter is left for the text item.
  // The count stays 0 although the text was filled.
  Read r = read({"x 5"}, "JAE", {Word::of_int(9), Word::of_text("    ")});
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.values[0].as_int(), 9);
  EXPECT_EQ(r.values[1].as_text(), "x   ");
  // Z reads hexadecimal: 1F is 1 * 16 + 15 = 31.
  r = read({"1F"}, "ZE", ints({0}));
  EXPECT_EQ(r.values[0].as_int(), 31);
}

TEST(Reader, FormatErrorNamesTheTypeString) {
  Read r = read({"1"}, "2Q3IE", ints({0}));
  // The single line is the error itself, so not even the prompt is printed for a bad type string.
  ASSERT_EQ(r.output.size(), 1u);
  EXPECT_EQ(r.output[0], " Format error: 2Q3IE");
}
