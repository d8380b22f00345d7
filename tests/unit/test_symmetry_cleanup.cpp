// RPSY and NPZ, and the structure the determination's result file leaves: each independent
// atom once, in the standard setting, with the contacts it had before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/symmetry_cleanup.h"
#include "model/symmetry_text.h"
#include "temp_dir.h"

namespace latix {
namespace {

// For each label (name and extension) of atoms 3.., the sorted distances to every copy of every
// atom within 3.2 Å, rounded to 1e-3 Å; computed here by brute force over operations and
// lattice translations.
std::map<std::string, std::vector<long>> contacts(const Structure& s) {
  std::map<std::string, std::vector<long>> out;
  for (int i = 3; i <= s.atom_count; ++i) {
    std::vector<long>& d = out[to_string(s.atom(i).name) + to_string(s.atom(i).ext)];
    EXPECT_TRUE(d.empty()) << "label held twice: " << to_string(s.atom(i).name);
    const Vec3 xi = s.atom(i).position();
    for (int j = 3; j <= s.atom_count; ++j)
      for (int k = 1; k <= std::max(s.op_count, 1); ++k) {
        const Vec3 y = s.op(k).apply(s.atom(j).position());
        for (int a = -3; a <= 3; ++a)
          for (int b = -3; b <= 3; ++b)
            for (int c = -3; c <= 3; ++c) {
              const Vec3 v{y[0] + a - xi[0], y[1] + b - xi[1], y[2] + c - xi[2]};
              const float r = std::sqrt(dot(v, s.metric * v));
              if (r > 0.01f && r < 3.2f) d.push_back(std::lround(r * 1000));
            }
      }
    // Copies that an operation maps onto the same point count once.
    std::sort(d.begin(), d.end());
  }
  for (auto& [label, d] : out) d.erase(std::unique(d.begin(), d.end()), d.end());
  return out;
}

struct Session {
  std::vector<std::string> before;  // builds the structure
  int code;                         // the group loaded: number, or number * 100 + setting
};

// Builds the structure, keeps its contacts, runs SRGS and RGS 1 and compares.
void check_round_trip(const Session& c) {
  std::vector<std::string> lines = c.before;
  lines.push_back("srgs ; rgs 1");
  ScriptFrontEnd fe(lines);
  Engine e(fe, all_commands());
  // Run the building lines alone first, on a second engine, for the contacts before.
  ScriptFrontEnd fe0(c.before);
  Engine e0(fe0, all_commands());
  e0.run();
  const auto expected = contacts(e0.current());
  const int independent = e0.current().atom_count - 2;
  e.run();
  const Structure& s = e.current();
  std::vector<std::string> output = fe0.output;
  output.insert(output.end(), fe.output.begin(), fe.output.end());
  for (const std::string& out : output) {
    // ZVHMS0230 only says that the symbol names more than one setting.
    EXPECT_TRUE(out.rfind("ZV", 0) != 0 || out.rfind("ZVHMS0230", 0) == 0) << out;
    EXPECT_EQ(out.find("**** Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("not available"), std::string::npos) << out;
    // SRGS writes nothing that RGS refuses (the identity it holds already).
    EXPECT_EQ(out.find("Duplicate symmetry"), std::string::npos) << out;
  }
  EXPECT_EQ(s.space_group_number, c.code);
  EXPECT_EQ(s.atom_count - 2, independent);
  for (int i = 3; i <= s.atom_count; ++i)
    for (float x : s.atom(i).position()) {
      EXPECT_GE(x, 0.0f);
      EXPECT_LT(x, 1.0f);
    }
  EXPECT_EQ(contacts(s), expected);
}

// Sr3(Cu,Pt,Ru)O6 (COD 2103867): a monoclinic group given in a rhombohedrally centred hexagonal
// cell; the metal atoms follow `metals`.
std::vector<std::string> sr3_cu_pt_ru_o6(std::initializer_list<const char*> metals) {
  std::vector<std::string> lines{
      "z 9.595 9.595 11.193 90 90 120",
      "sy x,y,z ; sy 'y, x, -z+1/2' ; sy 'x+2/3, y+1/3, z+1/3'",
      "sy 'y+2/3, x+1/3, -z+5/6' ; sy 'x+1/3, y+2/3, z+2/3'",
      "sy 'y+1/3, x+2/3, -z+1/6' ; sy '-x, -y, -z' ; sy '-y, -x, z+1/2'",
      "sy '-x+2/3, -y+1/3, -z+1/3' ; sy '-y+2/3, -x+1/3, z+5/6'",
      "sy '-x+1/3, -y+2/3, -z+2/3' ; sy '-y+1/3, -x+2/3, z+1/6'",
      "ae 2 ; at .63804 .0083 .2503 .5 Sr 1 ; at .3555 .3555 .25 .5 Sr 2"};
  lines.insert(lines.end(), metals.begin(), metals.end());
  lines.insert(lines.end(), {"at .3193 .8148 .2873 .5 O 1 ; at .1706 .4812 .2622 .5 O 2",
                             "at .5035 .6809 .2837 .5 O 3"});
  return lines;
}

TEST_F(InTempDir, ResultFileLeavesEachIndependentAtomOnceWithItsContacts) {
  // Sr3(Cu,Pt,Ru)O6, the Pt share of the mixed sites left out.
  check_round_trip({sr3_cu_pt_ru_o6({"at 0 0 0 .5 Ru 1 ; at .0525 .0525 .75 .5 Cu 1"}), 1502});
  // Rutile in P42/mnm, carried into other axes with a shifted origin before the determination.
  check_round_trip({{"z 4.594 4.594 2.959 90 90 90 ; hms p42/mnm",
                     "ae 2 ; at 0 0 0 .5 Ti 1 ; at .3049 .3049 0 .5 O 1",
                     "tz 0 0 1 1 0 0 0 1 0 ; tzur .25 .1 .5"},
                    136});
  // Diamond with origin choice 1, found again in origin choice 2.
  check_round_trip(
      {{"z 3.567 3.567 3.567 90 90 90 ; hmso 1 ; hms fd-3m", "ae 2 ; at 0 0 0 .5 C 1"}, 22702});
}

// Substitutional disorder: atoms of other names on one site are each expanded by MTRI, alone
// and as the first line of the result file; only the images of one atom are duplicates.
TEST_F(InTempDir, AtomsSharingASiteAreAllKept) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::map<std::string, int> atoms;  // Name -> atoms after MTRI
  };
  const Case cases[] = {
      {"Sn and In on the site of CsSnCl3",
       {"z 5.6 5.6 5.6 90 90 90 ; hms pm-3m", "ae 2 ; at 0 0 0 .5 Cs 1 ; at .5 .5 .5 .5 Sn 2",
        "at 0 .5 .5 .5 Cl 1 ; at .5 .5 .5 .5 In 1"},
       {{"Cs", 1}, {"Sn", 1}, {"In", 1}, {"Cl", 3}}},
      {"Br and Cl sharing a general position",
       {"z 6 7 8 90 90 90 ; hms p212121", "ae 2 ; at .1 .2 .3 .5 Br 1 ; at .1 .2 .3 .5 Cl 1",
        "at .3 .3 .3 .5 Ca 1"},
       {{"Br", 4}, {"Cl", 4}, {"Ca", 4}}},
      {"one atom on a special position still once",
       {"z 5 5 5 90 90 90 ; hms p-1", "ae 2 ; at 0 0 0 .5 Ca 1 ; at 0 0 0 .5 Mn 1"},
       {{"Ca", 1}, {"Mn", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = c.lines;
    lines.emplace_back("mtri;");
    ScriptFrontEnd fe(lines);
    Engine e(fe, all_commands());
    e.run();
    std::map<std::string, int> atoms;
    for (int n = 3; n <= e.current().atom_count; ++n)
      ++atoms[std::string(rtrim(to_string(e.current().atom(n).name)))];
    EXPECT_EQ(atoms, c.atoms);
  }
  // the result file of a determination: Pt shares the Ru and the Cu site of Sr3(Cu,Pt,Ru)O6
  check_round_trip({sr3_cu_pt_ru_o6({"at 0 0 0 .5 Ru 1 ; at 0 0 0 .5 Pt 1",
                                     "at .0525 .0525 .75 .5 Cu 1 ; at .0525 .0525 .75 .5 Pt 2"}),
                    1502});
}

Structure two_fold_with_atoms(std::initializer_list<std::pair<const char*, Vec3>> atoms) {
  Structure s;
  s.op_count = 2;
  s.op(2) = parse_symop("-x,-y,z").op;
  for (const auto& [name, x] : atoms) {
    Atom& a = s.atom(++s.atom_count);
    a.set_name(name);
    a.set_position(x);
  }
  return s;
}

TEST(SymmetryDuplicates, CopiesWithinTheToleranceGoTheFirstStays) {
  // Cell 1 x 1 x 1 Å: distances equal fractional differences.
  const Structure s = two_fold_with_atoms({{"C", {0.1f, 0.2f, 0.3f}},
                                           {"C", {-0.1f, -0.2f, 0.3f}},  // 2 of atom 1
                                           {"C", {0.9f, 0.805f, 1.3f}},  // 2, then a lattice step
                                           {"N", {0.1f, 0.2f, 0.3f}},    // another type
                                           {"C", {0.4f, 0.4f, 0.4f}}});  // independent
  struct Case {
    float tol;
    std::vector<int32_t> removed;
  };
  for (const Case& c : {Case{0.001f, {2}}, Case{0.01f, {2, 3}}}) {
    std::vector<int32_t> got;
    for (const SymmetryDuplicate& d : symmetry_duplicates(s, 1, 5, c.tol, DuplicateMatch::kType)) {
      got.push_back(d.atom);
      EXPECT_EQ(d.original, 1);
      EXPECT_EQ(d.op, 2);
    }
    EXPECT_EQ(got, c.removed) << c.tol;
  }
  // Same type but another label: only the type match removes it.
  Structure t = two_fold_with_atoms({{"C", {0.1f, 0.2f, 0.3f}}, {"C", {-0.1f, -0.2f, 0.3f}}});
  t.atom(2).ext = text4("2");
  EXPECT_EQ(symmetry_duplicates(t, 1, 2, 0.01f, DuplicateMatch::kLabel).size(), 0u);
  EXPECT_EQ(symmetry_duplicates(t, 1, 2, 0.01f, DuplicateMatch::kType).size(), 1u);
}

TEST(SymmetryDuplicates, RemovalKeepsTheOrderAndPositionsComeIntoTheCell) {
  Structure s = two_fold_with_atoms(
      {{"A", {0, 0, 0}}, {"B", {1.5f, -0.25f, 2}}, {"C", {0, 0, 0}}, {"D", {0, 0, 0}}});
  remove_atoms(s, {1, 3});
  ASSERT_EQ(s.atom_count, 2);
  EXPECT_EQ(to_string(s.atom(1).name), "B   ");
  EXPECT_EQ(to_string(s.atom(2).name), "D   ");
  positions_into_cell(s, 1, 2);
  EXPECT_EQ(s.atom(1).position(), (Vec3{0.5f, 0.75f, 0}));
}

}  // namespace
}  // namespace latix
