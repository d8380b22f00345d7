// Cell validation, metric, transformations and origin shifts; cross-check of the metric against
// fixtures from an independent implementation (tests/data/cells.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "model/cell.h"
#include "model/symmetry_text.h"

namespace latix {
namespace {

// Each test builds a small Structure or matrix, runs the model routine on it and compares the
// stored results with values worked out by hand, or with an independent table in the cross-check.
// with_cell sends its cell through set_cell, so basis, metric and reciprocal are filled from that
// same cell before a test changes anything. A refused cell is reported there, but the structure is
// still returned. The transformation and origin tests also pass a ModelState, which collects the
// steps applied so far. Atoms 1 and 2 are reserved records, so calls that move atoms are given 3
// as the first atom to move.
Structure with_cell(const Cell& c) {
  Structure s;
  EXPECT_TRUE(set_cell(s, c));
  return s;
}

TEST(StructureModel, InitialContents) {
  Structure s;
  // Fields are dirtied first, because a reset that did nothing would otherwise pass on a new
  // structure.
  s.cell = {5, 5, 5, 90, 90, 90, 125};
  s.op_count = 3;
  s.op(1).t(0) = 0.5f;
  s.atom_count = 7;
  s.atom(1).set_name("Si");
  s.codes.push_back(2511001);
  s.reset();
  EXPECT_EQ(s.op_count, 0);
  EXPECT_EQ(s.op(1), SymOp::identity());
  EXPECT_EQ(s.cell, Cell{});
  EXPECT_EQ(s.basis, Mat3::identity());
  EXPECT_EQ(s.atom_count, 0);
  EXPECT_TRUE(s.codes.empty());
  EXPECT_EQ(s.first_code_of_set, 1);
  // With atom_count at 0, slots 1 to 3 still hold their reserved records, so the name set above
  // must be replaced rather than merely left out of the count.
  EXPECT_EQ(to_string(s.atom(1).name), "ORGN");
  EXPECT_EQ(to_string(s.atom(1).ext), "    ");
  EXPECT_EQ(s.atom(1).position(), (Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(s.atom(1).r, 0.01f);
  EXPECT_EQ(to_string(s.atom(2).type), "NULL");
  EXPECT_EQ(s.atom(2).r, 0.1f);
  EXPECT_EQ(s.atom(2).colour, 1);
  EXPECT_EQ(to_string(s.atom(3).name), "UNDE");
  EXPECT_EQ(to_string(s.atom(3).ext), "FINI");
  EXPECT_EQ(s.atom(3).r, 0.3f);
  EXPECT_EQ(s.space_group_symbol, "        ");
  Atom a;
  // The name keeps its typed case while the type is upper case; both are padded to four
  // characters.
  a.set_name("si");
  EXPECT_EQ(to_string(a.name), "si  ");
  EXPECT_EQ(to_string(a.type), "SI  ");
}

TEST(CellValidation, ShortFormsAndLimits) {
  struct Case {
    Cell in;
    bool ok;
    Cell out;
  };
  // The last two rows break the sum rules as well as the limits of a single angle: 90 exceeds 4.9
  // + 90 - 5 = 89.9, and 175.1 + 90 + 90 = 355.1 exceeds 355.
  const Case cases[] = {
      {{5, 1, 1, 90, 90, 90}, true, {5, 5, 5, 90, 90, 90}},  // b, c of exactly 1 become a
      {{5, 1, 7, 90, 90, 90}, true, {5, 5, 7, 90, 90, 90}},
      {{5, 6, -2, 0, -1, 100}, true, {5, 6, 5, 90, 90, 100}},  // c <= 0 -> a, angles <= 0 -> 90
      {{0, 5, 5, 90, 90, 90}, false, {}},
      {{4, 4, 4, 120, 120, 120}, false, {}},                   // angle sum 360 > 355
      {{4, 4, 4, 60, 60, 125}, false, {}},                     // gamma > alpha + beta - 5
      {{4, 4, 4, 60, 60, 115}, true, {4, 4, 4, 60, 60, 115}},  // exactly 5 below the sum
      {{4, 4, 4, 4.9f, 90, 90}, false, {}},
      {{4, 4, 4, 175.1f, 90, 90}, false, {}},
  };
  for (const Case& c : cases) {
    std::optional<Cell> v = validate_cell(c.in);
    // This has to be an ASSERT, since v is dereferenced below when a cell is expected.
    ASSERT_EQ(v.has_value(), c.ok) << c.in.a << " " << c.in.gamma;
    if (c.ok) {
      EXPECT_EQ(v->a, c.out.a);
      EXPECT_EQ(v->b, c.out.b);
      EXPECT_EQ(v->c, c.out.c);
      EXPECT_EQ(v->alpha, c.out.alpha);
      EXPECT_EQ(v->beta, c.out.beta);
      EXPECT_EQ(v->gamma, c.out.gamma);
    }
  }
}

TEST(CellValidation, RejectedCellLeavesCellAndMetricTogether) {
  Structure s = with_cell({5, 6, 7, 90, 100, 90});
  Structure before = s;
  EXPECT_FALSE(set_cell(s, {4, 4, 4, 120, 120, 120}));
  EXPECT_EQ(s.cell, before.cell);
  // Valid by the angle rules, but the metric would overflow or the inverse vanish.
  EXPECT_FALSE(set_cell(s, {1e20f, 5, 5, 90, 90, 90}));
  // In single precision 1e20 squared is 1e40, beyond the largest float. Edges of 1e-12 give a
  // metric determinant of 1e-72, which rounds to zero.
  EXPECT_FALSE(set_cell(s, {1e-12f, 1e-12f, 1e-12f, 90, 90, 90}));
  EXPECT_EQ(s.cell, before.cell);
  EXPECT_EQ(s.basis, before.basis);
  EXPECT_EQ(s.metric, before.metric);
}

TEST(Numeric, AcosDegreesAndSingularInverse) {
  EXPECT_EQ(acos_deg(0.0f), 90.0f);
  // Rounding can push a cosine slightly outside -1 to 1, so the argument is limited to that range
  // and no NaN reaches an angle.
  EXPECT_EQ(acos_deg(-1.5f), 180.0f);
  EXPECT_EQ(acos_deg(1.0f), 0.0f);
  EXPECT_NEAR(acos_deg(-0.5f), 120.0f, 1e-4);
  // The second column is twice the first, so the determinant is zero and the result must read as
  // identity, not as infinities.
  Mat3 singular = Mat3::from_columns({1, 2, 3}, {2, 4, 6}, {0, 0, 1});
  Mat3 inv;
  EXPECT_LT(std::fabs(invert(singular, inv)), 1e-20f);
  EXPECT_EQ(inv, Mat3::identity());
  float four[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};  // augmented, column by column
  float four_inv[16];
  // The determinant is 2 * 3 * 4 = 24. Elements 12 to 14 hold the translation, which inverts to
  // -1/2, -2/3 and -3/4.
  EXPECT_NEAR(invert(four, 4, four_inv), 24.0f, 1e-5);
  EXPECT_NEAR(four_inv[12], -0.5f, 1e-6);  // translation of the inverse
  EXPECT_NEAR(four_inv[13], -2.0f / 3.0f, 1e-6);
}

// Single precision against the fixtures: M, G, reciprocal constants and V.
TEST(CellCrossCheck, MetricAgreesWithIndependentImplementation) {
  std::ifstream in(LATIX_TEST_DATA_DIR "/cells.txt");
  ASSERT_TRUE(in) << "missing tests/data/cells.txt";
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Bars separate the groups for human readers; as blanks they let the 28 numbers be read in one
    // run.
    for (char& ch : line)
      if (ch == '|') ch = ' ';
    std::istringstream ss(line);
    double p[6], m[9], g[6], r[6], v;
    for (double& x : p) ss >> x;
    for (double& x : m) ss >> x;
    for (double& x : g) ss >> x;
    for (double& x : r) ss >> x;
    ss >> v;
    // One check after all the reads is enough, because a stream that has failed stays failed.
    ASSERT_TRUE(ss) << line;
    Structure s;
    ASSERT_TRUE(
        set_cell(s, {float(p[0]), float(p[1]), float(p[2]), float(p[3]), float(p[4]), float(p[5])}))
        << line;
    // The tolerance is relative for scales above 1 and an absolute 2e-5 below that. With a longest
    // edge of 10, basis elements may differ by 2e-4 and metric elements, scaled by 100, by 2e-3.
    auto close = [](double got, double want, double scale) {
      return std::fabs(got - want) <= 2e-5 * std::max(1.0, scale);
    };
    double len = std::max({p[0], p[1], p[2]});
    // The second index runs fastest in the table: i = 5 is basis(1, 2).
    for (int i = 0; i < 9; ++i)
      EXPECT_TRUE(close(s.basis(i / 3, i % 3), m[i], len)) << line << " M" << i;
    // The table lists the three diagonal elements before the off-diagonal ones, so the symmetric
    // matrix is picked apart in that order.
    const double gij[6] = {s.metric(0, 0), s.metric(1, 1), s.metric(2, 2),
                           s.metric(0, 1), s.metric(0, 2), s.metric(1, 2)};
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(close(gij[i], g[i], len * len)) << line << " G" << i;
    const Cell& rc = s.reciprocal;
    const double rp[6] = {rc.a, rc.b, rc.c, rc.alpha, rc.beta, rc.gamma};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(close(rp[i], r[i], r[i])) << line << " r" << i;
    // Angles get an absolute tolerance in degrees, as the arc cosine magnifies rounding errors
    // near 0 and 180.
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(rp[i], r[i], 2e-3) << line << " r" << i;
    EXPECT_TRUE(close(s.cell.volume, v, v)) << line;
    // G* is the inverse of G.
    Mat3 unit = s.metric * s.metric_inverse;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(unit.a[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-4);
    ++n;
  }
  // The count catches a shortened fixture file, which would otherwise pass with fewer cells
  // compared.
  EXPECT_EQ(n, 200);
}

TEST(CellEntry, KeepCartesianReexpressesAtomsFromFirstAtom) {
  Structure s = with_cell({5, 5, 5, 90, 90, 90});
  s.atom_count = 3;
  s.atom(3).set_position({0.2f, 0.4f, 0.6f});
  s.atom(3).displacement.kind = 8;
  Vec3 reserved = s.atom(2).position();
  // With right angles each coordinate scales by old edge over new edge: 0.2 * 5 / 10 = 0.1 and 0.6
  // * 5 / 2.5 = 1.2, which is not brought back into the cell. The displacement is dropped, and
  // atom 2 lies below the first atom given, so it stays.
  ASSERT_TRUE(set_cell(s, {10, 5, 2.5f, 90, 90, 90}, true, 3));
  EXPECT_NEAR(s.atom(3).x, 0.1f, 1e-6);
  EXPECT_NEAR(s.atom(3).y, 0.4f, 1e-6);
  EXPECT_NEAR(s.atom(3).z, 1.2f, 1e-6);
  EXPECT_EQ(s.atom(3).displacement.kind, 0);
  EXPECT_EQ(s.atom(2).position(), reserved);
  // Z keeps fractional coordinates.
  ASSERT_TRUE(set_cell(s, {7, 7, 7, 90, 90, 90}, false, 3));
  EXPECT_NEAR(s.atom(3).x, 0.1f, 1e-6);
}

TEST(CellEntry, ReciprocalTwiceReturnsToTheCell) {
  Structure s = with_cell({5.1f, 6.2f, 7.3f, 81, 95, 103});
  Cell first = s.cell;
  ASSERT_TRUE(set_cell(s, s.reciprocal));
  // The first call has replaced s.reciprocal, so the same expression now names the reciprocal of
  // the reciprocal cell.
  ASSERT_TRUE(set_cell(s, s.reciprocal));
  EXPECT_NEAR(s.cell.a, first.a, 1e-4);
  EXPECT_NEAR(s.cell.c, first.c, 1e-4);
  EXPECT_NEAR(s.cell.gamma, first.gamma, 1e-3);
  EXPECT_NEAR(s.cell.volume, first.volume, 1e-2);
}

TEST(TranslationReduction, SnapsNearIntegers) {
  // Values wrap into 0 to 1, and those within about 0.001 of an integer become 0. So -0.0005 gives
  // 0 rather than 0.9995, while 0.998 is far enough away to stay.
  const std::pair<float, float> cases[] = {
      {-0.0005f, 0.0f}, {0.9995f, 0.0f}, {0.999f, 0.0f}, {1.0f, 0.0f},  {2.0f, 0.0f},
      {-0.25f, 0.75f},  {1.25f, 0.25f},  {0.5f, 0.5f},   {-1.5f, 0.5f}, {0.998f, 0.998f}};
  for (auto [in, want] : cases) EXPECT_NEAR(reduce_translation(in), want, 1e-6) << in;
  // EXPECT_NEAR cannot tell -0 from 0, so the sign is tested separately.
  EXPECT_FALSE(std::signbit(reduce_translation(-0.0f)));
}

TEST(BasisTransformation, DeterminantDecides) {
  Mat3 inv;
  EXPECT_EQ(check_transformation(Mat3::from_columns({0, 1, 0}, {1, 0, 0}, {0, 0, 1}), inv),
            TransformCheck::kLeftHanded);
  EXPECT_EQ(check_transformation(Mat3::from_columns({1, 0, 0}, {2, 0, 0}, {0, 0, 1}), inv),
            TransformCheck::kCoplanar);
  EXPECT_EQ(check_transformation(Mat3::from_columns({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}), inv),
            TransformCheck::kOk);
  // The determinant would be 1e90, which overflows a float; it is refused with the same result as
  // a flat basis.
  EXPECT_EQ(
      check_transformation(Mat3::from_columns({1e30f, 0, 0}, {0, 1e30f, 0}, {0, 0, 1e30f}), inv),
      TransformCheck::kCoplanar);
  // The determinant of 1e20 is finite here, but the squared edge needed for the metric is not.
  EXPECT_FALSE(basis_usable(Mat3::from_columns({1e20f, 0, 0}, {0, 1, 0}, {0, 0, 1})));
}

TEST(BasisTransformation, MovesCellAtomsOperationsAndAccumulates) {
  Structure s = with_cell({4, 4, 6, 90, 90, 90});
  ModelState ms;
  s.atom_count = 3;
  s.atom(3).set_position({0.5f, 0.25f, 0.1f});
  s.atom(3).displacement.kind = 8;
  s.atom(3).displacement.axes = {0.1f, 0, 0, 0, 0.1f, 0, 0, 0, 0.1f};
  s.op_count = 2;
  s.op(2) = parse_symop("-x,-y,1/2+z").op;
  s.view_centre = {0.5f, 0.5f, 0.5f};
  s.space_group_number = 84;
  // C-centred setting: a' = a - b, b' = a + b.
  Mat3 t = Mat3::from_columns({1, -1, 0}, {1, 1, 0}, {0, 0, 1});
  Mat3 inv;
  ASSERT_EQ(check_transformation(t, inv), TransformCheck::kOk);
  // The matrix has determinant 2, so the volume goes from 96 to 192. Coordinates go through the
  // inverse: x' = (x - y) / 2 = 0.125 and y' = (x + y) / 2 = 0.375. The old space group number no
  // longer describes the new axes and becomes 0.
  apply_basis_transformation(s, ms, t, inv, 3);
  EXPECT_NEAR(s.cell.a, 4 * std::sqrt(2.0f), 1e-4);
  EXPECT_NEAR(s.cell.gamma, 90.0f, 1e-3);
  EXPECT_NEAR(s.cell.volume, 192.0f, 1e-3);
  EXPECT_NEAR(s.atom(3).x, 0.125f, 1e-6);
  EXPECT_NEAR(s.atom(3).y, 0.375f, 1e-6);
  EXPECT_NEAR(s.atom(3).displacement.axes[0], 0.05f, 1e-6);
  EXPECT_NEAR(s.view_centre[0], 0.0f, 1e-6);
  EXPECT_EQ(write_symop(s.op(2)).text, "-X, -Y, 1/2+Z");
  EXPECT_EQ(s.space_group_number, 0);
  EXPECT_EQ(ms.previous_cell.a, 4.0f);
  EXPECT_EQ(ms.accumulated, t);
  // The old axes written in the new ones give the centring: a becomes (1/2, 1/2, 0), while c is a
  // whole new axis and reduces to zero.
  std::array<Vec3, 3> centring = centring_translations(inv);
  EXPECT_NEAR(centring[0][0], 0.5f, 1e-6);
  EXPECT_NEAR(centring[0][1], 0.5f, 1e-6);
  EXPECT_NEAR(centring[2][2], 0.0f, 1e-6);
}

TEST(OriginShift, TranslationsShiftAndAtomsMove) {
  Structure s;
  ModelState ms;
  s.op_count = 3;
  s.op(2) = parse_symop("x+1/2,y,z").op;
  s.op(3) = parse_symop("-x,-y,-z").op;
  s.atom_count = 3;
  s.atom(3).set_position({0.5f, 0, 0});
  // An operation's translation becomes t + Rv - v. For a pure translation Rv equals v and the
  // shift cancels; for the inversion it adds -2v.
  shift_origin(s, ms, {0.5f, 0, 0}, 3);
  EXPECT_EQ(s.op(2).t(0), 0.5f);          // a pure translation does not depend on the origin
  EXPECT_NEAR(s.op(3).t(0), 0.0f, 1e-6);  // -0.5 - 0.5 = -1 -> 0
  EXPECT_EQ(s.atom(3).x, 0.0f);
  EXPECT_EQ(ms.accumulated_shift[0], -0.5f);
  shift_origin(s, ms, {0.25f, 0, 0}, 3);
  EXPECT_NEAR(s.op(3).t(0), 0.5f, 1e-6);  // inversion moves to 1/4: t = -2v
}

TEST(AccumulatedTransformation, ListingAndHklfLine) {
  ModelState ms;
  ms.init_cell_state();
  std::vector<std::string> unit = accumulated_listing(ms);
  ASSERT_EQ(unit.size(), 5u);
  EXPECT_EQ(unit[0], "Transformations performed so far:");
  EXPECT_EQ(unit[1], "TZUR   0.000000  0.000000  0.000000");
  EXPECT_EQ(unit[2],
            "TZ  1.00000 0.00000 0.00000  0.00000 1.00000 0.00000  0.00000 0.00000 1.00000");
  EXPECT_EQ(hklf_lines(ms, 0.01f),
            std::vector<std::string>{"HKLF 4 1  1.0  0.0  0.0  0.0  1.0  0.0  0.0  0.0  1.0"});
  ms.accumulated =
      Mat3::from_columns({0.3333f, -0.3333f, 0.25f}, {0.1f, 0.5f, 0.7f}, {-0.2f, 0.4f, 0.6f});
  ms.accumulated_shift = {0.25f, 0, 0};
  std::vector<std::string> redo = accumulated_listing(ms);
  // The shift is negated and taken through the accumulated matrix: -0.25 times the first column
  // (0.3333, -0.3333, 0.25).
  EXPECT_EQ(redo[1], "TZUR  -0.083325  0.083325 -0.062500");
  std::vector<std::string> hklf = hklf_lines(ms, 0.01f);
  // Elements that need more digits do not fit on one line, so the first ends with the continuation
  // sign and the next starts with blanks.
  ASSERT_EQ(hklf.size(), 2u);
  EXPECT_LE(hklf[0].size(), 81u);
  EXPECT_EQ(hklf[0].back(), '=');
  EXPECT_EQ(hklf[1].substr(0, 4), "    ");
}

}  // namespace
}  // namespace latix
