// Sorts of the atom table (by type, colour number, a list of types, nearness) and of the code
// list (by coordinate, by code value, by ordering pairs).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/structure.h"

namespace latix {

// Code list entries 1..count by component k (0..2) of their position, fractional or in the
// view frame; the heap sort moves each code with its cached position.
void sort_codes_by_coordinate(Structure& s, int k, bool view_frame);
// The current set by code value (stable).
void sort_codes_by_value(Structure& s);
// Ordering pairs (c1, cz): c1 moves directly behind cz (cz > 0) or before -cz (cz < 0).
void apply_ordering_pairs(Structure& s, const std::vector<std::array<int32_t, 2>>& pairs);

// Stable sorts of atoms from..to (whole records move).
void sort_atoms_by_type(Structure& s, int32_t from, int32_t to);  // type, then ext
void move_hydrogens_back(Structure& s, int32_t from, int32_t to);
void sort_atoms_by_colour(Structure& s, int32_t from, int32_t to);
// Moves the atoms of each symbol in turn to the front of the remaining range.
void sort_atoms_by_types(Structure& s, int32_t from, int32_t to, const std::vector<Text4>& symbols);
// Atoms m1.. reordered so that m1 + i is nearest to n1 + i (only the eight atom words move).
void order_by_nearness(Structure& s, int32_t n1, int32_t n2, int32_t m1);

}  // namespace latix
