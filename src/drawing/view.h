// The view: an orientation O shared by both structures, a centre per structure, the view
// matrices V = O M and W = O B, and the point register in both of its forms.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/numeric.h"

namespace latix {

class Engine;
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

// Recomputes V and W of both structures from O (and lists them when the print option is
// above 1).
void update_views(Engine& e);

// The right-handed rotation by `degrees` about screen axis 1..3 (identity for another axis).
Mat3 screen_rotation(int axis, float degrees);
// O := R(axis, degrees) O, then update_views. An axis outside 1..3 changes nothing.
void rotate_view(Engine& e, int axis, float degrees);

// The view stack (one entry): push stores O, V, W and the view centre of the current structure;
// a second push writes "ZVK0574 - Stack overflow." and keeps the entry. Pop restores them and
// recomputes V and W of both structures; on an empty stack it writes "ZVK0595 - Stack empty.",
// above one entry "ZVK0590 - Stackpointer out of range." and only counts down. False when the
// view was not stored or restored.
bool push_view(Engine& e);
bool pop_view(Engine& e);

// The orientation whose x axis runs along `a` (Cartesian) and whose y axis lies in the plane
// of a and b on b's side; with no b, the Cartesian axis in which |a| is smallest. Empty when a
// row has zero length.
std::optional<Mat3> orientation_from_directions(const Vec3& a, const std::optional<Vec3>& b);

// Three lines "DK" + axis (I2) + angle (F8.2) that rebuild the orientation o when they are run
// in order on the identity (each line turns as O := R O).
std::vector<std::string> orientation_section(const Mat3& o);

// The point register set from its fractional position (v recomputed) or from its view
// coordinates (p recomputed), in the current structure's view.
void set_point_fractional(Engine& e, const Vec3& p);
void set_point_view(Engine& e, const Vec3& v);

// KUP: the view centre of the current structure moves to the point register.
void centre_view_on_point(Engine& e);
// DKSV on two fractional positions: the view turns about the screen z axis so that the page
// direction from c0 to c1 points up. False (message 16) when both fall on one page point.
bool turn_upright(Engine& e, const Vec3& c0, const Vec3& c1);
// SPC (in_front false) and KUSP: the point register at the centre of the entries of the current
// set whose atom lies in n1..n2, weighted by the atoms' radii. False when refused (error set).
bool point_at_set_centre(Engine& e, int32_t n1, int32_t n2, bool in_front);

}  // namespace latix
