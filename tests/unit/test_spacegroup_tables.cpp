// The built-in space-group tables: packing, the generator records against every setting's
// operations as listed in the committed fixture (made by tools/gen_spacegroup_tables.py from
// cctbx), the detection and fingerprint tables, symbols, alternative symbols and origin shifts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "spacegroup/tables.h"

namespace latix::spacegroup {
namespace {

using OpSet = std::set<IntOp>;

// Fixture: code -> (symbol, operations).
struct FixtureSetting {
  // The full symbol, with its choice suffix such as ":2" where the setting has one.
  std::string symbol;
  // A set, so comparisons ignore the order in which operations are listed.
  OpSet ops;
};

// Parses the file on the first call and hands out the same map afterwards. A "setting" line opens
// an entry with code, symbol and order; each line after it is one operation of that entry, nine
// matrix integers row by row and then three translations in twelfths. Blank lines and lines
// starting with # are passed over.
const std::map<int, FixtureSetting>& fixture() {
  static const std::map<int, FixtureSetting> settings = [] {
    std::map<int, FixtureSetting> out;
    std::ifstream in(std::string(LATIX_TEST_DATA_DIR) + "/spacegroup_settings.txt");
    EXPECT_TRUE(in) << "missing fixture";
    std::string line;
    // Points into the map. Later insertions do not move the elements of a std::map, so it stays
    // valid, but a "setting" line has to come before the first operation.
    FixtureSetting* current = nullptr;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream is(line);
      if (line.rfind("setting", 0) == 0) {
        std::string word;
        int code = 0, order = 0;
        is >> word >> code;
        current = &out[code];
        is >> current->symbol >> order;
        continue;
      }
      IntOp op;
      for (int& x : op.w) is >> x;
      for (int& x : op.t) is >> x;
      current->ops.insert(op);
    }
    return out;
  }();
  return settings;
}

// Turns a readable operation into the integer form used by the tables, so expected values can be
// written as text. It handles only the characters tested below: no blanks, lower-case x, y, z and
// single-digit fractions.
IntOp op_of(std::string_view text) {
  // "x,y,z" forms with translations p/q (q dividing 12).
  IntOp op;
  // A default IntOp is the identity, so its matrix must be cleared before the terms are entered.
  op.w.fill(0);
  int row = 0;
  int sign = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',') {
      ++row;
      // Without this reset a minus could carry over into the next row.
      sign = 1;
    } else if (c == '-')
      sign = -1;
    else if (c == '+')
      sign = 1;
    else if (c >= 'x' && c <= 'z') {
      // The matrix is stored row by row: y in the third row goes to 3 * 2 + 1 = 7.
      op.w[static_cast<size_t>(3 * row + (c - 'x'))] = sign;
      sign = 1;
    } else if (c >= '0' && c <= '9') {
      const int p = c - '0';
      // The denominator is the character two places on. Skipping two here and one in the loop
      // header moves past the whole fraction.
      const int q = text[i + 2] - '0';
      i += 2;
      // Twelfths, brought into 0 to 11: 3/4 gives 9, and -1/4 gives -3, which becomes 9 as well.
      // The second % is needed because C++ keeps the sign of the dividend.
      op.t[static_cast<size_t>(row)] = ((sign * p * 12 / q) % 12 + 12) % 12;
      sign = 1;
    }
  }
  return op;
}

// Drops order and duplicates, so a test that cares about repeated operations has to compare the
// sizes of the lists too.
OpSet as_set(const std::vector<IntOp>& ops) {
  return OpSet(ops.begin(), ops.end());
}

// W' = A^-1 W A, t' = A^-1 t for an integral A of determinant +-1.
OpSet transformed(const OpSet& ops, const ActionMatrix& action) {
  // The action's nine numbers are stored column by column, unlike the row-by-row matrix of an
  // IntOp, hence 3 * c + r here and 3 * i + j below.
  int a[3][3], inv[3][3];
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      a[r][c] = static_cast<int>(action.m[static_cast<size_t>(3 * c + r)]);
  const int det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                  a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                  a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  // Only with a determinant of 1 or -1 is the inverse integral, which the integer arithmetic below
  // relies on.
  EXPECT_EQ(std::abs(det), 1);
  // The inverse is the transposed cofactor matrix divided by the determinant. The cyclic indices
  // already give each cofactor its sign, and for +-1 multiplying by the determinant is the same as
  // dividing by it.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      inv[i][j] = det * (a[(j + 1) % 3][(i + 1) % 3] * a[(j + 2) % 3][(i + 2) % 3] -
                         a[(j + 1) % 3][(i + 2) % 3] * a[(j + 2) % 3][(i + 1) % 3]);
  OpSet out;
  for (const IntOp& op : ops) {
    IntOp n;
    // Builds one row of the new operation at a time: s sums the triple product for one matrix
    // element, t the row of the inverse times the old translation.
    for (int i = 0; i < 3; ++i) {
      int t = 0;
      for (int j = 0; j < 3; ++j) {
        int s = 0;
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l)
            s += inv[i][k] * op.w[static_cast<size_t>(3 * k + l)] * a[l][j];
        n.w[static_cast<size_t>(3 * i + j)] = s;
        t += inv[i][j] * op.t[static_cast<size_t>(j)];
      }
      // Translations are compared modulo the lattice. With the action (b, a, -c), the translation
      // 6, 0, 3 becomes 0, 6, -3 and is stored as 0, 6, 9.
      n.t[static_cast<size_t>(i)] = ((t % 12) + 12) % 12;
    }
    out.insert(n);
  }
  return out;
}

// A missing record is reported as a failure and yields an empty set, so the calling test goes on
// without touching a null pointer.
OpSet expansion_of(int code) {
  const GeneratorRecord* r = find_generators(code);
  EXPECT_NE(r, nullptr) << code;
  return r ? as_set(expand(*r)) : OpSet{};
}

TEST(SpaceGroupTables, PackedGenerators) {
  EXPECT_EQ(unpack_generator(27301929), op_of("-x,-y,-z"));
  EXPECT_EQ(unpack_generator(27703337), op_of("-x,y+1/2,-z"));
  EXPECT_EQ(unpack_generator(463910955), op_of("x+1/2,y+1/2,z"));
  for (const auto& r : kGeneratorRecords)
    for (int k = 0; k < r.entry_count; ++k) {
      const int32_t e = r.entries[static_cast<size_t>(k)];
      // Entries from 15 up are packed operations and must survive unpacking and packing unchanged.
      // Smaller ones are special codes, of which only 1 to 11 and 14 may occur.
      if (e >= 15)
        EXPECT_EQ(pack_generator(unpack_generator(e)), e) << r.code;
      else
        EXPECT_TRUE((e >= 1 && e <= 11) || e == 14) << r.code;
    }
}

// Every setting: its record builds exactly the operations cctbx lists, each once, identity
// first, and the list is a group.
TEST(SpaceGroupTables, EverySettingMatchesTheFixture) {
  // Equal sizes together with the lookup of each setting below keep the fixture from holding
  // settings the table lacks.
  ASSERT_EQ(fixture().size(), kSettingCount);
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(std::to_string(s.code) + " " + s.symbol);
    const auto it = fixture().find(s.code);
    ASSERT_NE(it, fixture().end());
    EXPECT_EQ(it->second.symbol, s.symbol);
    const GeneratorRecord* r = find_generators(s.code);
    ASSERT_NE(r, nullptr);
    // The stored length is always two more than the number of entries.
    EXPECT_EQ(r->length, r->entry_count + 2);
    const std::vector<IntOp> ops = expand(*r);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front(), IntOp{});
    // The set comparison on the next line would hide an operation produced twice, so the plain
    // list is counted first.
    EXPECT_EQ(ops.size(), it->second.ops.size()) << "duplicates in the expansion";
    EXPECT_EQ(as_set(ops), it->second.ops);
    // Closing the list under multiplication must add nothing, which is what makes it a group.
    EXPECT_EQ(as_set(close_group(ops)), as_set(ops));
  }
}

TEST(SpaceGroupTables, GeneratorRecordsAreSettingsOrMarkers) {
  std::set<int> codes;
  for (const auto& r : kGeneratorRecords) {
    EXPECT_TRUE(codes.insert(r.code).second) << "duplicate record " << r.code;
    // A marker is a record with the single entry 11. It stands for a number that has no setting
    // under that plain code, so find_setting must fail for markers and succeed for all other
    // records.
    const bool marker = r.entry_count == 1 && r.entries[0] == 11;
    EXPECT_EQ(marker, find_setting(r.code) == nullptr) << r.code;
    if (marker) EXPECT_LE(r.code, 230);
  }
  // Each space-group number has a record under its own code, whether a setting or a marker.
  for (int n = 1; n <= 230; ++n) EXPECT_TRUE(codes.count(n)) << n;
}

// The codes other parts of the program rely on.
TEST(SpaceGroupTables, FixedCodes) {
  // A code is either the plain space-group number or the number times 100 plus a choice, so 1404
  // belongs to group 14. Several spellings may lead to one code, as P112 and P2C do.
  const std::pair<const char*, int> symbols[] = {
      {"P112", 301},  {"P2C", 301},   {"P121", 302},     {"P2B", 302},
      {"P1121", 401}, {"C121", 502},  {"P121/C1", 1402}, {"P121/N1", 1404},
      {"P21/C", 14},  {"P-1", 2},     {"FD3M", 227},     {"FD-3M", 227},
      {"FD3C", 228},  {"FD-3C", 228}, {"PNMA", 62},      {"R-3M", 166}};
  for (const auto& [sym, code] : symbols) {
    const SymbolEntry* e = find_symbol(sym);
    ASSERT_NE(e, nullptr) << sym;
    EXPECT_EQ(e->code, code) << sym;
  }
  EXPECT_EQ(find_symbol("P21/N"), nullptr);  // unique axis b or c: needs the setting option
  // Unique axis a only through the alternative symbols.
  EXPECT_EQ(find_symbol("PM11"), nullptr);
  // The alternative symbol gives a setting's code and an action on its axes. Applying the action
  // to the operations of 602 must give those of 607.
  const auto pm11 = find_alternative("PM11");
  ASSERT_TRUE(pm11.has_value());
  EXPECT_EQ(pm11->code, 602);
  // Actions are numbered from 1 and 0 means none, so a positive value is required before 1 is
  // subtracted for the index.
  ASSERT_GT(pm11->action, 0);
  EXPECT_EQ(transformed(expansion_of(602), kActions[static_cast<size_t>(pm11->action - 1)]),
            fixture().at(607).ops);

  // The smallest case written out: the identity and the twofold axis along z.
  EXPECT_EQ(expansion_of(301), as_set({IntOp{}, op_of("-x,-y,z")}));
  const GeneratorRecord* r1401 = find_generators(1401);
  ASSERT_NE(r1401, nullptr);
  EXPECT_EQ(r1401->entry_count, 2);
  EXPECT_EQ(unpack_generator(r1401->entries[0]), op_of("-x,-y+1/2,z+1/2"));
  EXPECT_EQ(r1401->entries[1], static_cast<int>(LatticeEntry::Z));
  // These plain numbers carry only the marker for several settings, so the symbols that lead to
  // them, such as P21/C to 14, do not yet decide which operations to load.
  for (int code : {3, 5, 14, 15, 48, 146, 166, 227, 228}) {
    const GeneratorRecord* r = find_generators(code);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->entry_count, 1) << code;
    EXPECT_EQ(r->entries[0], static_cast<int>(LatticeEntry::SeveralSettings)) << code;
  }
  // Orthorhombic standard settings load by their number.
  for (int code : {31, 33, 61, 62}) EXPECT_NE(find_setting(code), nullptr) << code;

  // The 24 groups with two origin choices: number * 100 + 1 must be choice 1 and + 2 choice 2, an
  // order that other tests here rely on when they build codes.
  for (int n : {48,  50,  59,  68,  70,  85,  86,  88,  125, 126, 129, 130,
                133, 134, 137, 138, 141, 142, 201, 203, 222, 224, 227, 228}) {
    const Setting* o1 = find_setting(n * 100 + 1);
    const Setting* o2 = find_setting(n * 100 + 2);
    ASSERT_TRUE(o1 && o2) << n;
    EXPECT_TRUE(std::string(o1->symbol).ends_with(":1")) << n;
    EXPECT_TRUE(std::string(o2->symbol).ends_with(":2")) << n;
  }
  // For the rhombohedral groups the same two endings mean rhombohedral and hexagonal axes.
  for (int n : {146, 148, 155, 160, 161, 166, 167}) {
    const Setting* r = find_setting(n * 100 + 1);
    const Setting* h = find_setting(n * 100 + 2);
    ASSERT_TRUE(r && h) << n;
    EXPECT_TRUE(std::string(r->symbol).ends_with(":R")) << n;
    EXPECT_TRUE(std::string(h->symbol).ends_with(":H")) << n;
    // The hexagonal cell holds three lattice points where the rhombohedral one holds one, so each
    // operation appears three times: 3 become 9 for group 146.
    EXPECT_EQ(expansion_of(n * 100 + 2).size(), 3 * expansion_of(n * 100 + 1).size()) << n;
  }
  // 22702: 192 operations of Fd-3m, origin choice 2.
  EXPECT_EQ(expansion_of(22702).size(), 192u);
}

TEST(SpaceGroupTables, SymbolsAreUniqueAndLoadable) {
  std::set<std::string> seen;
  for (const auto& e : kSymbolIndex) {
    const std::string s = e.symbol;
    EXPECT_TRUE(seen.insert(s).second) << s;
    EXPECT_LE(s.size(), 8u) << s;
    // Index symbols contain neither blanks nor lower-case letters.
    EXPECT_EQ(s.find_first_of(" abcdefghijklmnopqrstuvwxyz"), std::string::npos) << s;
    // A record is enough here, not a setting, because a symbol may lead to a marker such as 14.
    EXPECT_NE(find_generators(e.code), nullptr) << s;
  }
  std::set<std::string> full;
  for (const Setting& s : kSettings) {
    EXPECT_TRUE(full.insert(s.symbol).second) << s.symbol;
    // Compares addresses: the lookup by full symbol must return this very table entry, not merely
    // an equal one.
    EXPECT_EQ(find_setting(std::string_view(s.symbol)), &s);
  }
}

// Each alternative symbol names a setting; the record's group transformed by the action is that
// setting's group.
TEST(SpaceGroupTables, AlternativeSymbolsReproduceTheirSettings) {
  int checked = 0;
  for (const auto& r : kAlternativeRecords) {
    // Three units of length for each symbol, on top of the two that every record has.
    EXPECT_EQ(r.length, 2 + 3 * r.count);
    const GeneratorRecord* rec = find_generators(r.code);
    ASSERT_NE(rec, nullptr) << r.code;
    // A record keyed by a number with several choices is loaded with the choice of its symbols.
    const int base = expand(*rec).empty() ? r.code * 100 + 2 : r.code;
    // The operations that the actions start from. A code whose record expands to nothing is only a
    // marker, so 48 would be replaced by 4802.
    const OpSet reference = expansion_of(base);
    for (int k = 0; k < r.count; ++k) {
      // The symbols of a record lie next to each other in one shared table, from index r.first on.
      const AlternativeSymbol& a = kAlternativeSymbols[static_cast<size_t>(r.first + k)];
      SCOPED_TRACE(std::to_string(r.code) + " " + a.symbol);
      ASSERT_GE(a.action, 0);
      ASSERT_LE(a.action, static_cast<int>(kActionCount));
      const OpSet got = a.action == 0
                            ? reference
                            : transformed(reference, kActions[static_cast<size_t>(a.action - 1)]);
      // Recovers the space-group number from either form of code: 602 gives 6, while 62 stays 62.
      const int number = r.code > 230 ? r.code / 100 : r.code;
      bool matched = false;
      for (const Setting& s : kSettings) {
        std::string sym = s.symbol;
        sym = sym.substr(0, sym.find(':'));
        // The symbol is compared without its choice suffix. Up to number 15 equal operations are
        // enough and the symbol may differ; above that both must agree.
        if (s.number == number && (sym == a.symbol || number <= 15) &&
            fixture().at(s.code).ops == got)
          matched = true;
      }
      EXPECT_TRUE(matched);
      ++checked;
    }
  }
  // The records together must account for as many symbols as the table holds, so one left out of
  // all records would show here.
  EXPECT_EQ(checked, static_cast<int>(kAlternativeSymbolCount));
  // Actions 1 and 2: (b, a, -c) and (c, a, b).
  EXPECT_EQ(kActions[0].m, (std::array<float, 9>{0, 1, 0, 1, 0, 0, 0, 0, -1}));
  // Read in threes, the numbers are the columns (0,0,1), (1,0,0), (0,1,0), that is c, a, b.
  EXPECT_EQ(kActions[1].m, (std::array<float, 9>{0, 0, 1, 1, 0, 0, 0, 1, 0}));
}

// The detection table stores few generators per group. Closing them under multiplication must give
// the complete group, which tests the choice of generators without fixing how they are chosen.
TEST(SpaceGroupTables, DetectionGeneratorsGenerateTheStandardSettings) {
  for (int n = 1; n <= 230; ++n) {
    const DetectionRecord* d = find_detection_record(n);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->number, n);
    ASSERT_GE(d->generator_count(), 1);
    ASSERT_LE(d->generator_count(), 7);
    std::vector<IntOp> gens;
    for (int k = 0; k < d->generator_count(); ++k)
      gens.push_back(unpack_generator(d->generators[static_cast<size_t>(k)]));
    // Unique axis b, first cell choice; origin choice 2; rhombohedral axes.
    int code = n;
    // Picks the setting that the detection table uses: 14 becomes 1402, 62 has a setting of its
    // own and stays, 166 becomes 16601 because its first setting starts with R, and 227 becomes
    // 22702.
    if (n >= 3 && n <= 15)
      code = n * 100 + 2;
    else if (find_setting(n) == nullptr)
      code = n * 100 + (find_setting(n * 100 + 1)->symbol[0] == 'R' ? 1 : 2);
    EXPECT_EQ(as_set(close_group(gens)), fixture().at(code).ops) << n;
  }
  struct Row {
    int number;
    const char* symbol;
    std::vector<const char*> generators;
  };
  const Row rows[] = {
      {2, "P-1", {"-x,-y,-z"}},
      {14, "P21/C", {"-x,y+1/2,-z+1/2", "-x,-y,-z"}},
      {15, "C2/C", {"-x,y,-z+1/2", "-x,-y,-z", "x+1/2,y+1/2,z"}},
      {62, "PNMA", {"-x+1/2,-y,z+1/2", "-x,y+1/2,-z", "-x,-y,-z"}},
      {166, "R-3M", {"z,x,y", "-y,-x,-z", "-x,-y,-z"}},
      {227,
       "FD-3M",
       {"-x+3/4,-y+1/4,z+1/2", "-x+1/4,y+1/2,-z+3/4", "z,x,y", "y+3/4,x+1/4,-z+1/2", "-x,-y,-z",
        "x,y+1/2,z+1/2", "x+1/2,y,z+1/2"}},
  };
  // The closure above would accept any sufficient generators in any order. These rows also fix the
  // exact operations and their sequence.
  for (const Row& row : rows) {
    const DetectionRecord* d = find_detection_record(row.number);
    EXPECT_STREQ(d->symbol, row.symbol);
    // Must stop the test on a mismatch, because the loop indexes the stored generators by the
    // length of the expected list.
    ASSERT_EQ(d->generator_count(), static_cast<int>(row.generators.size())) << row.number;
    for (size_t k = 0; k < row.generators.size(); ++k)
      EXPECT_EQ(unpack_generator(d->generators[k]), op_of(row.generators[k]))
          << row.number << " " << k;
  }
}

TEST(SpaceGroupTables, Fingerprints) {
  std::map<std::pair<int, int>, std::vector<int>> by_key;
  std::map<int, int> seen;
  // The last three records repeat numbers found elsewhere and are left out of the tally. Group
  // 146, for one, is expected both alone and together with 143.
  const int derived = static_cast<int>(kFingerprintCount) - 3;
  for (int i = 0; i < static_cast<int>(kFingerprintCount); ++i) {
    const auto& f = kFingerprints[static_cast<size_t>(i)];
    ASSERT_GE(f.number_count(), 1);
    ASSERT_LE(f.number_count(), 4);
    // The array has a fixed size, so only its first number_count() elements are compared.
    std::vector<int> numbers(f.numbers.begin(), f.numbers.begin() + f.number_count());
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    // A key pair may occur once only; otherwise a lookup by fingerprint would have two answers.
    EXPECT_TRUE(by_key.emplace(std::pair{f.key1, f.key2}, numbers).second);
    if (i < derived)
      for (int n : numbers) ++seen[n];
  }
  // Exactly 230 numbers, each counted once below: no group is without a fingerprint and none has
  // two among the tallied records.
  EXPECT_EQ(seen.size(), 230u);
  for (const auto& [n, count] : seen) EXPECT_EQ(count, 1) << n;
  const std::pair<std::pair<int, int>, std::vector<int>> rows[] = {
      {{0, 0}, {1}},        {{1024, 0}, {2}},   {{64, 0}, {3}},   {{0, 64}, {4}},
      {{64, 576}, {5}},     {{4096, 0}, {6}},   {{0, 2048}, {7}}, {{6208, 2624}, {12}},
      {{1024, 2112}, {14}}, {{5120, 64}, {11}}, {{1, 3}, {146}},  {{1, 6}, {148, 155, 160, 161}},
      {{1, 12}, {166, 167}}};
  for (const auto& [key, numbers] : rows) {
    // Looked up with count first because by_key[key] would insert an empty list for a missing key.
    ASSERT_TRUE(by_key.count(key)) << key.first << "," << key.second;
    EXPECT_EQ(by_key[key], numbers);
  }
  // Types that share their counts.
  const std::vector<std::vector<int>> shared = {{23, 24},   {27, 30, 32, 34}, {76, 78},
                                                {91, 95},   {92, 96},         {143, 146},
                                                {144, 145}, {149, 150, 155},  {151, 152, 153, 154},
                                                {169, 170}, {171, 172},       {178, 179},
                                                {180, 181}, {212, 213}};
  // Collects the lists without their keys. A shared list has to match as a whole, so one number
  // too many or too few fails.
  std::set<std::vector<int>> records;
  for (const auto& [key, numbers] : by_key) records.insert(numbers);
  for (const auto& s : shared) EXPECT_TRUE(records.count(s)) << s.front();
}

TEST(SpaceGroupTables, ClassTable) {
  // For each class, the counts expected in the table, in ascending order; the comparison below
  // depends on that order.
  const std::map<int, std::vector<int>> expected = {
      {1, {2}},
      {3, {2, 4, 6, 12, 24}},
      {4, {2, 8, 16, 32}},
      {5, {1, 2, 3, 4, 5, 6, 7, 9, 12, 15}},
      {6, {1, 2, 4}},
      {8, {1}},
      {9, {1, 2, 3, 4, 5, 6, 7, 9, 15, 18}},
      {10, {2, 8, 32}},
      {11, {2, 6, 12}},
      {13, {2}},
      {18, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 18, 21, 24, 33, 36}},
      {21, {1, 3}},
      {22, {1, 2, 3, 4, 6, 18}},
      {23, {2, 8}},
      {24, {2, 4, 6, 12, 24}},
      {26, {2}}};
  // With equal sizes and each table class found in the map, neither side can hold a class the
  // other lacks, provided the table has no repeats.
  ASSERT_EQ(kElementClasses.size(), expected.size());
  for (const auto& c : kElementClasses) {
    ASSERT_TRUE(expected.count(c.element_class)) << c.element_class;
    EXPECT_EQ(std::vector<int>(c.counts.begin(), c.counts.begin() + c.count_size),
              expected.at(c.element_class));
  }
}

// Shifting the origin-choice-2 operations by the listed shift gives the origin-choice-1 ones.
TEST(SpaceGroupTables, OriginShifts) {
  int two_origins = 0;
  for (const OriginShift& s : kOriginShifts) {
    // In this range the two settings differ in their axes and not in their origin, so the listed
    // shift must be zero.
    if (s.number >= 146 && s.number <= 167) {
      EXPECT_EQ(s.eighths, (std::array<int, 3>{0, 0, 0}));
      continue;
    }
    ++two_origins;
    const OpSet o2 = fixture().at(s.number * 100 + 2).ops;
    OpSet moved;
    // x2 = x1 + d: W1 = W2, t1 = t2 - d + W d, in 24ths to hold the eighths.
    for (const IntOp& op : fixture().at(s.number * 100 + 1).ops) {
      IntOp m = op;
      for (int i = 0; i < 3; ++i) {
        // Starts from choice 1 and adds d - W d to reach choice 2. A twelfth is two 24ths and an
        // eighth is three. For an inversion at the origin and a shift of 1/8 this gives 0 + 3 + 3
        // = 6, or 3 twelfths: a translation of 1/4.
        int t = 2 * op.t[static_cast<size_t>(i)] + 3 * s.eighths[static_cast<size_t>(i)];
        for (int j = 0; j < 3; ++j)
          t -= op.w[static_cast<size_t>(3 * i + j)] * 3 * s.eighths[static_cast<size_t>(j)];
        t = ((t % 24) + 24) % 24;
        // An odd value would be half a twelfth, which the division by two would silently cut off.
        ASSERT_EQ(t % 2, 0) << s.number;
        m.t[static_cast<size_t>(i)] = t / 2;
      }
      moved.insert(m);
    }
    EXPECT_EQ(moved, o2) << s.number;
  }
  // The same number of groups as the list of origin choices in FixedCodes, so a shift missing from
  // the table is noticed.
  EXPECT_EQ(two_origins, 24);
}

// With cctbx at hand, the committed tables and fixture must be what the tool writes today.
TEST(SpaceGroupTables, RegeneratedTablesAreUnchanged) {
  // Tries the import in the same interpreter that runs the tool; any non-zero status skips the
  // test instead of failing it.
  if (std::system("/usr/bin/python3 -c 'import cctbx.sgtbx' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "cctbx not installed";
  // The tool is found relative to the test data, which must therefore stay two directories below
  // the one that holds tools.
  const std::string cmd = "/usr/bin/python3 " + std::string(LATIX_TEST_DATA_DIR) +
                          "/../../tools/gen_spacegroup_tables.py --check 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace latix::spacegroup
