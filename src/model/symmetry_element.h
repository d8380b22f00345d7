// Operations from the geometric description of a symmetry element (axis, point, glide).
#pragma once

#include <array>

#include "model/structure.h"

namespace latix {

struct ElementOp {
  enum Status { kOk, kInvalid, kGlideNotInPlane, kScrewNotAlongAxis } status = kOk;
  SymOp op;
  Vec3 offending{0, 0, 0};  // the part of the glide or screw vector that is out of place
};

// The operation R (x - pnt) + pnt + k gld for an element of the given type (1, 2, 3, 4, 6 or
// their negatives) and power k about the lattice direction `axis`; k gld is reduced into
// [0, 0.99999). R is built in Cartesian coordinates with the cell's basis matrices. `tolerance`
// limits the glide component along a mirror normal and the screw part across an axis.
ElementOp element_operation(const Structure& s, int type, int power, std::array<int, 3> axis,
                            const Vec3& point, const Vec3& glide, float tolerance);

}  // namespace latix
