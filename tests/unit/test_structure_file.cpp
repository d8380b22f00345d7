// The structure file: executing what PUTC wrote on a fresh program gives back both structures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/structure_file.h"
#include "temp_dir.h"

namespace latix {
namespace {

namespace fs = std::filesystem;

using StructureFile = InTempDir;

void expect_same(const Structure& a, const Structure& b, int which) {
  SCOPED_TRACE("structure " + std::to_string(which));
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.cell.a, b.cell.a);
  EXPECT_EQ(a.cell.gamma, b.cell.gamma);
  for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(a.basis.a[i], b.basis.a[i], 1e-4f) << i;
  ASSERT_EQ(a.op_count, b.op_count);
  for (int k = 1; k <= a.op_count; ++k) EXPECT_EQ(a.op(k), b.op(k)) << k;
  ASSERT_EQ(a.atom_count, b.atom_count);
  for (int n = 1; n <= a.atom_count; ++n) {
    const Atom &x = a.atom(n), &y = b.atom(n);
    EXPECT_EQ(x.position(), y.position()) << n;
    EXPECT_EQ(x.r, y.r) << n;
    EXPECT_EQ(x.name, y.name) << n;
    EXPECT_EQ(x.ext, y.ext) << n;
    EXPECT_EQ(x.type, y.type) << n;
    EXPECT_EQ(a.atom(n).colour, b.atom(n).colour) << n;
  }
  EXPECT_EQ(a.codes, b.codes);
  EXPECT_EQ(a.view_centre, b.view_centre);
}

TEST_F(StructureFile, ExecutingWhatPutcWroteRebuildsBothStructures) {
  // A title full of apostrophes runs past column 80 once they are doubled.
  const std::string long_title =
      "t 'It''s ''quoted'' ''''''''''''''''''''''''''''''''''''''''''' ''''''''''";
  ScriptFrontEnd fe1({
      long_title,
      "z 4.913 4.913 5.405 90 90 120",
      "sy x,y,z",
      "sy -y,x-y,z+1/3",
      "sy -x+y,-x,z+2/3",
      "at .4697 0 0 .4 Si 1 2",
      "at .4135 .2669 .1191 .3 O' 1' 3",
      "atom 'x''y' '''' -.25 .125 2.5 .01 20",
      "aci 1 2",
      "aci 155502 356603",
      "ns 2",
      "t 'Second'",
      "z 4 5 6",
      "zbas 0 4 0 -5 0 0 0 0 6",
      "sy x,y,z",
      "sy -x,-y,-z",
      "ae 2",
      "at .5 .5 .5 .5 Cl 1 7",
      "aci 3",
      "aci 1 2",
      "ns 1",
      "putc both.lxf",
  });
  Engine e1(fe1);
  e1.run();
  ASSERT_EQ(e1.structures[1].atom_count, 3);

  ScriptFrontEnd fe2({"get both"});
  Engine e2(fe2);
  e2.run();
  for (size_t k = 0; k < 2; ++k)
    expect_same(e1.structures[k], e2.structures[k], static_cast<int>(k + 1));
  EXPECT_EQ(e1.structures[0].title.substr(0, 6), "It's '");
}

TEST(StructureFileLines, NamesAreQuotedInTheirFieldAndCodesGoSevenToALine) {
  Atom a;
  a.set_name("O'");
  a.ext = text4("1");
  EXPECT_EQ(name_field(a), "'O'''      '1   '    ");
  a.set_name("Si");
  EXPECT_EQ(name_field(a), "'Si  '     '1   '    ");
  EXPECT_EQ(name_field(a).size(), 21u);

  Structure s;
  for (int i = 1; i <= 8; ++i) s.codes.push_back(i * 200000 + 111001);
  std::vector<std::string> lines = code_section(s);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 15), "ACIM     155501");
  EXPECT_EQ(lines[0].size(), 75u);
  EXPECT_EQ(lines[1], "ACIM     855501");
}

TEST_F(StructureFile, DisplacementAxesAreWrittenAsTensorComponents) {
  ScriptFrontEnd fe(
      {"z 10 10 10", "spst 1", "at .1 .2 .3 .5 Si 1", "at .2 .2 .3 .5 Si 1", "at .3 .2 .3 .5 O 1"});
  Engine e(fe);
  e.run();
  Structure& s = e.structures[0];
  for (int n : {1, 2}) {
    s.atom(n).displacement.kind = 8;
    // rms displacements 0.1, 0.2 and 0.3 A along a, b and c
    s.atom(n).displacement.axes = {0.01f, 0, 0, 0, 0.02f, 0, 0, 0, 0.03f};
  }
  auto u = displacement_components(s, 1);
  const float want[6] = {0.01f, 0.04f, 0.09f, 0, 0, 0};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(u[i], want[i], 1e-6f) << i;
  // one TF line per Name and ext
  EXPECT_EQ(displacement_section(e, s),
            std::vector<std::string>{
                "TF 'Si  '     '1   '     0.01000 0.04000 0.09000 0.00000 0.00000 0.00000 8."});
  e.settings.tfl = 1;
  std::vector<std::string> atoms = atom_section(e, s, false);
  ASSERT_EQ(atoms.size(), 5u);
  EXPECT_EQ(atoms[1], "TL   0.010000  0.040000  0.090000  0.000000  0.000000  0.000000 8.");
}

TEST(StructureFileLines, ViewCentreIsWrittenOnlyWhenItIsNotTheOriginOrAtomOne) {
  Structure s;
  EXPECT_TRUE(view_centre_section(s, 0.01f).empty());
  s.view_centre = {0.5f, 0.5f, 0.505f};  // atom 1 sits at the centre of the cell at start
  EXPECT_EQ(view_centre_section(s, 0.01f), std::vector<std::string>{"K  1"});
  s.view_centre = {0.25f, 0, 0};
  EXPECT_EQ(view_centre_section(s, 0.01f),
            std::vector<std::string>{"PT    0.25000   0.00000   0.00000 ; KUP"});
}

}  // namespace
}  // namespace latix
