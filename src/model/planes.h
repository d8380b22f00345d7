// Planes kept in atom slots: x, y, z hold the unit normal n (Cartesian), r the distance d, so
// that the plane is the set of Cartesian points X with n.X = d. The geometry of the plane
// commands (planes through points, from Miller indices, their intersections, angles and the
// vertices of the convex body a set of planes bounds), without prompts and without output.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/numeric.h"
#include "model/structure.h"

namespace latix {

struct Plane {
  Vec3 normal{0, 0, 0};
  float distance = 0;
};

// The plane an atom slot holds.
inline Plane plane_of(const Atom& a) {
  return {{a.x, a.y, a.z}, a.r};
}

// Run-wide word of the vertex search: the first atom number the last search could append.
struct PlaneState {
  int32_t first_vertex_atom = 0;
};

// n.X - d: positive on the side the normal points to.
float signed_distance(const Plane& p, const Vec3& x);

// The plane with normal n through x, turned (n and d change sign) so that d >= 0.
Plane plane_through_point(const Vec3& n, const Vec3& x);

// The plane through three Cartesian points, its normal (P2 - P1) x (P3 - P1) normalised and
// turned so that d >= 0. Empty when the points lie on a line.
std::optional<Plane> plane_through(const Vec3& p1, const Vec3& p2, const Vec3& p3);

// The unit normal of the lattice plane (h k l): the Cartesian reciprocal-lattice vector
// h a* + k b* + l c* (the columns of B), normalised. Empty when it is zero.
std::optional<Vec3> miller_normal(const Mat3& reciprocal_basis, const Vec3& hkl);

// Solves A X = b for three planes (normals as the rows of A, distances as b) by LU
// decomposition. Returns the determinant of A; x is only meaningful when it is not near zero.
float common_point(const Plane& a, const Plane& b, const Plane& c, Vec3& x);

// Where the line through p1 and p2 meets the plane; empty when the line runs parallel to it
// (n.(p2 - p1) = 0).
std::optional<Vec3> line_meets_plane(const Vec3& p1, const Vec3& p2, const Plane& plane);

// The angle between the normals of two planes, in degrees.
float angle_between(const Plane& a, const Plane& b);

// Triples of planes whose determinant is smaller than this are skipped by the vertex search.
inline constexpr float kVertexDeterminant = 0.00001f;

// A corner of the convex body: the planes i < j < k (indices into the search's planes) whose
// common point it is.
struct BodyVertex {
  int i = 0, j = 0, k = 0;
  Vec3 point{0, 0, 0};
};

// The side signs of the planes for the point p: s_m = n_m.p - d_m. Empty, with `on_plane` set
// to the index of the first plane with |s_m| < tol, when p lies on one of them; the signs
// before it are in `sides` all the same.
struct SideSigns {
  std::vector<float> sides;
  std::optional<size_t> on_plane;
};
SideSigns side_signs(std::span<const Plane> planes, const Vec3& p, float tol);

enum class VertexSearchEnd { kComplete, kStopped, kInterrupted };

// The vertices of the convex body bounded by the planes on the sides `sides`: for every triple
// i < j < k (i outer, k inner) with a determinant of at least kVertexDeterminant in magnitude,
// the common point X is a vertex when every other plane m has X on it (|n_m.X - d_m| <= tol) or
// on the side of its sign ((n_m.X - d_m) s_m >= 0). A vertex found through several triples is
// reported for each of them. `on_vertex` returning false stops the search; `interrupted` is
// asked once per pair i, j. The work grows as the cube of the number of planes with a normal.
VertexSearchEnd find_body_vertices(std::span<const Plane> planes, std::span<const float> sides,
                                   float tol,
                                   const std::function<bool(const BodyVertex&)>& on_vertex,
                                   const std::function<bool()>& interrupted = {});

}  // namespace latix
