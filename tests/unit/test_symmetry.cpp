// Symbolic parser and writer, group check and closure, centring, lattice types, symmetry
// elements; cross-checks against fixtures from an independent implementation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "model/cell.h"
#include "model/symmetry_element.h"
#include "model/symmetry_group.h"
#include "model/symmetry_text.h"

namespace latix {
namespace {

// A refused text is reported with EXPECT, because ASSERT can't be used in a function that returns
// a value; the caller then goes on with whatever op the parser left.
SymOp op_of(std::string_view text) {
  ParsedSymOp p = parse_symop(text);
  EXPECT_EQ(p.error, 0) << text;
  return p.op;
}

std::string text_of(const SymOp& op) {
  return write_symop(op).text;
}

// Operations are numbered from 1, so the count is raised before it serves as the index. Nothing is
// completed or sorted here, and a test can rely on the position of each text in the list.
Structure with_ops(std::initializer_list<const char*> texts) {
  Structure s;
  for (const char* t : texts) s.op(++s.op_count) = op_of(t);
  return s;
}

std::vector<std::string> texts(const Structure& s) {
  std::vector<std::string> out;
  for (int k = 1; k <= s.op_count; ++k) out.push_back(text_of(s.op(k)));
  return out;
}

TEST(SymmetryParser, AcceptedTexts) {
  struct Case {
    const char* text;
    // Three rows of four numbers, each row the translation followed by the coefficients of x, y
    // and z. In "-x,-y,z+1/2" the third row is 0.5, 0, 0, 1.
    std::array<float, 12> v;
  };
  const Case cases[] = {
      {"x,y,z", {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"-x,-y,z+1/2", {0, -1, 0, 0, 0, 0, -1, 0, 0.5f, 0, 0, 1}},
      {"-X, -Y, 1/2+Z", {0, -1, 0, 0, 0, 0, -1, 0, 0.5f, 0, 0, 1}},
      {"x-y,x,z", {0, 1, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
      {"x,x,z", {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
      {"x,y,z+0.25", {0, 1, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1}},
      {"x,y,.5+z", {0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1}},
      {"2x-z,5/12+y,z+11/12", {0, 2, 0, -1, 5.0f / 12, 0, 1, 0, 11.0f / 12, 0, 0, 1}},
      {"1/2x,y,z", {0.5f, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},  // the fraction ends at the x
      {"x,y,z;SE 4", {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},   // text after z is not read
  };
  for (const Case& c : cases) {
    std::string_view text = c.text;
    // The command layer stops the text at the first character outside the parser's set.
    text = text.substr(0, text.find(';'));
    ParsedSymOp p = parse_symop(text);
    ASSERT_EQ(p.error, 0) << c.text;
    for (size_t i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(p.op.v[i], c.v[i]) << c.text << " " << i;
  }
  // The translation may stand before or after the axis letters without changing the operation.
  EXPECT_EQ(op_of("-x,-y,z+1/2"), op_of("-x,-y,1/2+z"));
}

// Code 6 is a repeated axis or a second translation in one component, 7 a negative translation, 8
// a doubled sign before an axis, and 9 fewer than three components, the empty text included. Code
// 3 covers fractions that are not accepted, such as 1/5, and also 2/4 although it equals 1/2. The
// thirty-digit numerator must end there too and not overflow.
TEST(SymmetryParser, ErrorCodes) {
  const std::pair<const char*, int> cases[] = {
      {"x,y,z+1", 1},       {"x,y,1/2", 1},
      {"x,y,z-1/2", 7},     {"x,y,z+1/5", 3},
      {"x,y,z+2/4", 3},     {"x+x,y,z", 6},
      {"x+1/2+1/4,y,z", 6}, {"x,y", 9},
      {"x,y,", 9},          {"", 9},
      {"x,y,z+", 1},        {"x,y,a", 5},
      {"x,y,z*", 5},        {"x,+-y,z", 8},
      {"x,y+-1/2,z", 7},    {"x,y,z+123456789012345678901234567890/2", 3},
  };
  for (auto [text, code] : cases) EXPECT_EQ(parse_symop(text).error, code) << text;
}

// The writer snaps a translation to a near fraction and returns the snapped operation with the
// text: 0.3333 is 7.9992 twenty-fourths and becomes 8/24, written 1/3. 0.3 is 7.2 twenty-fourths,
// too far from a whole number, and gives error 1.
TEST(SymmetryWriter, FormsAndErrors) {
  SymOp third = op_of("x,y,z");
  third.t(0) = 0.3333f;
  EXPECT_EQ(text_of(third), "1/3+X, Y, Z");
  EXPECT_FLOAT_EQ(write_symop(third).snapped.t(0), 8.0f / 24.0f);
  SymOp bad = third;
  bad.t(0) = 0.3f;
  EXPECT_EQ(write_symop(bad).error, 1);
  bad = op_of("x,y,z");
  // A coefficient that is not whole gives error 3, a whole one that is too large error 2. NaN must
  // be caught as not whole before any conversion, since turning it into an integer is undefined in
  // C++.
  bad.w(0, 0) = 0.5f;
  EXPECT_EQ(write_symop(bad).error, 3);
  bad.w(0, 0) = 12.0f;
  EXPECT_EQ(write_symop(bad).error, 2);
  bad.w(0, 0) = NAN;
  EXPECT_EQ(write_symop(bad).error, 3);
  // A row with neither coefficients nor translation is written as 0, so the text keeps its three
  // components.
  SymOp zero_row = op_of("x,y,z");
  zero_row.w(1, 1) = 0;
  EXPECT_EQ(text_of(zero_row), "X, 0, Z");
  // The writer puts the translation first and the axes in the order x, y, z, whatever order was
  // typed: "-y+x" comes back as X-Y.
  SymOp eighth = op_of("2x-z,-y+x,z");
  eighth.t(2) = 0.125f;  // not typeable (the parser works in twelfths), but writable
  EXPECT_EQ(text_of(eighth), "2X-Z, X-Y, 1/8+Z");
}

// Every operation of the 530 settings whose translations are twelfths, in several spellings:
// the parsed numbers and the written form agree with the fixture.
TEST(SymmetryCrossCheck, TextsAgreeWithIndependentImplementation) {
  std::ifstream in(LATIX_TEST_DATA_DIR "/symop_texts.txt");
  ASSERT_TRUE(in) << "missing tests/data/symop_texts.txt";
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // A fixture line is the text, twelve numbers and the written form, with bars between them. The
    // offsets below also drop the blank on the inner side of each bar, which would otherwise make
    // the comparison of the written form fail.
    size_t bar1 = line.find('|'), bar2 = line.rfind('|');
    std::string text = line.substr(0, bar1 - 1);
    std::string written = line.substr(bar2 + 2);
    std::istringstream nums(line.substr(bar1 + 1, bar2 - bar1 - 1));
    ParsedSymOp p = parse_symop(text);
    ASSERT_EQ(p.error, 0) << text;
    for (size_t i = 0; i < 12; ++i) {
      double v;
      nums >> v;
      EXPECT_NEAR(p.op.v[i], v, 1e-6) << text;
    }
    EXPECT_EQ(write_symop(p.op).text, written) << text;
    ++n;
  }
  // Guards against a cut or empty fixture, with which the loop would pass without checking
  // anything.
  EXPECT_GT(n, 3000);
}

// Operations 1 and 3 are the same twofold axis and the identity is second, so both are reported.
// The product 1 * 4 is -x,-y,-z, which is not in the list. Further products are missing as well,
// so only the first three lines and the last are fixed. Without completion the list keeps its four
// operations.
TEST(GroupCheck, ReportsWithoutCompleting) {
  Structure s = with_ops({"-x,-y,z", "x,y,z", "-x,-y,z", "x,y,-z"});
  GroupReport r = check_group(s, false);
  ASSERT_GE(r.lines.size(), 4u);
  EXPECT_EQ(r.lines[0], "ZVGRTS0079 - Identity not in position 1.");
  EXPECT_EQ(r.lines[1], "ZVGRTS0090 - Symmetries  1 and  3 equal.");
  EXPECT_EQ(r.lines[2], "ZVGRTS0159 - Symmetry  1 *   4 not found.");
  EXPECT_EQ(r.lines.back(), "ZVGRTS0197 - Error(s) in symmetries.");
  EXPECT_EQ(r.error, -1);
  EXPECT_EQ(s.op_count, 4);

  // A missing identity ends the check at once: even with completion asked for, no product is
  // reported.
  Structure no_identity = with_ops({"-x,-y,z"});
  r = check_group(no_identity, true);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"ZVGRTS0068 - Missing identity.",
                                               "ZVGRTS0197 - Error(s) in symmetries."}));
}

TEST(GroupCheck, StopsAfterTenErrors) {
  Structure s = with_ops({"x,y,z", "-x,y,z", "x,-y,z", "x,y,-z", "y,x,z", "z,x,y"});
  GroupReport r = check_group(s, false);
  // The last line is the closing error line, so the "etc." that cuts the listing short is the one
  // before it. Eleven "not found" lines are expected ahead of it.
  EXPECT_EQ(r.lines[r.lines.size() - 2], "ZVGRTS0164 - etc.");
  EXPECT_EQ(std::count_if(r.lines.begin(), r.lines.end(),
                          [](const std::string& l) { return l.find("not found") != l.npos; }),
            11);
}

TEST(GroupCheck, NoInverseIsReported) {
  // A translation by 1/3 is closed under the 0.95 fold only together with 2/3.
  Structure s = with_ops({"x,y,z", "x+1/3,y,z", "x+2/3,y,z"});
  GroupReport ok = check_group(s, false);
  EXPECT_TRUE(ok.lines.empty());
  EXPECT_EQ(ok.error, 0);
  // The first operation of a new Structure is already the identity, so setting the count to 2 is
  // enough to use it.
  Structure t;
  t.op_count = 2;
  t.op(2) = op_of("x,y,z");
  // Undoing a doubled x needs the coefficient 1/2, which no operation here has. Other messages may
  // come with it, so the line is searched for and not expected at a fixed place.
  t.op(2).w(0, 0) = 2;  // not invertible within the list
  GroupReport r = check_group(t, false);
  EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "ZVGRTS0184 - Symmetry  2 has no inverse."),
            r.lines.end());
}

TEST(GroupCheck, CompletionFullTableIsError3) {
  // A translation by 1/144 generates 144 operations; with a fourfold axis far more than 192.
  Structure s = with_ops({"x,y,z", "-y,x,z", "x,y,z"});
  // Set by number because the parser refuses 1/144, which is not a twelfth.
  s.op(3).t(2) = 1.0f / 144;
  GroupReport r = check_group(s, true);
  EXPECT_EQ(r.error, 28021303);
  // The table holds 192 operations; completion stops when it is full and leaves the count there.
  EXPECT_EQ(s.op_count, 192);
}

// The old operations keep their places and the shifted copies follow in the same order, so two
// become four. A centring that is present already or too small to count is a success that changes
// nothing, while a component of 1 and an empty list are errors.
TEST(Centring, AddsTranslationAndCloses) {
  Structure s = with_ops({"x,y,z", "-x,-y,-z"});
  GroupReport r = add_centring(s, {0.5f, 0.5f, 0.5f});
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(texts(s), (std::vector<std::string>{"X, Y, Z", "-X, -Y, -Z", "1/2+X, 1/2+Y, 1/2+Z",
                                                "1/2-X, 1/2-Y, 1/2-Z"}));
  int before = s.op_count;
  EXPECT_EQ(add_centring(s, {0.5f, 0.5f, 0.5f}).error, 0);     // present already
  EXPECT_EQ(add_centring(s, {0.01f, 0.01f, 0.01f}).error, 0);  // too small to count
  EXPECT_EQ(s.op_count, before);
  EXPECT_EQ(add_centring(s, {1.0f, 0, 0}).error, 28004516);
  Structure empty;
  EXPECT_EQ(add_centring(empty, {0.5f, 0, 0}).error, 28009805);
}

// The first of several equal operations stays and the later ones close up: operations 3 and 4 go,
// and the fifth becomes the third. Operation 4 differs from operation 2 by only 0.0005 in one
// translation and still counts as a copy.
TEST(Duplicates, LaterCopiesRemoved) {
  Structure s = with_ops({"x,y,z", "-x,-y,z", "x,y,z", "-x,-y,z", "x,-y,z"});
  s.op(4).t(0) = 0.0005f;  // within 0.001
  EXPECT_EQ(remove_duplicates(s), 2);
  EXPECT_EQ(texts(s), (std::vector<std::string>{"X, Y, Z", "-X, -Y, Z", "X, -Y, Z"}));
}

// The letter multiplies the list it finds and new translations are brought back into the cell. For
// Z, the inverse of -x,y+1/2,-z is x,-y-1/2,z, which is written as X, 1/2-Y, Z.
TEST(LatticeType, Letters) {
  struct Case {
    char letter;
    std::vector<const char*> in;
    std::vector<std::string> out;
    int32_t code;
  };
  const Case cases[] = {
      {'F', {"x,y,z"}, {"X, Y, Z", "X, 1/2+Y, 1/2+Z", "1/2+X, Y, 1/2+Z", "1/2+X, 1/2+Y, Z"}, -4},
      {'I',
       {"x,y,z", "x+1/2,y,z"},
       {"X, Y, Z", "1/2+X, Y, Z", "1/2+X, 1/2+Y, 1/2+Z", "X, 1/2+Y, 1/2+Z"},
       -2},
      {'Z', {"x,y,z", "-x,y+1/2,-z"}, {"X, Y, Z", "-X, 1/2+Y, -Z", "-X, -Y, -Z", "X, 1/2-Y, Z"}, 0},
      {'R', {"x,y,z"}, {"X, Y, Z", "Y, Z, X", "Z, X, Y"}, 0},
      {'Q', {"x,y,z"}, {"X, Y, Z", "1/3+X, 2/3+Y, 2/3+Z", "2/3+X, 1/3+Y, 1/3+Z"}, -3},
      {'S', {"x,y,z"}, {"X, Y, Z", "1/3+X, 2/3+Y, 1/3+Z", "2/3+X, 1/3+Y, 2/3+Z"}, 0},
      {'L', {"x,y,z", "-x,-y,z", "y,x,z"}, {"X, Y, Z", "-X, -Y, Z", "Y, X, Z", "-Y, -X, Z"}, 0},
      {'C', {"x,y,z"}, {"X, Y, Z", "1/2+X, 1/2+Y, Z"}, -7},
      {'P', {"x,y,z"}, {"X, Y, Z"}, -1},
  };
  for (const Case& c : cases) {
    Structure s;
    for (const char* t : c.in) s.op(++s.op_count) = op_of(t);
    // Any number other than 0 will do; it shows that applying the letter clears the space group.
    s.space_group_number = 5;
    ModelState ms;
    GroupReport r = apply_lattice_type(s, ms, c.letter, true);
    EXPECT_EQ(r.error, 0) << c.letter;
    EXPECT_EQ(texts(s), c.out) << c.letter;
    EXPECT_EQ(s.space_group_number, 0);
    // A code of 0 in the table means that the lattice code is not compared for this letter.
    if (c.code != 0) EXPECT_EQ(ms.lattice_code, c.code) << c.letter;
  }
}

TEST(LatticeType, RecordAndErrors) {
  ModelState ms;
  Structure z = with_ops({"x,y,z", "-x,y,-z"});
  apply_lattice_type(z, ms, 'Z', true);
  // The recorded counts are those before the letter enlarges the list: both lists start with two
  // operations and end with four.
  EXPECT_EQ(ms.acentric_op_count, 2);
  Structure i = with_ops({"x,y,z", "-x,-y,z"});
  apply_lattice_type(i, ms, 'I', true);
  EXPECT_EQ(ms.primitive_op_count, 2);

  Structure two = with_ops({"x,y,z", "-x,-y,z"});
  EXPECT_EQ(apply_lattice_type(two, ms, 'L', true).error, 8019716);
  EXPECT_EQ(apply_lattice_type(two, ms, 'N', true).error, 8017914);
  Structure empty;
  empty.space_group_number = 2;
  EXPECT_EQ(apply_lattice_type(empty, ms, 'P', true).error, 8002705);
  // Another routine applying a letter keeps the space group and skips the empty-list check.
  Structure loaded = with_ops({"x,y,z"});
  loaded.space_group_number = 225;
  EXPECT_EQ(apply_lattice_type(loaded, ms, 'F', false).error, 0);
  EXPECT_EQ(loaded.space_group_number, 225);

  // F would turn 96 operations into 384, more than the 192 that fit. The letter must be refused
  // before anything is added, so the count stays at 96.
  Structure full;
  full.op_count = 96;
  GroupReport r = apply_lattice_type(full, ms, 'F', true);
  EXPECT_EQ(r.lines, std::vector<std::string>{"ZVGTY0421 - Lattice type F not executable."});
  EXPECT_EQ(r.error, 8011703);
  EXPECT_EQ(full.op_count, 96);
}

TEST(SymmetryElement, AxesMirrorsAndChecks) {
  Structure cubic;
  ASSERT_TRUE(set_cell(cubic, {5, 5, 5, 90, 90, 90}));
  // The arguments are the type of element, the power k, the axis direction, a point on the element
  // and the glide or screw part. EXPECT is used since the lambda returns a text.
  auto el = [&](int type, int k, std::array<int, 3> axis, Vec3 pnt, Vec3 gld) {
    ElementOp e = element_operation(cubic, type, k, axis, pnt, gld, 0.01f);
    EXPECT_EQ(e.status, ElementOp::kOk);
    return text_of(e.op);
  };
  // Inversion through a point p takes x to 2p - x, so a centre at 1/4 gives 1/2-X.
  EXPECT_EQ(el(-1, 1, {0, 0, 0}, {0.25f, 0.25f, 0.25f}, {0, 0, 0}), "1/2-X, 1/2-Y, 1/2-Z");
  EXPECT_EQ(el(2, 1, {0, 0, 1}, {0, 0, 0}, {0, 0, 0.5f}), "-X, -Y, 1/2+Z");
  EXPECT_EQ(el(4, 1, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}), "-Y, X, Z");
  // The third power of a fourfold rotation is its inverse, hence the signs opposite to those of
  // the line before.
  EXPECT_EQ(el(4, 3, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}), "Y, -X, Z");
  EXPECT_EQ(el(3, 1, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}), "Z, X, Y");
  // The mirror at y = 1/4 takes y to 1/2-Y, and the glide then adds 1/2 along a.
  EXPECT_EQ(el(-2, 1, {0, 1, 0}, {0, 0.25f, 0}, {0.5f, 0, 0}), "1/2+X, 1/2-Y, Z");
  EXPECT_EQ(el(-4, 1, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}), "Y, -X, -Z");

  // A glide must lie in its mirror plane and a screw part along its axis. Here the glide runs
  // along the normal b, and the component at fault is returned in offending; the screw below is at
  // right angles to c.
  ElementOp glide = element_operation(cubic, -2, 1, {0, 1, 0}, {0, 0, 0}, {0, 0.5f, 0}, 0.01f);
  EXPECT_EQ(glide.status, ElementOp::kGlideNotInPlane);
  EXPECT_NEAR(glide.offending[1], 0.5f, 1e-6);
  ElementOp screw = element_operation(cubic, 2, 1, {0, 0, 1}, {0, 0, 0}, {0.5f, 0, 0}, 0.01f);
  EXPECT_EQ(screw.status, ElementOp::kScrewNotAlongAxis);
  for (int bad : {0, 5, -5, 7})
    EXPECT_EQ(element_operation(cubic, bad, 1, {0, 0, 1}, {}, {}, 0.01f).status,
              ElementOp::kInvalid);

  Structure hex;
  ASSERT_TRUE(set_cell(hex, {3, 3, 5, 90, 90, 120}));
  // A sixfold rotation has whole coefficients only on axes that fit it, here a = b at 120 degrees;
  // in the cubic cell above it would give fractions that the writer refuses.
  ElementOp six = element_operation(hex, 6, 1, {0, 0, 1}, {0, 0, 0}, {0, 0, 1.0f / 6}, 0.01f);
  EXPECT_EQ(text_of(six.op), "X-Y, X, 1/6+Z");
}

// The generators of every one of the 530 settings complete to the group of the fixture.
TEST(SymmetryCrossCheck, EverySettingCompletesFromItsGenerators) {
  std::ifstream in(LATIX_TEST_DATA_DIR "/settings.txt");
  ASSERT_TRUE(in) << "missing tests/data/settings.txt";
  struct Setting {
    std::string symbol;
    int order = 0;
    std::vector<std::string> gens;
    std::vector<std::array<float, 12>> ops;
  };
  std::vector<Setting> settings;
  std::string line;
  // A "setting" line opens a record, and the "gen" and "op" lines after it belong to that record.
  // The file must therefore begin with a "setting" line, since back() on an empty vector is
  // undefined.
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    std::string tag;
    ss >> tag;
    if (tag == "setting") {
      settings.emplace_back();
      ss >> settings.back().symbol >> settings.back().order;
    } else if (tag == "gen") {
      settings.back().gens.push_back(line.substr(4));
    } else if (tag == "op") {
      std::array<float, 12> v;
      for (float& x : v) ss >> x;
      settings.back().ops.push_back(v);
    }
  }
  ASSERT_EQ(settings.size(), 530u);
  // Operations compared with translations taken modulo 1, in units of 1/144.
  auto key = [](const std::array<float, 12>& v) {
    std::array<int, 12> k;
    for (size_t i = 0; i < 12; ++i) {
      float x = v[i];
      // Only the first number of each row is a translation and is reduced; a coefficient of -1
      // must stay different from 1. The small offset makes 0.99995 wrap to about 0, so that it
      // gets the same key as 0 and not 144.
      if (i % 4 == 0) x -= std::floor(x + 1e-4f);
      k[i] = static_cast<int>(std::lround(x * 144.0f));
    }
    return k;
  };
  for (const Setting& set : settings) {
    Structure s;
    // The fixture lists generators without the identity, which a new Structure already holds as
    // operation 1; the generators follow from 2 on.
    s.op_count = 1;
    for (const std::string& g : set.gens) s.op(++s.op_count) = op_of(g);
    GroupReport r = check_group(s, true);
    EXPECT_EQ(r.error, 0) << set.symbol;
    EXPECT_TRUE(r.lines.empty()) << set.symbol << ": " << (r.lines.empty() ? "" : r.lines[0]);
    ASSERT_EQ(s.op_count, set.order) << set.symbol;
    // Compared as sets, because completion may find the operations in another order than the
    // fixture lists them.
    std::set<std::array<int, 12>> want, got;
    for (const auto& v : set.ops) want.insert(key(v));
    for (int k = 1; k <= s.op_count; ++k) got.insert(key(s.op(k).v));
    EXPECT_EQ(got, want) << set.symbol;
    // The completed list passes the plain check.
    GroupReport again = check_group(s, false);
    EXPECT_EQ(again.error, 0) << set.symbol;
    EXPECT_EQ(s.op_count, set.order) << set.symbol;
  }
}

}  // namespace
}  // namespace latix
