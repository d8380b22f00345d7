// Displacement parameters: every convention to axes and back, the sphere fallback, the commands
// of module 55 and a cross-check of the principal values against cctbx's adptbx.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/cell.h"
#include "model/displacement.h"
#include "temp_dir.h"

namespace latix {
namespace {

// Appears in two of the conventions: beta = 2 pi^2 U a*_i a*_j and B = 8 pi^2 U. For example, B =
// 0.789568 stands for U = 0.01, an rms displacement of 0.1 A.
constexpr double kPi2 = std::numbers::pi * std::numbers::pi;

// Runs a whole script in the constructor, so a test only looks at the final state. The order of
// the members matters: `e` holds on to `fe` and is initialised after it, and run() needs the lines
// already in place.
struct Session {
  ScriptFrontEnd fe;
  Engine e{fe, all_commands()};
  explicit Session(std::vector<std::string> lines) : fe(std::move(lines)) { e.run(); }
  // The lines written, without the command prompts.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const std::string& line : fe.output)
      if (line != "1>" && line != "2>") out.push_back(line);
    return out;
  }
  // Atoms are numbered from 1 in the order in which the script adds them.
  const Atom& atom(int n) { return e.current().atom(n); }
};

// The nine stored floats are three consecutive vectors in fractional coordinates, so axis k (0 to
// 2) starts at element 3k. Convert them with cartesian() before measuring lengths or angles.
std::array<double, 3> axis(const Atom& a, int k) {
  const auto& x = a.displacement.axes;
  const size_t i = static_cast<size_t>(3 * k);
  return {x[i], x[i + 1], x[i + 2]};
}

// Cartesian vector of a fractional one.
std::array<double, 3> cartesian(const Structure& s, const std::array<double, 3>& f) {
  std::array<double, 3> c{};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k)
      c[static_cast<size_t>(r)] += s.basis(r, k) * f[static_cast<size_t>(k)];
  return c;
}

double dotd(const std::array<double, 3>& x, const std::array<double, 3>& y) {
  return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
}

// Cartesian lengths of the three axes, ascending.
std::array<double, 3> axis_lengths(const Structure& s, const std::array<float, 9>& axes) {
  // Sorting discards which axis had which length, so expected values must be given in ascending
  // order too.
  std::array<double, 3> len{};
  for (size_t k = 0; k < 3; ++k) {
    const auto c = cartesian(s, {axes[3 * k], axes[3 * k + 1], axes[3 * k + 2]});
    len[k] = std::sqrt(dotd(c, c));
  }
  std::sort(len.begin(), len.end());
  return len;
}

// The dot products are taken in Cartesian space because perpendicular axes have no zero dot
// product of their fractional components in a skewed cell. The message prints the pair of axis
// indices, such as 02.
void expect_perpendicular(const Structure& s, const Atom& a) {
  for (int k = 0; k < 3; ++k)
    for (int l = k + 1; l < 3; ++l)
      EXPECT_NEAR(dotd(cartesian(s, axis(a, k)), cartesian(s, axis(a, l))), 0.0, 1e-7) << k << l;
}

Structure cell_of(const std::array<float, 6>& p) {
  Structure s;
  // A fatal ASSERT cannot be used in a function that returns a value, so a refused cell is
  // reported here and the test goes on with the structure as it is.
  EXPECT_TRUE(set_cell(s, Cell{p[0], p[1], p[2], p[3], p[4], p[5], 0}));
  return s;
}

// The edge cases of the commands in a cubic cell of 10 A.
TEST(DisplacementCommands, EdgeCases) {
  // Radius of the fallback sphere for U = .01 .01 -.01: the mean of the diagonal is 0.01 / 3,
  // which gives an rms of about 0.0577 A.
  const double rms = std::sqrt(0.01 / 3.0);
  // Each row runs in a session of its own and must produce no message. The lengths are in
  // ascending order, since they are compared with the sorted result of axis_lengths().
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // after the cell and the atoms 1 Si 1, 2 O 1, 3 Si 1
    int atom;
    std::array<double, 3> lengths;  // of the axes of `atom`; 0 0 0 for no ellipsoid
    bool screen;                    // along the screen axes (rather than the Cartesian ones)
  } cases[] = {
      {"U of type 8", {"tf Si 1 .01 .01 .01 0 0 0 8"}, 1, {0.1, 0.1, 0.1}, false},
      {"B of type 6", {"tf Si 1 .789568 0 0 0 0 0 6"}, 3, {0.1, 0.1, 0.1}, false},
      {"first value zero", {"tf Si 1 0 .5 .5 .1 .1 .1 8"}, 1, {0.1, 0.1, 0.1}, false},
      {"negative first value", {"tf O 1 -1 0 0 0 0 0 4"}, 2, {0.1, 0.1, 0.1}, false},
      {"not positive definite", {"tf Si 1 .01 .01 -.01 0 0 0 8"}, 1, {rms, rms, rms}, true},
      {"elongated", {"tf O 1 .01 .04 .09 0 0 0 8"}, 2, {0.1, 0.2, 0.3}, false},
      {"rms of type 7", {"tf O 1 .25 0 0 0 0 0 7"}, 2, {0.25, 0.25, 0.25}, false},
      {"type 10 repeats",
       {"tf O 1 .01 .04 .09 0 0 0 8", "tf Si 1 1 0 0 0 0 0 10"},
       3,
       {0.1, 0.2, 0.3},
       false},
      {"removed by name", {"tf Si 1 .01 .01 .01 0 0 0 8", "ltf Si"}, 3, {0, 0, 0}, false},
      {"alle in any case", {"tf O 1 .01 .01 .01 0 0 0 8", "ltf alle"}, 2, {0, 0, 0}, false},
      {"other ext stays", {"tf O 1 .01 .01 .01 0 0 0 8", "ltf O 2"}, 2, {0.1, 0.1, 0.1}, false},
      {"screen axes of GTF", {"dk 1 30", "gtf O 1 .1 .2 .3"}, 2, {0.1, 0.2, 0.3}, true},
      {"CVRT uses r/WFKT", {"wfkt 2", "cvrt 2 2"}, 2, {0.25, 0.25, 0.25}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Atoms 1 and 3 share the name Si 1, so a command that addresses atoms by name must reach
    // both; that is why several rows change Si but inspect atom 3.
    std::vector<std::string> lines = {"z 10 10 10", "spst 1", "at .1 .1 .1 .5 Si 1",
                                      "at .2 .1 .1 .5 O 1", "at .3 .1 .1 .5 Si 1"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    Session t(lines);
    const Structure& s = t.e.current();
    const Atom& a = t.atom(c.atom);
    EXPECT_EQ(t.messages(), std::vector<std::string>{});
    // A first length of exactly 0 marks the rows that expect the ellipsoid to be gone; there are
    // no axes to measure then.
    if (c.lengths[0] == 0) {
      EXPECT_EQ(a.displacement.kind, 0);
      continue;
    }
    // The stored kind is 8 whatever type was typed, because the parameters have been converted to
    // axes by then. A fatal check keeps the axes of an atom without ellipsoid from being measured.
    ASSERT_EQ(a.displacement.kind, 8);
    const auto len = axis_lengths(s, a.displacement.axes);
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(len[k], c.lengths[k], 1e-6) << k;
    expect_perpendicular(s, a);
    // Lengths alone cannot tell how a sphere's axes are oriented, so these rows also compare
    // directions. Dividing by the length leaves a cosine, and its absolute value is used because
    // an axis may point either way.
    if (c.screen) {
      // axis k lies along screen axis k (the rows of the orientation)
      for (int k = 0; k < 3; ++k) {
        const auto v = cartesian(s, axis(a, k));
        const double l = std::sqrt(dotd(v, v));
        const Mat3& o = t.e.model.orientation;
        const std::array<double, 3> screen{o(k, 0), o(k, 1), o(k, 2)};
        EXPECT_NEAR(std::fabs(dotd(v, screen)) / l, 1.0, 1e-6) << k;
      }
    }
  }
}

TEST(DisplacementCommands, ListingMessagesAndErrors) {
  // without dialog: a command typed alone takes its defaults
  Session t({"ndlg", "z 10 10 10", "at .1 .1 .1 .5 C 1", "at .1 .1 .1 .5 C 1",
             "at .1 .1 .1 .5 Si 1", "atom O 1 .2 .2 .2 .5", "atom Si 1 .3 .3 .3 .5",
             "tl .01 .01 .01 0 0 0 8", "otf", "tf Si 2 .01", "tf", "tl .01 0 0 0 0 0 11",
             "cvrt 2 6", "cvrt 4 3", "gtf N 1 1 1 1"});
  // TL gave only the last atom its ellipsoid, although atom 3 has the same name
  EXPECT_EQ(t.atom(3).displacement.kind, 0);
  // Atom 5 is the last one added, the second Si 1. It is also the only line in the OTF listing
  // below, as no other atom has an ellipsoid.
  EXPECT_EQ(t.atom(5).displacement.kind, 8);
  // The whole output in script order. The echoed line numbers count every script line including
  // ndlg, so adding a line to the script above shifts them. A name without a matching atom gives a
  // message but no echo of the command.
  const std::vector<std::string> want = {
      " No   Name      U11      U22      U33      U12      U13      U23    Type",
      "   5) Si  1    0.010000 0.010000 0.010000 0.000000 0.000000 0.000000  8",
      "ZVTFHN0098 - No matching atom found for Si  2",
      " Line    11->tf",
      " **** Error   $",
      "ZVTFHN  54 - Command parameters incomplete or invalid.",
      " Line    12->tl .01 0 0 0 0 0 11",
      " **** Error                    $",
      "ZVTFHN  54 - Command parameters incomplete or invalid.",
      " Line    13->cvrt 2 6",
      " **** Error         $",
      "ZVFNIN 258 - Command parameters incomplete or invalid.",
      " Line    14->cvrt 4 3",
      " **** Error         $",
      "ZVFNIN 258 - Command parameters incomplete or invalid.",
      "ZVTFHN0098 - No matching atom found for N   1"};
  EXPECT_EQ(t.messages(), want);
  // With no atoms at all there is no name to report, so the message ends after "for".
  Session empty({"tl .01 .01 .01 0 0 0 8"});
  EXPECT_EQ(empty.messages(), std::vector<std::string>{"ZVTFHN0098 - No matching atom found for"});
}

// Parameters of every type for one tensor U_ij (type 8), computed here from U and the cell.
std::array<double, 6> parameters_of_type(const Structure& s, const std::array<double, 6>& u,
                                         int type) {
  const double rs[3] = {s.reciprocal.a, s.reciprocal.b, s.reciprocal.c};
  // Index pairs for the order 11, 22, 33, 12, 13, 23, in which the six components are passed
  // everywhere here. Elements 3 to 5 are the cross terms.
  constexpr int kI[6] = {0, 1, 2, 0, 0, 1}, kJ[6] = {0, 1, 2, 1, 2, 2};
  std::array<double, 6> p{};
  for (size_t k = 0; k < 6; ++k) {
    // U_ij refers to axes scaled by the reciprocal lengths; multiplying by a*_i a*_j gives the
    // dimensionless tensor that beta is built on.
    const double ustar = u[k] * rs[kI[k]] * rs[kJ[k]];
    switch (type) {
      case 0:
      case 1:
        p[k] = 2 * kPi2 * ustar;  // beta
        break;
      case 2:
      case 3: p[k] = ustar / 0.3511524; break;
      case 4:
      case 5:
        p[k] = 8 * kPi2 * u[k];  // B
        break;
      default: p[k] = u[k];
    }
    // Odd types carry the factor 2 of the cross terms in the numbers themselves: U12 = .004 is
    // .004 in type 8 but .008 in type 9, and the conversion has to halve it again.
    if (k >= 3 && type % 2 == 1) p[k] *= 2;  // cross terms written without the factor 2
  }
  return p;
}

TEST(DisplacementConversion, EveryTypeGivesTheSameTensorBack) {
  // No angle is 90 degrees and all lengths differ, so a mixed-up index or a missing reciprocal
  // length changes the result.
  const Structure s = cell_of({7.1f, 9.3f, 11.7f, 81.0f, 103.5f, 111.2f});
  // The six values are distinct and form a positive definite tensor. An indefinite one would be
  // replaced by a sphere and could not come back.
  const std::array<double, 6> u{0.021, 0.034, 0.047, 0.004, -0.006, 0.009};
  const std::array<float, 9> previous{0.1f, 0, 0, 0, 0.1f, 0, 0, 0, 0.1f};
  for (int type : {0, 1, 2, 3, 4, 5, 8, 9}) {
    SCOPED_TRACE(type);
    const auto axes = axes_from_parameters(s, parameters_of_type(s, u, type), type, previous);
    const auto back = displacement_components(s, axes);
    for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(back[k], u[k], 2e-7) << k;
  }
  // isotropic B (6) and rms (7): spheres; 10: the previous axes
  const auto lengths_of = [&](std::array<double, 6> p, int type) {
    return axis_lengths(s, axes_from_parameters(s, p, type, previous));
  };
  // B = 8 pi^2 * 0.0225 means U = 0.0225, hence three axes of 0.15 A, also in this skewed cell.
  for (double l : lengths_of({8 * kPi2 * 0.0225, 0, 0, 0, 0, 0}, 6)) EXPECT_NEAR(l, 0.15, 1e-7);
  for (double l : lengths_of({0.15, 0, 0, 0, 0, 0}, 7)) EXPECT_NEAR(l, 0.15, 1e-7);
  EXPECT_EQ(axes_from_parameters(s, {1, 0, 0, 0, 0, 0}, 10, previous), previous);
  // the type is trunc(type + 1) - 1 and must be 0..10
  EXPECT_EQ(displacement_type(8.9), 8);
  // Truncating -0.5 directly would give 0, a valid type. Adding 1 first gives trunc(0.5) - 1 = -1,
  // which is refused, while 8.9 still becomes trunc(9.9) - 1 = 8.
  EXPECT_EQ(displacement_type(-0.5), std::nullopt);
  EXPECT_EQ(displacement_type(11), std::nullopt);
  // NaN has to be turned away before any conversion to an integer, which C++ leaves undefined for
  // it.
  EXPECT_EQ(displacement_type(std::nan("")), std::nullopt);
}

TEST(DisplacementConversion, RandomTensorsInRandomCellsComeBack) {
  // The fixed seed repeats the same sequence on each run with the same standard library, so the
  // count printed on a failure finds the case again.
  std::mt19937 rng(55);
  // The principal values are all positive, which keeps the sphere fallback out of this test.
  std::uniform_real_distribution<double> len(4, 20), ang(60, 120), lam(0.002, 0.1), unit(-1, 1);
  int tested = 0;
  while (tested < 300) {
    const float al = static_cast<float>(ang(rng)), be = static_cast<float>(ang(rng)),
                ga = static_cast<float>(ang(rng));
    Structure s;
    // Angles from 60 to 120 degrees can come close to a flat cell such as 60, 60, 120. A refused
    // cell is skipped without being counted, so 300 accepted ones are tested.
    if (!set_cell(s, Cell{static_cast<float>(len(rng)), static_cast<float>(len(rng)),
                          static_cast<float>(len(rng)), al, be, ga, 0}))
      continue;
    // U_cart = R diag(lambda) R^T with a random orthonormal R (Gram-Schmidt)
    std::array<std::array<double, 3>, 3> r{};
    for (auto& v : r) {
      for (double& x : v) x = unit(rng);
    }
    for (size_t k = 0; k < 3; ++k) {
      // The earlier rows already have unit length, so d is the projection on row l and can be
      // subtracted without a division.
      for (size_t l = 0; l < k; ++l) {
        const double d = dotd(r[k], r[l]);
        for (size_t i = 0; i < 3; ++i) r[k][i] -= d * r[l][i];
      }
      const double n = std::sqrt(dotd(r[k], r[k]));
      for (double& x : r[k]) x /= n;
    }
    const double l[3] = {lam(rng), lam(rng), lam(rng)};
    // The rows of r are the principal directions: the tensor is the sum of l[k] times the outer
    // product of row k with itself.
    double uc[3][3] = {};
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < 3; ++j)
        for (size_t k = 0; k < 3; ++k) uc[i][j] += r[k][i] * l[k] * r[k][j];
    // U_ij = (M^-1 U_cart M^-T)_ij / (a*_i a*_j), with M^-1 = B^T
    const double rs[3] = {s.reciprocal.a, s.reciprocal.b, s.reciprocal.c};
    double uf[3][3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q < 3; ++q)
            uf[i][j] += s.reciprocal_basis(p, i) * uc[p][q] * s.reciprocal_basis(q, j);
    std::array<double, 6> u{};
    constexpr int kI[6] = {0, 1, 2, 0, 0, 1}, kJ[6] = {0, 1, 2, 1, 2, 2};
    // Dividing by the reciprocal lengths leads to the U_ij of type 8, the reverse of the scaling
    // in parameters_of_type().
    for (size_t k = 0; k < 6; ++k) u[k] = uf[kI[k]][kJ[k]] / (rs[kI[k]] * rs[kJ[k]]);
    const auto axes = axes_from_parameters(s, u, 8, {});
    const auto back = displacement_components(s, axes);
    for (size_t k = 0; k < 6; ++k) ASSERT_NEAR(back[k], u[k], 1e-6) << tested << " " << k;
    // The squared axis lengths must equal the principal values the tensor was built from. They are
    // sorted because the drawn order is arbitrary and axis_lengths() returns ascending values.
    std::array<double, 3> want{l[0], l[1], l[2]};
    std::sort(want.begin(), want.end());
    const auto got = axis_lengths(s, axes);
    for (size_t k = 0; k < 3; ++k) ASSERT_NEAR(got[k] * got[k], want[k], 1e-6);
    ++tested;
  }
}

TEST(DisplacementConversion, IsotropicValueAndPrincipalValuesAgreeWithAdptbx) {
  std::ifstream in(LATIX_TEST_DATA_DIR "/adp.txt");
  ASSERT_TRUE(in) << "tests/data/adp.txt (tools/gen_adp_fixtures.py)";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Bars become blanks so that stream extraction can read the row as sixteen numbers: six cell
    // parameters, six U_ij, U_iso and three principal values.
    std::replace(line.begin(), line.end(), '|', ' ');
    std::istringstream f(line);
    std::array<float, 6> cell{};
    std::array<double, 6> u{};
    double u_iso = 0;
    std::array<double, 3> eig{};
    for (float& v : cell) f >> v;
    for (double& v : u) f >> v;
    f >> u_iso;
    for (double& v : eig) f >> v;
    // Catches a row with too few or unreadable numbers before its values are used.
    ASSERT_TRUE(f) << line;
    SCOPED_TRACE(line);
    const Structure s = cell_of(cell);
    const auto axes = axes_from_parameters(s, u, 8, {});
    const auto len = axis_lengths(s, axes);
    double sum = 0;
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(len[k] * len[k], eig[k], 1e-6) << k;
      sum += len[k] * len[k];
    }
    // U_iso is the mean of the three squared axis lengths: axes of 0.1, 0.2 and 0.3 A would give
    // 0.14 / 3 = 0.0467.
    EXPECT_NEAR(sum / 3, u_iso, 1e-6);
    ++rows;
  }
  // Without this count, an empty or shortened fixture file would pass unnoticed.
  EXPECT_EQ(rows, 100);
}

TEST(DisplacementConversion, SymmetryOperationTurnsTheTensorForTheRecordFile) {
  Session t({"z 8 8 11", "sy x,y,z", "sy y,x,-z", "at .1 .2 .3 .5 C 1", "at .2 .2 .3 .5 N 1",
             "tl .01 .02 .03 .004 .005 .006 8"});
  const Structure& s = t.e.current();
  const auto id = displacement_record(s, 2, 1);
  // The arguments are the atom and the number of the symmetry operation, both from 1. Here U13 =
  // .005 and U23 = .006 change places and sign, giving -.006 and -.005, while U12 = .004 stays.
  const auto turned = displacement_record(s, 2, 2);
  const float want_id[7] = {1, .01f, .02f, .03f, .004f, .005f, .006f};
  // y,x,-z exchanges the first two indices and negates the cross terms with the third
  const float want_turned[7] = {1, .02f, .01f, .03f, .004f, -.006f, -.005f};
  for (size_t k = 0; k < 7; ++k) {
    EXPECT_NEAR(id[k], want_id[k], 1e-7) << k;
    EXPECT_NEAR(turned[k], want_turned[k], 1e-7) << k;
  }
  // TL reached only the last atom, so atom 1 has no ellipsoid. Its record is all zeros, including
  // the leading element that is 1 for an atom with one.
  const auto none = displacement_record(s, 1, 1);
  EXPECT_EQ(none, (std::array<float, 7>{}));
}

TEST(DisplacementConversion, ReadersSetTheTensorOfOneAtomDirectly) {
  Session t({"z 8 9 10 90 100 90", "at .1 .2 .3 .5 C 1", "at .2 .2 .3 .5 C 1"});
  Structure& s = t.e.current();
  // Three refusals: an atom number beyond the last, atom number 0, and a type outside 0..10 for an
  // atom that does exist.
  EXPECT_FALSE(set_displacement_from_parameters(s, 3, {.01, .01, .01, 0, 0, 0}, 8,
                                                t.e.model.last_displacement_axes));
  EXPECT_FALSE(set_displacement_from_parameters(s, 0, {.01, .01, .01, 0, 0, 0}, 8,
                                                t.e.model.last_displacement_axes));
  EXPECT_FALSE(set_displacement_from_parameters(s, 1, {.01, .01, .01, 0, 0, 0}, 12,
                                                t.e.model.last_displacement_axes));
  // A refused call must leave the atom untouched.
  EXPECT_EQ(s.atom(1).displacement.kind, 0);
  ASSERT_TRUE(set_displacement_from_parameters(s, 1, {.02, .03, .04, 0, .005, 0}, 8,
                                               t.e.model.last_displacement_axes));
  EXPECT_EQ(s.atom(1).displacement.kind, 8);
  // Atom 2 has the same name as atom 1 but stays without an ellipsoid: this function works by atom
  // number, not by name as TF does.
  EXPECT_EQ(s.atom(2).displacement.kind, 0);
  const auto u = displacement_components(s, 1);
  const float want[6] = {.02f, .03f, .04f, 0, .005f, 0};
  for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(u[k], want[k], 1e-7) << k;
}

// A CIF atom without anisotropic parameters gets the sphere of its U_iso or B_iso, in a skewed
// cell U_ij = U G*_ij / (a*_i a*_j); hydrogen and atoms without a value get none. The expected
// components are cctbx's adptbx.u_iso_as_u_cif (B = 2.5: U = B / 8 pi^2).
TEST_F(InTempDir, CifAtomsRefinedIsotropicallyGetTheirSphere) {
  // The temporary stream is destroyed at the end of this statement, which closes the file, so it
  // is complete before the session reads it.
  std::ofstream("iso.cif") << "data_iso\n"
                              "_cell_length_a 5.1 _cell_length_b 6.2 _cell_length_c 7.3\n"
                              "_cell_angle_alpha 75 _cell_angle_beta 85 _cell_angle_gamma 95\n"
                              "loop_\n_atom_site_label\n_atom_site_type_symbol\n"
                              "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                              "_atom_site_U_iso_or_equiv\n_atom_site_B_iso_or_equiv\n"
                              "Sn1 Sn .1 .2 .3 0.0345(5) ?\n"
                              "In1 In .1 .2 .3 ? 2.5\n"
                              "H1 H .2 .2 .3 0.05 ?\n"
                              "O1 O .3 .2 .3 ? ?\n";
  Session t({"lcif 'iso.cif'"});
  const Structure& s = t.e.current();
  // The four atoms of the file are numbers 3 to 6, which is why the expected rows are indexed with
  // n - 3.
  ASSERT_EQ(s.atom_count, 6);
  // The uncertainty in 0.0345(5) is dropped, and B = 2.5 becomes 2.5 / 78.9568 = .031663. The
  // cross terms follow from the reciprocal angles: cos gamma* is about .1140 here, so U12 = .0345
  // * .1140 = .00393.
  const float want[2][6] = {{.0345f, .0345f, .0345f, .003934f, -.003934f, -.009262f},
                            {.031663f, .031663f, .031663f, .003610f, -.003610f, -.008500f}};
  for (int n = 3; n <= 4; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(s.atom(n).displacement.kind, 8);
    const auto u = displacement_components(s, n);
    for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(u[k], want[n - 3][k], 2e-6) << k;
  }
  // Atom 5 is the hydrogen, which gets no sphere although the file gives it U = 0.05; atom 6 is
  // the oxygen with both values unknown.
  EXPECT_EQ(s.atom(5).displacement.kind, 0);
  EXPECT_EQ(s.atom(6).displacement.kind, 0);
  // spheres are not counted as anisotropic parameters
  EXPECT_NE(std::find(t.fe.output.begin(), t.fe.output.end(),
                      " Data block iso: 4 atoms, 0 with anisotropic parameters."),
            t.fe.output.end());
}

}  // namespace
}  // namespace latix
