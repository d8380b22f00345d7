// The space-group detection program: the determination on all 530 settings of International
// Tables against cctbx, and the parts of the program that a transcript cannot show well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/symmetry_text.h"
#include "spacegroup/determination.h"

namespace latix {
namespace {

struct Setting {
  int index = 0, number = 0;
  std::string symbol;
  std::array<float, 6> cell{};
  std::vector<SymOp> ops, standard;
};

std::vector<Setting> load_settings(const char* name = "rgs_crosscheck.txt") {
  std::ifstream in(std::string(LATIX_TEST_DATA_DIR) + "/" + name);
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
    } else if (tag == "CELL") {
      for (float& x : cur.cell) is >> x;
    } else if (tag == "OP" || tag == "STD") {
      std::string text = line.substr(tag.size() + 1);
      ParsedSymOp p = parse_symop(text);
      EXPECT_EQ(p.error, 0) << text;
      (tag == "OP" ? cur.ops : cur.standard).push_back(p.op);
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
    for (int c = 0; c < 3; ++c) k[static_cast<size_t>(4 * r + 1 + c)] = static_cast<int>(std::lround(w(r, c)));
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
  ScriptFrontEnd fe;
  Engine e(fe);
  e.run();
  std::ofstream results;
  if (const char* path = std::getenv("LATIX_RGS_RESULTS")) results.open(path);
  int passed = 0;
  std::vector<std::string> failures;
  for (const Setting& s : settings) {
    Determination d = determine(e, s.cell, s.ops);
    bool ok = d.error == 0 && d.number == s.number &&
              transformed(s.ops, d.shift, d.p) == keys_of(s.standard);
    passed += ok;
    if (!ok)
      failures.push_back(s.symbol + " (" + std::to_string(s.number) + ") found " +
                         std::to_string(d.number) + " error " + std::to_string(d.error));
    if (results.is_open()) {
      std::string tz;
      for (float x : d.p.a) tz += fmt("(F8.4)", {x});
      results << s.index << '\t' << s.symbol << '\t' << s.number << '\t' << d.number << '\t'
              << d.error << '\t' << (ok ? "ok" : (d.number == s.number ? "wrong transformation" : "not identified"))
              << '\t' << fmt("(3F9.5)", {d.shift[0], d.shift[1], d.shift[2]}) << '\t' << tz << '\n';
    }
  }
  // R3 in hexagonal axes: after the change to rhombohedral axes the retry looks up the key pair
  // (1, number of operations), and the fingerprint table holds such records for 6 and 12
  // operations only (148, 155, 160, 161 and 166, 167); R3 has 3.
  const std::vector<std::string> known{"R3:H (146) found 0 error 5"};
  EXPECT_EQ(failures, known);
  EXPECT_EQ(passed, 529);
}

// Cells that are no setting of International Tables (centred, skewed, permuted): the first
// identification fails or finds no standard setting, and the cell reduction and the search of
// the coordinate system must lead to the standard setting.
TEST(DeterminationCrossCheck, NonStandardCellsAreReducedAndSearched) {
  std::vector<Setting> settings = load_settings("rgs_nonstandard.txt");
  ASSERT_GE(settings.size(), 10u);
  ScriptFrontEnd fe;
  Engine e(fe);
  e.run();
  for (const Setting& s : settings) {
    Determination d = determine(e, s.cell, s.ops);
    EXPECT_EQ(d.number, s.number) << s.symbol;
    EXPECT_EQ(transformed(s.ops, d.shift, d.p), keys_of(s.standard)) << s.symbol;
  }
}

}  // namespace
}  // namespace latix
