// The 3D view's scene and camera as plain data and functions, free of OpenGL so that the stick
// geometry and the camera moves can be checked without a context.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/primitive.h"

namespace latix::qt {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline constexpr Vec3 kStartEye{0, 0, 10};
inline constexpr Vec3 kResetEye{0, 0, 10.985};

// A rotation of view-frame coordinates: a 3 x 3 matrix, row by row.
using Turn = std::array<double, 9>;
inline constexpr Turn kNoTurn{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Eye and centre point of the view; the up direction is always +Y.
struct Camera {
  Vec3 eye = kStartEye;
  Vec3 centre{};

  double distance() const;
  // Moves by a drag of (dx, dy) in normalised widget units (2 across the widget, y upwards).
  void zoom(double dy);
  void orbit(double dx, double dy, bool shift_lock);
  void pan(double dx, double dy, bool shift_lock);
  void reset() { *this = Camera{kResetEye, Vec3{}}; }
  // The turn the eye sees the scene with: the camera's own (gluLookAt) after the rotation of
  // `angle_x` degrees about X. Turning the scene's points by it and calling straighten()
  // leaves the picture as it was.
  Turn turn(double angle_x = 0) const;
  // After the scene was turned by turn(): eye and centre turned alike, so that the camera looks
  // along -Z again from the same distance and with the same pan.
  void straighten();
};

// The angles (degrees) of three turns about the screen axes x, y, z, in this order, that make
// `t` (t = Rz * Ry * Rx); the view command DK turns the engine's view so.
std::array<double, 3> screen_angles(const Turn& t);

// A stick along d = P(key 1) - P(key 2): rotating +Z about X by `angle_x`, then about Y by
// `angle_y` (degrees) gives the direction of d.
struct StickGeometry {
  float angle_x = 0, angle_y = 0, length = 0;
};
StickGeometry stick_geometry(double dx, double dy, double dz);

// Triangles of solid spheres and sticks in scene coordinates, ready to be drawn in one go:
// per vertex x, y, z, normal x, y, z, red, green, blue, texture s, t; three indices a triangle.
struct Mesh {
  static constexpr int kStride = 11;
  std::vector<float> data;
  std::vector<uint32_t> indices;
  size_t vertices() const { return data.size() / kStride; }
};
// Vertices of one sphere and of one stick of `slices` (at least 3): for reserving a scene's mesh.
size_t sphere_vertices(int slices);
size_t stick_vertices(int slices);
// A sphere of `slices` meridians and as many bands, counter-clockwise seen from outside.
void append_sphere(Mesh& mesh, Vec3 centre, double radius, int slices, const float* rgb);
// An open cylinder from `from` to `to`.
void append_stick(Mesh& mesh, Vec3 from, Vec3 to, double radius, int slices, const float* rgb);

struct SceneSphere {
  int32_t key = 0;
  float radius = 0;
  int colour = 0;
  unsigned list = 0;
};

struct SceneStick {
  int32_t key1 = 0, key2 = 0;
  float angle_x = 0, angle_y = 0, length = 0, radius = 0;
  int colour = 0;
  unsigned list = 0;
};

struct ScenePolygonRecord {
  int fill = 0, line = 0;
  std::vector<int32_t> keys;
  unsigned list = 0;
};

// What the view has to do after a scene primitive.
enum class SceneAction { kNone, kDraw, kClear };

// The scene of keyed points, spheres on points, sticks between points and polygons through
// points, each list in insertion order. The first point with a key wins.
class Scene {
 public:
  static constexpr float kDefaultSize = 40;

  // Applies a scene primitive (0, 6, 33-37); others are ignored. kClear asks the caller to
  // delete the display lists before clear() empties the lists.
  SceneAction apply(const PrimitiveCall& primitive);
  void clear();

  const latix::ScenePoint* point(int32_t key) const;
  // Fills in every stick's angles and length; sticks with a missing point keep their values.
  void update_sticks();

  float size = kDefaultSize, default_size = kDefaultSize;
  std::vector<latix::ScenePoint> points;
  std::vector<SceneSphere> spheres;
  std::vector<SceneStick> sticks;
  std::vector<ScenePolygonRecord> polygons;

 private:
  mutable std::unordered_map<int32_t, size_t> index_;  // key -> first point, rebuilt lazily
  mutable size_t indexed_ = 0;                         // points covered by index_
};

}  // namespace latix::qt
