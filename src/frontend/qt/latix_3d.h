// The 3D view: the engine's scene drawn as a shaded ball-and-stick model with fixed-function
// OpenGL (vertex arrays, display lists, GLU quadrics) in a compatibility-profile context, turned
// and moved by the mouse and keys, rotating on a timer, exported as EPS (feedback mode) or PNG (off
// screen).
#pragma once

#include <QImage>
#include <QOpenGLWidget>
#include <array>
#include <vector>

#include "frontend/qt/eps_writer.h"
#include "frontend/qt/scene3d.h"
#include "frontend/qt/view3d.h"

class QKeyEvent;
struct GLUquadric;

namespace latix::qt {

using Rgba = std::array<float, 4>;

class CLatix3D : public QOpenGLWidget, public View3D {
  Q_OBJECT
 public:
  static constexpr int kTimerInterval = 50;  // ms between two rotation steps
  static constexpr int kCoarse = 6, kFine = 16;
  static constexpr size_t kFeedbackFloats = 4'000'000;
  static constexpr size_t kMaxFeedbackFloats = 64'000'000;

  explicit CLatix3D(QWidget* parent = nullptr);
  ~CLatix3D() override;

  QWidget* widget() override { return this; }
  void primitive(PrimitiveCall& primitive) override;
  void set_double_buffer(bool on) override;
  void swap_background() override;
  void set_rotation(bool on) override;
  void set_solid(bool on) override { solid_ = on; }
  void set_better_rendering(bool on) override { tessellation_ = on ? kFine : kCoarse; }
  // The texture image is read when the texture is first turned on.
  void set_texture(bool on) override;
  void reset_positions() override;
  Turn hand_over_turn() override;
  void clear_scene() override;
  ExportReport write_eps(const QString& file) override;
  ExportReport write_png(const QString& file, QSize size) override;

  // The current view drawn into an off-screen buffer of `size` pixels; a null image (and `why`)
  // when there is no context yet or the buffer cannot be made.
  QImage render_image(QSize size, QString* why = nullptr);
  // One frame in feedback mode with the widget's size, as the EPS export takes it. Empty with
  // `why` set when it cannot be taken.
  std::vector<float> feedback(EpsFrame* frame, QString* why, size_t capacity = kFeedbackFloats);

  // Takes the settings, camera, rotation and scene of `other` (whose GL lists stay its own).
  void take_over(const CLatix3D& other);

  // Draws one frame (as a repaint or a rotation step does) and waits until it is finished.
  void draw_now();

  const Scene& scene() const { return scene_; }
  Camera& camera() { return camera_; }
  float rotation_angle() const { return angle_; }
  bool rotation() const { return step_ != 0; }
  bool solid() const { return solid_; }
  int tessellation() const { return tessellation_; }
  bool texture() const { return texture_on_; }
  bool double_buffer() const { return double_buffer_; }
  bool shift_lock() const { return shift_lock_; }
  Rgba background() const { return colours_[0]; }
  const QImage& texture_image() const { return texture_image_; }
  // Lists built by the last rebuild that drew a texture (0 when the texture was off).
  unsigned texture_name() const { return texture_name_; }

 signals:
  void keyPressed(QKeyEvent* event);

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void resize_step(int w, int h);
  void clear_lists_and_scene();
  void build_lists();
  void build_quadric_lists();
  void delete_lists();
  // One frame from the display lists, or (immediate) from the records themselves: Mesa's
  // software renderer cannot replay display lists in feedback mode.
  void draw_frame(bool advance, bool immediate = false);
  GLUquadric* new_quadric() const;
  void draw_sphere(const SceneSphere& s, GLUquadric* quadric);
  void draw_stick(const SceneStick& s, GLUquadric* quadric);
  void draw_polygon(const ScenePolygonRecord& p);
  void material(int colour);
  int pixel_width() const;
  int pixel_height() const;

  Scene scene_;
  Camera camera_;
  float angle_ = 0, step_ = 0;
  bool solid_ = true, texture_on_ = false, double_buffer_ = true, shift_lock_ = false;
  bool lists_dirty_ = true;
  int tessellation_ = kCoarse;
  int timer_ = 0;
  int mouse_mode_ = 0;
  double last_x_ = 0, last_y_ = 0;
  std::array<Rgba, 16> colours_{};
  Rgba saved_background_{};
  // Solid spheres and sticks: their triangles in one mesh, drawn in one call.
  Mesh mesh_;
  bool mesh_ready_ = false;
  void build_mesh();
  void draw_mesh();
  QImage texture_image_;
  unsigned texture_name_ = 0;
};

}  // namespace latix::qt
