// SYAT: the space group of the atoms. Real structures of the shared CIFs, expanded to P1, moved
// by up to 0.002 A and put into other cells (tools/gen_atom_symmetry_fixtures.py, whose oracles
// are cctbx and spglib): the group found is the CIF's, and applied it leaves the CIF's
// independent atoms, one per orbit.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "spacegroup/determination.h"
#include "temp_dir.h"

namespace latix {
namespace {

struct Fixture {
  std::string name;
  int number = 0, independent = 0;
  std::string cell;
  std::vector<std::string> atoms;  // "x y z" and the element
  std::vector<std::string> elements;
};

std::vector<Fixture> load_fixtures() {
  std::ifstream in(LATIX_TEST_DATA_DIR "/atom_symmetry.txt");
  std::vector<Fixture> out;
  Fixture cur;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream is(line);
    std::string tag;
    is >> tag;
    if (tag == "STRUCTURE") {
      cur = Fixture{};
      is >> cur.name >> cur.number >> cur.independent;
    } else if (tag == "CELL") {
      cur.cell = line.substr(5);
    } else if (tag == "ATOM") {
      std::string el, x, y, z;
      is >> el >> x >> y >> z;
      cur.atoms.push_back(x + " " + y + " " + z);
      cur.elements.push_back(el);
    } else if (tag == "END") {
      out.push_back(cur);
    }
  }
  return out;
}

// The code RG loads for the standard setting the determination reports in.
int standard_code(int number) {
  if (has_two_origins(number) || (number >= 3 && number <= 15)) return number * 100 + 2;
  if (is_rhombohedral(number)) return number * 100 + 1;
  return number;
}

std::vector<std::string> structure_lines(const Fixture& f) {
  std::vector<std::string> lines{"z " + f.cell, "ae 2"};
  for (size_t i = 0; i < f.atoms.size(); ++i)
    lines.push_back("at " + f.atoms[i] + " .5 " + f.elements[i] + " " + std::to_string(i + 1));
  return lines;
}

class AtomSymmetry : public InTempDir {};

TEST_F(AtomSymmetry, RealStructuresInOtherCellsFindTheirGroupAndIndependentAtoms) {
  const std::vector<Fixture> fixtures = load_fixtures();
  ASSERT_GE(fixtures.size(), 10u);
  for (const Fixture& f : fixtures) {
    std::vector<std::string> lines = structure_lines(f);
    lines.push_back("syat 0.01 1");
    ScriptFrontEnd fe(lines);
    Engine e(fe, all_commands());
    e.run();
    const Structure& s = e.current();
    EXPECT_EQ(s.space_group_number, standard_code(f.number)) << f.name;
    EXPECT_EQ(s.atom_count - 2, f.independent) << f.name;  // atoms 1 and 2 are the origin's
    for (const std::string& out : fe.output) {
      EXPECT_EQ(out.rfind("ZV", 0) == 0 && out.rfind("ZVHMS0230", 0) != 0, false)
          << f.name << ": " << out;
      EXPECT_EQ(out.find("**** Error"), std::string::npos) << f.name << ": " << out;
    }
  }
}

// Without its option SYAT only reports; a structure without atoms, a tolerance out of range
// and an unknown option are refused, and nothing changes.
TEST_F(AtomSymmetry, ReportsOnlyAndRefusesBadInput) {
  const std::vector<std::string> salt{
      "z 5.64 5.64 5.64",    "hmso 2",  "hms fm-3m", "ae 2", "at 0 0 0 .5 Na 1",
      "at .5 .5 .5 .5 Cl 1", "mtri 3 4"};
  struct Case {
    std::vector<std::string> extra;
    const char* expected;  // a line the output holds
    bool applied;
  };
  const Case cases[] = {
      {{"syat .01"}, " no 225", false},
      {{"syat 0"}, "Command parameters incomplete or invalid.", false},
      {{"syat 2"}, "Command parameters incomplete or invalid.", false},
      {{"syat .01 3"}, "Command parameters incomplete or invalid.", false},
      {{"syat .01 1"}, " no 225", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = salt;
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    ScriptFrontEnd fe(lines);
    Engine e(fe, all_commands());
    e.run();
    bool seen = false;
    for (const std::string& out : fe.output)
      seen = seen || out.find(c.expected) != std::string::npos;
    EXPECT_TRUE(seen) << c.extra[0];
    EXPECT_EQ(e.current().space_group_number == 225, c.applied) << c.extra[0];
  }
  // Rock salt given in a lower group (Pm-3m, two sites of each element): its own group, one
  // atom of each element left.
  {
    ScriptFrontEnd fe({"z 5.64 5.64 5.64 ; hms pm-3m ; ae 2",
                       "at 0 0 0 .5 Na 1 ; at 0 .5 .5 .5 Na 2",
                       "at .5 .5 .5 .5 Cl 1 ; at .5 0 0 .5 Cl 2", "syat .01 1"});
    Engine e(fe, all_commands());
    e.run();
    EXPECT_EQ(e.current().space_group_number, 225);
    EXPECT_EQ(e.current().atom_count - 2, 2);
  }
  ScriptFrontEnd fe({"z 5 5 5", "syat .01"});
  Engine e(fe, all_commands());
  e.run();
  bool refused = false;
  for (const std::string& out : fe.output) refused = refused || out.find("ZVSFND") == 0;
  EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace latix
