/*
 * Moves the camera, turns view matrices into angles, builds triangle meshes and stores the scene
 * that the engine's primitives describe. A drag changes only eye and centre; turn() derives a
 * matrix from them, and straighten() has to follow once the scene's points were turned by it.
 * Primitives arrive one by one through Scene::apply and name points by key, so sticks get their
 * angles and length later, when update_sticks() looks up both ends. The mesh builders append to
 * one Mesh and offset their indices by the vertices already there.
 */
#include "frontend/qt/scene3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing/palette.h"

namespace latix::qt {

namespace {

constexpr double kDegrees = 57.29578;
constexpr double kPi = 3.14159;  // the camera's own value of pi
// Full-precision pi for the meshes: with the camera's shorter value the last meridian would not
// meet the first.
constexpr double kFullTurnHalf = std::numbers::pi;
// A zoom drag is kept inside this bound so that the eye never reaches or passes the centre.
constexpr double kMaxZoomStep = 0.9;

// Rounding can push a ratio such as h / length slightly above 1, where acos would give NaN.
double acos_clamped(double v) {
  return std::acos(std::clamp(v, -1.0, 1.0));
}

}  // namespace

double Camera::distance() const {
  return std::hypot(eye.x - centre.x, eye.y - centre.y, eye.z - centre.z);
}

// A drag of -0.5 halves the distance; one of 0.5 divides it by 1 - 0.5 and so doubles it, which
// makes opposite drags cancel out. The clamp limits one step to a factor between 0.1 and 10.
void Camera::zoom(double dy) {
  if (!std::isfinite(dy)) return;
  dy = std::clamp(dy, -kMaxZoomStep, kMaxZoomStep);
  const Vec3 d{eye.x - centre.x, eye.y - centre.y, eye.z - centre.z};
  if (dy < 0) {
    eye = {eye.x + d.x * dy, eye.y + d.y * dy, eye.z + d.z * dy};
  } else {
    const double f = 1 / (1 - dy);
    eye = {centre.x + d.x * f, centre.y + d.y * f, centre.z + d.z * f};
  }
}

// Turns the eye about the vertical through the centre, then tilts it by shifting its height and
// scaling back to the old distance. From (0, 0, 10) about the origin, dy = 1 gives height -10 and
// distance 14.14, so the factor 0.707 leads to (0, -7.07, 7.07). The horizontal offset is only
// scaled by a positive factor, so a tilt cannot pass the pole.
void Camera::orbit(double dx, double dy, bool shift_lock) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  const double ex = eye.x - centre.x, ez = eye.z - centre.z;
  const double r = std::hypot(ex, ez);
  double azimuth;
  // The azimuth runs from +Z towards +X. Near ez = 0 the quotient would blow up, so the sign of ex
  // picks a quarter turn.
  if (std::fabs(ez) < 0.001) {
    azimuth = ex < 0 ? -90 : 90;
  } else {
    azimuth = std::atan(ex / ez) * 180 / kPi;
    // atan covers only -90 to 90 degrees, so an eye behind the centre needs another half turn.
    if (eye.z < centre.z) azimuth += 180;
  }
  azimuth -= 90 * dx;
  const double d = distance();
  eye.x = centre.x + r * std::sin(azimuth * kPi / 180);
  eye.z = centre.z + r * std::cos(azimuth * kPi / 180);
  if (shift_lock) return;
  eye.y -= dy * d;
  const double now = distance();
  if (now <= 0 || !std::isfinite(now)) return;
  const double f = d / now;
  eye = {centre.x + (eye.x - centre.x) * f, centre.y + (eye.y - centre.y) * f,
         centre.z + (eye.z - centre.z) * f};
}

// Shifts centre and eye by one vector scaled by their separation, which keeps the view direction.
// With the eye at (0, 0, 10) and the centre at the origin, dx = 1 moves both by -5 in x, so the
// scene appears to go right. With shift_lock the eye stays and the view swings.
void Camera::pan(double dx, double dy, bool shift_lock) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  const Vec3 c = centre, e = eye;
  const double ax = std::fabs(c.z - e.z), az = std::fabs(c.x - e.x);
  Vec3 move;
  if (ax > az) {
    move = {(c.z - e.z) * dx / 2, -ax * dy / 2, -(c.x - e.x) * dx / 2 - (c.y - e.y) * dy / 2};
  } else {
    move = {(c.z - e.z) * dx / 2 - (c.y - e.y) * dy / 2, -az * dy / 2, -(c.x - e.x) * dx / 2};
  }
  centre = {c.x + move.x, c.y + move.y, c.z + move.z};
  if (!shift_lock) eye = {e.x + move.x, e.y + move.y, e.z + move.z};
}

namespace {

Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// v scaled to unit length; the fallback when it has none.
Vec3 unit(Vec3 v, Vec3 fallback) {
  const double n = std::hypot(v.x, v.y, v.z);
  if (!(n > 1e-12) || !std::isfinite(n)) return fallback;
  return {v.x / n, v.y / n, v.z / n};
}

// The rotation part of gluLookAt: rows side, up, -forward.
Turn look_at(const Camera& c) {
  const Vec3 f =
      unit({c.centre.x - c.eye.x, c.centre.y - c.eye.y, c.centre.z - c.eye.z}, {0, 0, -1});
  // Looking straight up or down makes the cross product vanish; +X then serves as the side.
  const Vec3 s = unit(cross(f, {0, 1, 0}), {1, 0, 0});
  const Vec3 u = cross(s, f);
  return {s.x, s.y, s.z, u.x, u.y, u.z, -f.x, -f.y, -f.z};
}

Vec3 apply(const Turn& t, Vec3 v) {
  return {t[0] * v.x + t[1] * v.y + t[2] * v.z, t[3] * v.x + t[4] * v.y + t[5] * v.z,
          t[6] * v.x + t[7] * v.y + t[8] * v.z};
}

}  // namespace

Turn Camera::turn(double angle_x) const {
  const Turn l = look_at(*this);
  const double a = angle_x / kDegrees, c = std::cos(a), s = std::sin(a);
  // l * Rx(angle): the columns y and z mix.
  Turn t = l;
  // Both old columns are read from l, so writing t cannot disturb the second formula. At 90
  // degrees the y column becomes the old z.
  for (int r = 0; r < 3; ++r) {
    const double y = l[static_cast<size_t>(3 * r + 1)], z = l[static_cast<size_t>(3 * r + 2)];
    t[static_cast<size_t>(3 * r + 1)] = y * c + z * s;
    t[static_cast<size_t>(3 * r + 2)] = -y * s + z * c;
  }
  return t;
}

void Camera::straighten() {
  const Turn l = look_at(*this);
  eye = apply(l, eye);
  centre = apply(l, centre);
}

// In t = Rz * Ry * Rx, t[6] is -sin y, and the entries passed to the first two atan2 calls are
// sines and cosines of x and z times cos y. Near cos y = 0 they carry no usable angle, so x stays
// 0 and z takes the whole turn.
std::array<double, 3> screen_angles(const Turn& t) {
  const double sin_y = std::clamp(-t[6], -1.0, 1.0);
  const double y = std::asin(sin_y);
  double x = 0, z = 0;
  if (std::fabs(sin_y) < 1 - 1e-9) {
    x = std::atan2(t[7], t[8]);
    z = std::atan2(t[3], t[0]);
  } else {
    z = std::atan2(-t[1], t[4]);  // looking straight along y: x and z turn alike
  }
  return {x * kDegrees, y * kDegrees, z * kDegrees};
}

// For d = (3, 4, 0), h is 3 and length 5, so angle_y is acos(0 / 3) = 90 and angle_x is -acos(3 /
// 5) = -53.13. The minus is needed because a positive turn about X tips +Z towards -Y. A vertical
// stick has no heading and gets angle_y 0.
StickGeometry stick_geometry(double dx, double dy, double dz) {
  StickGeometry g;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double h = std::sqrt(dx * dx + dz * dz);
  g.length = static_cast<float>(length);
  double angle_y = 0;
  if (h > 1e-10) {
    angle_y = acos_clamped(dz / h) * kDegrees;
    if (dx < 0) angle_y = -angle_y;
  }
  double angle_x = 0;
  if (length > 0) {
    angle_x = -acos_clamped(h / length) * kDegrees;
    if (dy < 0) angle_x = -angle_x;
  }
  g.angle_x = static_cast<float>(angle_x);
  g.angle_y = static_cast<float>(angle_y);
  return g;
}

namespace {

// Writes one vertex at `out` (Mesh::kStride floats).
float* put(float* out, Vec3 p, Vec3 n, const float* rgb, double s, double t) {
  out[0] = static_cast<float>(p.x);
  out[1] = static_cast<float>(p.y);
  out[2] = static_cast<float>(p.z);
  out[3] = static_cast<float>(n.x);
  out[4] = static_cast<float>(n.y);
  out[5] = static_cast<float>(n.z);
  out[6] = rgb[0];
  out[7] = rgb[1];
  out[8] = rgb[2];
  out[9] = static_cast<float>(s);
  out[10] = static_cast<float>(t);
  return out + Mesh::kStride;
}

Vec3 along(Vec3 p, Vec3 d, double f) {
  return {p.x + d.x * f, p.y + d.y * f, p.z + d.z * f};
}

// Room for `vertices` more vertices and `indices` more indices; returns the first new vertex.
float* grow(Mesh& mesh, size_t vertices, size_t indices, uint32_t** index_out) {
  const size_t data = mesh.data.size(), index = mesh.indices.size();
  // Resizing may move both buffers, so the pointers are taken afterwards and hold only until the
  // next grow().
  mesh.data.resize(data + vertices * Mesh::kStride);
  mesh.indices.resize(index + indices);
  *index_out = mesh.indices.data() + index;
  return mesh.data.data() + data;
}

// The directions (also the normals) of a unit sphere's vertices, band by band, with the
// triangles' corners relative to its first vertex. Worked out once per number of slices.
struct UnitSphere {
  std::vector<Vec3> directions;
  std::vector<uint32_t> corners;
};

// The returned reference stays valid as the cache grows, because unordered_map does not move its
// elements. Meridian j = n repeats j = 0 so that a texture can run from 0 to 1 without wrapping
// back; n = 3 gives 16 directions and 54 corners.
const UnitSphere& unit_sphere(int n) {
  static std::unordered_map<int, UnitSphere> made;
  auto [it, fresh] = made.try_emplace(n);
  UnitSphere& u = it->second;
  if (!fresh) return u;
  u.directions.reserve(static_cast<size_t>((n + 1) * (n + 1)));
  for (int i = 0; i <= n; ++i) {
    const double phi = kFullTurnHalf * i / n;
    for (int j = 0; j <= n; ++j) {
      const double theta = 2 * kFullTurnHalf * j / n;
      u.directions.push_back(
          {std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)});
    }
  }
  auto at = [n](int i, int j) { return static_cast<uint32_t>(i * (n + 1) + j); };
  u.corners.reserve(static_cast<size_t>(6 * n * n));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      u.corners.insert(u.corners.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                         at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  return u;
}

}  // namespace

size_t sphere_vertices(int slices) {
  const size_t n = static_cast<size_t>(std::max(slices, 3));
  return (n + 1) * (n + 1);
}

size_t stick_vertices(int slices) {
  return 2 * (static_cast<size_t>(std::max(slices, 3)) + 1);
}

void append_sphere(Mesh& mesh, Vec3 centre, double radius, int slices, const float* rgb) {
  const int n = std::max(slices, 3);
  const UnitSphere& unit = unit_sphere(n);
  const auto first = static_cast<uint32_t>(mesh.vertices());
  uint32_t* index = nullptr;
  float* out = grow(mesh, unit.directions.size(), unit.corners.size(), &index);
  size_t k = 0;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const Vec3& u = unit.directions[k++];
      out = put(out, along(centre, u, radius), u, rgb, static_cast<double>(j) / n,
                1 - static_cast<double>(i) / n);
    }
  }
  for (uint32_t c : unit.corners) *index++ = first + c;
}

// The ring is walked from u to v, right-handed about the axis a, which makes the triangles
// counter-clockwise from outside. Coinciding ends append nothing.
void append_stick(Mesh& mesh, Vec3 from, Vec3 to, double radius, int slices, const float* rgb) {
  const Vec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
  const double length = std::hypot(d.x, d.y, d.z);
  if (!(length > 0)) return;
  const Vec3 a{d.x / length, d.y / length, d.z / length};
  // Crossing with an axis far from parallel to a keeps lu well above zero, so the division below
  // is sound.
  const Vec3 helper = std::fabs(a.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  Vec3 u{helper.y * a.z - helper.z * a.y, helper.z * a.x - helper.x * a.z,
         helper.x * a.y - helper.y * a.x};
  const double lu = std::hypot(u.x, u.y, u.z);
  u = {u.x / lu, u.y / lu, u.z / lu};
  const Vec3 v{a.y * u.z - a.z * u.y, a.z * u.x - a.x * u.z, a.x * u.y - a.y * u.x};
  const int n = std::max(slices, 3);
  const auto first = static_cast<uint32_t>(mesh.vertices());
  uint32_t* index = nullptr;
  float* out = grow(mesh, stick_vertices(n), 6 * static_cast<size_t>(n), &index);
  for (int k = 0; k <= n; ++k) {
    const double theta = 2 * kFullTurnHalf * k / n, c = std::cos(theta), s = std::sin(theta);
    const Vec3 normal{c * u.x + s * v.x, c * u.y + s * v.y, c * u.z + s * v.z};
    const Vec3 base = along(from, normal, radius);
    out = put(out, base, normal, rgb, static_cast<double>(k) / n, 0);
    out = put(out, along(base, d, 1), normal, rgb, static_cast<double>(k) / n, 1);
  }
  for (uint32_t k = 0; k < static_cast<uint32_t>(n); ++k) {
    const uint32_t b0 = first + 2 * k, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
    for (uint32_t c : {b0, b1, t1, b0, t1, t0}) *index++ = c;
  }
}

// Only stores data or reports what to do; kBeginPicture removes nothing here. A size that is not
// finite and positive leaves the last good one.
SceneAction Scene::apply(const PrimitiveCall& primitive) {
  switch (primitive.kind) {
    case Primitive::kEndPicture: return SceneAction::kDraw;
    case Primitive::kBeginPicture: return SceneAction::kClear;
    case Primitive::kSceneSize:
      if (const auto* s = primitive.get<SceneSize>();
          s != nullptr && std::isfinite(s->size) && s->size > 0) {
        size = default_size = s->size;
      }
      break;
    case Primitive::kSphere:
      if (const auto* s = primitive.get<Sphere>()) {
        spheres.push_back({s->key, s->radius, pen_index(s->colour), 0});
      }
      break;
    case Primitive::kStick:
      if (const auto* s = primitive.get<Stick>()) {
        SceneStick stick;
        stick.key1 = s->key1;
        stick.key2 = s->key2;
        stick.radius = s->radius;
        stick.colour = pen_index(s->colour);
        sticks.push_back(stick);
      }
      break;
    case Primitive::kScenePoint:
      if (const auto* p = primitive.get<latix::ScenePoint>()) points.push_back(*p);
      break;
    case Primitive::kScenePolygon:
      if (const auto* p = primitive.get<latix::ScenePolygon>()) {
        polygons.push_back({pen_index(p->fill), pen_index(p->line), p->keys, 0});
      }
      break;
    default: break;
  }
  return SceneAction::kNone;
}

// The index must go with the points: if the next scene held at least as many, point() could not
// tell that its entries are stale. The sizes are kept.
void Scene::clear() {
  points.clear();
  spheres.clear();
  sticks.clear();
  polygons.clear();
  index_.clear();
  indexed_ = 0;
}

// Indexes just the points added since the last call. try_emplace keeps an existing entry, so keys
// 5, 7, 5 map 5 to position 0 and 7 to 1. The returned pointer lasts until `points` changes.
const latix::ScenePoint* Scene::point(int32_t key) const {
  if (indexed_ > points.size()) {
    index_.clear();
    indexed_ = 0;
  }
  for (; indexed_ < points.size(); ++indexed_) index_.try_emplace(points[indexed_].key, indexed_);
  const auto it = index_.find(key);
  return it == index_.end() ? nullptr : &points[it->second];
}

void Scene::update_sticks() {
  for (SceneStick& s : sticks) {
    const latix::ScenePoint* a = point(s.key1);
    const latix::ScenePoint* b = point(s.key2);
    if (a == nullptr || b == nullptr) continue;
    const StickGeometry g =
        stick_geometry(double{a->x} - b->x, double{a->y} - b->y, double{a->z} - b->z);
    s.angle_x = g.angle_x;
    s.angle_y = g.angle_y;
    s.length = g.length;
  }
}

}  // namespace latix::qt
