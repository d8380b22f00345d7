// The cell outline: eight corner copies of atoms and the rules that draw the twelve edges.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/numeric.h"
#include "drawing/plot_rules.h"

namespace latix {

struct Structure;

// The distance windows of the edge rules for a cell with edges a, b, c (any order), given the
// Cartesian lengths of the diagonals tested. Empty when a diagonal has the length of an edge
// (the outline is then drawn as a chain instead).
std::vector<std::array<float, 2>> edge_windows(const Vec3& edges,
                                               const std::vector<float>& diagonals);

// GNZL on s: the corners of atoms n1 (corners 1, 6, 7, 8) and n2 (the others) join the code
// list (none for a negative n1), and the rules that draw the edges join the structure's group
// list `list` (a chain for a negative n2, or when a diagonal is as long as an edge). Returns 0,
// or the error code when refused.
int32_t add_cell_outline(Structure& s, GroupList& list, int32_t n1, int32_t n2);

}  // namespace latix
