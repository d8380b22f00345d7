// The view: an orientation O shared by both structures, a centre per structure, the view
// matrices V = O M and W = O B; the state of the view commands and the turns that write O.
// What works on the engine's view (update, turn, the view stack, the point register) is in
// commands/view_calls.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/numeric.h"

namespace latix {

struct Structure;

// A walk over lattice-plane indices (DKML, NKML): for each of h, k, l the current value, the
// minimum, the maximum and the increment.
struct PlaneWalk {
  std::array<std::array<float, 4>, 3> index{{{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}}};
  // The centre and x-direction codes of the last KML (as typed) and how many were given.
  std::array<int32_t, 3> codes{0, 0, 0};
  int code_count = 0;
};

// Engine-wide state of the view commands besides O: the saved view (SK, RK, XK), the one-entry
// view stack of the other handlers and the plane walk.
struct ViewState {
  Mat3 saved_orientation;
  Vec3 saved_centre{0, 0, 0};
  int stack_count = 0;
  Mat3 stack_view, stack_view_inverse, stack_orientation;
  Vec3 stack_centre{0, 0, 0};
  PlaneWalk walk;
};

// V = O M and W = O B of s from the orientation o; its view-frame positions are stale.
void recompute_view(const Mat3& o, Structure& s);

// The right-handed rotation by `degrees` about screen axis 1..3 (identity for another axis).
Mat3 screen_rotation(int axis, float degrees);

// The orientation whose x axis runs along `a` (Cartesian) and whose y axis lies in the plane
// of a and b on b's side; with no b, the Cartesian axis in which |a| is smallest. Empty when a
// row has zero length.
std::optional<Mat3> orientation_from_directions(const Vec3& a, const std::optional<Vec3>& b);

// Three lines "DK" + axis (I2) + angle (F8.2) that rebuild the orientation o when they are run
// in order on the identity (each line turns as O := R O).
std::vector<std::string> orientation_section(const Mat3& o);

}  // namespace latix
