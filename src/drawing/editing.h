// Helpers shared by the group, point and measuring commands.
#pragma once

#include <cstdint>

#include "core/numeric.h"
#include "model/structure.h"

namespace latix {

// Each of the three displacement axes multiplied by m.
void turn_axes(Displacement& d, const Mat3& m);

// A copy of `source` at `position`, its type word derived from its name again and its
// displacement axes (when held) multiplied by `axes_turn`.
Atom image_atom(const Atom& source, const Vec3& position, const Mat3& axes_turn);

}  // namespace latix
