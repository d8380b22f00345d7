// The 3D container's view as the main window sees it, the placeholder that stands in
// until the OpenGL view lands, and the check for a working OpenGL context.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

#include "core/primitive.h"
#include "frontend/qt/scene3d.h"

namespace latix::qt {

// What an export of the 3D view did: whether the file was written and what to tell the user.
struct ExportReport {
  bool written = false;
  QStringList messages;
};

// What the main window asks of the 3D view (menu toggles, primitives, EPS export). The real
// OpenGL view implements it; until then the placeholder below does.
class View3D {
 public:
  virtual ~View3D() = default;
  virtual QWidget* widget() = 0;
  virtual void primitive(PrimitiveCall& primitive) = 0;  // end and begin picture, scene
  virtual void set_double_buffer(bool on) = 0;
  virtual void swap_background() = 0;
  virtual void set_rotation(bool on) = 0;
  virtual void set_solid(bool on) = 0;
  virtual void set_better_rendering(bool on) = 0;  // tessellation 16 instead of 6
  virtual void set_texture(bool on) = 0;           // "Marmor" instead of "None"
  virtual void reset_positions() = 0;
  // Empties the scene (the structures it showed are gone) and shows the empty view.
  virtual void clear_scene() = 0;
  // The turn the user gave the scene (camera and rotation), handed over to whoever turns the
  // scene's points by it: the view then looks along -Z again, so that the turned points show
  // the same picture.
  virtual Turn hand_over_turn() = 0;
  virtual ExportReport write_eps(const QString& file) = 0;
  // The current view rendered off screen at `size` pixels.
  virtual ExportReport write_png(const QString& file, QSize size) = 0;
};

// An empty widget with the object name "OpenGl"; it records the settings and drops primitives.
class View3DPlaceholder : public QWidget, public View3D {
  Q_OBJECT
 public:
  explicit View3DPlaceholder(QWidget* parent = nullptr);
  QWidget* widget() override { return this; }
  void primitive(PrimitiveCall& primitive) override;
  void set_double_buffer(bool on) override { double_buffer_ = on; }
  void swap_background() override { black_background_ = !black_background_; }
  void set_rotation(bool on) override { rotation_ = on; }
  void set_solid(bool on) override { solid_ = on; }
  void set_better_rendering(bool on) override { better_ = on; }
  void set_texture(bool on) override { texture_ = on; }
  void reset_positions() override { camera_.reset(); }
  void clear_scene() override {}
  Turn hand_over_turn() override {
    const Turn t = camera_.turn();
    camera_.straighten();
    return t;
  }
  ExportReport write_eps(const QString& file) override;
  // The camera the view would show the scene with.
  Camera& camera() { return camera_; }
  ExportReport write_png(const QString& file, QSize size) override;

  bool rotation() const { return rotation_; }
  bool solid() const { return solid_; }
  bool better_rendering() const { return better_; }
  bool texture() const { return texture_; }
  bool double_buffer() const { return double_buffer_; }
  int dropped() const { return dropped_; }

 private:
  bool double_buffer_ = true, black_background_ = true, rotation_ = false, solid_ = true,
       better_ = false, texture_ = false;
  int dropped_ = 0;
  Camera camera_;
};

// Tries to create an OpenGL context (compatibility profile, as the fixed-function 3D view
// needs) and make it current on an off-screen surface. On failure `why` says what failed.
bool opengl_available(QString* why);

}  // namespace latix::qt
