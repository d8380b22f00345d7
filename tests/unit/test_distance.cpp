// Distance tables: the pair table lookup, and ATAB against distances computed independently
// (tools/gen_distance_fixtures.py, with gemmi) for the structures in ../shared/data/cif.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/distances.h"
#include "temp_dir.h"

namespace latix {
namespace {

// The expected values fix how names are matched. Case is ignored (S with o gives 1.7), and CL3
// still counts as Cl, but a digit after a one-letter symbol prevents the match: C with N gives
// 1.7, while N1 with C2 falls back to 2.7, as Na with Cl does.
TEST(PairTable, LookupFindsPairsInEitherOrderThenHydrogenThenDefault) {
  ModelState m;
  struct Case {
    const char* a;
    const char* b;
    float d;
  } cases[] = {{"C", "N", 1.7f},  {"N1", "C2", 2.7f}, {"Cl", "C", 2.2f},  {"CL3", "c", 2.2f},
               {"H", "O", 1.2f},  {"O", "H12", 2.7f}, {"Na", "Cl", 2.7f}, {"Sn", "Sn", 3.0f},
               {"Hg", "O", 2.7f}, {"S", "o", 1.7f}};
  for (const Case& c : cases)
    EXPECT_EQ(pair_distance(m, text4(c.a), text4(c.b)), c.d) << c.a << c.b;
  // Two distinct fallbacks show which one is used: Na-Cl takes 3.3, while H-Cl takes 1.0, so
  // hydrogen is tried before the general default.
  m.default_distance = 3.3f;
  m.hydrogen_distance = 1.0f;
  EXPECT_EQ(pair_distance(m, text4("Na"), text4("Cl")), 3.3f);
  EXPECT_EQ(pair_distance(m, text4("H"), text4("Cl")), 1.0f);
}

struct FixtureStructure {
  std::string name;
  std::string cell;
  std::vector<std::string> ops, atoms;
  // per centre: (target atom, distance), sorted
  std::vector<std::vector<std::pair<int, float>>> distances;
};

// The first word of a line selects how the rest is stored. A "structure" line has to come first,
// because the other keys write to the last structure, and an atom has to precede the distances of
// which it is the centre. A file that cannot be opened gives an empty list.
std::vector<FixtureStructure> read_fixtures() {
  std::ifstream in(std::string(LATIX_TEST_DATA_DIR) + "/distances.txt");
  std::vector<FixtureStructure> all;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "structure") {
      all.emplace_back();
      words >> all.back().name;
    } else if (key == "cell") {
      all.back().cell = line.substr(5);
    } else if (key == "op") {
      all.back().ops.push_back(line.substr(3));
    } else if (key == "atom") {
      all.back().atoms.push_back(line.substr(5));
      // An atom without "dist" lines keeps an empty list, so the indices of atoms and distances
      // stay in step.
      all.back().distances.emplace_back();
    } else if (key == "dist") {
      int i, j;
      float d;
      words >> i >> j >> d;
      // Centres count from 1 in the file: "dist 3 5 2.41" adds (5, 2.41) to distances[2].
      all.back().distances[static_cast<size_t>(i - 1)].emplace_back(j, d);
    }
  }
  for (FixtureStructure& s : all)
    for (auto& v : s.distances) std::sort(v.begin(), v.end());
  return all;
}

// The structure entered through commands, then ATAB around every atom with every atom as
// target; the neighbours ATAB lists, per centre (nullopt where it reports too many).
std::vector<std::optional<std::vector<std::pair<int, float>>>> atab_all(const FixtureStructure& f) {
  std::vector<std::string> lines{"more 1", "npck", "z " + f.cell};
  for (const std::string& op : f.ops) lines.push_back("sy " + op);
  for (size_t n = 0; n < f.atoms.size(); ++n)
    lines.push_back("at " + f.atoms[n] + " .5 X " + std::to_string(n + 1));
  const int count = static_cast<int>(f.atoms.size());
  // One command per centre, in atom order, lets a position in the result identify its centre. For
  // centre 3 of 8 the line is "atab 3 0 1 8 3.5".
  for (int n = 1; n <= count; ++n)
    lines.push_back("atab " + std::to_string(n) + " 0 1 " + std::to_string(count) + " 3.5");
  ScriptFrontEnd fe(lines);
  Engine e(fe, all_commands());
  e.run();
  std::vector<std::optional<std::vector<std::pair<int, float>>>> result;
  // Points into the last element of result. Appending may move the elements, so it is set anew
  // after each append.
  std::vector<std::pair<int, float>>* current = nullptr;
  for (const std::string& l : fe.output) {
    EXPECT_EQ(l.find("ZVSYDC"), std::string::npos) << l;
    // The empty entry holds this centre's place, and the null pointer makes rows be skipped until
    // the next table heading.
    if (l == "ZVAWTB0123 - Stack overflow.") {
      result.emplace_back(std::nullopt);
      current = nullptr;
    } else if (l.rfind("I Distance / Angle I", 0) == 0) {
      result.emplace_back(std::vector<std::pair<int, float>>{});
      current = &*result.back();
    } else if (current && l.rfind("I    =", 0) == 0) {
      // Rows are read by fixed columns, so a change in the ATAB layout breaks this parsing.
      float d = std::stof(l.substr(6, 7));
      int target = std::stoi(l.substr(25, 4));
      current->emplace_back(target, d);
    }
  }
  for (auto& r : result)
    if (r) std::sort(r->begin(), r->end());
  return result;
}

using DistanceCrossCheck = InTempDir;

TEST_F(DistanceCrossCheck, AtabAgreesWithIndependentDistancesOnRealStructures) {
  std::vector<FixtureStructure> fixtures = read_fixtures();
  // Stops here if the fixture file was not found, as the loop below would otherwise pass without
  // comparing anything.
  ASSERT_GE(fixtures.size(), 20u);
  int compared = 0;
  for (const FixtureStructure& f : fixtures) {
    SCOPED_TRACE(f.name);
    auto got = atab_all(f);
    ASSERT_EQ(got.size(), f.atoms.size());
    for (size_t i = 0; i < got.size(); ++i) {
      const auto& want = f.distances[i];
      if (!got[i]) {
        // Too many neighbours is accepted as an answer only where the independent list has at
        // least 71; with 70 the test fails.
        EXPECT_GE(want.size(), 71u) << "centre " << i + 1;
        continue;
      }
      // Both lists are sorted by target, then distance, so equal sizes allow comparison by
      // position.
      ASSERT_EQ(got[i]->size(), want.size()) << "centre " << i + 1;
      for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ((*got[i])[k].first, want[k].first) << "centre " << i + 1;
        EXPECT_NEAR((*got[i])[k].second, want[k].second, 0.0005) << "centre " << i + 1;
      }
      // Centres that overflowed do not count towards the minimum checked at the end.
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace latix
