// The CIF and SHELX writers (SCIF, SXS) and the occupancy of atoms: values as CIF tokens, the
// lattice type and operations of SHELX files, occupancies read from both formats and kept by
// the structure file, the listing's column, the drawing's sector, and random structures written
// and read back by the program's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "core/format.h"
#include "engine/engine.h"
#include "formats/cif_export.h"
#include "formats/cif_import.h"
#include "formats/cif_tokenizer.h"
#include "formats/shelx_export.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "model/displacement.h"
#include "temp_dir.h"

using namespace latix;

namespace {

// An engine that has run the given lines.
struct Session {
  ScriptFrontEnd fe;
  Engine e{fe, all_commands()};
  explicit Session(std::vector<std::string> lines) : fe(std::move(lines)) { e.run(); }
  // How often a line was written (trailing blanks aside).
  int count(const std::string& text) const {
    return static_cast<int>(std::count_if(fe.output.begin(), fe.output.end(), [&](std::string l) {
      while (!l.empty() && l.back() == ' ') l.pop_back();
      return l == text;
    }));
  }
  bool wrote(const std::string& text) const { return count(text) > 0; }
};

std::vector<cif::Operation> operations(const Structure& s) {
  std::vector<cif::Operation> ops;
  for (int k = 1; k <= s.op_count; ++k) {
    cif::Operation op;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) op.w[r][c] = static_cast<int>(std::lround(s.op(k).w(r, c)));
      op.t[r] = s.op(k).t(r);
    }
    ops.push_back(op);
  }
  return ops;
}

TEST(CifValues, EveryTokenReadsBackAsItsValue) {
  struct Case {
    std::string value, token;
  };
  const Case cases[] = {
      {"Fe1", "Fe1"},
      {"two words", "'two words'"},
      {"it's", "it's"},          // a quote inside a word is part of it
      {"'quoted", "''quoted'"},  // a quote not before a blank stays inside '...'
      {"a 'b'", "\"a 'b'\""},
      {"it' s", "\"it' s\""},
      {"a' b\" c", "\n;a' b\" c\n;\n"},
      {";HELP", "';HELP'"},
      {"", "''"},
      {"?", "'?'"},
      {".", "'.'"},
      {"data_x", "'data_x'"},
      {"LOOP_", "'LOOP_'"},
      {"_tag", "'_tag'"},
      {"#1", "'#1'"},
      {"end'", "end'"},
      {"line\nbreak", "'line break'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string token = cif::value_token(c.value);
    EXPECT_EQ(token, c.token);
    std::vector<cif::Block> blocks;
    ASSERT_FALSE(cif::parse("data_x\n_v " + token + "\n_w 1\n", blocks));
    ASSERT_EQ(blocks.size(), 1u);
    std::string want = c.value;
    std::replace(want.begin(), want.end(), '\n', ' ');
    EXPECT_EQ(blocks[0].find({"_v"})->text, want);
    EXPECT_EQ(blocks[0].find({"_w"})->text, "1");
  }
}

TEST(CifLabels, ElementsAndLabelsFromNameAndExt) {
  struct Case {
    const char *name, *ext, *element, *label;
  };
  const Case cases[] = {
      {"Sn", "Sn1", "Sn", "Sn1"},  // as the CIF reader makes atoms
      {"C12A", "", "C", "C12A"},   // as the SHELX reader makes them (type C)
      {"CL", "2", "Cl", "CL2"},   {"O", "", "O", "O"}, {"", "", "X", "Q7"}, {"Xx", "1", "X", "Xx1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Atom a;
    a.set_name(c.name);
    if (std::string(c.name) == "C12A") a.type = text4("C");
    a.ext = text4(c.ext);
    EXPECT_EQ(cif::element_symbol(a), c.element);
    EXPECT_EQ(cif::atom_label(a, 7), c.label);
  }
}

// LATT and SYMM of each group give back its operations: the centrings of the lattice type, the
// inversion of a positive type, and the listed operations.
TEST(ShelxLattice, TypeAndListedOperationsGenerateTheGroup) {
  struct Case {
    const char* symbol;
    const char* cell;
    int latt;
    size_t symm;
  };
  const Case cases[] = {
      {"p1", "z 5 6 7 80 85 95", -1, 0},
      {"p-1", "z 5 6 7 80 85 95", 1, 0},
      {"p21/c", "z 5 6 7 90 100 90", 1, 1},
      {"c2/c", "z 5 6 7 90 100 90", 7, 1},
      {"p212121", "z 5 6 7", -1, 3},
      {"fm-3m", "z 5 5 5", 4, 23},
      {"i41/amd", "z 5 5 7", 2, 7},
      {"r-3", "z 5 5 7 90 90 120", 3, 2},
      {"p63/mmc", "z 5 5 7 90 90 120", 1, 11},
      {"a2", "z 5 6 7 90 100 90", -5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    Session s({c.cell, "hmso 2", std::string("hms '") + c.symbol + "'"});
    const Structure& st = s.e.current();
    ASSERT_GT(st.op_count, 0);
    const LatticeOperations l = lattice_operations(st);
    EXPECT_EQ(l.latt, c.latt);
    EXPECT_EQ(l.symm.size(), c.symm);
    // The file read back by the program's reader has the group's operations.
    Session back({c.cell, "hmso 2", std::string("hms '") + c.symbol + "'", "at .1 .2 .3 .4 Si 1",
                  "sxs g.ins", "ns 2", "open 1 'g.ins'", "sxl"});
    EXPECT_TRUE(cif::same_operation_set(operations(back.e.current()), operations(st)))
        << back.e.current().op_count << " against " << st.op_count;
  }
}

TEST(ShelxLattice, SitesCountTheOperationsThatKeepThem) {
  Session s({"z 5 5 5", "hmso 2", "hms 'fm-3m'"});
  const Structure& st = s.e.current();
  struct Case {
    Vec3 x;
    int order;
  };
  // (a centring moves every point: only operations of the point group keep one)
  const Case cases[] = {{{0, 0, 0}, 48},         {{0.25f, 0.25f, 0.25f}, 24}, {{0.5f, 0, 0}, 48},
                        {{0.1f, 0.1f, 0.1f}, 6}, {{0.11f, 0.23f, 0.41f}, 1},  {{1, -1, 2}, 48}};
  for (const Case& c : cases) EXPECT_EQ(site_symmetry_order(st, c.x), c.order);
  Structure none;
  none.op_count = 0;
  EXPECT_EQ(site_symmetry_order(none, {0, 0, 0}), 1);
}

class Occupancy : public InTempDir {};

TEST_F(Occupancy, CifGivesTheOccupanciesBelowOne) {
  {
    std::FILE* f = std::fopen("occ.cif", "w");
    std::fputs(
        "data_occ\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
        "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n"
        "Fe1 Fe 0 0 0 0.5(2)\nMn1 Mn 0 0 0 .5\nO1 O .1 .2 .3 1.0\nO2 O .2 .2 .3 1.02\n"
        "O3 O .3 .2 .3 ?\nO4 O .4 .2 .3 0.0\nO5 O .5 .2 .3 -0.1\n",
        f);
    std::fclose(f);
  }
  Session s({"open 1 'occ.cif'", "lcif"});
  const Structure& st = s.e.current();
  ASSERT_EQ(st.atom_count, 9);
  const float want[] = {0.5f, 0.5f, 1, 1, 1, 0, 0};
  for (int n = 3; n <= 9; ++n) EXPECT_EQ(st.atom(n).occupancy, want[n - 3]) << n;
}

TEST_F(Occupancy, ShelxFactorsAndFreeVariablesOverTheSiteOrder) {
  {
    std::FILE* f = std::fopen("occ.ins", "w");
    std::fputs(
        "TITL occ\nCELL 0.71073 5 5 7 90 90 90\nLATT 1\nSYMM -X, -Y, Z\nSFAC Fe Mn O\n"
        "FVAR 1.0 0.3\n"
        "FE1 1 0.1 0.2 0.3 21 0.02\n"     // fv(2): 0.3
        "MN1 2 0.1 0.2 0.3 -21 0.02\n"    // 1 - fv(2): 0.7
        "O1  3 0 0 0.25 10.5 0.02\n"      // on the twofold axis: full
        "O2  3 0 0 0.3 10.25 0.02\n"      // on the axis: a half
        "O3  3 0.1 0.3 0.2 10.25 0.02\n"  // general: a quarter
        "O4  3 0.2 0.3 0.2 11 0.02\nO5 3 0.3 0.3 0.2\nHKLF 4\nEND\n",
        f);
    std::fclose(f);
  }
  Session s({"open 1 'occ.ins'", "sxl"});
  const Structure& st = s.e.current();
  ASSERT_EQ(st.atom_count, 9);
  const float want[] = {0.3f, 0.7f, 1, 0.5f, 0.25f, 1, 1};
  for (int n = 3; n <= 9; ++n) EXPECT_NEAR(st.atom(n).occupancy, want[n - 3], 1e-6) << n;
}

TEST_F(Occupancy, StructureFileKeepsItAndOnlyPartlyFilledSitesAddALine) {
  Session s({"z 5 6 7", "at .1 .2 .3 .4 Fe 1", "bes .5", "at .1 .2 .3 .4 Mn 1", "bes 0.5",
             "at .5 .5 .5 .4 O 1", "at .6 .5 .5 .4 O 2", "bes .333333", "bes 1.5", "bes -1",
             "putc a.lxf"});
  EXPECT_TRUE(s.wrote("ZVFNIN 381 - One number out of range."));
  Session loaded({"get a", "putc b.lxf"});
  const std::string a = slurp("a.lxf");
  EXPECT_EQ(a, slurp("b.lxf"));
  size_t lines = 0;
  for (size_t at = a.find("\nBES"); at != std::string::npos; at = a.find("\nBES", at + 1)) ++lines;
  EXPECT_EQ(lines, 3u) << a;
  EXPECT_NE(
      a.find("ATOM (   1) 'Fe  '     '1   '      0.100000  0.200000  0.300000    0.4000    0\n"
             "BES  0.500000\nATOM (   2)"),
      std::string::npos)
      << a;
  const Structure& st = loaded.e.current();
  ASSERT_EQ(st.atom_count, 4);
  EXPECT_EQ(st.atom(1).occupancy, 0.5f);
  EXPECT_EQ(st.atom(3).occupancy, 1.0f);
  EXPECT_NEAR(st.atom(4).occupancy, 0.333333f, 1e-7);
  // No atom yet: nothing to set.
  Session empty({"bes .5"});
  EXPECT_TRUE(empty.wrote("ZVFNIN 380 - Missing atoms."));
}

TEST_F(Occupancy, ListingsShowTheColumnOnlyWhenASiteIsPartlyFilled) {
  Session full({"z 5 6 7", "at .1 .2 .3 .4 Fe 1", "oa 1 1"});
  EXPECT_TRUE(full.wrote("   No  Name          x         y         z         r    Clrpnt WN"));
  EXPECT_TRUE(full.wrote("    1  Fe  1     0.100000  0.200000  0.300000   0.4000       0 FE"));
  Session part(
      {"z 5 6 7", "at .1 .2 .3 .4 Fe 1", "bes .5", "at .2 .2 .3 .4 O 1", "oa 1 2", "oas 2"});
  EXPECT_TRUE(
      part.wrote("   No  Name          x         y         z         r    Clrpnt WN       Occ"));
  EXPECT_TRUE(
      part.wrote("    1  Fe  1     0.100000  0.200000  0.300000   0.4000       0 FE    0.5000"));
  EXPECT_EQ(
      part.count("    2  O   1     0.200000  0.200000  0.300000   0.4000       0 O     1.0000"), 2);
}

TEST_F(Occupancy, AtomsSharingASiteAreBothGenerated) {
  // Any atom at a position counts as a duplicate (GLP 1), but two atoms that each fill the site
  // in part are both kept; a full atom over another is still dropped.
  for (const bool partial : {true, false}) {
    SCOPED_TRACE(partial);
    std::vector<std::string> lines = {"z 4 4 4", "sy x,y,z", "sy -x,-y,-z", "at .5 .5 .5 .1 Cen 1",
                                      "at 0 0 0 .4 Fe 1"};
    if (partial) lines.emplace_back("bes .5");
    lines.emplace_back("at 0 0 0 .4 Mn 1");
    if (partial) lines.emplace_back("bes .5");
    lines.insert(lines.end(), {"nglp .01", "atb 1 2 3 .5 .5 .5"});
    Session s(lines);
    const Structure& st = s.e.current();
    int fe = 0, mn = 0;
    for (int32_t code : st.codes) {
      fe += code_atom(code) == 2;
      mn += code_atom(code) == 3;
    }
    EXPECT_GT(fe, 0);
    if (partial)
      EXPECT_EQ(mn, fe);
    else
      EXPECT_EQ(mn, 0);
  }
}

// A partly filled atom: the fill covers the sector of its occupancy, from the centre over the
// first corners; full atoms stay one filled polygon.
TEST(OccupancyDrawing, TheFillIsASectorOfTheOutline) {
  Session s({"z 10 10 10", "sy x,y,z", "at 0 0 0 .5 A 1", "at .2 0 0 .5 B 1", "bes .25",
             "at 0 .2 0 .5 C 1", "aci 1 3", "atf 1 15 3 15 0 15 3 1000 0 15 3 4 0 8 0 0 0 90",
             "pk 1 3 36", "h 0", "bf", "epu"});
  const auto& calls = s.fe.primitives;
  std::vector<std::vector<Point2>> polygons;
  for (const PrimitiveCall& c : calls) {
    if (c.kind == Primitive::kStartPolygon) polygons.push_back({*c.get<Point2>()});
    if (c.kind == Primitive::kAddPolygonPoint) polygons.back().push_back(*c.get<Point2>());
  }
  ASSERT_EQ(polygons.size(), 3u);
  std::vector<size_t> sizes;
  for (const auto& p : polygons) sizes.push_back(p.size());
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<size_t>{11, 36, 36}));
  // The sector: the centre, then ten corners, a quarter of the way round the outline.
  const auto it = std::find_if(polygons.begin(), polygons.end(),
                               [](const std::vector<Point2>& p) { return p.size() == 11; });
  ASSERT_NE(it, polygons.end());
  const std::vector<Point2>& sector = *it;
  const float rho = s.e.drawing.scale * 0.5f;
  for (size_t k = 1; k < sector.size(); ++k)
    EXPECT_NEAR(std::hypot(sector[k].x - sector[0].x, sector[k].y - sector[0].y), rho, 1e-3);
  EXPECT_NEAR(std::atan2(sector[10].y - sector[0].y, sector[10].x - sector[0].x) -
                  std::atan2(sector[1].y - sector[0].y, sector[1].x - sector[0].x),
              kPi / 2, 1e-3);
}

// Random structures written by SCIF and SXS and read back by LCIF and SXL.
struct RandomCrystal {
  std::mt19937& rng;
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
  static std::string text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
  }
  std::vector<std::string> lines() {
    static const char* const groups[][2] = {
        {"p1", "80 85 95"},    {"p-1", "80 85 95"},  {"p21/c", "90 100 90"},  {"c2/c", "90 100 90"},
        {"fm-3m", "90 90 90"}, {"r-3", "90 90 120"}, {"i41/amd", "90 90 90"}, {"pnma", "90 90 90"}};
    static const char* const elements[] = {"Fe", "O", "Si", "Cl", "C", "N", "Mn", "Sn"};
    const int g = pick(0, 7);
    const std::string angles = groups[g][1];
    const bool square =
        std::string(groups[g][0]) == "fm-3m" || groups[g][0][0] == 'i' || angles == "90 90 120";
    const double a = real(3, 20), c = real(3, 20);
    std::vector<std::string> out = {
        "t 'random'",
        "z " + text(a) + " " + text(square ? a : real(3, 20)) + " " +
            text(angles == "90 90 90" && groups[g][0][0] == 'f' ? a : c) + " " + angles,
        "hmso 2", std::string("hms '") + groups[g][0] + "'"};
    const int atoms = pick(1, 12);
    for (int n = 0; n < atoms; ++n) {
      const char* e = elements[pick(0, 7)];
      out.push_back(std::string("atom ") + e + " '" + e + std::to_string(n + 1) + "' " +
                    text(real(-1, 1)) + " " + text(real(-1, 1)) + " " + text(real(-1, 1)) + " .3");
      if (pick(0, 2) == 0) out.push_back("bes " + text(std::round(real(0, 1) * 1000) / 1000));
      switch (pick(0, 2)) {
        case 0: break;
        case 1: out.push_back("tl " + text(real(0.5, 5)) + " 0 0 0 0 0 6"); break;
        default: {
          // U = L L^T + a small sphere: positive definite.
          double l[6];
          for (double& x : l) x = real(-0.1, 0.1);
          const double u11 = l[0] * l[0] + 0.005, u22 = l[1] * l[1] + l[3] * l[3] + 0.005,
                       u33 = l[2] * l[2] + l[4] * l[4] + l[5] * l[5] + 0.005;
          const double u12 = l[0] * l[3], u13 = l[0] * l[4], u23 = l[3] * l[4] + l[1] * l[5];
          out.push_back("tl " + text(u11) + " " + text(u22) + " " + text(u33) + " " + text(u12) +
                        " " + text(u13) + " " + text(u23) + " 8");
        }
      }
    }
    return out;
  }
};

class ExportRoundTrip : public InTempDir {};

TEST_F(ExportRoundTrip, RandomStructuresReadBackByTheProgramsReaders) {
  std::mt19937 rng(20261218);
  RandomCrystal random{rng};
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE("structure " + std::to_string(i));
    std::vector<std::string> lines = random.lines();
    const std::string setup = [&] {
      std::string t;
      for (const std::string& l : lines) t += l + "\n";
      return t;
    }();
    SCOPED_TRACE(setup);
    lines.insert(lines.end(), {"scif r.cif", "sxs r.ins", "ns 2", "open 1 'r.cif'", "lcif"});
    Session s(lines);
    // (no error; the symbol's note on the setting chosen aside)
    for (const std::string& line : s.fe.output)
      if (line.rfind("ZVHMS0230", 0) != 0) EXPECT_EQ(line.find("ZV"), std::string::npos) << line;
    Session x({"open 1 'r.ins'", "sxl"});
    const Structure& orig = s.e.structures[0];
    for (const Structure* back : {&s.e.structures[1], &x.e.current()}) {
      const bool from_cif = back == &s.e.structures[1];
      SCOPED_TRACE(from_cif ? "CIF" : "SHELX");
      for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(back->cell.words()[k], orig.cell.words()[k], 1e-5 * orig.cell.words()[k]);
      EXPECT_TRUE(cif::same_operation_set(operations(*back), operations(orig)))
          << back->op_count << " against " << orig.op_count;
      // (the readers keep slots 1 and 2 for the origin and null atoms)
      ASSERT_EQ(back->atom_count, orig.atom_count + 2);
      for (int n = 1; n <= orig.atom_count; ++n) {
        const Atom &a = orig.atom(n), &b = back->atom(n + 2);
        SCOPED_TRACE(to_string(a.name) + to_string(a.ext));
        if (from_cif) {
          EXPECT_EQ(b.name, a.name);
          EXPECT_EQ(b.ext, a.ext);
        }
        EXPECT_EQ(b.type, a.type);
        for (size_t k = 0; k < 3; ++k) {
          const double d = b.position()[k] - a.position()[k];
          EXPECT_NEAR(d, from_cif ? 0 : std::round(d), 1e-6) << k;
        }
        // SHELX: a factor of five decimals over the site's order.
        EXPECT_NEAR(b.occupancy, a.occupancy, from_cif ? 6e-6 : 2e-4);
        if (!from_cif && a.displacement.kind != kDisplacementAxesHeld) {
          // SHELX atom lines carry a U: an atom without one gets the start value 0.05.
          EXPECT_NEAR(cif::u_equivalent(*back, n + 2), 0.05, 1e-6);
          continue;
        }
        EXPECT_EQ(b.displacement.kind, a.displacement.kind);
        if (a.displacement.kind != kDisplacementAxesHeld) continue;
        const auto ua = displacement_components(orig, n);
        const auto ub = displacement_components(*back, n + 2);
        for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(ub[k], ua[k], 1.5e-5) << "U" << k;
      }
    }
  }
}

// Texts of the file are data: a title or label with quotes, ';' and line ends loads back as
// text and runs nothing.
TEST_F(ExportRoundTrip, TitlesAndLabelsCannotStartCommands) {
  Session s({"t 'x''; echo ''INJECTED'' ;\" y'", "z 5 6 7", "hms 'p-1'",
             "atom 'O' ''';ECH' .1 .2 .3 .3", "atom 'C' ';h\"' .2 .2 .3 .3",
             "atom 'N' ' '' ' .3 .2 .3 .3", "scif j.cif", "sxs j.ins", "ns 2", "open 1 'j.cif'",
             "lcif"});
  Session x({"open 1 'j.ins'", "sxl"});
  for (const auto* out : {&s.fe.output, &x.fe.output})
    for (const std::string& line : *out) {
      EXPECT_NE(line.find_first_not_of(' '), line.find("INJECTED")) << line;  // no ECHO ran
      EXPECT_EQ(line.find("ZV"), std::string::npos) << line;
    }
  const Structure& cif = s.e.structures[1];
  ASSERT_EQ(cif.atom_count, 5);
  EXPECT_EQ(to_string(cif.atom(3).ext), "O';E");
  EXPECT_EQ(to_string(cif.atom(4).ext), "C;h\"");
  EXPECT_EQ(to_string(cif.atom(5).ext), "N'  ");
  const Structure& ins = x.e.current();
  ASSERT_EQ(ins.atom_count, 5);
  EXPECT_EQ(ins.title.substr(0, 30), "x'; echo 'INJECTED' ;\" y      ");
}

}  // namespace
