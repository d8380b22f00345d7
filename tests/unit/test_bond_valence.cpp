// Bond-valence sums: the built-in tables against their source files, the user's tables, and
// VSUM on real oxides and halides against sums computed here by brute force from the same
// parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "chemistry/bond_valence.h"
#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "model/distances.h"
#include "temp_dir.h"

namespace latix {
namespace {

Symbol2 sym(const char* s) {
  return symbol_of(std::string_view(s));
}

// The rows of a table file: key (symbol, or symbol and ox-number) -> values in Angstrom, 0 for
// a missing value.
std::map<std::string, std::vector<double>> read_tsv(const std::string& name, int keys) {
  std::ifstream in(std::string(LATIX_SOURCE_DIR) + "/tools/data/" + name);
  std::map<std::string, std::vector<double>> rows;
  std::string line;
  std::getline(in, line);  // source
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, w;
    for (int i = 0; i < keys; ++i) {
      words >> w;
      key += (i ? " " : "") + w;
    }
    std::vector<double> values;
    while (words >> w) values.push_back(w == "-" ? 0.0 : std::stod(w));
    rows[key] = values;
  }
  return rows;
}

std::string key_a(const BondValenceRowA& r) {
  std::string s(r.symbol.data(), 2);
  s = s[1] == ' ' ? s.substr(0, 1) : std::string{s[0], static_cast<char>(std::tolower(s[1]))};
  return s + " +" + std::to_string(r.ox / 1000);
}

TEST(BondValenceTables, BuiltInRowsMatchTheirSourceFilesAndTheReferenceRows) {
  const auto a = bond_valence_table_a();
  const auto b = bond_valence_table_b();
  ASSERT_EQ(a.size(), 109u);
  ASSERT_EQ(b.size(), 71u);
  EXPECT_EQ(key_a(a.front()), "Ac +3");
  EXPECT_EQ(key_a(a.back()), "Zr +4");
  EXPECT_EQ(std::string(b.front().symbol.data(), 2), "AG");
  EXPECT_EQ(std::string(b.back().symbol.data(), 2), "ZR");
  const auto file_a = read_tsv("bv-table-a.tsv", 2);
  const auto file_b = read_tsv("bv-table-b.tsv", 1);
  for (const BondValenceRowA& r : a) {
    const auto it = file_a.find(key_a(r));
    ASSERT_NE(it, file_a.end()) << key_a(r);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(r.rij[i], std::lround(it->second[i] * 1000)) << key_a(r);
  }
  for (const BondValenceRowB& r : b) {
    std::string k(r.symbol.data(), 2);
    k = k[1] == ' ' ? k.substr(0, 1) : std::string{k[0], static_cast<char>(std::tolower(k[1]))};
    const auto it = file_b.find(k);
    ASSERT_NE(it, file_b.end()) << k;
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(r.rij[i], std::lround(it->second[i] * 1000)) << k;
  }
  // the telling rows, in thousandths
  struct RowA {
    const char* s;
    int ox;
    std::array<int, 3> v;
  } rows_a[] = {{"AL", 3000, {1651, 1545, 2030}}, {"B", 3000, {1371, 1310, 1740}},
                {"CA", 2000, {1967, 1842, 2370}}, {"FE", 3000, {1759, 1670, 2090}},
                {"NA", 1000, {1800, 1677, 2150}}, {"SI", 4000, {1624, 1580, 2030}},
                {"ZN", 2000, {1704, 1620, 2010}}, {"ZR", 4000, {1937, 1854, 2330}}};
  const char* anions_a[] = {"O", "F", "CL"};
  for (const RowA& r : rows_a)
    for (size_t i = 0; i < 3; ++i) {
      const RijLookup l = built_in_rij(sym(r.s), r.ox, sym(anions_a[i]));
      ASSERT_EQ(l.status, RijLookup::kFound) << r.s;
      EXPECT_EQ(std::lround(l.rij * 1000), r.v[i]) << r.s << anions_a[i];
    }
  struct RowB {
    const char* s;
    std::array<int, 9> v;
  } rows_b[] = {{"AG", {2220, 2380, 2150, 2260, 2510, 1850, 2220, 2300, 1500}},
                {"CU", {1990, 2160, 1860, 2020, 2270, 1610, 1970, 2080, 1210}},
                {"SI", {2200, 2410, 2130, 2260, 2490, 1770, 2230, 2310, 1470}},
                {"ZN", {2150, 2360, 2090, 2220, 2450, 1770, 2150, 2240, 1420}}};
  const char* anions_b[] = {"BR", "I", "S", "SE", "TE", "N", "P", "AS", "H"};
  for (const RowB& r : rows_b)
    for (size_t i = 0; i < 9; ++i) {
      // table B keys on the cation alone: any ox-number finds the row
      const RijLookup l = built_in_rij(sym(r.s), 1234, sym(anions_b[i]));
      ASSERT_EQ(l.status, RijLookup::kFound) << r.s;
      EXPECT_EQ(std::lround(l.rij * 1000), r.v[i]) << r.s << anions_b[i];
      EXPECT_EQ(l.table, 1);
    }
}

TEST(BondValenceTables, LookUpFailuresNameTheirReason) {
  EXPECT_EQ(built_in_rij(sym("Fe"), 2500, sym("O")).status, RijLookup::kNotInTable);
  EXPECT_EQ(built_in_rij(sym("Fe"), 2500, sym("O")).table, 0);
  EXPECT_EQ(built_in_rij(sym("Xx"), 1000, sym("S")).table, 1);
  EXPECT_EQ(built_in_rij(sym("Na"), 1000, sym("Na")).status, RijLookup::kNotAnion);
  // a '-' of the source: no parameter
  EXPECT_EQ(built_in_rij(sym("H"), 1000, sym("O")).status, RijLookup::kNotInTable);
  EXPECT_EQ(built_in_rij(sym("As"), 3000, sym("N")).status, RijLookup::kNotInTable);
  // the user's row for exactly this pair comes first
  BondValenceState st;
  ASSERT_TRUE(enter_rij_row(st, {sym("Si"), 4000, sym("O"), -2000, 1700}, 0));
  EXPECT_FLOAT_EQ(find_rij(st, sym("SI"), 4000, sym("O"), -2000).rij, 1.7f);
  EXPECT_FLOAT_EQ(find_rij(st, sym("SI"), 4000, sym("O"), -1000).rij, 1.624f);
}

TEST(BondValenceTables, UserRowsAreAppendedReplacedAndDeleted) {
  BondValenceState st;
  const OxRow si{sym("Si"), 4000, 1000, 1, 9999};
  ASSERT_TRUE(enter_ox_row(st, si, 0));
  ASSERT_TRUE(enter_ox_row(st, si, 0));  // the same row again: one row
  EXPECT_EQ(st.ox.size(), 1u);
  ASSERT_TRUE(enter_ox_row(st, {sym("O"), -2000, 1000, 1, 9999}, 0));
  ASSERT_TRUE(enter_ox_row(st, {sym("Na"), 1000, 500, 3, 7}, 0));
  ASSERT_TRUE(enter_ox_row(st, {sym("Mg"), 2000, 1000, 1, 9999}, 2));  // overwrites row 2
  EXPECT_EQ(st.ox[1].symbol, sym("MG"));
  EXPECT_FALSE(enter_ox_row(st, si, 21));
  EXPECT_FALSE(enter_ox_row(st, si, -1));
  // OXL 2 2 on three rows: the third row, whole, becomes the second
  delete_ox_rows(st, 2, 2, 2);
  ASSERT_EQ(st.ox.size(), 2u);
  EXPECT_EQ(st.ox[1], (OxRow{sym("NA"), 1000, 500, 3, 7}));
  delete_ox_rows(st, 1, 0, 1);  // one value: that row alone
  ASSERT_EQ(st.ox.size(), 1u);
  delete_ox_rows(st, 5, 9, 2);  // beyond the rows: nothing
  EXPECT_EQ(st.ox.size(), 1u);
  for (int i = 0; i < 19; ++i)
    ASSERT_TRUE(enter_ox_row(st, {sym("C"), static_cast<int16_t>(i), 0, 1, 1}, 0));
  EXPECT_FALSE(enter_ox_row(st, si, 0));  // 21st row
  EXPECT_TRUE(enter_ox_row(st, si, 20));  // writing over one still works

  // a RIJ row for a pair held already gives that row its Rij
  ASSERT_TRUE(enter_rij_row(st, {sym("Si"), 4000, sym("O"), -2000, 1700}, 0));
  ASSERT_TRUE(enter_rij_row(st, {sym("Al"), 3000, sym("O"), -2000, 1600}, 0));
  ASSERT_TRUE(enter_rij_row(st, {sym("Si"), 4000, sym("O"), -2000, 1650}, 0));
  ASSERT_EQ(st.rij.size(), 2u);
  EXPECT_EQ(st.rij[0].rij, 1650);
  EXPECT_EQ(thousandths(1.651f), 1651);
  EXPECT_EQ(thousandths(-0.4996f), -500);
  EXPECT_EQ(thousandths(-2.0f), -2000);
  EXPECT_EQ(thousandths(1e9f), 32767);
}

// ---- VSUM on real structures ----

struct Loaded {
  ScriptFrontEnd fe;
  Engine e{fe, all_commands()};
  explicit Loaded(std::vector<std::string> lines) : fe(std::move(lines)) { e.run(); }
  // The sums of the "Valence sum of" lines, by atom number.
  std::map<int, double> sums() const {
    std::map<int, double> out;
    for (const std::string& l : fe.output)
      if (l.rfind("Valence sum of ", 0) == 0)
        out[std::stoi(l.substr(27, 5))] = std::stod(l.substr(34, 10));
    return out;
  }
};

// The sum around atom u over the copies of atoms z1..z2 within the pair table's limits, by
// brute force over every operation and translation, images of one atom within 0.01 on every
// axis counted once; Rij from the table files.
double brute_force_sum(const Engine& e, int u, int z1, int z2,
                       const std::map<std::string, double>& ox) {
  const Structure& s = e.structures[0];
  const auto table_a = read_tsv("bv-table-a.tsv", 2);
  const auto table_b = read_tsv("bv-table-b.tsv", 1);
  auto element = [&](int n) {
    std::string t(s.atom(n).type.data(), 2);
    if (t[1] == ' ')
      t.resize(1);
    else
      t[1] = static_cast<char>(std::tolower(t[1]));
    return t;
  };
  const Vec3 xu = s.atom(u).position();
  const Vec3 cu = cartesian(s, xu);
  double sum = 0;
  for (int z = z1; z <= z2; ++z) {
    const float dmax = pair_distance(e.model, s.atom(u).type, s.atom(z).type);
    if (ox.at(element(u)) * ox.at(element(z)) >= 0) continue;
    const bool u_cation = ox.at(element(u)) > 0;
    const std::string cation = u_cation ? element(u) : element(z);
    const std::string anion = u_cation ? element(z) : element(u);
    double r0 = 0;
    static const std::vector<std::string> a_cols{"O", "F", "Cl"},
        b_cols{"Br", "I", "S", "Se", "Te", "N", "P", "As", "H"};
    for (size_t i = 0; i < 3; ++i)
      if (anion == a_cols[i]) {
        const int v = static_cast<int>(std::lround(ox.at(cation)));
        r0 = table_a.at(cation + " +" + std::to_string(v))[i];
      }
    for (size_t i = 0; i < 9; ++i)
      if (anion == b_cols[i]) r0 = table_b.at(cation)[i];
    std::vector<Vec3> kept;
    for (int k = 1; k <= s.op_count; ++k) {
      const Vec3 p = s.op(k).apply(s.atom(z).position());
      for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j)
          for (int l = -3; l <= 3; ++l) {
            const Vec3 q{p[0] + static_cast<float>(i), p[1] + static_cast<float>(j),
                         p[2] + static_cast<float>(l)};
            const Vec3 c = cartesian(s, q);
            const double d = std::sqrt(std::pow(c[0] - cu[0], 2) + std::pow(c[1] - cu[1], 2) +
                                       std::pow(c[2] - cu[2], 2));
            if (d < 1e-4 || d > dmax) continue;
            bool seen = false;
            for (const Vec3& o : kept)
              seen = seen || (std::fabs(o[0] - q[0]) <= 0.01f && std::fabs(o[1] - q[1]) <= 0.01f &&
                              std::fabs(o[2] - q[2]) <= 0.01f);
            if (seen) continue;
            kept.push_back(q);
            sum += std::exp((r0 - d) / 0.37);
          }
    }
  }
  return sum;
}

class ValenceSums : public InTempDir {};

TEST_F(ValenceSums, RealOxidesAndHalidesComeCloseToTheirFormalValences) {
  const std::string dir = std::string(LATIX_SHARED_DATA_DIR) + "/cif/";
  struct Case {
    std::string name;
    std::vector<std::string> lines;  // after the structure is loaded
    std::map<std::string, double> ox;
    int u1, u2, z1, z2;
    std::map<int, double> formal;  // atom number -> |ox|
  } cases[] = {
      {"lt_quartz.cif",
       {"ox si 4", "ox o -2"},
       {{"Si", 4}, {"O", -2}},
       1,
       2,
       1,
       2,
       {{1, 4}, {2, 2}}},
      {"10010.cif", {"ox si 4", "ox o -2"}, {{"Si", 4}, {"O", -2}}, 1, 2, 1, 2, {{1, 4}, {2, 2}}},
      {"1009031.cif", {"ox pd 2", "ox o -2"}, {{"Pd", 2}, {"O", -2}}, 1, 2, 1, 2, {{1, 2}, {2, 2}}},
      // MgI2: the Mg-I bond is longer than the default limit of 2.7 A
      {"2013551.cif",
       {"fmdp mg i 3.2", "ox mg 2", "ox i -1"},
       {{"Mg", 2}, {"I", -1}},
       1,
       2,
       1,
       2,
       {{1, 2}, {2, 1}}},
      // spinel: the octahedral site, which Ni shares with Al (sum compared only)
      {"9001432-initially-annealed.cif",
       {"ox ni 2", "ox al 3", "ox o -2"},
       {{"Ni", 2}, {"Al", 3}, {"O", -2}},
       3,
       3,
       5,
       5,
       {}},
      // rock salt and rutile, typed
      {"hms 'F m -3 m'; z 5.64; at 0 0 0 1 Na 1; at .5 .5 .5 1 Cl 1",
       {"fmdp na cl 3", "ox na 1", "ox cl -1"},
       {{"Na", 1}, {"Cl", -1}},
       1,
       2,
       1,
       2,
       {{1, 1}, {2, 1}}},
      {"hms 'P 42/m n m'; z 4.594 4.594 2.959; at 0 0 0 1 Ti 1; at .3053 .3053 0 1 O 1",
       {"ox ti 4", "ox o -2"},
       {{"Ti", 4}, {"O", -2}},
       1,
       2,
       1,
       2,
       {{1, 4}, {2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines{c.name};
    // The atoms of a file follow the origin and null atoms of slots 1 and 2.
    const int shift = c.name.ends_with(".cif") ? 2 : 0;
    if (shift != 0) {
      std::ofstream("in.cif") << std::ifstream(dir + c.name).rdbuf();
      lines[0] = "open 1 'in.cif';lcif";
    }
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back("vsum " + std::to_string(c.u1 + shift) + " " + std::to_string(c.u2 + shift) +
                    " " + std::to_string(c.z1 + shift) + " " + std::to_string(c.z2 + shift));
    Loaded run(lines);
    const std::map<int, double> sums = run.sums();
    ASSERT_EQ(sums.size(), static_cast<size_t>(c.u2 - c.u1 + 1));
    for (const auto& [u, v] : sums) {
      EXPECT_NEAR(v, brute_force_sum(run.e, u, c.z1 + shift, c.z2 + shift, c.ox), 0.0015) << u;
      if (c.formal.count(u - shift) != 0) {
        EXPECT_NEAR(v, c.formal.at(u - shift), 0.3) << u;
      }
    }
    EXPECT_EQ(run.e.current().codes.size(), 0u);  // the code list is left as it was
  }
}

}  // namespace
}  // namespace latix
