// The space-group detection program: the determination on all 530 settings of International
// Tables against cctbx, and the parts of the program that a transcript cannot show well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "commands/determination_commands.h"
#include "decimal_op.h"
#include "model/symmetry_text.h"
#include "spacegroup/determination.h"
#include "spacegroup/tables.h"

namespace latix {
namespace {

struct Setting {
  int index = 0, number = 0;
  std::string symbol;
  std::array<float, 6> cell{};
  std::vector<SymOp> ops, standard;
};

std::vector<Setting> load_settings(const char* name = "rgs_crosscheck.txt") {
  std::string path = name[0] == '/' ? name : std::string(LATIX_TEST_DATA_DIR) + "/" + name;
  std::ifstream in(path);
  std::vector<Setting> out;
  std::string line;
  Setting cur;
  while (std::getline(in, line)) {
    std::istringstream is(line);
    std::string tag;
    is >> tag;
    if (tag == "SETTING") {
      cur = Setting{};
      is >> cur.index >> cur.number >> cur.symbol;
      std::string family;
      if (is >> family) cur.symbol += " " + family;
    } else if (tag == "CELL") {
      for (float& x : cur.cell) is >> x;
    } else if (tag == "OP" || tag == "STD") {
      (tag == "OP" ? cur.ops : cur.standard)
          .push_back(parse_decimal_op(line.substr(tag.size() + 1)));
    } else if (tag == "END") {
      out.push_back(cur);
    }
  }
  return out;
}

// An operation on a grid of 1/48 for comparisons modulo lattice translations.
using Key = std::array<int, 12>;

Key key_of(const Mat3& w, const Vec3& t) {
  Key k{};
  for (int r = 0; r < 3; ++r) {
    float x = t[static_cast<size_t>(r)] - std::floor(t[static_cast<size_t>(r)]);
    int v = static_cast<int>(std::lround(x * 48.0f)) % 48;
    k[static_cast<size_t>(4 * r)] = v;
    for (int c = 0; c < 3; ++c)
      k[static_cast<size_t>(4 * r + 1 + c)] = static_cast<int>(std::lround(w(r, c)));
  }
  return k;
}

std::pair<Mat3, Vec3> from_key(const Key& k) {
  Mat3 w;
  Vec3 t;
  for (int r = 0; r < 3; ++r) {
    t[static_cast<size_t>(r)] = static_cast<float>(k[static_cast<size_t>(4 * r)]) / 48.0f;
    for (int c = 0; c < 3; ++c) w(r, c) = static_cast<float>(k[static_cast<size_t>(4 * r + 1 + c)]);
  }
  return {w, t};
}

// The operations after TZUR shift and TZ p, closed with the old lattice translations.
std::set<Key> transformed(const std::vector<SymOp>& ops, const Vec3& shift, const Mat3& p) {
  Mat3 pi;
  invert(p, pi);
  std::vector<Key> gens;
  for (const SymOp& op : ops) {
    Mat3 w = op.rotation();
    Vec3 ws = w * shift;
    Vec3 t = op.translation();
    for (size_t i = 0; i < 3; ++i) t[i] = t[i] + ws[i] - shift[i];
    gens.push_back(key_of(pi * w * p, pi * t));
  }
  for (int c = 0; c < 3; ++c) gens.push_back(key_of(Mat3::identity(), pi.column(c)));
  std::set<Key> group(gens.begin(), gens.end());
  std::vector<Key> list(group.begin(), group.end());
  for (size_t i = 0; i < list.size() && list.size() < 1000; ++i)
    for (size_t j = 0; j < gens.size(); ++j) {
      auto [wa, ta] = from_key(list[i]);
      auto [wb, tb] = from_key(gens[j]);
      Vec3 t = wa * tb;
      for (size_t c = 0; c < 3; ++c) t[c] += ta[c];
      Key k = key_of(wa * wb, t);
      if (group.insert(k).second) list.push_back(k);
    }
  return group;
}

std::set<Key> keys_of(const std::vector<SymOp>& ops) {
  std::set<Key> out;
  for (const SymOp& op : ops) out.insert(key_of(op.rotation(), op.translation()));
  return out;
}

TEST(DeterminationCrossCheck, AllSettingsOfInternationalTables) {
  std::vector<Setting> settings = load_settings();
  ASSERT_EQ(settings.size(), 530u);
  std::ofstream results;
  if (const char* path = std::getenv("LATIX_RGS_RESULTS")) results.open(path);
  int passed = 0;
  std::vector<std::string> failures;
  for (const Setting& s : settings) {
    Determination d = determine(s.cell, s.ops);
    bool ok = d.error() == 0 && d.number == s.number &&
              transformed(s.ops, d.origin_shift, d.transformation) == keys_of(s.standard);
    passed += ok;
    if (!ok)
      failures.push_back(s.symbol + " (" + std::to_string(s.number) + ") found " +
                         std::to_string(d.number) + " error " + std::to_string(d.error()));
    if (results.is_open()) {
      std::string tz;
      for (float x : d.transformation.a) tz += fmt("(F8.4)", {x});
      results << s.index << '\t' << s.symbol << '\t' << s.number << '\t' << d.number << '\t'
              << d.error() << '\t'
              << (ok ? "ok" : (d.number == s.number ? "wrong transformation" : "not identified"))
              << '\t' << fmt("(3F9.5)", {d.origin_shift[0], d.origin_shift[1], d.origin_shift[2]})
              << '\t' << tz << '\n';
    }
  }
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(passed, 530);
}

// Every setting disguised (origin shifts on and off the grid, changes of basis, shuffled
// operations with whole-cell translations, noise, an operation left out; a fixed-seed sample
// of tools/gen_rgs_families.py, or the file LATIX_RGS_FAMILIES names): every one is identified,
// as the right group, with a transformation that takes the operations to its standard setting.
// The second sample holds the skewed and primitive families (sheared cells, centred groups in
// their reduced primitive cells).
class DisguisedSettings : public testing::TestWithParam<const char*> {};

TEST_P(DisguisedSettings, AreNeverWronglyIdentified) {
  const char* path = std::getenv("LATIX_RGS_FAMILIES");
  std::vector<Setting> settings = load_settings(path ? path : GetParam());
  ASSERT_FALSE(settings.empty());
  std::map<std::string, std::pair<int, int>> by_family;  // identified, cases
  std::vector<std::string> missed;
  for (const Setting& s : settings) {
    Determination d = determine(s.cell, s.ops);
    std::string family = s.symbol.substr(s.symbol.find(' ') + 1);
    ++by_family[family].second;
    if (d.error() != 0) {
      EXPECT_EQ(d.number, 0) << s.symbol;
      missed.push_back(s.symbol + " (" + std::to_string(s.number) + ") error " +
                       std::to_string(d.error()));
      continue;
    }
    ++by_family[family].first;
    EXPECT_EQ(d.number, s.number) << s.symbol;
    EXPECT_EQ(transformed(s.ops, d.origin_shift, d.transformation), keys_of(s.standard))
        << s.symbol;
  }
  for (const auto& [family, n] : by_family)
    std::cout << family << ": " << n.first << " of " << n.second << " identified\n";
  EXPECT_EQ(missed, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(DeterminationCrossCheck, DisguisedSettings,
                         testing::Values("rgs_families_sample.txt", "rgs_skewed_sample.txt"));

// Cells that are no setting of International Tables (centred, skewed, permuted): the first
// identification fails or finds no standard setting, and the cell reduction and the search of
// the coordinate system must lead to the standard setting.
TEST(DeterminationCrossCheck, NonStandardCellsAreReducedAndSearched) {
  std::vector<Setting> settings = load_settings("rgs_nonstandard.txt");
  ASSERT_GE(settings.size(), 10u);
  for (const Setting& s : settings) {
    Determination d = determine(s.cell, s.ops);
    EXPECT_EQ(d.number, s.number) << s.symbol;
    EXPECT_EQ(transformed(s.ops, d.origin_shift, d.transformation), keys_of(s.standard))
        << s.symbol;
  }
}

// The operations of the standard setting of a space-group number, from the detection tables.
std::set<Key> standard_keys(int number) {
  const spacegroup::DetectionRecord* rec = spacegroup::find_detection_record(number);
  std::vector<spacegroup::IntOp> gens;
  if (rec != nullptr)
    for (int i = 0; i < rec->generator_count(); ++i)
      gens.push_back(spacegroup::unpack_generator(rec->generators[static_cast<size_t>(i)]));
  std::set<Key> out;
  for (const spacegroup::IntOp& op : spacegroup::close_group(gens)) {
    SymOp r = spacegroup::real_op(op);
    out.insert(key_of(r.rotation(), r.translation()));
  }
  return out;
}

// Translations of a whole cell or more are reduced, never dropped, and whatever the
// determination reports as found turns the given operations into the standard setting.
TEST(DeterminationResult, ReportedResultsVerify) {
  // An operation: its symbolic form plus a translation that the symbolic form cannot carry.
  struct Op {
    const char* text;
    Vec3 extra{0, 0, 0};
  };
  struct Case {
    const char* what;
    std::array<float, 6> cell;
    std::vector<Op> ops;
    int number;  // 0: any result, but a reported one must verify
  };
  const Case cases[] = {
      {"sixfold screw with 3/2", {10, 10, 12, 90, 90, 120}, {{"x-y,x,z", {0, 0, 1.5f}}}, 173},
      {"twofold screw with 3/2", {5, 6, 7, 90, 100, 90}, {{"-x,y,-z", {0, 1.5f, 0}}}, 4},
      {"twofold screw with -1/2", {5, 6, 7, 90, 100, 90}, {{"-x,y,-z", {0, -0.5f, 0}}}, 4},
      {"a whole translation is no screw", {5, 6, 7, 90, 100, 90}, {{"-x,y,-z", {0, 1, 0}}}, 3},
      {"glide with 3/2", {5, 6, 7, 90, 90, 90}, {{"-x,y,z", {0, 1.5f, 0}}}, 7},
      {"P42mc with translations beyond the cell",
       {8, 8, 6, 90, 90, 90},
       {{"-y,x,z", {0, 0, 1.5f}}, {"x,-y,z"}, {"-x,-y,z", {0, 0, 2}}},
       105},
      {"subgroup of Ia-3 in thirds",
       {10, 10, 10, 90, 90, 90},
       {{"z,x+1/3,y+2/3"}, {"-y+1/6,-z+2/3,x"}},
       0},
      {"R32 in rhombohedral axes, shifted",
       {7, 7, 7, 80, 80, 80},
       {{"z,x,y"}, {"-y+1/4,-x+1/4,-z+1/4"}},
       0},
  };
  for (const Case& c : cases) {
    std::vector<SymOp> ops;
    for (const Op& o : c.ops) {
      ParsedSymOp p = parse_symop(o.text);
      EXPECT_EQ(p.error, 0) << o.text;
      for (int i = 0; i < 3; ++i) p.op.t(i) += o.extra[static_cast<size_t>(i)];
      ops.push_back(p.op);
    }
    Determination d = determine(c.cell, ops);
    if (c.number != 0) {
      EXPECT_EQ(d.error(), 0) << c.what;
      EXPECT_EQ(d.number, c.number) << c.what;
    }
    if (d.error() == 0)
      EXPECT_EQ(transformed(ops, d.origin_shift, d.transformation), standard_keys(d.number))
          << c.what << ": found " << d.number;
  }
}

// The setting a determination leads to: the second origin choice, hexagonal axes for a
// rhombohedral group, unique axis b; the result file's code is built from it.
TEST(DeterminationResult, SettingOfTheStandardReached) {
  struct Case {
    const char* what;
    std::array<float, 6> cell;
    std::vector<const char*> ops;
    int number, setting, code;
  };
  const Case cases[] = {
      {"one setting", {5, 6, 7, 80, 85, 95}, {"-x,-y,-z"}, 2, 0, 2},
      {"unique axis b", {5, 6, 7, 90, 100, 90}, {"-x,y+1/2,-z+1/2", "-x,-y,-z"}, 14, 2, 1402},
      {"two origins",
       {5, 6, 7, 90, 90, 90},
       {"x,-y+1/2,-z+1/2", "-x+1/2,y,-z+1/2", "-x,-y,-z"},
       48,
       2,
       4802},
      {"rhombohedral",
       {10, 10, 12, 90, 90, 120},
       {"-y,x-y,z", "-x,-y,-z", "x+2/3,y+1/3,z+1/3"},
       148,
       1,
       14801},
  };
  for (const Case& c : cases) {
    std::vector<SymOp> ops;
    for (const char* text : c.ops) ops.push_back(parse_symop(text).op);
    Determination d = determine(c.cell, ops);
    EXPECT_EQ(d.error(), 0) << c.what;
    EXPECT_EQ(d.number, c.number) << c.what;
    EXPECT_EQ(d.setting, c.setting) << c.what;
    EXPECT_EQ(d.code(), c.code) << c.what;
  }
}

TEST(DeterminationResult, FailuresCarryTheErrorNumberOfTheResultFile) {
  Determination bad_cell = determine({0.5f, 6, 7, 90, 90, 90}, {});
  ASSERT_TRUE(bad_cell.failure.has_value());
  EXPECT_EQ(bad_cell.error(), 1);
  EXPECT_EQ(bad_cell.number, 0);
  // A determinant of 2 is no symmetry operation: a batch run fails on its analysis.
  SymOp doubled;
  doubled.w(0, 0) = 2;
  EXPECT_EQ(determine({5, 6, 7, 90, 90, 90}, {doubled}).error(), 4);
}

// The result file the main program executes, for determinations of the standard axes.
TEST(DeterminationResult, ResultFileLines) {
  const std::vector<std::string> identity{
      "TZ    1.0000000   0.0000000   0.0000000 =", "      0.0000000   1.0000000   0.0000000 =",
      "      0.0000000   0.0000000   1.0000000"};
  auto head = [&](bool mtri, const char* tzur) {
    std::vector<std::string> lines{"NDLG"};
    if (mtri) lines.push_back("MTRI;");
    lines.push_back(tzur);
    lines.insert(lines.end(), identity.begin(), identity.end());
    return lines;
  };
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const char* kNoShift = "TZUR   0.00000   0.00000   0.00000";
  const char* kRpsy = "RPSY * * -2.0 -1; NPZ * *";
  struct Case {
    const char* what;
    int number, setting;
    Vec3 shift;
    const char* symbol;
    ResultFileOptions options;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one setting, shifted",
       2,
       0,
       {0.25f, 0, 0},
       "P-1",
       {false, 1, false},
       join(head(true, "TZUR   0.25000   0.00000   0.00000"),
            {"RG     2 (Following Int. Tables 3rd edition; HMS: P-1     )", kRpsy, "CLSE;DLG"})},
      {"second origin, no MTRI and RPSY",
       48,
       2,
       {0, 0, 0},
       "PNNN",
       {false, 0, false},
       join(head(false, kNoShift),
            {"RG  4802 (Following Int. Tables 3rd edition; HMS: PNNN    )", "CLSE;DLG"})},
      {"first origin, MTRI alone",
       48,
       2,
       {0, 0, 0},
       "PNNN",
       {true, 2, false},
       join(head(true, kNoShift),
            {"TZUR   0.25000   0.25000   0.25000",
             "RG  4801 (Following Int. Tables 3rd edition; HMS: PNNN    )", "CLSE;DLG"})},
      {"hexagonal axes",
       148,
       1,
       {0, 0, 0},
       "R-3",
       {false, 1, false},
       join(head(true, kNoShift),
            {"RG 14801 (Following Int. Tables 3rd edition; HMS: R-3     )", kRpsy, "CLSE;DLG"})},
      {"rhombohedral axes",
       148,
       1,
       {0, 0, 0},
       "R-3",
       {true, 1, false},
       join(head(true, kNoShift),
            {"RTHO", "RG 14802 (Following Int. Tables 3rd edition; HMS: R-3     )", kRpsy,
             "CLSE;DLG"})},
      {"first setting of a group with one origin",
       62,
       0,
       {0, 0, 0},
       "PNMA",
       {true, 1, false},
       join(head(true, kNoShift),
            {"RG    62 (Following Int. Tables 3rd edition; HMS: PNMA    )", kRpsy, "CLSE;DLG"})},
      {"unique axis c",
       14,
       2,
       {0, 0, 0},
       "P21/C",
       {false, 1, true},
       join(head(true, kNoShift), {"TZ 1 0 0  0 0 1  0 -1 0; RG  1401", kRpsy, "CLSE;DLG"})},
  };
  for (const Case& c : cases) {
    Determination d;
    d.number = c.number;
    d.setting = c.setting;
    d.origin_shift = c.shift;
    d.symbol = c.symbol;
    d.symbol.resize(12, ' ');
    EXPECT_EQ(result_file_lines(d, c.options), c.lines) << c.what;
  }
  Determination failed;
  failed.failure = DeterminationFailure::kNotIdentified;
  EXPECT_EQ(result_file_lines(failed, {}),
            (std::vector<std::string>{"ECHO 'RGS: Error 5'", "CLSE;DLG"}));
}

}  // namespace
}  // namespace latix

namespace latix {
namespace {

// Groups the step-wise rules cannot take to a standard setting are identified by the last,
// exact step, and its result verifies.
TEST(DeterminationExactStep, GroupsBeyondTheRulesAreIdentified) {
  struct Case {
    std::array<float, 6> cell;
    std::vector<const char*> ops;
    int number;
  };
  const Case cases[] = {
      // P3m1 with a shifted origin: the rules reduce the cell to nothing.
      {{10, 10, 8, 90, 90, 120},
       {"-y+3/4,x-y+1/2,z", "-x+y+1/4,-x+3/4,z", "-x+y+1/4,y,z", "x,x-y+1/2,z", "-y+3/4,-x+3/4,z"},
       156},
      // C222 in a skewed primitive cell.
      {{5, 5, 7, 90, 90, 106.26f}, {"y,x,-z", "-x,-y,z"}, 21},
      // P-4m2 with a shift along z off the grid of eighths.
      {{6, 6, 9, 90, 90, 90}, {"y,-x,-z+1/3", "-x,y,z"}, 115},
  };
  for (const Case& c : cases) {
    std::vector<SymOp> ops;
    for (const char* text : c.ops) ops.push_back(parse_decimal_op(text));
    const Determination d = determine(c.cell, ops);
    EXPECT_EQ(d.error(), 0) << c.ops[0];
    EXPECT_EQ(d.number, c.number) << c.ops[0];
    std::vector<std::pair<Mat3, Vec3>> given;
    for (const SymOp& op : ops) given.emplace_back(op.rotation(), op.translation());
    EXPECT_TRUE(operations_in_standard_setting(d.number, given, d.origin_shift, d.transformation))
        << c.ops[0];
  }
}

}  // namespace
}  // namespace latix

namespace latix {
namespace {

// A typed run: the operations typed one by one, RGS repeated while the program asks for
// another run in new axes (at most a few times, as a user would).
Determination typed_run(const std::array<float, 6>& cell, const std::vector<SymOp>& ops) {
  DeterminationTable table;
  Determiner rgs(table, {});
  rgs.start();
  if (!rgs.set_cell(cell)) return rgs.result();
  for (const SymOp& op : ops)
    if (!(op == SymOp::identity())) rgs.add_operation(op.rotation(), op.translation());
  for (int run = 0; run < 6; ++run) {
    rgs.run();
    if (table.state != SearchState::kRetry || table.failure) break;
  }
  return rgs.result();
}

// The same operations give the same group whether typed or read by a batch run, and both
// results take them to the standard setting.
TEST(DeterminationCrossCheck, TypedAndBatchRunsAgree) {
  for (const char* file : {"rgs_skewed_sample.txt", "rgs_families_sample.txt"}) {
    for (const Setting& s : load_settings(file)) {
      const Determination batch = determine(s.cell, s.ops);
      const Determination typed = typed_run(s.cell, s.ops);
      EXPECT_EQ(typed.number, batch.number) << s.symbol;
      EXPECT_EQ(typed.number, s.number) << s.symbol;
      if (typed.number != s.number) continue;
      EXPECT_EQ(transformed(s.ops, typed.origin_shift, typed.transformation), keys_of(s.standard))
          << s.symbol;
    }
  }
}

}  // namespace
}  // namespace latix
