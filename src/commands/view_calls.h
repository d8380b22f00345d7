// The view of the engine: V and W of both structures after O changed, turns of O, the one-entry
// view stack and the point register, as the view, point and group commands (and the modules
// that turn the view for them) use them.
#pragma once

#include <cstdint>

#include "core/numeric.h"

namespace latix {

class Engine;

// Recomputes V and W of both structures from O (and lists them when the print option is
// above 1).
void update_views(Engine& e);

// O := R(axis, degrees) O, then update_views. An axis outside 1..3 changes nothing.
void rotate_view(Engine& e, int axis, float degrees);

// The view stack (one entry): push stores O, V, W and the view centre of the current structure;
// a second push writes "ZVK0574 - Stack overflow." and keeps the entry. Pop restores them and
// recomputes V and W of both structures; on an empty stack it writes "ZVK0595 - Stack empty.",
// above one entry "ZVK0590 - Stackpointer out of range." and only counts down. False when the
// view was not stored or restored.
bool push_view(Engine& e);
bool pop_view(Engine& e);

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
