// The group of codes without I/O: picking an entry of the code list by its page position, and
// following bonds from one code to the part of the structure reachable from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/numeric.h"

namespace latix {

struct Structure;
struct StructureDrawing;

// Where a click fell, in page Angstrom relative to the view centre (x0 = (X - origin x) / s),
// with the viewing distance d (<= 0: no perspective) and the radius factor KF.
struct PickPoint {
  float x0 = 0, y0 = 0;
  float distance = 60, kf = 1;
};

// The entry of the current set (0-based index into the code list) whose drawn circle holds the
// point, searched from the last entry back so that the atom drawn last wins; `view` holds the
// view-frame positions of the whole code list.
std::optional<size_t> pick_entry(const Structure& s, const std::vector<Vec3>& view,
                                 const PickPoint& at);

// The group built by following bonds: c1, c2 and every entry of the current set reachable from
// c2 through the bond rules (kinds 2-4) and chains (kinds 12-14) of `d` without passing c1
// (nor an excluded bond), in the order found; at most `capacity` codes. `met_start` tells that c1
// was met from a member other than c2.
struct FollowedBonds {
  std::vector<int32_t> group;
  bool met_start = false;
};
FollowedBonds follow_bonds(const Structure& s, const StructureDrawing& d, int32_t c1, int32_t c2,
                           size_t capacity);

}  // namespace latix
