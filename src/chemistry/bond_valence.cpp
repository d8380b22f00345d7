/*
 * Computes bond-valence sums and fits Rij from tables the user can extend. A caller enters
 * ox-number and Rij rows into BondValenceState, sorts the target atoms into types once, then
 * collects each central atom's neighbours through the generator. The resulting set goes to
 * valence_sum, which finds each neighbour's ox-number, decides which partner is the cation and
 * looks up Rij, user rows before built-in ones; or it goes to fit_rij, which needs only the
 * distances. The neighbour search borrows the structure's code list and restores its length before
 * returning.
 */
#include "chemistry/bond_valence.h"

#include <algorithm>
#include <cmath>

#include "model/atom_code.h"
#include "model/distances.h"
#include "model/generator.h"

namespace latix {

namespace {

// The order is part of the look-up: built_in_rij turns a place in this list into a column of table
// A (the first three) or table B (the other nine).
constexpr std::array<Symbol2, 12> kAnions{{{'O', ' '},
                                           {'F', ' '},
                                           {'C', 'L'},
                                           {'B', 'R'},
                                           {'I', ' '},
                                           {'S', ' '},
                                           {'S', 'E'},
                                           {'T', 'E'},
                                           {'N', ' '},
                                           {'P', ' '},
                                           {'A', 'S'},
                                           {'H', ' '}}};

// The lower bound of the neighbour distances: the central atom itself is never its neighbour,
// nor is its image under an operation of its site, which single precision puts a few 1e-7 A away.
constexpr float kLeastDistance = 0.0001f;

// Row pos of a table, or the end when pos is 0 or beyond the rows held; -1 when pos lies
// outside 0..20 or the table is full.
template <typename Row>
int row_slot(const std::vector<Row>& rows, int32_t pos, int limit) {
  // The result is an index from 0, and an index equal to rows.size() tells the caller to append.
  // With 3 rows held, pos 2 gives 1, while pos 0 and pos 9 both give 3. Row numbers already held
  // are handled before the limit is tested, so a full table can still be overwritten.
  if (pos < 0 || pos > limit) return -1;
  if (pos >= 1 && pos <= static_cast<int32_t>(rows.size())) return pos - 1;
  if (static_cast<int>(rows.size()) >= limit) return -1;
  return static_cast<int>(rows.size());
}

}  // namespace

int16_t thousandths(float v) {
  const double x = static_cast<double>(v) * 1000.0;
  // Converting NaN or an out-of-range value to int16_t is undefined, so NaN becomes 0 and the rest
  // is clamped before the cast: 40.0 gives 32767, not 40000.
  if (std::isnan(x)) return 0;
  const double r = std::round(x);  // half away from zero
  return static_cast<int16_t>(
      std::clamp(r, static_cast<double>(INT16_MIN), static_cast<double>(INT16_MAX)));
}

Symbol2 symbol_of(std::string_view name) {
  // Blanks fill a short name, so "o" becomes 'O', ' ' and compares equal to the one-letter entries
  // of the tables.
  Symbol2 s{' ', ' '};
  for (size_t i = 0; i < 2 && i < name.size(); ++i) {
    const char c = name[i];
    s[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return s;
}

Symbol2 symbol_of(const Text4& t) {
  return symbol_of(std::string_view(t.data(), 4));
}

int anion_position(const Symbol2& s) {
  for (size_t i = 0; i < kAnions.size(); ++i)
    if (kAnions[i] == s) return static_cast<int>(i) + 1;
  return 0;
}

bool enter_ox_row(BondValenceState& st, const OxRow& row, int32_t pos) {
  const int slot = row_slot(st.ox, pos, kMaxOxRows);
  if (slot < 0) return false;
  if (slot == static_cast<int>(st.ox.size())) {
    // A duplicate is dropped but still reported as success; only an unusable pos or a full table
    // gives false.
    if (std::find(st.ox.begin(), st.ox.end(), row) == st.ox.end()) st.ox.push_back(row);
  } else {
    st.ox[static_cast<size_t>(slot)] = row;
  }
  return true;
}

void delete_ox_rows(BondValenceState& st, int32_t n1, int32_t n2, int given) {
  const int32_t count = static_cast<int32_t>(st.ox.size());
  // n1 is raised to 1 before it is copied to n2, so a single value of 0 deletes row 1. With 5
  // rows, 2..9 is cut to 2..5; a range starting beyond the last row deletes nothing.
  n1 = std::max(n1, 1);
  if (given == 1) n2 = n1;
  n2 = std::min(n2, count);
  if (n1 > n2) return;
  st.ox.erase(st.ox.begin() + (n1 - 1), st.ox.begin() + n2);
}

bool enter_rij_row(BondValenceState& st, const RijRow& row, int32_t pos) {
  const int slot = row_slot(st.rij, pos, kMaxRijRows);
  if (slot < 0) return false;
  if (slot < static_cast<int>(st.rij.size())) {
    st.rij[static_cast<size_t>(slot)] = row;
    return true;
  }
  // Updating the held row matters because find_rij stops at the first match: a second row for the
  // same pair would never be reached.
  for (RijRow& r : st.rij)
    if (r.cation == row.cation && r.cation_ox == row.cation_ox && r.anion == row.anion &&
        r.anion_ox == row.anion_ox) {
      r.rij = row.rij;
      return true;
    }
  st.rij.push_back(row);
  return true;
}

const OxRow* ox_row_for(const BondValenceState& st, const Atom& a, int32_t n) {
  const Symbol2 s{a.type[0], a.type[1]};
  // Both ends of from..to are included, and where ranges overlap the earlier row wins.
  for (const OxRow& r : st.ox)
    if (r.symbol == s && n >= r.from && n <= r.to) return &r;
  return nullptr;
}

RijLookup built_in_rij(const Symbol2& cation, int32_t cation_ox, const Symbol2& anion) {
  RijLookup out;
  const int place = anion_position(anion);
  if (place == 0) {
    out.status = RijLookup::kNotAnion;
    return out;
  }
  int16_t value = 0;
  // Places 1..3 use columns 0..2 of table A, places 4..12 columns 0..8 of table B. CL, at place 3,
  // reads column 2 of A; S, at place 6, reads column 2 of B. The cation's ox-number plays no part
  // in table B.
  if (place <= 3) {
    out.table = 0;
    for (const BondValenceRowA& r : bond_valence_table_a())
      if (r.symbol == cation && r.ox == cation_ox) value = r.rij[static_cast<size_t>(place - 1)];
  } else {
    out.table = 1;
    for (const BondValenceRowB& r : bond_valence_table_b())
      if (r.symbol == cation) value = r.rij[static_cast<size_t>(place - 4)];
  }
  if (value <= 0) {
    out.status = RijLookup::kNotInTable;
    return out;
  }
  out.rij = from_thousandths(value);
  return out;
}

RijLookup find_rij(const BondValenceState& st, const Symbol2& cation, int32_t cation_ox,
                   const Symbol2& anion, int32_t anion_ox) {
  for (const RijRow& r : st.rij)
    if (r.cation == cation && r.anion == anion && r.cation_ox == cation_ox &&
        r.anion_ox == anion_ox) {
      RijLookup out;
      out.rij = from_thousandths(r.rij);
      return out;
    }
  return built_in_rij(cation, cation_ox, anion);
}

TargetTypes target_types(const Structure& s, int32_t z1, int32_t z2) {
  TargetTypes t;
  t.z1 = z1;
  t.z2 = z2;
  for (int32_t z = z1; z <= z2; ++z) {
    const Text4& type = s.atom(z).type;
    // Types are numbered in order of first appearance, so atoms of types X, Y, X get 0, 1, 0. All
    // four characters count here, unlike the two-character symbols.
    size_t i = 0;
    while (i < t.types.size() && t.types[i] != type) ++i;
    if (i == t.types.size()) t.types.push_back(type);
    t.type_of.push_back(static_cast<uint16_t>(std::min<size_t>(i, UINT16_MAX)));
  }
  return t;
}

std::vector<ValenceNeighbour> valence_neighbours(Structure& s, const ModelState& model,
                                                 Generator& g, const GenerateRequest& settings,
                                                 const GeneratorHooks& hooks, int32_t u,
                                                 const TargetTypes& targets,
                                                 GenerateResult& error) {
  // Everything from this index on belongs to this call; the loop below reads it and the resize
  // removes it.
  const size_t before = s.codes.size();
  s.first_code_of_set = static_cast<int32_t>(before) + 1;
  const Atom& centre = s.atom(u);
  GenerateRequest r =
      sphere_around(settings, s, centre.position(), targets.z1, targets.z2, kLeastDistance, 0.0f);
  float widest = 0;
  for (const Text4& type : targets.types) {
    // class_dmax runs parallel to targets.types, so an index from type_of selects the limit for
    // that atom's type.
    r.class_dmax.push_back(pair_distance(model, centre.type, type));
    widest = std::max(widest, r.class_dmax.back());
  }
  r.atom_class = &targets.type_of;
  // The sphere is set up again now that the widest limit is known: it must reach the farthest
  // pair, while class_dmax holds the shorter limit of each type. r points into targets, which must
  // therefore outlive the run.
  r = sphere_around(r, s, centre.position(), targets.z1, targets.z2, kLeastDistance, widest);
  error = g.run(r, hooks);
  std::vector<ValenceNeighbour> set;
  const Vec3 c = cartesian(s, centre.position());
  for (size_t i = before; i < s.codes.size(); ++i) {
    const Vec3 p = cartesian(s, s.code_positions[i]);
    const Vec3 d{p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    set.push_back({s.codes[i], std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.0f});
  }
  s.codes.resize(before);
  // The count of valid positions must not reach past the codes just removed, or codes appended
  // later could be taken as already having positions.
  s.positions_valid = std::min(s.positions_valid, static_cast<int32_t>(before));
  return set;
}

ValenceSum valence_sum(const BondValenceState& st, const Structure& s, const OxRow& centre,
                       std::vector<ValenceNeighbour>& set) {
  ValenceSum out;
  for (ValenceNeighbour& x : set) {
    const int32_t n = code_atom(x.code);
    const OxRow* row = ox_row_for(st, s.atom(n), n);
    if (row == nullptr) {
      out.status = ValenceSum::kNoNeighbourOx;
      out.atom = n;
      return out;
    }
    // The product is negative only for opposite charges, so equal signs and a zero on either side
    // are both left out of the sum.
    if (static_cast<int32_t>(centre.ox) * row->ox >= 0) {
      x.valence = -1;
      out.ignored = true;
      continue;
    }
    // The positive partner is the cation, whichever of the two is the central atom, because
    // find_rij distinguishes the roles.
    const OxRow& cation = centre.ox > 0 ? centre : *row;
    const OxRow& anion = centre.ox > 0 ? *row : centre;
    const RijLookup rij = find_rij(st, cation.symbol, cation.ox, anion.symbol, anion.ox);
    if (rij.status != RijLookup::kFound) {
      out.status =
          rij.status == RijLookup::kNotAnion ? ValenceSum::kNotAnion : ValenceSum::kNotInTable;
      out.cation = cation.symbol;
      out.anion = anion.symbol;
      out.cation_ox = cation.ox;
      out.table = rij.table;
      return out;
    }
    x.valence = bond_valence(rij.rij, x.distance);
    out.sum += x.valence;
  }
  return out;
}

RijFit fit_rij(const std::vector<ValenceNeighbour>& set, float v, float start) {
  RijFit fit;
  float r = start;
  for (int step = 0; step < 50; ++step) {
    float sum = 0;
    for (const ValenceNeighbour& x : set) sum += bond_valence(r, x.distance);
    // The derivative of the sum with respect to r is sum / kBondSoftness, which gives this Newton
    // step. A sum of twice v lowers r by half of kBondSoftness.
    const float next = r - (sum - v) * kBondSoftness / sum;
    // An empty set makes the sum 0 and the division non-finite; leaving here keeps the last finite
    // r as carry, with converged still false.
    if (!std::isfinite(next)) break;
    if (std::fabs(next - r) < 0.0001f) {
      fit.converged = true;
      fit.rij = next;
      fit.carry = r;
      return fit;
    }
    r = next;
  }
  fit.carry = r;
  return fit;
}

}  // namespace latix
