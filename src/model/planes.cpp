/*
 * Works out plane geometry on plain values, with no state kept between calls. Planes through
 * points or from Miller indices get a unit normal, and plane_through passes its result to
 * plane_through_point to settle the sign. For a convex body, side_signs first records on which
 * side of each plane a chosen point lies, and find_body_vertices then takes those signs,
 * intersects triples of planes with common_point and reports the points on the right side of all
 * the others.
 */
#include "model/planes.h"

#include <cmath>
#include <utility>

namespace latix {

namespace {

bool is_zero(const Vec3& v) {
  return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

}  // namespace

float signed_distance(const Plane& p, const Vec3& x) {
  return dot(p.normal, x) - p.distance;
}

Plane plane_through_point(const Vec3& n, const Vec3& x) {
  Plane p{n, dot(n, x)};
  // Changing both signs describes the same plane: n = (0, 0, 1) through z = -2 gives d = -2 and is
  // stored as (0, 0, -1) with d = 2. The length of n is kept, so it has to come in as a unit
  // vector.
  if (p.distance < 0) p = {n * -1.0f, -p.distance};
  return p;
}

std::optional<Plane> plane_through(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  const Vec3 n = cross(difference(p2, p1), difference(p3, p1));
  const float n2 = dot(n, n);
  // The finite test also stops overflowed or NaN coordinates before the division.
  if (n2 == 0.0f || !std::isfinite(n2)) return std::nullopt;
  return plane_through_point(n * (1.0f / std::sqrt(n2)), p1);
}

std::optional<Vec3> miller_normal(const Mat3& reciprocal_basis, const Vec3& hkl) {
  const Vec3 g = reciprocal_basis * hkl;
  const float len = length(g);
  if (len == 0.0f || !std::isfinite(len)) return std::nullopt;
  return g * (1.0f / len);
}

float common_point(const Plane& a, const Plane& b, const Plane& c, Vec3& x) {
  Mat3 m;
  const Plane* rows[3] = {&a, &b, &c};
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) m(r, col) = rows[r]->normal[static_cast<size_t>(col)];
  Mat3 inverse;
  const float det = invert(m, inverse);
  // Computed even for a singular matrix, so a caller has to test the determinant before using x.
  x = inverse * Vec3{a.distance, b.distance, c.distance};
  return det;
}

std::optional<Vec3> line_meets_plane(const Vec3& p1, const Vec3& p2, const Plane& plane) {
  const Vec3 w = difference(p2, p1);
  const float q = dot(plane.normal, w);
  if (q == 0.0f) return std::nullopt;
  // t is 0 at p1 and 1 at p2, and may lie outside that range: from z = 0 to z = 2 the plane z = 3
  // gives t = 3 / 2 = 1.5.
  const float t = (plane.distance - dot(plane.normal, p1)) / q;
  return Vec3{p1[0] + t * w[0], p1[1] + t * w[1], p1[2] + t * w[2]};
}

float angle_between(const Plane& a, const Plane& b) {
  return acos_deg(dot(a.normal, b.normal));
}

SideSigns side_signs(std::span<const Plane> planes, const Vec3& p, float tol) {
  SideSigns out;
  out.sides.reserve(planes.size());
  for (size_t m = 0; m < planes.size(); ++m) {
    const float s = signed_distance(planes[m], p);
    if (std::fabs(s) < tol) {
      // The signs now stop short of the number of planes, so they must not go to
      // find_body_vertices, which reads one per plane.
      out.on_plane = m;
      break;
    }
    out.sides.push_back(s);
  }
  return out;
}

VertexSearchEnd find_body_vertices(std::span<const Plane> planes, std::span<const float> sides,
                                   float tol,
                                   const std::function<bool(const BodyVertex&)>& on_vertex,
                                   const std::function<bool()>& interrupted) {
  // A plane without a normal meets no other plane in a point (every triple holding it has the
  // determinant 0), so only planes with a normal make triples; all planes are checked.
  std::vector<int> with_normal;
  for (size_t m = 0; m < planes.size(); ++m)
    if (!is_zero(planes[m].normal)) with_normal.push_back(static_cast<int>(m));
  // The planes are checked in an order that puts the plane that rejected the last point first:
  // neighbouring triples are mostly rejected by the same plane. Whether a point is a vertex
  // does not depend on the order.
  std::vector<int> order(planes.size());
  for (size_t m = 0; m < order.size(); ++m) order[m] = static_cast<int>(m);

  const auto is_vertex = [&](int i, int j, int k, const Vec3& x) {
    for (size_t pos = 0; pos < order.size(); ++pos) {
      const int m = order[pos];
      // The point lies on its own three planes by construction; rounding must not let one of them
      // reject it.
      if (m == i || m == j || m == k) continue;
      const size_t um = static_cast<size_t>(m);
      const float v = signed_distance(planes[um], x);
      // With the side -1, v = -0.5 passes and v = 0.5 gives a negative product and rejects. A NaN
      // distance fails both tests and rejects too.
      if (std::fabs(v) <= tol || v * sides[um] >= 0) continue;
      std::swap(order[0], order[pos]);
      return false;
    }
    return true;
  };

  const size_t n = with_normal.size();
  for (size_t a = 0; a < n; ++a) {
    const int i = with_normal[a];
    for (size_t b = a + 1; b < n; ++b) {
      if (interrupted && interrupted()) return VertexSearchEnd::kInterrupted;
      const int j = with_normal[b];
      for (size_t c = b + 1; c < n; ++c) {
        const int k = with_normal[c];
        Vec3 x;
        const float det =
            common_point(planes[static_cast<size_t>(i)], planes[static_cast<size_t>(j)],
                         planes[static_cast<size_t>(k)], x);
        // Parallel planes end here: of the 20 triples of a cube's six faces, 8 pass, one for each
        // corner.
        if (std::fabs(det) < kVertexDeterminant) continue;
        if (!is_vertex(i, j, k, x)) continue;
        if (!on_vertex({i, j, k, x})) return VertexSearchEnd::kStopped;
      }
    }
  }
  return VertexSearchEnd::kComplete;
}

}  // namespace latix
