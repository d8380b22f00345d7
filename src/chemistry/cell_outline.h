// The cell outline: eight corner copies of atoms and the rules that draw the twelve edges.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/numeric.h"

namespace latix {

class Engine;

// The distance windows of the edge rules for a cell with edges a, b, c (any order), given the
// Cartesian lengths of the diagonals tested. Empty when a diagonal has the length of an edge
// (the outline is then drawn as a chain instead).
std::vector<std::array<float, 2>> edge_windows(const Vec3& edges,
                                               const std::vector<float>& diagonals);

// GNZL run by another command (n1 = n2 = 2 for FZ). False when refused (error set).
bool outline_cell(Engine& e, int32_t n1, int32_t n2);

}  // namespace latix
