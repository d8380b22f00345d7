// Module 82: bond-valence sums around atoms, the user's tables of ox-numbers and bond
// parameters, the bond parameter that makes a valence sum come out right, and the built-in
// bond parameters.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chemistry/bond_valence.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"
#include "model/atom_code.h"
#include "model/generator.h"

namespace latix {

namespace {

// Numbers handed to e.fail with Routine::VSUM. The first two let the shared range check report
// whether the central atoms or the target atoms were wrong.
constexpr int kLineUnits = 185, kLineTargets = 190, kLineOxTable = 598, kLineRijTable = 664;

constexpr Params kValenceSums{"5IE", "u1,u2,z1,z2,opt?$"};
constexpr Params kFitRij{"4IFE", "u1,u2,z1,z2,Rij?$"};
constexpr Params kOxRow{"A2F3IE", "Name,ox-number,site occ.,from,to,pos?$"};
constexpr Params kEndOfCommand{"E", "?$"};
constexpr Params kRowRange{"2IE", "n1,n2?$"};
constexpr Params kRijRow{"AFA2FIE", "Name1,ox1,Name2,ox2,Rij,pos?$"};
constexpr Params kPair{"AFAFE", "Name1,ox1,Name2,ox2?$"};

// A Text4 is taken by length here, so the text needs no terminator; a one-letter symbol keeps its
// following character.
std::string text2(const Text4& t) {
  return std::string(t.data(), 2);
}

// The code list, its set and the position counter as a run found them; put back at its end.
class CodeListGuard {
 public:
  // Must be built before the run adds entries, since the size found here is the one the list is
  // cut back to.
  explicit CodeListGuard(Structure& s)
      : s_(s),
        count_(s.codes.size()),
        first_(s.first_code_of_set),
        valid_(s.positions_valid),
        frame_(s.frame_positions_valid) {}
  ~CodeListGuard() {
    // Taking the minimum means the list can shrink but is not padded. If a run starts with 40
    // codes and adds 12, the 12 go; entries among the first 40 are not restored if the run changed
    // them.
    s_.codes.resize(std::min(s_.codes.size(), count_));
    s_.first_code_of_set = first_;
    // The counters go back to their old values but may not exceed the list, which matters if the
    // run left it shorter than it was.
    s_.positions_valid = std::min(valid_, static_cast<int32_t>(s_.codes.size()));
    s_.frame_positions_valid = std::min(frame_, static_cast<int32_t>(s_.codes.size()));
  }
  // A second guard made by copying would put the state back twice, at different times.
  CodeListGuard(const CodeListGuard&) = delete;
  CodeListGuard& operator=(const CodeListGuard&) = delete;

 private:
  // Held by reference, so the structure must outlive the guard.
  Structure& s_;
  size_t count_;
  int32_t first_, valid_, frame_;
};

// 1 <= from <= to <= atom count, else message 16 at `line`.
bool valid_range(Engine& e, int32_t from, int32_t to, int line) {
  // In an empty structure no range passes, because `to` would have to be at least 1 and at most 0.
  if (from >= 1 && from <= to && to <= e.current().atom_count) return true;
  e.fail(Routine::VSUM, line, kMsgParams);
  return false;
}

// The tag tells the two uses apart: show_valence_sums passes one for the central atom and another
// for a neighbour without an ox-number.
void no_ox_number(Engine& e, std::string_view tag, const Atom& a, int32_t n) {
  e.displayf("(A,A,A4,A,I4,A)",
             {tag, "No ox-number for '", to_string(a.name), "' (", n, ") given."});
}

// The message of a pair whose Rij was not found.
void report_missing_rij(Engine& e, RijLookup::Status status, const Symbol2& cation,
                        int32_t cation_ox, const Symbol2& anion, int table) {
  // Any status other than kNotAnion gets the table message, so callers must sort out kFound first.
  if (status == RijLookup::kNotAnion)
    e.displayf("(A,A2,A)",
               {"ZVVSUM0373 - Symbol '", std::string(text_of(anion)), "' not provided as anion."});
  else
    e.displayf("(A,A2,F6.3,A,I2,A)", {"ZVVSUM0399 - ", std::string(text_of(cation)),
                                      from_thousandths(cation_ox), " not in table", table, "."});
}

// The neighbours of atom u; an empty set writes the "No atoms around" line. False when the
// generation failed (the run ends).
bool neighbour_set(Engine& e, Generator& g, int32_t u, const TargetTypes& targets,
                   std::vector<ValenceNeighbour>& set) {
  GenerateResult res;
  set = valence_neighbours(e.current(), e.model, g, generator_request(e), generator_hooks(e), u,
                           targets, res);
  // The result is checked before the set is used: an empty set after a failed generation must not
  // be reported as an atom without neighbours.
  if (!report_generation(e, res)) return false;
  // An empty set still returns true, so the walk goes on to the next atom after this line.
  if (set.empty()) {
    const Atom& a = e.current().atom(u);
    e.displayf("(A,2A4,A,I5,A)",
               {"No atoms around ", to_string(a.name), to_string(a.ext), " no.", u, " found."});
  }
  return true;
}

// The sum line of atom u and, with opt >= 1, its neighbours sorted by distance.
void write_sum(Engine& e, int32_t u, const OxRow& row, const ValenceSum& sum,
               std::vector<ValenceNeighbour>& set, int32_t opt) {
  const Structure& s = e.current();
  const Atom& a = s.atom(u);
  // Ox-numbers are stored in thousandths and compared without sign. A row of -2000 gives v0 = 2.0;
  // with a sum of 1.9 the line shows a difference of 0.1, which is 5 %.
  const float v0 = std::fabs(from_thousandths(row.ox));
  const float off = std::fabs(v0 - sum.sum);
  if (row.ox != 0)
    e.displayf("(A,2A4,A,I5,2X,F10.3,A,F6.3,A,F7.1,A)",
               {"Valence sum of ", to_string(a.name), to_string(a.ext), " No.", u, sum.sum, " (",
                off, " = ", off / v0 * 100.0f, "%)"});
  else  // no percentage of an ox-number 0
    e.displayf("(A,2A4,A,I5,2X,F10.3,A,F6.3,A)",
               {"Valence sum of ", to_string(a.name), to_string(a.ext), " No.", u, sum.sum, " (",
                off, ")"});
  if (sum.ignored) e.display("Valences of equally charged atoms were ignored.");
  if (opt < 1) return;
  // Sorts the caller's set in place. The stable sort leaves neighbours at equal distance in the
  // order in which they were found.
  std::stable_sort(
      set.begin(), set.end(),
      [](const ValenceNeighbour& x, const ValenceNeighbour& y) { return x.distance < y.distance; });
  for (size_t i = 0; i < set.size(); ++i) {
    const ValenceNeighbour& x = set[i];
    const Atom& b = s.atom(code_atom(x.code));
    std::string line =
        fmt("(I3,A,F10.6,1X,2A4,11X,F10.5)", {static_cast<int32_t>(i + 1), ")", x.distance,
                                              to_string(b.name), to_string(b.ext), x.valence});
    // Ten characters from offset 22 are replaced by the code. The offset 36 used below counts on
    // the line keeping its length, so the column widths above and these offsets belong together.
    line.replace(22, 10, format_code(x.code));
    // A negative valence marks a neighbour left out of the sum; the number gives way to the word.
    if (x.valence < 0) line.replace(36, std::string::npos, " Ignored.");
    e.display(line);
  }
}

// Walks the central atoms u1..u2 with the neighbours of each among atoms z1..z2 (atoms without
// neighbours are passed over) until `visit(u, neighbours)` returns false, an interrupt comes or
// a search fails. The code list is left as it was.
template <class Visit>
void for_each_neighbour_set(Engine& e, int32_t u1, int32_t u2, int32_t z1, int32_t z2,
                            Visit visit) {
  Structure& s = e.current();
  // Declared before the generator, so it is destroyed after it. Every way out of this function,
  // including a stop by `visit`, puts the code list back.
  CodeListGuard guard(s);
  Generator g(s);
  // Worked out once, because the target atoms are the same for every central atom.
  const TargetTypes targets = target_types(s, z1, z2);
  std::vector<ValenceNeighbour> set;
  for (int32_t u = u1; u <= u2; ++u) {
    if (e.poll_interrupt() == kInterruptCode) return;
    // False means the generation failed and has been reported, so the walk ends; lines written for
    // earlier atoms stay on the display.
    if (!neighbour_set(e, g, u, targets, set)) return;
    if (set.empty()) continue;
    if (!visit(u, set)) return;
  }
}

// VSUM: the valence sums of atoms u1..u2 against the neighbours among atoms z1..z2.
void show_valence_sums(Engine& e) {
  Structure& s = e.current();
  const int32_t first = std::max(e.settings.spst, 1), last = std::min(s.atom_count, kMaxAtoms);
  BondValenceState& st = e.bond_valence;
  // The defaults cover the atoms from the spst setting to the last one on both sides, and the
  // option is the one used last.
  int32_t u1 = first, u2 = last, z1 = first, z2 = last, opt = st.vsum_option;
  if (!read_or_stop(e, kValenceSums, u1, u2, z1, z2, opt)) return;
  if (!valid_range(e, u1, u2, kLineUnits) || !valid_range(e, z1, z2, kLineTargets)) return;
  // Remembered after both ranges have passed, so a refused command does not change the default.
  st.vsum_option = opt;
  for_each_neighbour_set(e, u1, u2, z1, z2, [&](int32_t u, std::vector<ValenceNeighbour>& set) {
    const OxRow* row = ox_row_for(st, s.atom(u), u);
    // A missing ox-number ends the whole walk rather than skipping this atom, because the visitor
    // returns false.
    if (row == nullptr) {
      no_ox_number(e, "ZVVSUM0280 - ", s.atom(u), u);
      return false;
    }
    const ValenceSum sum = valence_sum(st, s, *row, set);
    switch (sum.status) {
      // sum.atom is the neighbour that has no row, not the central atom u.
      case ValenceSum::kNoNeighbourOx:
        no_ox_number(e, "ZVVSUM0323 - ", s.atom(sum.atom), sum.atom);
        return false;
      case ValenceSum::kNotAnion:
        report_missing_rij(e, RijLookup::kNotAnion, sum.cation, sum.cation_ox, sum.anion,
                           sum.table);
        return false;
      case ValenceSum::kNotInTable:
        report_missing_rij(e, RijLookup::kNotInTable, sum.cation, sum.cation_ox, sum.anion,
                           sum.table);
        return false;
      case ValenceSum::kDone: break;
    }
    write_sum(e, u, *row, sum, set, opt);
    return true;
  });
}

// RIJB: the Rij that gives each central atom u1..u2 its ox-number as valence sum, carried on
// from atom to atom.
void fit_bond_parameter(Engine& e) {
  Structure& s = e.current();
  const BondValenceState& st = e.bond_valence;
  // Zeros make the ranges compulsory: if they are left out, valid_range refuses them.
  int32_t u1 = 0, u2 = 0, z1 = 0, z2 = 0;
  float rij = 2.0f;
  if (!read_or_stop(e, kFitRij, u1, u2, z1, z2, rij)) return;
  if (!valid_range(e, u1, u2, kLineUnits) || !valid_range(e, z1, z2, kLineTargets)) return;
  bool one_type = true;
  // Compares every target with the first and stops at the first mismatch. With z1 = z2 the loop
  // does not run and the single target passes.
  for (int32_t z = z1 + 1; z <= z2 && one_type; ++z) one_type = s.atom(z).type == s.atom(z1).type;
  for_each_neighbour_set(e, u1, u2, z1, z2, [&](int32_t u, std::vector<ValenceNeighbour>& set) {
    // Tested inside the visitor, so the message comes when a central atom with neighbours is
    // reached; without any, just the "No atoms around" lines appear.
    if (!one_type) {
      e.displayf("(A,A)", {"ZVVSUM0482 - ", "All target atoms must have the same symbol."});
      return false;
    }
    const OxRow* row = ox_row_for(st, s.atom(u), u);
    if (row == nullptr) {
      e.displayf("(A,A,A4,A,I4,A)", {"ZVVSUM0502 - ", "No ox-number for '",
                                     to_string(s.atom(u).name), "' (", u, ") given."});
      return false;
    }
    const RijFit fit = fit_rij(set, std::fabs(from_thousandths(row->ox)), rij);
    // The next central atom starts its fit from this value, whether or not the present fit
    // converged.
    rij = fit.carry;
    // set.back() needs a non-empty set, which the walk guarantees by passing over empty ones. Any
    // neighbour can supply the name, as the targets share one type.
    if (fit.converged)
      e.displayf("(A,A2,A,A2,A,F7.3)",
                 {"Rij of ", text2(s.atom(u).name), " - ",
                  text2(s.atom(code_atom(set.back().code)).name), " is", fit.rij});
    else
      e.display("ZVVSUM0531 - No convergence.");
    return true;
  });
}

// OX: a row of the ox-number table.
void enter_ox_number(Engine& e) {
  Text4 name = text4("");
  float ox = 0.0f, occupation = 1.0f;
  // Left as they are, the defaults give a fully occupied site and a row for atoms 1 to 9999.
  int32_t from = 1, to = 9999, pos = 0;
  if (!read_or_stop(e, kOxRow, name, ox, occupation, from, to, pos)) return;
  OxRow row;
  row.symbol = symbol_of(name);
  row.ox = thousandths(ox);
  row.occupation = thousandths(occupation);
  // Cut to the int16_t range before narrowing: a typed 40000 becomes 32767, where a plain cast
  // would give -25536.
  row.from = static_cast<int16_t>(std::clamp<int32_t>(from, INT16_MIN, INT16_MAX));
  row.to = static_cast<int16_t>(std::clamp<int32_t>(to, INT16_MIN, INT16_MAX));
  if (!enter_ox_row(e.bond_valence, row, pos)) e.fail(Routine::VSUM, kLineOxTable, kMsgParams);
}

// OOX: the ox-number table.
void list_ox_numbers(Engine& e) {
  const std::vector<OxRow>& rows = e.bond_valence.ox;
  for (size_t i = 0; i < rows.size(); ++i) {
    const OxRow& r = rows[i];
    e.displayf(
        "(I2,A,A2,2X,2F6.3,2I5)",
        {static_cast<int32_t>(i + 1), ") ", std::string(text_of(r.symbol)), from_thousandths(r.ox),
         from_thousandths(r.occupation), static_cast<int32_t>(r.from), static_cast<int32_t>(r.to)});
  }
  // The table is written before the end of the command is read, so it appears even if that read
  // stops.
  read_or_stop(e, kEndOfCommand);
}

// OXL: rows n1..n2 leave the ox-number table.
void delete_ox_numbers(Engine& e) {
  BondValenceState& st = e.bond_valence;
  // The defaults span the whole table, with rows counted from 1 as OOX lists them. The number of
  // values read is passed on too, since the defaults alone would not show which bounds were typed.
  int32_t n1 = 1, n2 = static_cast<int32_t>(st.ox.size());
  const int n = read_params(e, kRowRange, n1, n2);
  if (read_failed(e, n)) return;
  delete_ox_rows(st, n1, n2, n);
}

// RIJ: a row of the user's bond-parameter table.
void enter_bond_parameter(Engine& e) {
  Text4 name1 = text4(""), name2 = text4("");
  float ox1 = 0.0f, ox2 = 0.0f, rij = 0.0f;
  int32_t pos = 0;
  if (!read_or_stop(e, kRijRow, name1, ox1, name2, ox2, rij, pos)) return;
  // The pair may be typed in either order; a negative first ox-number marks the anion. O,-2,Na,1
  // is stored with Na 1 as cation and O -2 as anion, and an ox1 of 0 keeps the typed order.
  const bool swapped = ox1 < 0;
  RijRow row;
  row.cation = symbol_of(swapped ? name2 : name1);
  row.cation_ox = thousandths(swapped ? ox2 : ox1);
  row.anion = symbol_of(swapped ? name1 : name2);
  row.anion_ox = thousandths(swapped ? ox1 : ox2);
  row.rij = thousandths(rij);
  if (!enter_rij_row(e.bond_valence, row, pos)) e.fail(Routine::VSUM, kLineRijTable, kMsgParams);
}

// ORIJ: the user's bond-parameter table.
void list_bond_parameters(Engine& e) {
  const std::vector<RijRow>& rows = e.bond_valence.rij;
  for (size_t i = 0; i < rows.size(); ++i) {
    const RijRow& r = rows[i];
    // Ox-numbers and Rij are stored in thousandths and turned back for display: 1622 appears as
    // 1.622.
    e.displayf("(I2,A,A4,F7.3,2X,A4,2F7.3)",
               {static_cast<int32_t>(i + 1), ") ", std::string(text_of(r.cation)),
                from_thousandths(r.cation_ox), std::string(text_of(r.anion)),
                from_thousandths(r.anion_ox), from_thousandths(r.rij)});
  }
}

// RIJL: empties the user's bond-parameter table.
void clear_bond_parameters(Engine& e) {
  // The table is emptied before the end of the command is read, so it is gone even if that read
  // stops.
  e.bond_valence.rij.clear();
  read_or_stop(e, kEndOfCommand);
}

// RIJZ: the built-in Rij of a cation/anion pair.
void show_built_in_parameter(Engine& e) {
  Text4 name1 = text4(""), name2 = text4("");
  float ox1 = 0.0f, ox2 = 0.0f;
  if (!read_or_stop(e, kPair, name1, ox1, name2, ox2)) return;
  // The first symbol is the cation when its ox-number is above 0; otherwise, 0 included, the
  // second is taken.
  const bool first_is_cation = ox1 > 0;
  const Symbol2 cation = symbol_of(first_is_cation ? name1 : name2);
  const Symbol2 anion = symbol_of(first_is_cation ? name2 : name1);
  const int16_t cation_ox = thousandths(first_is_cation ? ox1 : ox2);
  const int16_t anion_ox = thousandths(first_is_cation ? ox2 : ox1);
  // The lookup uses the ox-number of the cation but not that of the anion, which serves just for
  // the output line.
  const RijLookup r = built_in_rij(cation, cation_ox, anion);
  if (r.status != RijLookup::kFound) {
    report_missing_rij(e, r.status, cation, cation_ox, anion, r.table);
    return;
  }
  // Integer division drops the fraction of the ox-numbers: 3000 is shown as 3 and -2500 as -2.
  // r.rij is printed directly, without the conversion from thousandths that the user's table
  // needs.
  e.displayf("(A,A2,I3,A,A2,I3,A,F6.3)",
             {"Rij of ", std::string(text_of(cation)), cation_ox / 1000, " - ",
              std::string(text_of(anion)), anion_ox / 1000, " =", r.rij});
}

// OOX, ORIJ and RIJL take no values, so their rows carry empty prompt texts in place of a Params
// entry.
constexpr CommandRow kRows[] = {
    {"VSUM",
     8201,
     show_valence_sums,
     {kValenceSums, "bond-valence sums of atoms u1..u2 against atoms z1..z2"}},
    {"OX", 8202, enter_ox_number, {kOxRow, "add or replace an ox-number row"}},
    {"OOX", 8203, list_ox_numbers, {"", "", "list the ox-number table"}},
    {"OXL", 8204, delete_ox_numbers, {kRowRange, "delete rows of the ox-number table"}},
    {"RIJ", 8206, enter_bond_parameter, {kRijRow, "add or replace a bond-parameter row"}},
    {"ORIJ", 8207, list_bond_parameters, {"", "", "list the bond-parameter table"}},
    {"RIJL", 8208, clear_bond_parameters, {"", "", "empty the bond-parameter table"}},
    {"RIJB",
     8210,
     fit_bond_parameter,
     {kFitRij, "the Rij that gives central atoms their ox-number"}},
    {"RIJZ", 8211, show_built_in_parameter, {kPair, "the built-in Rij of a cation/anion pair"}},
};

}  // namespace

// extern gives the const object external linkage, so other source files can refer to it; the 82
// matches the leading digits of the command numbers above.
extern const ModuleRows kBondValenceModule{82, kRows};

}  // namespace latix
