// Module 74: maximal subgroups (TUG, TIM, SPUG, SGOG, WRGN); module 77: Wyckoff positions
// (OAWY, GASP).
//
// TUG n moves the structure into a subgroup: the atoms are expanded to the whole cell, the origin
// shift and the cell transformation of the table entry are applied, the subgroup is loaded as RG
// loads it, and the copies that the subgroup reproduces are removed again. TIM does the same
// with a typed matrix and the structure's own group. A failure on the way leaves the structure
// as it was.
#include <algorithm>
#include <cmath>

#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "commands/symbol_commands.h"
#include "engine/engine.h"
#include "model/atom_code.h"
#include "model/cell.h"
#include "model/symmetry_cleanup.h"
#include "spacegroup/subgroup_tables.h"
#include "spacegroup/symbols.h"
#include "spacegroup/tables.h"

namespace latix {

namespace {

using spacegroup::SubgroupEntry;
using spacegroup::SubgroupHeader;

// Copies of one atom closer than this (fractional, per coordinate) are one position.
constexpr float kSamePosition = 0.0005f;
// Atoms of the same label this close (Angstrom) after the change of group are one atom.
constexpr float kCopyDistance = 0.01f;

constexpr Params kSubgroup{"IE", "No?$"};
constexpr Params kMatrix{"9FE", "s11,s21,...,s33?$"};
constexpr Params kChains{"4IE", "Spg1,Spg2,Max_steps[4],Opt[0]?$"};
constexpr Params kChainsBothWays{"4IE", "Spg1,Spg2,n,opt?$"};
constexpr Params kSymbol{"2AE", "Symbol?$"};
constexpr Params kWyckoffAtoms{"3IE", "from,to,opt? $"};

void stop(Engine& e, const std::string& message) {
  e.display(message);
  e.abort_silently();
}

std::string half(std::string_view symbol, int part) {
  std::string s(symbol.substr(0, std::min<size_t>(symbol.size(), 8)));
  s.resize(8, ' ');
  return s.substr(static_cast<size_t>(4 * part), 4);
}

float wrapped(float v) {
  v = into_reach(v);
  v -= std::floor(v);
  return v >= 1.0f ? 0.0f : v;
}

// Every atom from the first atom number on replaced by its copies in the cell under the
// structure's operations (displacement axes turned with them). False when the atom table
// would overflow.
bool expand_to_cell(Structure& s, int first) {
  std::vector<Atom> out;
  const int ops = std::max(s.op_count, 1);
  for (int n = first; n <= s.atom_count; ++n) {
    const Atom& a = s.atom(n);
    const size_t start = out.size();
    for (int k = 1; k <= ops; ++k) {
      const SymOp op = s.op_count > 0 ? s.op(k) : SymOp::identity();
      Vec3 p = op.apply(a.position());
      for (float& c : p) c = wrapped(c);
      bool seen = false;
      for (size_t i = start; i < out.size() && !seen; ++i) {
        const Vec3 q = out[i].position();
        seen = true;
        for (size_t c = 0; c < 3; ++c) {
          float d = std::fabs(q[c] - p[c]);
          if (std::min(d, 1.0f - d) >= kSamePosition) seen = false;
        }
      }
      if (seen) continue;
      Atom copy = a;
      copy.set_position(p);
      const Mat3 w = op.rotation();
      for (size_t v = 0; v < 3; ++v) {
        auto& axes = copy.displacement.axes;
        Vec3 r = w * Vec3{axes[3 * v], axes[3 * v + 1], axes[3 * v + 2]};
        for (size_t i = 0; i < 3; ++i) axes[3 * v + i] = r[i];
      }
      out.push_back(copy);
    }
    if (first - 1 + static_cast<int>(out.size()) > kMaxAtoms) return false;
  }
  s.atom_count = first - 1;
  for (const Atom& a : out) s.atom(++s.atom_count) = a;
  return true;
}

// The translations of the old lattice that lie in the new cell (x_new = inverse x_old): the
// sums of the columns of the inverse, modulo 1.
std::vector<Vec3> old_lattice_in_new_cell(const Mat3& inverse) {
  std::vector<Vec3> set{{0, 0, 0}};
  auto known = [&set](const Vec3& v) {
    for (const Vec3& u : set) {
      bool same = true;
      for (size_t c = 0; c < 3; ++c) {
        const float d = std::fabs(u[c] - v[c]);
        if (std::min(d, 1.0f - d) >= kSamePosition) same = false;
      }
      if (same) return true;
    }
    return false;
  };
  for (size_t i = 0; i < set.size() && set.size() < 64; ++i) {
    for (int c = 0; c < 3; ++c) {
      const Vec3 col = inverse.column(c);
      const Vec3 v{wrapped(set[i][0] + col[0]), wrapped(set[i][1] + col[1]),
                   wrapped(set[i][2] + col[2])};
      if (!known(v)) set.push_back(v);
    }
  }
  return set;
}

// Each atom from `first` on repeated by the translations (the first of which is zero), all in
// the cell. False when the atom table would overflow.
bool add_translated_copies(Structure& s, int first, const std::vector<Vec3>& translations) {
  const int atoms = s.atom_count - first + 1;
  if (atoms <= 0) return true;
  if (first - 1 + static_cast<int64_t>(atoms) * static_cast<int64_t>(translations.size()) >
      kMaxAtoms)
    return false;
  const int last = s.atom_count;
  for (int n = first; n <= last; ++n) {
    Atom& a = s.atom(n);
    a.set_position({wrapped(a.x), wrapped(a.y), wrapped(a.z)});
    for (size_t k = 1; k < translations.size(); ++k) {
      Atom copy = s.atom(n);
      const Vec3& t = translations[k];
      copy.set_position({wrapped(copy.x + t[0]), wrapped(copy.y + t[1]), wrapped(copy.z + t[2])});
      s.atom(++s.atom_count) = copy;
    }
  }
  return true;
}

// The atoms into the group `code` by the origin shift and the cell transformation: expand,
// shift, transform, load, reduce. On failure the structure and the transformation record are
// restored.
bool move_into_group(Engine& e, const Mat3& matrix, const Vec3& shift, int code) {
  Structure& s = e.current();
  const Structure before = s;
  const ModelState model_before = e.model;
  auto restore = [&] {
    const int32_t err = e.error;
    s = before;
    e.model = model_before;
    cell_changed(e);
    e.error = err != 0 ? err : -1;
    return false;
  };
  const int first = std::max(e.settings.spst, 1);
  if (s.atom_count >= first && !expand_to_cell(s, first)) {
    s = before;
    e.fail(Routine::TUG, 960, kMsgParamsFull);
    return false;
  }
  if (shift != Vec3{0, 0, 0}) shift_origin(s, e.model, shift, first);
  if (!(matrix == Mat3::identity())) {
    if (!transform_basis(e, matrix, false)) return restore();
    // A larger cell holds copies of the atoms by translations of the old lattice.
    Mat3 inverse;
    invert(matrix, inverse);
    if (!add_translated_copies(s, first, old_lattice_in_new_cell(inverse))) {
      e.fail(Routine::TUG, 975, kMsgParamsFull);
      return restore();
    }
  }
  if (!load_code(e, code)) return restore();
  if (s.atom_count >= first) {
    std::vector<int32_t> copies;
    for (const auto& c :
         symmetry_duplicates(s, first, s.atom_count, kCopyDistance, DuplicateMatch::kLabel))
      copies.push_back(c.atom);
    remove_atoms(s, copies);
    follow_removed_atoms(e.current_drawing().group_list, copies);
    positions_into_cell(s, first, s.atom_count);
  }
  // Codes name operations of the old group.
  s.codes.clear();
  s.first_code_of_set = 1;
  s.invalidate_positions();
  cell_changed(e);
  return true;
}

// The structure's group and its subgroup list; nullptr after the message.
const SubgroupHeader* present_group(Engine& e) {
  const Structure& s = e.current();
  if (s.space_group_number == 0) {
    stop(e, "ZVTUG0841 - Present space group unknown.");
    return nullptr;
  }
  const SubgroupHeader* h = spacegroup::find_subgroup_header(s.space_group_number);
  if (h == nullptr) stop(e, "ZVTUG0877 - No list available.");
  return h;
}

void list_subgroups(Engine& e, const SubgroupHeader& h) {
  e.displayf("(A,2A4,A,I6,A)",
             {"Maximal subgroups of ", half(h.symbol, 0), half(h.symbol, 1), " (No.", h.code, ")"});
  e.displayf("(5X,A)", {"Symbol     No. Index Block"});
  int k = 0;
  for (const SubgroupEntry& s : spacegroup::subgroup_entries(h))
    e.displayf("(A,I2,A,2A4,2I6,3X,A2)", {"(", ++k, ") ", half(s.symbol, 0), half(s.symbol, 1),
                                          s.code(), s.index(), spacegroup::block_text(s.block())});
}

// TUG n: 0 lists the maximal subgroups, n > 0 moves into the subgroup of code n, n < 0 into
// entry -n of the list.
void move_into_subgroup(Engine& e) {
  int32_t n = 0;
  if (!read_or_stop(e, kSubgroup, n)) return;
  const SubgroupHeader* h = present_group(e);
  if (h == nullptr) return;
  if (n == 0) {
    list_subgroups(e, *h);
    return;
  }
  const auto entries = spacegroup::subgroup_entries(*h);
  const SubgroupEntry* chosen = nullptr;
  if (n < 0) {
    const int32_t k = negated(n);
    if (k <= static_cast<int32_t>(entries.size())) chosen = &entries[static_cast<size_t>(k - 1)];
  } else {
    for (const SubgroupEntry& s : entries)
      if (s.code() == n) {
        chosen = &s;
        break;
      }
  }
  if (chosen == nullptr) {
    stop(e, fmt("(A,I6,A)", {"ZVTUG0906 - ", n, " not found."}));
    return;
  }
  move_into_group(e, spacegroup::entry_matrix(*chosen), spacegroup::entry_shift(*chosen),
                  chosen->code());
}

// TIM: the structure into a new cell, its own group loaded again in the new frame.
void transform_keeping_group(Engine& e) {
  Mat3 t;
  t.a.fill(0.0f);
  const int n = read_params(e, kMatrix, t);
  if (read_failed(e, n)) return;
  if (n < 9) {
    e.fail(Routine::TUG, 1010, kMsgParams);
    return;
  }
  const Structure& s = e.current();
  if (s.space_group_number == 0) {
    stop(e, "ZVTUG0841 - Present space group unknown.");
    return;
  }
  move_into_group(e, t, {0, 0, 0}, s.space_group_number);
}

// A number typed for a chain search as the code of its header; 0 after the message.
int chain_start(Engine& e, int32_t typed) {
  const int code = spacegroup::chain_code(typed);
  if (spacegroup::find_subgroup_header(code) == nullptr) {
    stop(e, fmt("(A,I6,A)", {"ZVTUG1038 - ", code, " not found."}));
    return 0;
  }
  return code;
}

// The chains from one group to another, numbered; false after an error.
bool print_chains(Engine& e, int from, int to, int steps, int opt) {
  const spacegroup::ChainSearch found = spacegroup::find_chains(from, to, steps, opt == 0);
  int k = 0;
  for (const spacegroup::Chain& chain : found.chains) {
    ++k;
    std::vector<std::string> halves;  // the arguments refer to these
    for (const spacegroup::ChainLink& link : chain) {
      halves.push_back(half(link.symbol, 0));
      halves.push_back(half(link.symbol, 1));
    }
    for (size_t i = 0; i < chain.size(); i += 4) {
      const size_t end = std::min(chain.size(), i + 4);
      std::vector<FmtArg> args;
      std::string format;
      if (i == 0) {
        args = {"(", k, ")"};
        format = "(A,I3,A,";
      } else {
        args = {" "};
        format = "(A,4X,";
      }
      format += std::to_string(end - i) + "(2X,2A4,I6))";
      for (size_t j = i; j < end; ++j) {
        args.emplace_back(halves[2 * j]);
        args.emplace_back(halves[2 * j + 1]);
        args.emplace_back(chain[j].code);
      }
      e.display(fmt(format, args));
    }
  }
  if (found.full)
    e.displayf("(A,I4,A)", {"The list ends after", spacegroup::kMaxChains, " chains."});
  if (found.missing != 0) {
    stop(e, fmt("(A,I6,A)", {"ZVTUG1103 - ", found.missing, " not found."}));
    return false;
  }
  return true;
}

// SPUG spg1,spg2,steps,opt: chains of maximal subgroups from spg1 down to spg2.
void list_subgroup_chains(Engine& e) {
  int32_t group1 = e.current().space_group_number, group2 = 1, steps = 4, opt = 0;
  if (!read_or_stop(e, kChains, group1, group2, steps, opt)) return;
  if (steps < 1 || steps > 8) {
    e.fail(Routine::TUG, 1020, kMsgParams);
    return;
  }
  const int from = chain_start(e, group1);
  if (from == 0) return;
  const int to = chain_start(e, group2);
  if (to == 0) return;
  print_chains(e, from, to, steps, opt);
}

// SGOG spg1,spg2,n,opt: the chains down from spg1 to spg2 and from spg2 to spg1.
void list_chains_both_ways(Engine& e) {
  int32_t a = e.current().space_group_number, b = 1, steps = 4, opt = 0;
  if (!read_or_stop(e, kChainsBothWays, a, b, steps, opt)) return;
  if (a < 1 || a > 230 || b < 1 || b > 230 || steps < 1 || steps > 8) {
    e.fail(Routine::TUG, 1060, kMsgParams);
    return;
  }
  const int ca = chain_start(e, a);
  if (ca == 0) return;
  const int cb = chain_start(e, b);
  if (cb == 0) return;
  if (!print_chains(e, ca, cb, steps, opt)) return;
  e.display("-------------");
  print_chains(e, cb, ca, steps, opt);
}

// The code of a symbol: the subgroup table's groups and subgroups, then the symbol index.
int code_of_symbol(const std::string& symbol) {
  for (const SubgroupHeader& h : spacegroup::kSubgroupHeaders)
    if (symbol == h.symbol) return h.code;
  for (const SubgroupEntry& s : spacegroup::kSubgroupEntries)
    if (symbol == s.symbol) return s.code();
  if (const spacegroup::SymbolEntry* entry = spacegroup::find_symbol(symbol)) return entry->code;
  return 0;
}

// WRGN symbol: the space-group number of a symbol.
void show_number_of_symbol(Engine& e) {
  std::array<Text4, 2> typed{text4(""), text4("")};
  if (!read_or_stop(e, kSymbol, typed)) return;
  std::string symbol = normalise_symbol(to_string(typed[0]) + to_string(typed[1]));
  symbol.erase(std::remove(symbol.begin(), symbol.end(), ' '), symbol.end());
  const int code = symbol.empty() ? 0 : code_of_symbol(symbol);
  if (code == 0) {
    stop(e, "ZVTUG1191 - not found.");
    return;
  }
  e.displayf("(I4)", {code > 230 ? code / 100 : code});
}

// ---- Wyckoff positions ----

// The Wyckoff positions of the structure's group; empty after the message.
std::vector<spacegroup::WyckoffPosition> group_positions(Engine& e) {
  const Structure& s = e.current();
  if (s.space_group_number == 0) {
    stop(e, "ZVOAWY0375 - Space group unknown.");
    return {};
  }
  const spacegroup::WyckoffRecord* r = spacegroup::find_wyckoff_record(s.space_group_number);
  if (r == nullptr) {
    stop(e, "ZVOAWY0391 - Space group not found.");
    return {};
  }
  return spacegroup::wyckoff_positions(*r);
}

// The line of an atom on its position: number, name, coordinates, multiplicity, letter and,
// from column 56, the coordinates of the position.
std::string position_line(int n, const Atom& a, const spacegroup::WyckoffAssignment& w,
                          const std::vector<spacegroup::WyckoffPosition>& positions) {
  const bool found = w.position >= 0;
  const std::string letter =
      found ? std::string(1, positions[static_cast<size_t>(w.position)].letter) : "?";
  std::string line = fmt("(I5,2X,2A4,3F10.6,I4,1X,A)", {n, to_string(a.name), to_string(a.ext), a.x,
                                                        a.y, a.z, w.multiplicity, letter});
  if (found) {
    line.resize(55, ' ');
    line += spacegroup::position_text(positions[static_cast<size_t>(w.position)]);
  }
  return line;
}

// OAWY from,to: from < 1 lists the positions of the group; otherwise each atom of from..to is
// given its position and moved onto it.
void assign_wyckoff_positions(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, typed_to = s.atom_count, opt = 0;
  if (!read_or_stop(e, kWyckoffAtoms, from, typed_to, opt)) return;
  const std::vector<spacegroup::WyckoffPosition> positions = group_positions(e);
  if (positions.empty()) return;
  const int32_t to = std::min(typed_to, s.atom_count);
  if (from < 1) {
    for (const spacegroup::WyckoffPosition& w : positions)
      e.displayf("(I4,1X,A,2I3,3F10.5)",
                 {w.multiplicity, std::string(1, w.letter), w.relation, w.flags,
                  static_cast<float>(w.value[0]) / 24.0f, static_cast<float>(w.value[1]) / 24.0f,
                  static_cast<float>(w.value[2]) / 24.0f});
    return;
  }
  if (to < from) {
    e.fail(Routine::OAWY, 410, kMsgParams);
    return;
  }
  e.display("   No  Name            x         y         z  Wyckoff");
  for (int32_t n = from; n <= to; ++n) {
    Atom& a = s.atom(n);
    const spacegroup::WyckoffAssignment w = spacegroup::assign_position(s, positions, a.position());
    spacegroup::move_onto_position(s, a, w);
    e.display(position_line(n, a, w, positions));
  }
  s.invalidate_positions();
}

// GASP: the structure with the Wyckoff positions of its atoms on the output file.
void write_wyckoff_positions(Engine& e) {
  const std::vector<spacegroup::WyckoffPosition> positions = group_positions(e);
  if (positions.empty()) return;
  const Structure& s = e.current();
  const int unit = e.settings.unit_numbers.punch;
  if (e.unit_is_open(unit)) e.close_unit(unit);
  e.error = 0;
  e.open_unit_number(unit);
  if (e.error != 0 || !e.unit_is_open(unit)) return;
  const int first = std::max(e.settings.spst, 1);
  const int32_t count = std::max(s.atom_count - first + 1, 0);
  std::vector<std::string> lines;
  lines.push_back(fmt("(18A4)", {s.title}));
  const Cell& c = s.cell;
  lines.push_back(fmt("(3F10.5,3F10.4,2I6)",
                      {c.a, c.b, c.c, c.alpha, c.beta, c.gamma, count, s.space_group_number}));
  for (int32_t n = first; n <= s.atom_count; ++n) {
    Atom a = s.atom(n);
    const spacegroup::WyckoffAssignment w = spacegroup::assign_position(s, positions, a.position());
    spacegroup::move_onto_position(s, a, w);
    lines.push_back(position_line(n, a, w, positions));
  }
  e.write_unit_file(unit, lines, false);
  if (e.unit_is_open(unit)) e.close_unit(unit);
}

constexpr CommandRow kSubgroupRows[] = {
    {"TUG", 7401, move_into_subgroup, {kSubgroup, "maximal subgroups: list, or move into one"}},
    {"TIM", 7402, transform_keeping_group, {kMatrix, "transform the structure, keeping its group"}},
    {"SPUG", 7403, list_subgroup_chains, {kChains, "chains of maximal subgroups"}},
    {"SGOG",
     7404,
     list_chains_both_ways,
     {kChainsBothWays, "chains of maximal subgroups both ways"}},
    {"WRGN", 7405, show_number_of_symbol, {kSymbol, "the space-group number of a symbol"}},
};

constexpr CommandRow kWyckoffRows[] = {
    {"OAWY",
     7701,
     assign_wyckoff_positions,
     {kWyckoffAtoms, "Wyckoff positions: list, or assign atoms"}},
    {"GASP",
     7702,
     write_wyckoff_positions,
     After::kEndCheck,
     {"", "", "write the structure with its Wyckoff positions"}},
};

}  // namespace

extern const ModuleRows kSubgroupModule{74, kSubgroupRows};
extern const ModuleRows kWyckoffModule{77, kWyckoffRows};

}  // namespace latix
