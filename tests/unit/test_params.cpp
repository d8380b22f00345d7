// The typed parameter binder: values keep their defaults when not typed, mixed kinds bind in
// order, and a raw run of words takes what the line decides.
#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "commands/params.h"
#include "frontend/script/script_frontend.h"

namespace {

using latix::Engine;
using latix::Params;
using latix::ScriptFrontEnd;

// Feeds scripted lines to an engine and reads them through a declaration of kinds and prompts into
// typed variables. Variables start with recognisable values, so the checks show both what was
// bound and what was left alone. The last test types nothing and watches the declaration itself
// through the engine's observer.
TEST(Params, BindTypedValuesInOrderAndKeepDefaults) {
  ScriptFrontEnd fe({"7 2.5 ab 1 2 3"});
  Engine e(fe, latix::all_commands());
  int32_t n = 1, untyped = 42;
  float x = 0;
  latix::Text4 name{'U', 'N', 'D', 'E'};
  latix::Vec3 v{9, 9, 9};
  constexpr Params kMixed{"IFA3FIE", "n,x,name,v,m?$"};
  // Six words are typed but the result is 1, so it is no total word count for mixed kinds.
  EXPECT_EQ(latix::read_params(e, kMixed, n, x, name, v, untyped), 1);
  EXPECT_EQ(n, 7);
  EXPECT_FLOAT_EQ(x, 2.5f);
  // The two typed letters are padded with blanks, replacing the whole default.
  EXPECT_EQ(std::string(name.data(), 4), "ab  ");
  EXPECT_EQ(v, (latix::Vec3{1, 2, 3}));
  EXPECT_EQ(untyped, 42);
}

TEST(Params, NestedArraysTakeAllTheirWords) {
  ScriptFrontEnd fe({"1 2 3 4 5 6 7"});
  Engine e(fe, latix::all_commands());
  std::array<latix::Vec3, 2> rows{};
  // Two vectors take six words, so the seventh lands here.
  float after = 0;
  EXPECT_EQ(latix::read_params(e, Params{"7FE", "v?$"}, rows, after), 7);
  EXPECT_EQ(rows[1], (latix::Vec3{4, 5, 6}));
  EXPECT_FLOAT_EQ(after, 7);
}

TEST(Params, RawRunTakesWhatFollowsTheTypedValues) {
  ScriptFrontEnd fe({"5 11 12"});
  Engine e(fe, latix::all_commands());
  int32_t first = 0;
  std::array<latix::Word, 4> rest;
  for (auto& w : rest) w = latix::Word::of_int(-1);
  // One word for first plus four for rest; only three are typed, so rest[2] keeps its -1.
  constexpr Params kList{"5IE", "n,codes?$"};
  EXPECT_EQ(latix::read_params(e, kList, first, std::span<latix::Word>(rest)), 3);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(rest[0].as_int(), 11);
  EXPECT_EQ(rest[1].as_int(), 12);
  EXPECT_EQ(rest[2].as_int(), -1);
}

TEST(Params, ReadingNoValuePassesTheDeclarationToTheReader) {
  ScriptFrontEnd fe;
  Engine e(fe, latix::all_commands());
  std::string seen;
  e.read_observer = [&seen](std::string_view t, std::string_view p) {
    seen = std::string(t) + "|" + std::string(p);
  };
  constexpr Params kAnswer{"E", "?$"};
  EXPECT_EQ(latix::read_params(e, kAnswer), 0);
  EXPECT_EQ(seen, "E|?$");
  // Reading zero values still counts as success here.
  EXPECT_TRUE(latix::read_or_stop(e, kAnswer));
}

}  // namespace
