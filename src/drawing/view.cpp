#include "drawing/view.h"

#include <cmath>

#include "engine/engine.h"
#include "model/structure.h"

namespace latix {

void update_views(Engine& e) {
  const Mat3& o = e.model.orientation;
  for (Structure& s : e.structures) {
    s.view = o * s.basis;
    s.view_inverse = o * s.reciprocal_basis;
    s.invalidate_frame_positions();
  }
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
  const int i = e.settings.successor[static_cast<size_t>(axis - 1)] - 1;
  const int j = e.settings.successor[static_cast<size_t>(i)] - 1;
  const float a = degrees * kRadiansPerDegree;
  Mat3 r = Mat3::identity();
  r(i, i) = r(j, j) = std::cos(a);
  r(j, i) = std::sin(a);
  r(i, j) = -std::sin(a);
  e.model.orientation = r * e.model.orientation;
  update_views(e);
}

std::optional<Mat3> orientation_from_directions(const Vec3& a, const std::optional<Vec3>& b) {
  Vec3 second;
  if (b) {
    second = *b;
  } else {
    int axis = 0;
    if (std::fabs(a[0]) > std::fabs(a[1])) axis = 1;
    if (std::fabs(a[static_cast<size_t>(axis)]) > std::fabs(a[2])) axis = 2;
    second = {0, 0, 0};
    second[static_cast<size_t>(axis)] = 1;
  }
  Vec3 row1 = a;
  Vec3 row3 = cross(a, second);
  Vec3 row2 = cross(row3, row1);
  Mat3 o;
  const Vec3* rows[3] = {&row1, &row2, &row3};
  for (int r = 0; r < 3; ++r) {
    float len = length(*rows[r]);
    if (len == 0.0f) return std::nullopt;
    for (int c = 0; c < 3; ++c) o(r, c) = (*rows[r])[static_cast<size_t>(c)] / len;
  }
  return o;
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
