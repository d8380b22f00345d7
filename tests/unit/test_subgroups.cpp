// The maximal-subgroup and Wyckoff tables against independent sources (GAP's classes of maximal
// subgroups, cctbx's Wyckoff letters), every entry's transformation against the groups'
// operations, and the commands that move a structure into a subgroup.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "spacegroup/determination.h"
#include "spacegroup/subgroup_tables.h"
#include "spacegroup/tables.h"
#include "temp_dir.h"

namespace latix {
namespace {

using spacegroup::SubgroupEntry;
using spacegroup::SubgroupHeader;

std::vector<SymOp> ops_of(int code) {
  const spacegroup::GeneratorRecord* r = spacegroup::find_generators(code);
  EXPECT_NE(r, nullptr) << code;
  std::vector<SymOp> out;
  if (r == nullptr) return out;
  for (const spacegroup::IntOp& op : spacegroup::expand(*r)) out.push_back(spacegroup::real_op(op));
  return out;
}

int number_of(int code) {
  return code > 230 ? code / 100 : code;
}

float off_integer(float v) {
  return std::fabs(v - std::round(v));
}

// Whether (w, t) is an operation of the list modulo lattice translations.
bool holds(const std::vector<SymOp>& ops, const Mat3& w, const Vec3& t) {
  for (const SymOp& op : ops) {
    if (!(op.rotation() == w)) continue;
    if (off_integer(op.t(0) - t[0]) < 1e-3f && off_integer(op.t(1) - t[1]) < 1e-3f &&
        off_integer(op.t(2) - t[2]) < 1e-3f)
      return true;
  }
  return false;
}

Mat3 rounded(const Mat3& m) {
  Mat3 r;
  for (size_t i = 0; i < 9; ++i) r.a[i] = std::round(m.a[i]);
  return r;
}

// Whether the subgroup `sub` in the frame x_g = P x_h + p lies in the group `group`, and its
// index: ops(group) * det(P) / ops(sub).
struct Embedding {
  bool inside = true;
  float index = 0;
};
Embedding embed(const std::vector<SymOp>& group, const std::vector<SymOp>& sub, const Mat3& p,
                const Vec3& shift) {
  Mat3 pinv;
  const float det = invert(p, pinv);
  Embedding e;
  e.index = static_cast<float>(group.size()) * det / static_cast<float>(sub.size());
  for (const SymOp& h : sub) {
    const Mat3 w = p * h.rotation() * pinv;
    const Mat3 wr = rounded(w);
    for (size_t i = 0; i < 9; ++i)
      if (std::fabs(wr.a[i] - w.a[i]) > 1e-4f) e.inside = false;
    const Vec3 pt = p * h.translation();
    const Vec3 ws = wr * shift;
    const Vec3 t{pt[0] + shift[0] - ws[0], pt[1] + shift[1] - ws[1], pt[2] + shift[2] - ws[2]};
    if (!holds(group, wr, t)) e.inside = false;
  }
  return e;
}

// ---- the subgroup table ----

TEST(SubgroupTable, EveryEntryIsASubgroupOfItsIndex) {
  int entries = 0;
  for (const SubgroupHeader& h : spacegroup::kSubgroupHeaders) {
    const std::vector<SymOp> g = ops_of(h.code);
    for (const SubgroupEntry& s : spacegroup::subgroup_entries(h)) {
      SCOPED_TRACE(std::string(h.symbol) + " > " + s.symbol);
      ASSERT_NE(spacegroup::find_subgroup_header(s.code()), nullptr) << s.code();
      const Embedding e =
          embed(g, ops_of(s.code()), spacegroup::entry_matrix(s), spacegroup::entry_shift(s));
      EXPECT_TRUE(e.inside);
      EXPECT_NEAR(e.index, static_cast<float>(s.index()), 1e-3f);
      ++entries;
    }
  }
  EXPECT_EQ(spacegroup::kSubgroupHeaders.size(), 237u);
  EXPECT_GT(entries, 1299);
}

// GAP's classes of maximal subgroups (cryst), per number: the table holds each type and index
// as often as GAP finds a class of it.
TEST(SubgroupTable, ClassesAgreeWithGap) {
  std::ifstream in(std::string(LATIX_TEST_DATA_DIR) + "/maximal_subgroup_classes.txt");
  ASSERT_TRUE(in);
  std::string line;
  int groups = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    int number = 0;
    char colon = 0;
    is >> number >> colon;
    std::multiset<std::pair<int, int>> expected;
    std::string item;
    while (is >> item) {
      const size_t slash = item.find('/');
      expected.insert({std::stoi(item.substr(0, slash)), std::stoi(item.substr(slash + 1))});
    }
    for (int code : {number, number * 100 + 1, number * 100 + 2}) {
      const SubgroupHeader* h = spacegroup::find_subgroup_header(code);
      if (h == nullptr || number_of(h->code) != number) continue;
      std::multiset<std::pair<int, int>> got;
      for (const SubgroupEntry& s : spacegroup::subgroup_entries(*h))
        got.insert({number_of(s.code()), s.index()});
      EXPECT_EQ(got, expected) << h->symbol;
    }
    ++groups;
  }
  EXPECT_EQ(groups, 230);
}

TEST(SubgroupTable, TellingRows) {
  const SubgroupHeader* fm3m = spacegroup::find_subgroup_header(225);
  ASSERT_NE(fm3m, nullptr);
  const auto e = spacegroup::subgroup_entries(*fm3m);
  ASSERT_FALSE(e.empty());
  EXPECT_STREQ(e[0].symbol, "I4/MMM");
  EXPECT_EQ(e[0].code(), 139);
  EXPECT_EQ(e[0].index(), 3);
  const Mat3 m = spacegroup::entry_matrix(e[0]);
  EXPECT_FLOAT_EQ(m(0, 0), 0.5f);
  EXPECT_FLOAT_EQ(std::fabs(m(1, 0)), 0.5f);
  EXPECT_FLOAT_EQ(m(2, 2), 1.0f);
  std::map<int, std::pair<int, int>> by_code;
  for (const SubgroupEntry& s : e) by_code[s.code()] = {s.index(), s.block()};
  EXPECT_EQ(by_code[16601], std::make_pair(4, 1));
  EXPECT_EQ(by_code[221], std::make_pair(4, 2));
  EXPECT_EQ(by_code[22402], std::make_pair(4, 2));

  const SubgroupHeader* pnma = spacegroup::find_subgroup_header(62);
  ASSERT_NE(pnma, nullptr);
  bool p212121 = false;
  for (const SubgroupEntry& s : spacegroup::subgroup_entries(*pnma)) {
    if (s.code() != 19) continue;
    p212121 = true;
    EXPECT_EQ(s.index(), 2);
    EXPECT_EQ(s.block(), 1);
    const Vec3 shift = spacegroup::entry_shift(s);
    EXPECT_EQ(shift, (Vec3{0, 0, 0.25f}));
  }
  EXPECT_TRUE(p212121);

  const SubgroupHeader* p1bar = spacegroup::find_subgroup_header(2);
  ASSERT_NE(p1bar, nullptr);
  ASSERT_EQ(p1bar->count, 1);
  EXPECT_EQ(spacegroup::subgroup_entries(*p1bar)[0].packed, 1 * 65536 + 2 * 256 + 1);
}

// A chain found by the search is a sequence of maximal subgroups: its transformations composed
// embed the last group in the first with the product of the indices.
TEST(SubgroupChains, EveryStepIsValid) {
  const spacegroup::ChainSearch found = spacegroup::find_chains(225, 1, 4, false);
  EXPECT_EQ(found.missing, 0);
  ASSERT_FALSE(found.chains.empty());
  const std::vector<SymOp> top = ops_of(225);
  for (const spacegroup::Chain& chain : found.chains) {
    ASSERT_EQ(chain.front().code, 225);
    ASSERT_EQ(chain.back().code, 1);
    ASSERT_LE(chain.size(), 5u);
    Mat3 p;
    Vec3 shift{0, 0, 0};
    float index = 1;
    for (size_t i = 1; i < chain.size(); ++i) {
      const SubgroupHeader* h = spacegroup::find_subgroup_header(chain[i - 1].code);
      ASSERT_NE(h, nullptr);
      const SubgroupEntry* step = nullptr;
      for (const SubgroupEntry& s : spacegroup::subgroup_entries(*h))
        if (s.code() == chain[i].code && s.symbol == chain[i].symbol) step = &s;
      ASSERT_NE(step, nullptr) << chain[i - 1].code << " > " << chain[i].code;
      const Vec3 ps = p * spacegroup::entry_shift(*step);
      shift = {shift[0] + ps[0], shift[1] + ps[1], shift[2] + ps[2]};
      p = p * spacegroup::entry_matrix(*step);
      index *= static_cast<float>(step->index());
    }
    const Embedding e = embed(top, ops_of(1), p, shift);
    EXPECT_TRUE(e.inside);
    EXPECT_NEAR(e.index, index, 1e-3f);
  }
  // the shortest chains only
  const spacegroup::ChainSearch shortest = spacegroup::find_chains(225, 1, 8, true);
  ASSERT_FALSE(shortest.chains.empty());
  for (const spacegroup::Chain& c : shortest.chains) EXPECT_EQ(c.size(), shortest.chains[0].size());
  EXPECT_EQ(spacegroup::chain_code(166), 16601);
  EXPECT_EQ(spacegroup::chain_code(14), 1402);
  EXPECT_EQ(spacegroup::chain_code(227), 22702);
  EXPECT_EQ(spacegroup::chain_code(62), 62);
}

// ---- Wyckoff positions ----

Structure structure_of(int code) {
  Structure s;
  const std::vector<SymOp> ops = ops_of(code);
  s.op_count = static_cast<int32_t>(ops.size());
  for (size_t k = 0; k < ops.size(); ++k) s.ops[k] = ops[k];
  return s;
}

// Points on each position of a sample of settings, moved by an operation of the group, carry
// cctbx's letter and multiplicity.
TEST(WyckoffTable, SitesAgreeWithCctbx) {
  std::ifstream in(std::string(LATIX_TEST_DATA_DIR) + "/wyckoff_sites.txt");
  ASSERT_TRUE(in);
  std::string line;
  std::map<int, Structure> groups;
  int sites = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    int code = 0, mult = 0;
    Vec3 p;
    std::string letter;
    is >> code >> p[0] >> p[1] >> p[2] >> letter >> mult;
    if (!groups.count(code)) groups[code] = structure_of(code);
    const spacegroup::WyckoffRecord* r = spacegroup::find_wyckoff_record(code);
    ASSERT_NE(r, nullptr) << code;
    const auto positions = spacegroup::wyckoff_positions(*r);
    const spacegroup::WyckoffAssignment a = spacegroup::assign_position(groups[code], positions, p);
    ASSERT_GE(a.position, 0) << line;
    EXPECT_EQ(std::string(1, positions[static_cast<size_t>(a.position)].letter), letter) << line;
    EXPECT_EQ(a.multiplicity, mult) << line;
    // the point it moved to lies on the position's representative
    EXPECT_TRUE(spacegroup::on_position(positions[static_cast<size_t>(a.position)], a.point, 2e-4f))
        << line;
    ++sites;
  }
  EXPECT_GT(sites, 150);
  EXPECT_EQ(spacegroup::kWyckoffRecords.size(), 530u);
}

TEST(WyckoffTable, PositionsAndTheirText) {
  const spacegroup::WyckoffRecord* pm3m = spacegroup::find_wyckoff_record(221);
  ASSERT_NE(pm3m, nullptr);
  const auto positions = spacegroup::wyckoff_positions(*pm3m);
  const Structure s = structure_of(221);
  const spacegroup::WyckoffAssignment a = spacegroup::assign_position(s, positions, {0, 0, 0});
  ASSERT_EQ(a.position, 0);
  EXPECT_EQ(positions[0].letter, 'a');
  EXPECT_EQ(a.multiplicity, 1);
  struct Case {
    int code;
    char letter;
    const char* text;
  };
  // Pm-3m j: 1/2,y,y; Fd-3m (origin 2) h: 0,y,-y; P6/mmm i: 1/2,0,z; I4/mmm h: x,x,0;
  // P6/mmm o: x,2x,z; P63/mmc h: x,2x,1/4; Ia-3d g: 1/8,y,1/4-y; I4/mmm k: x,1/2+x,1/4.
  const Case cases[] = {
      {221, 'j', "1/2,y,y"},  {22702, 'h', "0,y,-y"},    {22702, 'e', "x,x,x"},
      {139, 'h', "x,x,0"},    {191, 'i', "1/2,0,z"},     {191, 'o', "x,2x,z"},
      {194, 'h', "x,2x,1/4"}, {230, 'g', "1/8,y,1/4-y"}, {139, 'k', "x,1/2+x,1/4"}};
  for (const Case& c : cases) {
    const spacegroup::WyckoffRecord* r = spacegroup::find_wyckoff_record(c.code);
    ASSERT_NE(r, nullptr);
    const auto p = spacegroup::wyckoff_positions(*r);
    const size_t i = static_cast<size_t>(c.letter - 'a');
    ASSERT_LT(i, p.size());
    EXPECT_EQ(spacegroup::position_text(p[i]), c.text) << c.code << c.letter;
  }
}

// An atom moved onto its position takes the operation of the orbit member with it: position and
// displacement axes.
TEST(WyckoffTable, MovingOntoThePositionTurnsTheAxes) {
  const Structure s = structure_of(221);
  const auto positions = spacegroup::wyckoff_positions(*spacegroup::find_wyckoff_record(221));
  Atom a;
  a.set_position({0.3f, 0.2f, 0.3f});
  a.displacement.kind = 8;
  a.displacement.axes = {0.1f, 0, 0, 0, 0.2f, 0, 0, 0, 0.3f};
  const spacegroup::WyckoffAssignment w = spacegroup::assign_position(s, positions, a.position());
  ASSERT_EQ(positions[static_cast<size_t>(w.position)].letter, 'm');  // x,x,z
  ASSERT_GT(w.op, 1);
  spacegroup::move_onto_position(s, a, w);
  const SymOp& op = s.op(w.op);
  const Vec3 image = op.apply({0.3f, 0.2f, 0.3f});
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(off_integer(a.position()[i] - image[i]), 0, 1e-5f);
  EXPECT_FLOAT_EQ(a.x, a.y);
  for (size_t v = 0; v < 3; ++v) {
    Vec3 axis{0, 0, 0};
    axis[v] = 0.1f * static_cast<float>(v + 1);
    const Vec3 turned = op.rotation() * axis;
    for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(a.displacement.axes[3 * v + i], turned[i]);
  }
}

// ---- the commands on a structure ----

using SubgroupCommands = InTempDir;

Engine& run_engine(std::unique_ptr<ScriptFrontEnd>& fe, std::unique_ptr<Engine>& e,
                   const std::vector<std::string>& lines) {
  fe = std::make_unique<ScriptFrontEnd>(lines);
  fe->end_with_end_of_input = true;
  e = std::make_unique<Engine>(*fe, all_commands());
  e->run();
  return *e;
}

std::vector<SymOp> structure_ops(const Structure& s) {
  return {s.ops.begin(), s.ops.begin() + s.op_count};
}

// A cell that fits the metric of a table code.
const char* cell_for(int code) {
  const int n = number_of(code);
  if (code > 230 && n >= 146 && n <= 167 && code % 100 == 1) return "z 5 5 5 70 70 70";
  if (n >= 195) return "z 5 5 5";
  if (n >= 143) return "z 5 5 7 90 90 120";
  if (n >= 75) return "z 5 5 7";
  if (n >= 16) return "z 5 6 7";
  if (n >= 3) return "z 5 6 7 90 100 90";
  return "z 5 6 7 80 85 95";
}

// Every entry of every group: TUG -k moves an atom in the general position into the subgroup,
// which the determination names, and the atom splits into as many as the index.
TEST_F(SubgroupCommands, DeterminationNamesTheSubgroup) {
  for (const SubgroupHeader& h : spacegroup::kSubgroupHeaders) {
    for (int k = 1; k <= h.count; ++k) {
      const SubgroupEntry& sub = spacegroup::subgroup_entries(h)[static_cast<size_t>(k - 1)];
      SCOPED_TRACE(std::string(h.symbol) + " > " + sub.symbol);
      std::unique_ptr<ScriptFrontEnd> fe;
      std::unique_ptr<Engine> e;
      Engine& eng = run_engine(fe, e,
                               {cell_for(h.code), "spst 1", "rg " + std::to_string(h.code),
                                "at .07 .31 .42 .3 Si", "tug -" + std::to_string(k)});
      const Structure& s = eng.current();
      EXPECT_EQ(s.space_group_number, sub.code());
      const Cell& c = s.cell;
      const Determination d =
          determine({c.a, c.b, c.c, c.alpha, c.beta, c.gamma}, structure_ops(s));
      EXPECT_EQ(d.number, number_of(sub.code()));
      EXPECT_EQ(s.atom_count, sub.index());
    }
  }
}

// A site of Fm-3m split by the move into I4/mmm stays one atom per orbit of the subgroup.
TEST_F(SubgroupCommands, AtomsAreReducedToTheIndependentOnes) {
  std::unique_ptr<ScriptFrontEnd> fe;
  std::unique_ptr<Engine> e;
  Engine& eng = run_engine(fe, e,
                           {"z 5.64 5.64 5.64", "spst 1", "rg 225", "at 0 0 0 .3 Na",
                            "at .5 .5 .5 .3 Cl", "at .25 .25 .25 .3 F", "tug 139"});
  const Structure& s = eng.current();
  EXPECT_EQ(s.space_group_number, 139);
  EXPECT_NEAR(s.cell.a, 5.64f / std::sqrt(2.0f), 1e-3f);
  // Na 4a -> 2a, Cl 4b -> 2b, F 8c -> 4d: one atom each
  ASSERT_EQ(s.atom_count, 3);
  for (int n = 1; n <= 3; ++n) {
    const spacegroup::WyckoffRecord* r = spacegroup::find_wyckoff_record(139);
    const auto positions = spacegroup::wyckoff_positions(*r);
    const auto a = spacegroup::assign_position(s, positions, s.atom(n).position());
    ASSERT_GE(a.position, 0);
    EXPECT_EQ(a.multiplicity, n == 3 ? 4 : 2) << n;
  }
}

// Bad input leaves the structure as it was.
TEST_F(SubgroupCommands, BadInputChangesNothing) {
  const char* const lines[] = {"tug 999",   "tug -99",      "tug -2147483648", "tug 2147483647",
                               "tim 1 0 0", "spug 225 1 9", "spug 999 1",      "sgog 0 1",
                               "wrgn XQZ",  "oawy 5 2"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    std::unique_ptr<ScriptFrontEnd> fe;
    std::unique_ptr<Engine> e;
    Engine& eng = run_engine(fe, e, {"z 5 6 7", "spst 1", "rg 62", "at .1 .2 .3 .3 Si", line});
    const Structure& s = eng.current();
    EXPECT_EQ(s.space_group_number, 62);
    EXPECT_EQ(s.op_count, 8);
    EXPECT_EQ(s.atom_count, 1);
    EXPECT_FLOAT_EQ(s.cell.a, 5);
    EXPECT_FLOAT_EQ(s.atom(1).x, 0.1f);
  }
}

}  // namespace
}  // namespace latix
