// Clean-up of an atom list after an expansion and a change of axes: atoms that an operation of
// the structure's group reproduces are removed, positions are brought into the cell.
#pragma once

#include <cstdint>
#include <vector>

#include "model/structure.h"

namespace latix {

// An atom that an operation maps onto an earlier one: atom numbers as they were before any
// removal, the operation number (1..), and the distance in Å that remained.
struct SymmetryDuplicate {
  int32_t atom = 0;
  int32_t original = 0;
  int op = 1;
  float distance = 0;
};

// Which atoms count as copies of each other.
enum class DuplicateMatch {
  kType,   // the same type word (the upper-cased element symbol)
  kLabel,  // the same name and extension
};

// The atoms of from..to that an operation of the structure (the identity alone when it holds
// none), followed by any lattice translation, maps to within `tolerance` Å of an earlier atom of
// the range that is kept; the first of each set of copies is kept. In atom order.
std::vector<SymmetryDuplicate> symmetry_duplicates(const Structure& s, int32_t from, int32_t to,
                                                   float tolerance, DuplicateMatch match);

// Removes the atoms named (ascending, each at most once) as DELA does: later atoms move down
// and the code list follows.
void remove_atoms(Structure& s, const std::vector<int32_t>& ascending);
// The runs of consecutive numbers of `ascending` as (first, last), the highest run first: the
// order in which remove_atoms deletes them, so that the numbers of the runs still to come stay
// valid.
std::vector<std::pair<int32_t, int32_t>> runs_from_top(const std::vector<int32_t>& ascending);

// Brings the positions of atoms from..to into [0, 1) by lattice translations.
void positions_into_cell(Structure& s, int32_t from, int32_t to);

}  // namespace latix
