// The view: an orientation O shared by both structures, a centre per structure, the view
// matrices V = O M and W = O B, and the point register in both of its forms.
#pragma once

#include <optional>

#include "model/numeric.h"

namespace latix {

class Engine;
struct Structure;

// Recomputes V and W of both structures from O (and lists them when the print option is
// above 1).
void update_views(Engine& e);

// The rotation about screen axis `axis` (1..3) by `degrees`, O := R O, then update_views.
void rotate_view(Engine& e, int axis, float degrees);

// The orientation whose x axis runs along `a` (Cartesian) and whose y axis lies in the plane
// of a and b on b's side; with no b, the Cartesian axis in which |a| is smallest. Empty when a
// row has zero length.
std::optional<Mat3> orientation_from_directions(const Vec3& a, const std::optional<Vec3>& b);

// The point register set from its fractional position (v recomputed) or from its view
// coordinates (p recomputed), in the current structure's view.
void set_point_fractional(Engine& e, const Vec3& p);
void set_point_view(Engine& e, const Vec3& v);

}  // namespace latix
