// Loading space groups into a structure: every generator record against the expanded table,
// symbols, failures and the no-prompt entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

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

struct Loader : ::testing::Test {
  ScriptFrontEnd fe;
  Engine e{fe};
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
    EXPECT_TRUE(code == entry.code || code == entry.code * 100 + 2) << entry.symbol << " " << code;
  }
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
