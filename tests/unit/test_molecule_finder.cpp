// Finding molecules and cell contents and the cell outline: what FM, FZ and GNZL leave in the
// code list and the group list, on small structures and on CIF files of a molecular crystal and
// of a framework.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/cell_outline.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "temp_dir.h"

#ifndef LATIX_TEST_DATA_DIR
#define LATIX_TEST_DATA_DIR "tests/data"
#endif

namespace latix {
namespace {

struct Program {
  ScriptFrontEnd fe;
  Engine e;
  explicit Program(std::vector<std::string> lines) : fe(std::move(lines)), e(fe) { e.run(); }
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
  ASSERT_EQ(s.group_list.size(), 1u);
  const BondRule* r = s.group_list[0].as<BondRule>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(s.group_list[0].kind, 2);
  EXPECT_FLOAT_EQ(r->dmin, 3.985f);
  EXPECT_FLOAT_EQ(r->dmax, 4.015f);
  EXPECT_EQ(r->u1, 3);
  EXPECT_EQ(r->z2, 4);

  Program rh({"z 5 5 5 60 60 60", "sy x,y,z", "ae 2", "gnzl;"});
  ASSERT_EQ(rh.s().group_list.size(), 1u);
  const ChainRule* c = rh.s().group_list[0].as<ChainRule>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(rh.s().group_list[0].words(), 28);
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
  EXPECT_EQ(p.s().group_list.size(), 1u);
}

TEST_F(InTempDir, FmAndFzPrepareACompleteDrawingOfCifStructures) {
  const std::string dir = std::string(LATIX_TEST_DATA_DIR) + "/structures/cif/";
  // the tool-bar line right after loading: rules for the types and a picture
  Program button({"lcif '" + dir + "thpp.cif'", "fm;"});
  EXPECT_FALSE(button.s().group_list.empty());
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

}  // namespace
}  // namespace latix
