// Loading space groups into a structure: every generator record against the expanded table,
// symbols, failures and the no-prompt entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <set>
#include <string>

#include "commands/command_table.h"
#include "commands/symbol_commands.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "spacegroup/symbols.h"
#include "spacegroup/tables.h"

namespace latix {
namespace {

using spacegroup::IntOp;

IntOp int_op(const SymOp& op) {
  IntOp o;
  for (int r = 0; r < 3; ++r) {
    int t = static_cast<int>(std::lround(op.t(r) * 12.0f)) % 12;
    o.t[static_cast<size_t>(r)] = (t + 12) % 12;
    for (int c = 0; c < 3; ++c)
      o.w[static_cast<size_t>(3 * r + c)] = static_cast<int>(std::lround(op.w(r, c)));
  }
  return o;
}

std::set<IntOp> ops_of(const Structure& s) {
  std::set<IntOp> out;
  for (int k = 1; k <= s.op_count; ++k) out.insert(int_op(s.op(k)));
  return out;
}

// An operation as text: "-x+1/2,y,z+3/4" (translations in [0, 1), reduced fractions).
std::string op_text(const IntOp& op) {
  std::string out;
  for (int r = 0; r < 3; ++r) {
    if (r > 0) out += ',';
    std::string part;
    for (int c = 0; c < 3; ++c) {
      int v = op.w[static_cast<size_t>(3 * r + c)];
      if (v == 0) continue;
      part += v < 0 ? "-" : (part.empty() ? "" : "+");
      part += "xyz"[c];
    }
    int t = op.t[static_cast<size_t>(r)];
    if (t != 0) {
      int g = std::gcd(t, 12);
      part += "+" + std::to_string(t / g) + (12 / g == 1 ? "" : "/" + std::to_string(12 / g));
    }
    out += part;
  }
  return out;
}

std::string fingerprint(const Structure& s) {
  std::set<std::string> texts;
  for (const IntOp& op : ops_of(s)) texts.insert(op_text(op));
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : ";") + t;
  return out;
}

struct Loader : ::testing::Test {
  ScriptFrontEnd fe;
  Engine e{fe, all_commands()};
  void SetUp() override { e.run(); }  // start-up only: the script is empty
};

TEST_F(Loader, EveryRecordLoadsItsExpandedOperations) {
  int loaded = 0;
  for (const auto& rec : spacegroup::kGeneratorRecords) {
    std::vector<IntOp> want = spacegroup::expand(rec);
    if (want.empty()) continue;  // several settings: needs the setting option
    fe.output.clear();
    ASSERT_TRUE(load_code(e, rec.code)) << rec.code;
    const Structure& s = e.current();
    EXPECT_EQ(ops_of(s), std::set<IntOp>(want.begin(), want.end())) << rec.code;
    EXPECT_EQ(s.op_count, static_cast<int>(want.size())) << rec.code;
    EXPECT_EQ(s.space_group_number, rec.code);
    EXPECT_EQ(s.op(1), SymOp::identity());
    ++loaded;
  }
  EXPECT_GT(loaded, 500);
}

TEST_F(Loader, EverySettingSymbolLoadsItsSetting) {
  e.spacegroup.setting_option = 2;
  for (const auto& entry : spacegroup::kSymbolIndex) {
    ASSERT_TRUE(load_symbol(e, entry.symbol)) << entry.symbol;
    int code = e.current().space_group_number;
    // a number with several settings: the setting of this symbol with origin choice 2
    EXPECT_TRUE(code == entry.code || code / 100 == entry.code) << entry.symbol << " " << code;
  }
}

// Every symbol cctbx knows, as the settings table writes it (with the option that picks its
// origin choice or axes), as CIF files write it ("P 1 21/c 1", "F d -3 m:2") and in the short
// monoclinic forms ("P 21/a"), loads the operations cctbx gives for it.
TEST_F(Loader, EverySymbolLoadsTheOperationsOfItsOwnSetting) {
  std::ifstream in(std::string(LATIX_TEST_DATA_DIR) + "/spacegroup_symbols.txt");
  ASSERT_TRUE(in) << "missing fixture";
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
    ASSERT_NE(bar2, std::string::npos) << line;
    std::string typed = line.substr(bar1 + 1, bar2 - bar1 - 1);
    e.spacegroup.setting_option = std::stoi(line.substr(0, bar1));
    e.error = 0;
    fe.output.clear();
    // A compact symbol of the alternative table, and P21/N without option 2, stay refused.
    std::string upper = normalise_symbol(typed);
    bool refused = upper.find_first_of(" :") == std::string::npos &&
                   !spacegroup::find_symbol(upper) &&
                   (spacegroup::find_alternative(upper) ||
                    (upper == "P21/N" && e.spacegroup.setting_option != 2));
    EXPECT_EQ(load_symbol(e, typed), !refused) << typed;
    if (refused) continue;
    EXPECT_EQ(fingerprint(e.current()), line.substr(bar2 + 1))
        << "'" << typed << "' option " << e.spacegroup.setting_option << " loads "
        << e.current().space_group_number;
    ++checked;
  }
  EXPECT_GT(checked, 1000);
}

// Written forms that name no single setting stay unknown; a symbol the index holds keeps the
// index's meaning.
TEST_F(Loader, WrittenSymbolsThatNameNoSettingAreRefused) {
  struct Case {
    const char* typed;
    int option;
    int code;  // 0: refused
  };
  const Case cases[] = {
      {"P4/nmm:H", 1, 0},    // hexagonal axes for a tetragonal group
      {"P21/c:1", 1, 0},     // no origin choices
      {"Fd-3m:3", 1, 0},     // no such choice
      {"P4/nmm", 0, 12902},  // two origins and no option: the standard setting (origin 2)
      {"P 4/n m m", 1, 12901},
      {"Fd3m:1", 2, 22701},  // the suffix outranks the option
      {"R3", 2, 14602},
      {"P2/Q", 0, 0},
      {":1", 0, 0},
      {"PM11", 0, 0},  // the alternative table's (EHMS), but "P m 1 1" loads
      {"P m 1 1", 0, 607},
      {"P21/N", 1, 0},  // its own rule with option 2; the short forms of P
                        // 1 21/a 1 and P 1 n 1
      {"P21/a", 0, 1406},
      {"Pn", 0, 704},
      {"P 1 n 1", 0, 704},
  };
  for (const Case& c : cases) {
    e.spacegroup.setting_option = c.option;
    e.error = 0;
    EXPECT_EQ(load_symbol(e, c.typed), c.code != 0) << c.typed;
    EXPECT_EQ(e.current().space_group_number, c.code) << c.typed;
  }
}

// A symbol of a group with several settings, typed without a setting option, loads the
// standard setting and names it in one line; a number keeps its stop.
TEST_F(Loader, SymbolsWithoutOptionTakeTheStandardSetting) {
  struct Case {
    const char* typed;
    int code;
  };
  const Case cases[] = {
      {"P21/c", 1402},      {"P 1 21/c 1", 1402}, {"P2", 302},       {"C2/c", 1502},
      {"Cc", 902},          {"Pnnn", 4802},       {"Pncb", 5006},    {"R3", 14602},
      {"R-3m", 16602},      {"Fd-3m", 22702},     {"P4/nmm", 12902}, {"I41/amd", 14102},
      {"P 4/n m m", 12902}, {"P21/a", 1406},
  };
  for (const Case& c : cases) {
    e.spacegroup.setting_option = 0;
    e.error = 0;
    fe.output.clear();
    EXPECT_TRUE(load_symbol(e, c.typed)) << c.typed;
    EXPECT_EQ(e.current().space_group_number, c.code) << c.typed;
    EXPECT_GT(e.current().op_count, 1) << c.typed;
    // Each stop at "not unique" is followed by the line naming the setting taken.
    int stops = 0, named = 0;
    for (const std::string& line : fe.output) {
      stops += line.find("*** not unique (setting) ***") != std::string::npos;
      named += line.find("*** standard setting") != std::string::npos &&
               line.find(std::to_string(c.code)) != std::string::npos;
    }
    EXPECT_EQ(named, stops) << c.typed;
  }
  e.spacegroup.setting_option = 0;
  EXPECT_FALSE(load_code(e, 14));
  EXPECT_EQ(e.current().op_count, 0);
}

TEST_F(Loader, FailedLoadsLeaveNoOperations) {
  e.model.primitive_op_count = 4;
  e.model.acentric_op_count = 4;
  struct Case {
    const char* what;
    bool (*load)(Engine&);
  };
  const Case cases[] = {
      {"unknown symbol", [](Engine& en) { return load_symbol(en, "XYZ"); }},
      {"unknown number", [](Engine& en) { return load_code(en, 231); }},
      {"several settings", [](Engine& en) { return load_code(en, 14); }},
      {"unknown alternative", [](Engine& en) { return load_extended_symbol(en, "P2/Q"); }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(load_code(e, 2));
    e.error = 0;
    EXPECT_FALSE(c.load(e)) << c.what;
    EXPECT_EQ(e.current().op_count, 0) << c.what;
    EXPECT_EQ(e.current().space_group_number, 0) << c.what;
    EXPECT_EQ(e.model.primitive_op_count, 0) << c.what;
    EXPECT_EQ(e.model.acentric_op_count, 0) << c.what;
  }
}

TEST_F(Loader, CallsWithoutPromptTakeTheSymbolAsArgument) {
  load_symbol(e, "P-1     ");
  EXPECT_EQ(e.current().space_group_number, 2);
  EXPECT_EQ(e.current().op_count, 2);
  load_extended_symbol(e, "PM11    ");
  ASSERT_EQ(e.current().op_count, 2);
  EXPECT_EQ(e.current().op(2).w(0, 0), -1.0f);  // the mirror is perpendicular to a
  EXPECT_EQ(e.current().op(2).w(1, 1), 1.0f);
}

TEST_F(Loader, TransformingOperationsKeepsTheGroupOfTheNewAxes) {
  ASSERT_TRUE(load_code(e, 1402));  // P 1 21/c 1
  Mat3 t;                           // a' = c, b' = -b, c' = a
  t.a = {0, 0, 1, 0, -1, 0, 1, 0, 0};
  ASSERT_TRUE(transform_operations(e, t));
  std::set<IntOp> got = ops_of(e.current());
  const spacegroup::GeneratorRecord* rec = spacegroup::find_generators(1402);
  ASSERT_NE(rec, nullptr);
  // The same group with a and c exchanged: the glide moves from c to a.
  std::set<IntOp> want;
  for (const IntOp& op : spacegroup::expand(*rec)) {
    IntOp o = op;
    std::swap(o.t[0], o.t[2]);
    std::array<int, 9> w = op.w;
    o.w = {w[8], -w[7], w[6], -w[5], w[4], -w[3], w[2], -w[1], w[0]};
    o.t[1] = (12 - o.t[1]) % 12;
    want.insert(o);
  }
  EXPECT_EQ(got, want);
  Mat3 left;
  left.a = {1, 0, 0, 0, 1, 0, 0, 0, -1};
  EXPECT_FALSE(transform_operations(e, left));
}

}  // namespace
}  // namespace latix
