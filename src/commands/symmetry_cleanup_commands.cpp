// Module 48 (RPSY: remove atoms that the group reproduces) and module 58 (NPZ: positions into
// the cell); the other commands of both modules are not built. The determination's result file
// ends with "RPSY * * -2.0 -1; NPZ * *": after the atoms were expanded to the whole cell,
// carried into the new axes and the group loaded, every independent atom remains once, in the
// cell.
//
// RPSY from,to,tol,mode: atoms from..to (defaults: first atom number, atom count) are visited
// in order; an atom that an operation of the current group, followed by a lattice translation,
// maps to within |tol| Å of an earlier atom kept is removed. A negative tol compares only atoms
// with the same name and extension (the copies an expansion made of one atom); zero or a
// positive tol compares atoms of the same element symbol (type). mode below 0 prints only the
// count removed, 0 or more also a line for each atom removed. An empty range (to below from, as
// in a structure without atoms) removes nothing.
// NPZ from,to: the positions of atoms from..to are brought into [0, 1) by lattice translations.
#include <cmath>

#include "commands/handlers.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"
#include "model/atom_code.h"
#include "model/symmetry_cleanup.h"

namespace latix {

namespace {

constexpr Params kCopies{"2IFIE", "from,to,tol,mode?$"};
constexpr Params kAtomRange{"2IE", "from,to?$"};

void remove_symmetry_copies(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, to = s.atom_count, mode = 0;
  float tol = 0.1f;
  if (!read_or_stop(e, kCopies, from, to, tol, mode)) return;
  if (from < 1 || to > s.atom_count || !std::isfinite(tol)) {
    e.fail(Routine::RPSY, 20, kMsgParams);
    return;
  }
  const DuplicateMatch match = tol < 0 ? DuplicateMatch::kLabel : DuplicateMatch::kType;
  const std::vector<SymmetryDuplicate> copies =
      symmetry_duplicates(s, from, to, std::fabs(tol), match);
  std::vector<int32_t> numbers;
  numbers.reserve(copies.size());
  for (const SymmetryDuplicate& c : copies) {
    if (mode >= 0)
      e.displayf("(A,I5,2X,A,A,I5,A,I4,A,F8.4)",
                 {"Atom", c.atom, atom_label(s.atom(c.atom)), " is atom", c.original,
                  " by operation", c.op, ", d =", c.distance});
    numbers.push_back(c.atom);
  }
  remove_atoms(s, numbers);
  follow_removed_atoms(e.current_drawing().group_list, numbers);
  e.displayf("(I5,A)", {static_cast<int32_t>(numbers.size()), " atoms removed."});
}

void move_positions_into_cell(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, to = s.atom_count;
  if (!read_or_stop(e, kAtomRange, from, to)) return;
  if (from < 1 || to > s.atom_count) {
    e.fail(Routine::FNIN, 50, kMsgParams);
    return;
  }
  positions_into_cell(s, from, to);
}

constexpr CommandRow kRows48[] = {
    {"RPSY", 4801, remove_symmetry_copies, {kCopies, "remove atoms that the symmetry reproduces"}},
    {"SU", 4802},
    {"IPSY", 4803},
    {"CUTT", 4805},
    {"CNCL", 4806},
};

constexpr CommandRow kRows58[] = {
    {"PGCE", 5801},
    {"MFCE", 5802},
    {"CVDP", 5803},
    {"MVPK", 5804},
    {"NPZ", 5805, move_positions_into_cell, {kAtomRange, "bring atoms from..to into the cell"}},
    {"VDGC", 5806},
    {"VDGR", 5807},
    {"AFG", 5808},
    {"AFGC", 5809},
};

}  // namespace

extern const ModuleRows kSymmetryCopiesModule{48, kRows48};
extern const ModuleRows kCellPositionsModule{58, kRows58};

}  // namespace latix
