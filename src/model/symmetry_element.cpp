/*
 * Turns a rotation axis, mirror or inversion element into a matrix and translation in fractional
 * coordinates. The axis is made a Cartesian unit vector, the rotation is built about it and
 * transformed back, and the glide is scaled by the power and reduced. A glide or screw part in a
 * wrong direction ends the work with a status and the offending vector, and the operation is set
 * only when these tests pass.
 */
#include "model/symmetry_element.h"

#include <cmath>
#include <cstdlib>

namespace latix {

ElementOp element_operation(const Structure& s, int type, int power, std::array<int, 3> axis,
                            const Vec3& point, const Vec3& glide, float tolerance) {
  ElementOp out;
  int order = std::abs(type);
  if (type == 0 || order == 5 || order > 6 || power == 0) {
    out.status = ElementOp::kInvalid;
    return out;
  }
  // Identity and inversion have no direction, so a fixed axis keeps a zero one from being refused
  // below.
  if (order == 1) axis = {1, 0, 0};
  const Mat3& m = s.basis;
  Vec3 direction = m * Vec3{static_cast<float>(axis[0]), static_cast<float>(axis[1]),
                            static_cast<float>(axis[2])};
  float len = length(direction);
  // Written as a negation so that a NaN length is refused along with the zero axis, before the
  // division.
  if (!(len > 0.0f)) {
    out.status = ElementOp::kInvalid;
    return out;
  }
  Vec3 n{direction[0] / len, direction[1] / len, direction[2] / len};

  // Rotation by k * 360 / |type| degrees about n (Cartesian), then to fractional coordinates.
  int turns = power % order;
  // The remainder keeps the sign of the power: type 4 with power -1 turns by -90 degrees.
  float angle = 6.283185f * static_cast<float>(turns) / static_cast<float>(order);
  float c = std::cos(angle), sn = std::sin(angle);
  Mat3 rot;
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) {
      size_t ri = static_cast<size_t>(r), ci = static_cast<size_t>(col);
      // The part of the axis-angle matrix symmetric in n; the sine terms added afterwards are the
      // antisymmetric part and fix the sense of rotation.
      rot(r, col) = (1.0f - c) * n[ri] * n[ci] + (r == col ? c : 0.0f);
    }
  rot(0, 1) -= sn * n[2];
  rot(1, 0) += sn * n[2];
  rot(0, 2) += sn * n[1];
  rot(2, 0) -= sn * n[1];
  rot(1, 2) -= sn * n[0];
  rot(2, 1) += sn * n[0];
  // The transposed reciprocal basis acts as the inverse of the basis, so this is a change of axes
  // around the Cartesian rotation.
  Mat3 w = transpose(s.reciprocal_basis) * rot * m;
  // Inversion cancels in even powers: type -3 with power 2 is a pure rotation. Subtracting from
  // zero avoids negative zeros.
  if (type < 0 && (power % 2 != 0))
    for (float& x : w.a) x = 0.0f - x;
  // Removes the residue of the sine and cosine, so entries meant as 0 or 1 are exact; adding 0.0f
  // clears a negative zero.
  for (float& x : w.a)
    if (std::fabs(x - std::round(x)) < 1e-5f) x = std::round(x) + 0.0f;

  Vec3 kg;
  for (size_t i = 0; i < 3; ++i) {
    float g = static_cast<float>(power) * glide[i];
    g -= std::floor(g);
    // A glide of 0.5 with power 2 is a full translation and becomes 0; values just short of 1 are
    // treated alike.
    if (g >= 0.99999f) g = 0.0f;
    kg[i] = g;
  }

  // Part of the glide along the mirror normal, or of the screw across the axis.
  Vec3 gc = m * kg;
  float along = dot(gc, n);
  Mat3 to_frac = transpose(s.reciprocal_basis);
  // A mirror may glide only within its plane, so the component along the normal n is tested, in
  // fractional units.
  if (type == -2) {
    Vec3 off = to_frac * Vec3{along * n[0], along * n[1], along * n[2]};
    for (float x : off)
      if (std::fabs(x) > tolerance) {
        out.status = ElementOp::kGlideNotInPlane;
        out.offending = off;
        return out;
      }
  } else if (type > 1) {
    // For rotations the roles swap: what remains after removing the part along the axis must
    // vanish.
    Vec3 off = to_frac * Vec3{gc[0] - along * n[0], gc[1] - along * n[1], gc[2] - along * n[2]};
    for (float x : off)
      if (std::fabs(x) > tolerance) {
        out.status = ElementOp::kScrewNotAlongAxis;
        out.offending = off;
        return out;
      }
  }

  Vec3 wp = w * point;
  Vec3 t;
  // Keeps the point fixed when there is no glide: inversion at x = 0.25 gives 0.25 + 0.25 = 0.5.
  // The sum is not reduced into the cell.
  for (size_t i = 0; i < 3; ++i) t[i] = point[i] - wp[i] + kg[i] + 0.0f;
  out.op.set(w, t);
  return out;
}

}  // namespace latix
