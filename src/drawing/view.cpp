#include "drawing/view.h"

#include <cmath>
#include <cstdlib>

#include "core/format.h"
#include "model/structure.h"

namespace latix {

void recompute_view(const Mat3& o, Structure& s) {
  s.view = o * s.basis;
  s.view_inverse = o * s.reciprocal_basis;
  s.invalidate_frame_positions();
}

Mat3 screen_rotation(int axis, float degrees) {
  Mat3 r;
  if (axis < 1 || axis > 3) return r;
  const int i = axis % 3;  // next(axis) - 1
  const int j = (i + 1) % 3;
  const float theta = degrees * kRadiansPerDegree;
  const float c = std::cos(theta), s = std::sin(theta);
  r(i, i) = c;
  r(j, j) = c;
  r(j, i) = s;
  r(i, j) = -s;
  return r;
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
    if (len == 0.0f || !std::isfinite(len)) return std::nullopt;
    for (int c = 0; c < 3; ++c) o(r, c) = (*rows[r])[static_cast<size_t>(c)] / len;
  }
  return o;
}

namespace {

// The orientation is written as three turns about screen axes, the first line applied first.
// Two orders are used, so that the middle angle never comes near +-90 degrees, where the outer
// two angles are lost in each other: x, y, z (O = Rz Ry Rx, middle angle from O31) while that
// angle is at most 45 degrees, otherwise x, z, y (O = Ry Rz Rx, middle angle from O21, which
// is then below sin 45 degrees).
enum class Order { kXYZ, kXZY };

struct Turn {
  int axis;
  float angle;  // as the line holds it (F8.2) and the reader takes it back
};
using Turns = std::array<Turn, 3>;

// An angle as the F8.2 field rounds it; -180.00 is written as 180.00, so that the same turn
// always gives the same text.
float written_angle(double degrees) {
  const std::string text = format_fixed(static_cast<float>(degrees), 8, 2);
  const double v = std::strtod(text.c_str(), nullptr);
  return static_cast<float>(v <= -180.0 ? 180.0 : v);
}

Turns turns_of(const Mat3& o, Order order) {
  auto m = [&o](int r, int c) { return static_cast<double>(o(r, c)); };
  constexpr double kDeg = 180.0 / 3.14159265358979323846;
  if (order == Order::kXYZ) {
    return {Turn{1, written_angle(std::atan2(m(2, 1), m(2, 2)) * kDeg)},
            Turn{2, written_angle(std::atan2(-m(2, 0), std::hypot(m(0, 0), m(1, 0))) * kDeg)},
            Turn{3, written_angle(std::atan2(m(1, 0), m(0, 0)) * kDeg)}};
  }
  return {Turn{1, written_angle(std::atan2(-m(1, 2), m(1, 1)) * kDeg)},
          Turn{3, written_angle(std::atan2(m(1, 0), std::hypot(m(0, 0), m(2, 0))) * kDeg)},
          Turn{2, written_angle(std::atan2(-m(2, 0), m(0, 0)) * kDeg)}};
}

// O as the lines rebuild it on a fresh program (each line O := R O, from the identity).
Mat3 rebuilt(const Turns& t) {
  Mat3 o;
  for (const Turn& turn : t) o = screen_rotation(turn.axis, turn.angle) * o;
  return o;
}

// The order for o. An orientation that one order's lines rebuild exactly (as after reading a
// file) keeps that order, so that a file read back is written again with the same lines; the
// 45-degree rule decides otherwise.
Order order_for(const Mat3& o) {
  const Turns xyz = turns_of(o, Order::kXYZ);
  const bool exact_xyz = rebuilt(xyz) == o;
  const bool exact_xzy = rebuilt(turns_of(o, Order::kXZY)) == o;
  if (exact_xyz != exact_xzy) return exact_xyz ? Order::kXYZ : Order::kXZY;
  return std::fabs(xyz[1].angle) <= 45.0f ? Order::kXYZ : Order::kXZY;
}

}  // namespace

std::vector<std::string> orientation_section(const Mat3& o) {
  std::vector<std::string> lines;
  for (const Turn& t : turns_of(o, order_for(o)))
    lines.push_back(fmt("(A,I2,F8.2)", {"DK", t.axis, t.angle}));
  return lines;
}

}  // namespace latix
