// Bond-valence sums without I/O: the tables of oxidation numbers and bond parameters that the
// user enters, the built-in bond parameters, the look-up of Rij for a cation/anion pair and
// the neighbour sets of central atoms. Every quantity but a name is held in thousandths in a
// 16-bit integer, as the tables store it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "chemistry/bond_valence_state.h"
#include "model/structure.h"

namespace latix {

class Generator;
struct GenerateRequest;
struct GenerateResult;
struct GeneratorHooks;

// The built-in parameters: table A by cation and ox-number, to O, F and Cl; table B by cation
// alone, to Br, I, S, Se, Te, N, P, As and H. A value of 0 marks a pair without a parameter.
struct BondValenceRowA {
  Symbol2 symbol;
  int16_t ox;
  std::array<int16_t, 3> rij;
};
struct BondValenceRowB {
  Symbol2 symbol;
  std::array<int16_t, 9> rij;
};
std::span<const BondValenceRowA> bond_valence_table_a();
std::span<const BondValenceRowB> bond_valence_table_b();

// nint(v * 1000), held within 16 bits.
int16_t thousandths(float v);
inline float from_thousandths(int32_t v) {
  return static_cast<float>(v) / 1000.0f;
}
// The first two characters of the upper-cased name.
Symbol2 symbol_of(std::string_view name);
Symbol2 symbol_of(const Text4& t);
inline std::string_view text_of(const Symbol2& s) {
  return {s.data(), 2};
}

// 1..12: the place of the symbol in the anion list O, F, CL, BR, I, S, SE, TE, N, P, AS, H;
// 0 when it is none of them.
int anion_position(const Symbol2& s);

// Adds a row (pos 0) or writes over row pos (1..20; a pos beyond the rows held appends). An
// appended row equal to an earlier one is dropped again. False (table unchanged) when the
// table is full or pos lies outside 0..20.
bool enter_ox_row(BondValenceState& st, const OxRow& row, int32_t pos);
// Rows n1..n2 leave the table; the rows behind them move up. `given` is the number of values
// typed: one value deletes that row alone.
void delete_ox_rows(BondValenceState& st, int32_t n1, int32_t n2, int given);
// As enter_ox_row; an appended row for a pair that is held already gives that row its Rij.
bool enter_rij_row(BondValenceState& st, const RijRow& row, int32_t pos);

// The first row that applies to atom n.
const OxRow* ox_row_for(const BondValenceState& st, const Atom& a, int32_t n);

// Rij of a cation/anion pair. kNotAnion: the anion is not in the anion list; kNotInTable: the
// built-in table (`table`: 0 for A, 1 for B) has no value for it.
struct RijLookup {
  enum Status { kFound, kNotAnion, kNotInTable } status = kFound;
  float rij = 0;
  int table = 0;
};
RijLookup built_in_rij(const Symbol2& cation, int32_t cation_ox, const Symbol2& anion);
// The user's table first (all four keys equal), then the built-in tables.
RijLookup find_rij(const BondValenceState& st, const Symbol2& cation, int32_t cation_ox,
                   const Symbol2& anion, int32_t anion_ox);

inline float bond_valence(float rij, float d) {
  return std::exp((rij - d) / kBondSoftness);
}

// One neighbour of a central atom: its code, its distance and its bond valence (-1: ignored).
struct ValenceNeighbour {
  int32_t code = 0;
  float distance = 0;
  float valence = 0;
};

// The target atoms z1..z2 sorted into their types, so that the pair limits are looked up once
// per type and central atom.
struct TargetTypes {
  int32_t z1 = 1, z2 = 0;
  std::vector<uint16_t> type_of;  // per target atom: its index into `types`
  std::vector<Text4> types;
};
TargetTypes target_types(const Structure& s, int32_t z1, int32_t z2);

// The neighbours of atom u of s (the generator's structure) among the target atoms: for each
// target atom z in turn, the copies of z between 0.0001 A and the pair table's maximum bonding
// distance of the two types, in the generator's order, with the generator settings of
// `settings` (GLP, AO). The codes are appended to the code list as a set of their own and taken
// out again; `error` receives a generator error.
std::vector<ValenceNeighbour> valence_neighbours(Structure& s, const ModelState& model,
                                                 Generator& g, const GenerateRequest& settings,
                                                 const GeneratorHooks& hooks, int32_t u,
                                                 const TargetTypes& targets, GenerateResult& error);

// The valence sum of a central atom whose ox-number row is `centre`: fills the neighbours'
// valences (-1 for a neighbour of the same sign, or of ox-number 0, which is left out). A
// failure names the neighbour without an ox-number or the pair without Rij.
struct ValenceSum {
  enum Status { kDone, kNoNeighbourOx, kNotAnion, kNotInTable } status = kDone;
  float sum = 0;
  bool ignored = false;       // equally charged neighbours were left out
  int32_t atom = 0;           // kNoNeighbourOx: the neighbour's atom number
  Symbol2 cation{}, anion{};  // kNotAnion, kNotInTable: the pair
  int32_t cation_ox = 0;
  int table = 0;
};
ValenceSum valence_sum(const BondValenceState& st, const Structure& s, const OxRow& centre,
                       std::vector<ValenceNeighbour>& set);

// The Rij that makes the valence sum over `set` equal v, by Newton steps from `start` (at most
// 50). `rij` is the converged value; `carry` is where the next central atom starts: the value
// before the last step after convergence, else the last value reached.
struct RijFit {
  bool converged = false;
  float rij = 0, carry = 0;
};
RijFit fit_rij(const std::vector<ValenceNeighbour>& set, float v, float start);

}  // namespace latix
