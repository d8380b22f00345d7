/*
 * Keeps the view matrices of the structures in step with the single orientation in e.model, and
 * converts the point register between fractional and view coordinates. A changed orientation
 * passes through recompute_views; update_views adds the listing, while pop_view recomputes without
 * it. The point setters use the current structure's view, so that must be up to date first.
 */
#include "commands/view_calls.h"

#include "drawing/view.h"
#include "engine/engine.h"

namespace latix {

namespace {

void recompute_views(Engine& e) {
  for (Structure& s : e.structures) recompute_view(e.model.orientation, s);
}

}  // namespace

void update_views(Engine& e) {
  recompute_views(e);
  if (e.settings.pr > 1) {
    const Structure& s = e.current();
    e.displayf("(A,3F10.5)", {" Centre:", s.view_centre[0], s.view_centre[1], s.view_centre[2]});
    for (int r = 0; r < 3; ++r) e.displayf("(3F10.5)", {s.view(r, 0), s.view(r, 1), s.view(r, 2)});
    e.display("Inverse:");
    for (int r = 0; r < 3; ++r)
      e.displayf("(3F10.5)", {s.view_inverse(r, 0), s.view_inverse(r, 1), s.view_inverse(r, 2)});
  }
}

void rotate_view(Engine& e, int axis, float degrees) {
  if (axis < 1 || axis > 3) return;
  // Multiplying from the left turns about the screen axes, not about axes fixed in the structure.
  e.model.orientation = screen_rotation(axis, degrees) * e.model.orientation;
  update_views(e);
}

bool push_view(Engine& e) {
  ViewState& v = e.drawing.view;
  // The count rises even when the push is refused: after two pushes it is 2, so the first pop_view
  // only lowers it to 1 and the second restores the view.
  if (++v.stack_count > 1) {
    e.display("ZVK0574 - Stack overflow.");
    return false;
  }
  const Structure& s = e.current();
  v.stack_orientation = e.model.orientation;
  v.stack_view = s.view;
  v.stack_view_inverse = s.view_inverse;
  v.stack_centre = s.view_centre;
  return true;
}

bool pop_view(Engine& e) {
  ViewState& v = e.drawing.view;
  if (v.stack_count < 1) {
    e.display("ZVK0595 - Stack empty.");
    return false;
  }
  if (v.stack_count-- > 1) {
    e.display("ZVK0590 - Stackpointer out of range.");
    return false;
  }
  // V and W follow from O again for both structures (for the current one they are the
  // stored matrices unless its cell changed meanwhile).
  e.model.orientation = v.stack_orientation;
  // Set before recomputing; the centre goes to whichever structure is current now.
  e.current().view_centre = v.stack_centre;
  recompute_views(e);
  return true;
}

void set_point_fractional(Engine& e, const Vec3& p) {
  const Structure& s = e.current();
  e.model.point = p;
  Vec3 d{p[0] - s.view_centre[0], p[1] - s.view_centre[1], p[2] - s.view_centre[2]};
  e.model.point_view = s.view * d;
}

void set_point_view(Engine& e, const Vec3& v) {
  const Structure& s = e.current();
  e.model.point_view = v;
  Vec3 d = transpose(s.view_inverse) * v;  // V^-1 = W^T
  e.model.point = {d[0] + s.view_centre[0], d[1] + s.view_centre[1], d[2] + s.view_centre[2]};
}

}  // namespace latix
