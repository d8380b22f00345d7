// Finding molecules and cell contents and the cell outline: what FM, FZ and GNZL leave in the
// code list and the group list, on small structures and on CIF files of a molecular crystal and
// of a framework.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "chemistry/cell_outline.h"
#include "chemistry/molecule_finder.h"
#include "commands/chemistry_commands.h"
#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "model/cell.h"
#include "model/symmetry_text.h"
#include "temp_dir.h"

#ifndef LATIX_TEST_DATA_DIR
#define LATIX_TEST_DATA_DIR "tests/data"
#endif

namespace latix {
namespace {

struct Program {
  ScriptFrontEnd fe;
  Engine e;
  explicit Program(std::vector<std::string> lines) : fe(std::move(lines)), e(fe, all_commands()) {
    e.run();
  }
  const Structure& s() { return e.current(); }
  bool wrote(const std::string& text) {
    return std::any_of(fe.output.begin(), fe.output.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  // Lines and polygon edges sent to the canvas.
  size_t strokes() { return drawn(Primitive::kDrawTo) + drawn(Primitive::kAddPolygonPoint); }
  size_t drawn(Primitive kind) {
    return static_cast<size_t>(
        std::count_if(fe.primitives.begin(), fe.primitives.end(),
                      [kind](const PrimitiveCall& c) { return c.kind == kind; }));
  }
};

std::vector<std::string> cubic(float a) {
  return {
      "z " + std::to_string(a) + " " + std::to_string(a) + " " + std::to_string(a) + " 90 90 90",
      "sy x,y,z", "ae 2"};
}

TEST(CellOutline, WindowsSplitOffTheEdgeLengthsThatDiagonalsFallBetween) {
  using W = std::vector<std::array<float, 2>>;
  // a cube: the face diagonals lie beyond the edges
  EXPECT_EQ(edge_windows({5, 5, 5}, {7.07f, 8.66f}), (W{{4.985f, 5.015f}}));
  // a diagonal between the smallest and the middle edge, and one between middle and largest
  const W both = edge_windows({3, 6, 9}, {4.0f, 7.0f});
  ASSERT_EQ(both.size(), 3u);
  EXPECT_FLOAT_EQ(both[0][0], 2.985f);
  EXPECT_FLOAT_EQ(both[1][0], 5.985f);
  EXPECT_FLOAT_EQ(both[1][1], 6.015f);
  EXPECT_FLOAT_EQ(both[2][1], 9.015f);
  // a diagonal as long as an edge: the chain instead
  EXPECT_TRUE(edge_windows({5, 5, 5}, {5.01f}).empty());
}

TEST(CellOutline, RefusalsComeBackAsErrorCodesWithTheStructureKept) {
  Structure s;
  GroupList list;
  s.atom_count = 3;
  const int32_t range = error_code(Routine::GNZL, 38, kMsgAtomRange);
  EXPECT_EQ(add_cell_outline(s, list, 1, 4), range);
  EXPECT_EQ(add_cell_outline(s, list, 0, 1), range);
  EXPECT_TRUE(s.codes.empty());
  // room for seven corners only
  s.codes.assign(kMaxCodes - 7, make_code(3, 5, 5, 5, 1));
  EXPECT_EQ(add_cell_outline(s, list, 1, 2), error_code(Routine::GNZL, 44, kMsgParamsFull));
  EXPECT_EQ(s.codes.size(), static_cast<size_t>(kMaxCodes - 7));
  s.codes.clear();
  ASSERT_EQ(add_cell_outline(s, list, 1, 2), 0);
  EXPECT_EQ(s.codes.size(), 8u);
  EXPECT_FALSE(list.empty());
}

TEST_F(InTempDir, GnzlOnCubicAndRhombohedralCells) {
  auto lines = cubic(4);
  lines.insert(lines.end(), {"at 0 0 0 .1 A 1", "at .5 .5 .5 .1 B 1"});
  Program p(lines);
  ASSERT_TRUE(outline_cell(p.e, 3, 4));
  const Structure& s = p.s();
  ASSERT_EQ(s.codes.size(), 8u);
  // corners 1, 6, 7, 8 on atom 3, corners 2, 3, 4, 5 on atom 4
  for (size_t k : {0u, 5u, 6u, 7u}) EXPECT_EQ(code_atom(s.codes[k]), 3) << k;
  for (size_t k : {1u, 2u, 3u, 4u}) EXPECT_EQ(code_atom(s.codes[k]), 4) << k;
  EXPECT_EQ(s.codes[4], make_code(4, 6, 6, 6, 1));
  ASSERT_EQ(p.e.current_drawing().group_list.size(), 1u);
  const BondRule* r = p.e.current_drawing().group_list[0].as<BondRule>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(p.e.current_drawing().group_list[0].kind, 2);
  EXPECT_FLOAT_EQ(r->dmin, 3.985f);
  EXPECT_FLOAT_EQ(r->dmax, 4.015f);
  EXPECT_EQ(r->u1, 3);
  EXPECT_EQ(r->z2, 4);

  Program rh({"z 5 5 5 60 60 60", "sy x,y,z", "ae 2", "gnzl;"});
  ASSERT_EQ(rh.e.current_drawing().group_list.size(), 1u);
  const ChainRule* c = rh.e.current_drawing().group_list[0].as<ChainRule>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(rh.e.current_drawing().group_list[0].words(), 28);
  EXPECT_EQ(c->codes.size(), 21u);
  EXPECT_EQ(c->codes[1], make_code(2, 5, 5, 5, 1));
  EXPECT_EQ(c->codes[3], make_code(2, 6, 6, 5, 1));  // corner 8
  EXPECT_GT(rh.strokes(), 0u);                       // GNZL shows the outline at once
}

// Two molecules in P1: a C-C pair and a lone O; hydrogen atoms only with the option H.
std::vector<std::string> two_molecules() {
  auto l = cubic(10);
  l.insert(l.end(), {"at .1 .1 .1 .3 C 1", "at .25 .1 .1 .3 C 2", "at .1 .2 .1 .3 H 1",
                     "at .6 .6 .6 .3 O 1", "fmop 0"});
  return l;
}

TEST_F(InTempDir, FmFindsResiduesAndSelectsOne) {
  auto l = two_molecules();
  l.push_back("fm;");
  Program p(l);
  EXPECT_TRUE(p.wrote("  2 Residues found (  3 atoms)."));
  EXPECT_EQ(p.s().codes,
            (std::vector<int32_t>{identity_code(3), identity_code(4), identity_code(6)}));

  l = two_molecules();
  l.push_back("fm 0 h");
  Program h(l);
  EXPECT_TRUE(h.wrote("  2 Residues found (  4 atoms)."));

  l = two_molecules();
  l.push_back("fm 2");
  Program second(l);
  EXPECT_EQ(second.s().codes, (std::vector<int32_t>{identity_code(6)}));
  EXPECT_TRUE(second.wrote("  1 Residues found (  1 atoms)."));

  l = two_molecules();
  l.push_back("fm 5");
  Program missing(l);
  EXPECT_TRUE(missing.wrote("ZVGOML0560 - Residue Nr.  5 not found."));
  EXPECT_EQ(missing.s().codes.size(), 3u);
}

TEST_F(InTempDir, FmStopsAtTheSearchLimitAndReportsPolymers) {
  // a chain along a: every atom is bonded to its own translate
  Program chain({"z 1.5 8 8 90 90 90", "sy x,y,z", "ae 2", "at 0 0 0 .3 C 1", "fmop 0", "fm;"});
  EXPECT_TRUE(chain.wrote("Polymeric structure."));
  auto l = two_molecules();
  l.insert(l.end(), {"fmmc 1", "fm;"});
  Program limited(l);
  EXPECT_TRUE(limited.wrote("Search terminated.   2 atoms found."));
  EXPECT_TRUE(limited.wrote("Limit may be changed by 'FMMC'."));
}

TEST_F(InTempDir, AFourDigitCountOfAPolymerIsPartedFromTheSentence) {
  // a cubic net of a thousand atoms 2 A apart, drawn with the cell contents
  std::vector<std::string> l = {"z 20 20 20 90 90 90", "sy x,y,z", "ae 2"};
  for (int i = 0; i < 1000; ++i)
    l.push_back("at ." + std::to_string(i / 100) + " ." + std::to_string(i / 10 % 10) + " ." +
                std::to_string(i % 10) + " .3 C 1");
  l.insert(l.end(), {"fmmc 2000", "fz;"});
  Program net(l);
  const auto line = std::find_if(net.fe.output.begin(), net.fe.output.end(), [](const auto& t) {
    return t.rfind("Polymeric structure.", 0) == 0;
  });
  ASSERT_NE(line, net.fe.output.end());
  EXPECT_EQ(line->substr(20, 1), " ") << *line;
  EXPECT_NE(line->find(" atoms will be plotted."), std::string::npos) << *line;
  EXPECT_GE(std::stoi(line->substr(20)), 1000) << *line;
}

TEST_F(InTempDir, FmopWordsAndNumbers) {
  struct Case {
    std::string words;
    int32_t mask;
  };
  for (const Case& c : std::vector<Case>{{"0", 0},
                                         {"np", 27},
                                         {"nz ns", 7},
                                         {"nf f", 31},
                                         {"f nf", 30},
                                         {"xx na", 29},
                                         {"5", 5}}) {
    Program p({"fmop " + c.words});
    EXPECT_EQ(p.e.settings.fmop, c.mask) << c.words;
  }
  // without P the group list stays as it was
  auto l = two_molecules();
  l.insert(l.end(), {"pk 3 3", "fmop np", "fm;"});
  Program p(l);
  EXPECT_EQ(p.e.current_drawing().group_list.size(), 1u);
}

TEST_F(InTempDir, FmAndFzPrepareACompleteDrawingOfCifStructures) {
  const std::string dir = std::string(LATIX_TEST_DATA_DIR) + "/structures/cif/";
  // the tool-bar line right after loading: rules for the types and a picture
  Program button({"lcif '" + dir + "thpp.cif'", "fm;"});
  EXPECT_FALSE(button.e.current_drawing().group_list.empty());
  EXPECT_GT(button.strokes(), 0u);
  EXPECT_GT(button.drawn(Primitive::kFillPolygon), 0u);
  // a molecular crystal: the whole molecule of the asymmetric unit
  Program mol({"lcif '" + dir + "thpp.cif'", "fm;"});
  EXPECT_TRUE(mol.wrote("  1 Residues found ( 18 atoms)."));
  // a framework: quartz is one connected net
  Program net({"lcif '" + dir + "lt_quartz.cif'", "fm;"});
  EXPECT_TRUE(net.wrote("Polymeric structure."));
  // the cell contents with the outline
  Program cell({"lcif '" + dir + "lt_quartz.cif'", "fz;"});
  EXPECT_TRUE(cell.wrote("Polymeric structure."));
  EXPECT_GT(cell.strokes(), 0u);
}

// One crystal as a CIF (Name = element, ext = label) and as a SHELX file (Name = label): an
// anisotropic carbon pair, an isotropic oxygen and two hydrogen atoms in P21/c.
constexpr const char* kPairCif = R"(data_pair
_cell_length_a 5 _cell_length_b 6 _cell_length_c 7
_cell_angle_alpha 90 _cell_angle_beta 100 _cell_angle_gamma 90
loop_
_symmetry_equiv_pos_as_xyz
x,y,z
-x,y+1/2,-z+1/2
-x,-y,-z
x,-y+1/2,z+1/2
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
C1 C 0.25290 0.20000 0.21759 0.02
C2 C 0.55642 0.21667 0.23210 0.03
O1 O 0.65995 0.43333 0.24660 0.05
H1 H 0.18937 0.03333 0.20309 0.06
H2 H 0.84700 0.45000 0.27562 0.07
loop_
_atom_site_aniso_label
_atom_site_aniso_U_11
_atom_site_aniso_U_22
_atom_site_aniso_U_33
_atom_site_aniso_U_23
_atom_site_aniso_U_13
_atom_site_aniso_U_12
C1 0.02 0.03 0.01 0.001 0.002 -0.003
C2 0.03 0.02 0.04 -0.002 0.001 0.004
)";
constexpr const char* kPairRes = R"(TITL pair
CELL 0.71073 5 6 7 90 100 90
LATT 1
SYMM -X,0.5+Y,0.5-Z
SFAC C H O
UNIT 8 8 4
FVAR 1.0
C1    1    0.25290  0.20000  0.21759  11.00000  0.02 0.03 0.01 0.001 0.002 -0.003
C2    1    0.55642  0.21667  0.23210  11.00000  0.03 0.02 0.04 -0.002 0.001 0.004
O1    3    0.65995  0.43333  0.24660  11.00000  0.05
H1    2    0.18937  0.03333  0.20309  11.00000  0.06
H2    2    0.84700  0.45000  0.27562  11.00000  0.07
HKLF 4
END
)";

// Two primitive lists alike up to the last digits of single precision. With `ellipses` the
// outlines of ellipsoids may start at another corner and their principal ellipses at another
// point (both follow the axes to their last digit): polygons are then compared by their extent,
// lines by their kind.
void expect_same_primitives(const std::vector<PrimitiveCall>& a,
                            const std::vector<PrimitiveCall>& b, bool ellipses) {
  ASSERT_EQ(a.size(), b.size());
  auto near = [](float x, float y, float tolerance) {
    return std::fabs(x - y) <= tolerance * std::max(1.0f, std::fabs(x));
  };
  // lowest and highest x and y of the polygon starting at i
  auto extent = [](const std::vector<PrimitiveCall>& p, size_t i) {
    std::array<float, 4> e{1e30f, 1e30f, -1e30f, -1e30f};
    for (; i < p.size() &&
           (p[i].kind == Primitive::kStartPolygon || p[i].kind == Primitive::kAddPolygonPoint);
         ++i) {
      const Point2& q = std::get<Point2>(p[i].payload);
      e = {std::min(e[0], q.x), std::min(e[1], q.y), std::max(e[2], q.x), std::max(e[3], q.y)};
    }
    return e;
  };
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].kind, b[i].kind) << i;
    const bool point = a[i].kind == Primitive::kStartPolygon ||
                       a[i].kind == Primitive::kAddPolygonPoint ||
                       a[i].kind == Primitive::kMoveTo || a[i].kind == Primitive::kDrawTo;
    if (ellipses && a[i].kind == Primitive::kStartPolygon) {
      const auto ea = extent(a, i), eb = extent(b, i);
      for (size_t k = 0; k < 4; ++k)
        EXPECT_TRUE(near(ea[k], eb[k], 0.01f)) << "polygon " << i << ": " << ea[k] << " " << eb[k];
    }
    if (ellipses && point) continue;
    const std::vector<Word> wa = to_words(a[i]), wb = to_words(b[i]);
    ASSERT_EQ(wa.size(), wb.size()) << i;
    for (size_t k = 0; k < wa.size(); ++k) {
      if (wa[k].bits == wb[k].bits) continue;
      const float x = wa[k].as_real(), y = wb[k].as_real();
      EXPECT_TRUE(std::isnormal(x) && std::isnormal(y) && near(x, y, 1e-4f))
          << "primitive " << i << " word " << k << ": " << x << " " << y;
    }
  }
}

TEST_F(InTempDir, FmFzAndGnzlDrawACrystalFromCifAndShelxAlike) {
  {
    std::ofstream("pair.cif") << kPairCif;
    std::ofstream("pair.res") << kPairRes;
  }
  for (const char* command : {"fm;", "fz;", "gnzl;", "ortp 1 ; fm;"}) {
    SCOPED_TRACE(command);
    Program cif({"lcif 'pair.cif'", command});
    Program res({"sxl 'pair.res'", command});
    if (std::string(command) == "fm;") {
      // bonds C-C, O-C, O-O and the outlines of C and O (hydrogen takes no part)
      EXPECT_TRUE(res.wrote("  1 Residues found (  3 atoms)."));
      EXPECT_EQ(res.e.current_drawing().group_list.size(), 5u);
    }
    EXPECT_EQ(cif.e.current_drawing().group_list.size(), res.e.current_drawing().group_list.size());
    EXPECT_GT(res.drawn(Primitive::kFillPolygon), 0u);
    expect_same_primitives(cif.fe.primitives, res.fe.primitives,
                           std::string(command).find("ortp") != std::string::npos);
  }
}

// Two chains of three carbon atoms, each found in the order 1, 3, 2 (atom 2 bonds only to atom
// 3): a finished residue stands in order of its codes, the residue the search is in (stopped
// by the limit, or the one selected) in the order its atoms were found.
TEST(MoleculeFinder, FinishedResiduesStandInOrderTheCurrentOneAsFound) {
  Structure s;
  set_cell(s, {10, 10, 10, 90, 90, 90});
  s.op(++s.op_count) = parse_symop("x,y,z").op;
  const float x[3] = {0.10f, 0.40f, 0.25f};  // atoms 1, 2, 3 of a chain 1 - 3 - 2
  for (float y : {0.1f, 0.6f})
    for (float xi : x) {
      Atom& a = s.atom(++s.atom_count);
      a.set_position({xi, y, y});
      a.set_name("C");
    }
  const ModelState model;
  struct Case {
    int32_t res_no, limit;
    std::vector<int32_t> atoms;  // of the codes found, in order
    ResidueGrowth::Status status;
    int32_t residues;
  };
  for (const Case& c : std::vector<Case>{
           {0, 150, {1, 2, 3, 4, 5, 6}, ResidueGrowth::kDone, 2},
           {0, 5, {1, 2, 3, 4, 6, 5}, ResidueGrowth::kLimited, 2},
           {0, 2, {1, 3, 2}, ResidueGrowth::kLimited, 1},
           {1, 150, {1, 3, 2}, ResidueGrowth::kDone, 1},
           {2, 150, {4, 6, 5}, ResidueGrowth::kDone, 1},
       }) {
    Structure t = s;
    MoleculeRun run;
    run.n1 = 1;
    run.n2 = t.atom_count;
    const ResidueGrowth g =
        grow_residues(t, run, c.res_no, false, {model, GenerateRequest{}, {}, c.limit});
    std::vector<int32_t> atoms;
    for (int32_t code : t.codes) {
      EXPECT_EQ(code, identity_code(code_atom(code)));
      atoms.push_back(code_atom(code));
    }
    EXPECT_EQ(atoms, c.atoms) << "residue " << c.res_no << ", limit " << c.limit;
    EXPECT_EQ(g.status, c.status) << "residue " << c.res_no << ", limit " << c.limit;
    EXPECT_EQ(run.residues, c.residues) << "residue " << c.res_no << ", limit " << c.limit;
    EXPECT_FALSE(run.polymeric);
  }
}

}  // namespace
}  // namespace latix
