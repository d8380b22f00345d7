// Measurements on codes checked against values worked out here from the cell constants in
// double precision (L, W, TW, EW, MDM), their edge cases and refusals, the atom at the point
// register, the reference cells, and the reduced cells checked against cctbx's reduction
// (tests/data/niggli_cells.txt, written by tools/gen_niggli_fixtures.py).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/calls.h"
#include "editing_program.h"
#include "model/lattice_reduction.h"
#include "temp_dir.h"
#include "triclinic_cell.h"

namespace latix {
namespace {

double angle(const D3& u, const D3& w) {
  return std::acos(dotp(u, w) / std::sqrt(dotp(u, u) * dotp(w, w))) * 180 / 3.14159265358979323846;
}
// The last number of a line.
double last_number(const std::string& line) {
  std::istringstream in(line.substr(line.find_last_of(" (") + 1));
  double v = 0;
  in >> v;
  return v;
}

const std::vector<D3> kSites = {
    {.1, .2, .3}, {.4, .1, .2}, {.3, .5, .1}, {.2, .3, .6}, {.35, .45, .5}};

std::vector<std::string> triclinic(std::vector<std::string> more) {
  std::vector<std::string> lines = triclinic_lines(kSites);
  lines.push_back("aci 3 7");
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

TEST_F(InTempDir, MeasurementsAgreeWithTheCellWorkedOutHere) {
  EditingProgram p(triclinic(
      {"l 3 4", "w 3 4 5", "tw 3 4 5 6", "ew 3 4 5 4 5 6", "mdm 3 4 5 7 0 3", "wvp 3 4 5 6"}));
  p.run();
  const Frame f(5, 6, 7, 80, 85, 95);
  std::vector<D3> x;
  for (const D3& s : kSites) x.push_back(f.at(s));
  const double d34 = std::sqrt(dotp(sub(x[1], x[0]), sub(x[1], x[0])));
  EXPECT_NEAR(last_number(p.line_with("D: ")), d34, 2e-5);
  std::string w_line;
  for (const std::string& l : p.fe.output)
    if (w_line.empty() && l.rfind("A: ", 0) == 0) w_line = l;
  EXPECT_NEAR(last_number(w_line), angle(sub(x[0], x[1]), sub(x[2], x[1])), 0.006);
  // Torsion: the signed angle, and the 0..360 form.
  const D3 n1 = crossp(sub(x[1], x[0]), sub(x[1], x[2])),
           n2 = crossp(sub(x[2], x[1]), sub(x[2], x[3]));
  double tau = angle(n1, n2);
  if (dotp(n1, sub(x[2], x[3])) < 0) tau = -tau;
  EXPECT_NEAR(last_number(p.line_with(" Torsion ")), tau, 0.006);
  EXPECT_NEAR(last_number(p.line_with(" angle ")), tau < 0 ? 360 + tau : tau, 0.006);
  const D3 m1 = crossp(sub(x[1], x[0]), sub(x[1], x[2])),
           m2 = crossp(sub(x[2], x[1]), sub(x[2], x[3]));
  EXPECT_NEAR(last_number(p.line_with("   C   2")), angle(m1, m2), 0.006);  // EW
  // MDM: every pair of list entries with one atom in 3..4 and the other in 5..7 within 0..3 A.
  std::vector<double> d;
  for (size_t i = 0; i < x.size(); ++i)
    for (size_t j = i + 1; j < x.size(); ++j) {
      const bool iu = i < 2, ju = j < 2;
      if (iu == ju) continue;
      const double v = std::sqrt(dotp(sub(x[j], x[i]), sub(x[j], x[i])));
      if (v <= 3) d.push_back(v);
    }
  double mean = 0, sq = 0;
  for (double v : d) mean += v;
  mean /= static_cast<double>(d.size());
  for (double v : d) sq += (v - mean) * (v - mean);
  const std::string mdm = p.line_with(" distances. Mean:");
  EXPECT_EQ(std::stoi(mdm.substr(0, 4)), static_cast<int>(d.size())) << mdm;
  EXPECT_NEAR(std::stod(mdm.substr(mdm.find("Mean:") + 5, 10)), mean, 2e-5) << mdm;
  EXPECT_NEAR(last_number(mdm), std::sqrt(sq / static_cast<double>(d.size() - 1)), 2e-5) << mdm;
  EXPECT_NEAR(last_distance(p.e), mean, 2e-5);
  // WVP: between 4 -> 3 and 5 -> 6.
  EXPECT_NEAR(last_number(p.line_with("        C   3")), angle(sub(x[0], x[1]), sub(x[3], x[2])),
              0.006);
}

TEST_F(InTempDir, MeasurementLinesAndTheirEdgeCases) {
  // A cube with a square 3-4-5-6 in the plane z = .1, atom 7 above 3 and atom 8 below 6.
  EditingProgram p({"z 10 10 10 90 90 90",
                    "sy x,y,z",
                    "at 0 0 0 .1 Q 1",
                    "at 0 0 0 .1 Q 2",
                    "at .1 .1 .1 .3 A 1",
                    "at .25 .1 .1 .3 B 1",
                    "at .25 .25 .1 .3 C 1",
                    "at .1 .25 .1 .3 D 1",
                    "at .1 .1 .3 .3 E 1",
                    "aci 3 7",
                    "l 3 4",
                    "al 2 0",
                    "tw 3 4 5 6",
                    "tw 7 4 5 6",
                    "wve 3 7",
                    "mdm 3 3 4 4 1 2",
                    "w 3 3 4",
                    "ew 3 4 5 6 6 6",
                    "tw 3 4 5",
                    "lgc 4 5 6; w 3 0 0",
                    "pt .5 .5 .5",
                    "aa;",
                    "aa Xx",
                    "aa Yy Zz 0.7 3"});
  p.run();
  EXPECT_TRUE(p.wrote("D: A   1    (    355501) B   1    (    455501)    1.50000"));
  EXPECT_TRUE(p.wrote("Result:   3.00000"));
  EXPECT_FLOAT_EQ(last_distance(p.e), 1.5f);  // MDM's single pair
  EXPECT_FLOAT_EQ(macro_comparison_value(p.e), 3.0f);
  EXPECT_TRUE(p.wrote(" Torsion     A   1    -  B   1    -  C   1    -  D   1         0.00"));
  EXPECT_TRUE(p.wrote(" angle     (    355501) (    455501) (    555501) (    655501) (   0.00)"));
  EXPECT_TRUE(p.wrote(" Torsion     E   1    -  B   1    -  C   1    -  D   1       -53.13"));
  EXPECT_TRUE(p.wrote(" angle     (    755501) (    455501) (    555501) (    655501) ( 306.87)"));
  EXPECT_TRUE(p.wrote("Angle:   90.00"));
  EXPECT_TRUE(p.wrote("   1 distances. Mean:   1.50000 Sigma: 100.00000"));
  int coplanar = 0, incomplete = 0;
  for (const std::string& l : p.fe.output) {
    coplanar += l.find("Zero vector or vectors coplanar.") != std::string::npos;
    incomplete += l.find("Command parameters incomplete or invalid.") != std::string::npos;
  }
  EXPECT_EQ(coplanar, 2);    // W with cz = c1, EW with a zero normal
  EXPECT_EQ(incomplete, 1);  // TW with three codes
  // W 3 0 0 takes codes 2 and 3 of the group for the second and third answers.
  EXPECT_TRUE(
      p.wrote("A: A   1    (    355501) C   1    (    555501) D   1    (    655501)   45.00"));
  // AA: new atoms at the point register with the defaults; no = 3 writes over atom 3.
  const Structure& s = p.s();
  ASSERT_EQ(s.atom_count, 9);
  EXPECT_EQ(atom_label(s.atom(8)), "UNDEFINI");
  EXPECT_EQ(atom_label(s.atom(9)), "Xx      ");
  EXPECT_FLOAT_EQ(s.atom(8).r, 0.3f);
  EXPECT_EQ(atom_label(s.atom(3)), "Yy  Zz  ");
  EXPECT_FLOAT_EQ(s.atom(3).r, 0.7f);
  for (int n : {3, 8, 9})
    for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(s.atom(n).position()[i], 0.5f) << n;
}

TEST_F(InTempDir, TorsionOfFourPointsInAPlane) {
  // Cis (p1 and p4 on the same side of p2-p3) is 0, trans is 180.
  EditingProgram p({"z 10 10 10 90 90 90", "sy x,y,z", "at 0 0 0 .1 Q 1", "at 0 0 0 .1 Q 2",
                    "at .1 .2 .1 .3 A 1", "at .1 .1 .1 .3 B 1", "at .2 .1 .1 .3 C 1",
                    "at .2 .2 .1 .3 D 1", "at .2 0 .1 .3 E 1", "tw 3 4 5 6", "tw 3 4 5 7"});
  p.run();
  EXPECT_TRUE(p.wrote("0.00)"));
  EXPECT_TRUE(p.wrote("180.00)"));
}

TEST_F(InTempDir, ReferenceCellsAndTheTransformationBetweenThem) {
  EditingProgram p({"dza 5.43 0 0 90 90 90 F", "dzb 3.83959 0 0 60 60 60 P", "ozab", "vzab",
                    "dzb 4.5 0 0 60 60 60 P", "vzab", "z 4 5 6 90 90 90", "lz 1 c", "dzb 7", "lz 4",
                    "dza 5 5 5 90 90 90 X", "lz 5"});
  p.run();
  EXPECT_TRUE(p.wrote("A:  5.4300  5.4300  5.4300    90.00    90.00    90.00 F Vol:    160.10"));
  EXPECT_TRUE(p.wrote("B:  3.8396  3.8396  3.8396    60.00    60.00    60.00 P Vol:     40.03"));
  EXPECT_TRUE(p.wrote("Transformation B-> A"));
  EXPECT_TRUE(p.wrote("No solution found."));
  EXPECT_EQ(p.e.editing.cells[0].lattice, 'C');
  EXPECT_FLOAT_EQ(p.e.editing.cells[0].cell.b, 5.0f);
  EXPECT_FLOAT_EQ(p.s().cell.a, 7.0f);  // LZ 4 made B the current cell
  int refused = 0;
  for (const std::string& l : p.fe.output)
    refused += l.find("Command parameters incomplete or invalid.") != std::string::npos;
  EXPECT_EQ(refused, 2);
}

TEST(LatticeReduction, MatchesCctbxNiggliCells) {
  std::ifstream in(std::string(LATIX_TEST_DATA_DIR) + "/niggli_cells.txt");
  ASSERT_TRUE(in.good());
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    char letter = 0;
    std::array<double, 6> given{}, expected{};
    l >> letter;
    for (double& v : given) l >> v;
    for (double& v : expected) l >> v;
    ++lines;
    const Cell cell{static_cast<float>(given[0]), static_cast<float>(given[1]),
                    static_cast<float>(given[2]), static_cast<float>(given[3]),
                    static_cast<float>(given[4]), static_cast<float>(given[5])};
    const std::optional<Basis> p = primitive_basis(letter);
    ASSERT_TRUE(p) << line;
    // The primitive metric from the basis change, reduced.
    const Metric6 g = metric_of(cell);
    const double m[3][3] = {{g[0], g[5], g[4]}, {g[5], g[1], g[3]}, {g[4], g[3], g[2]}};
    Metric6 prim{};
    const int idx[6][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    for (int k = 0; k < 6; ++k)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          prim[static_cast<size_t>(k)] += (*p)[r][idx[k][0]] * m[r][c] * (*p)[c][idx[k][1]];
    const Cell reduced = cell_of(niggli_reduce(prim).metric);
    const float got[6] = {reduced.a,     reduced.b,    reduced.c,
                          reduced.alpha, reduced.beta, reduced.gamma};
    for (size_t i = 0; i < 6; ++i)
      EXPECT_NEAR(got[i], expected[i], i < 3 ? 2e-3 : 2e-2) << line << " parameter " << i;
    // The turned cell and its reduced cell are one lattice: the transformation maps the metric.
    const Cell target{static_cast<float>(expected[0]), static_cast<float>(expected[1]),
                      static_cast<float>(expected[2]), static_cast<float>(expected[3]),
                      static_cast<float>(expected[4]), static_cast<float>(expected[5])};
    const std::optional<LatticeMatch> match = match_lattices(cell, letter, target, 'P');
    ASSERT_TRUE(match) << line;
    EXPECT_LT(match->residual, 1e5) << line;
    // det T is the ratio of the volumes.
    const Basis& t = match->transform;
    const double det = t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) -
                       t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
                       t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0]);
    EXPECT_NEAR(det, cell_of(metric_of(target)).volume / cell_of(metric_of(cell)).volume, 1e-3)
        << line;
  }
  EXPECT_GT(lines, 40);
}

}  // namespace
}  // namespace latix
