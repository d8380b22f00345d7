/*
 * Draws a scene of spheres, sticks and polygons with fixed-function OpenGL, turns it by timer and
 * mouse, and exports single frames as EPS or PNG. Primitives go into scene_ and set lists_dirty_;
 * the next paintGL, feedback or render_image then rebuilds the GL data from the records before it
 * draws. Solid spheres and sticks are merged into one vertex mesh, wire ones get a display list
 * each, and polygons get lists in both modes. draw_frame does the drawing and needs a current
 * context, built lists and the matrices that resize_step loads, in that order.
 */
#include "frontend/qt/latix_3d.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSaveFile>
#include <QSurfaceFormat>
#include <QTimerEvent>
#include <QtGlobal>

#include "drawing/palette.h"

namespace latix::qt {

namespace {

// Display lists, glBegin and the matrix stack, used throughout the drawing code, do not exist in a
// core profile, so a compatibility context is requested.
QSurfaceFormat compatibility_format() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  return format;
}

// The texture read from "marble.gif", or a plain red one without it.
QImage load_texture() {
  QImage image(QStringLiteral("marble.gif"));
  if (image.isNull()) {
    qWarning("Could not read image file, using single-color instead.");
    image = QImage(128, 128, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    return image;
  }
  // QImage stores the top row first while GL takes the first row as the bottom of the texture,
  // hence the vertical flip. RGBA8888 matches the GL_RGBA and GL_UNSIGNED_BYTE upload in
  // build_lists, and its four bytes per pixel keep rows on GL's default 4-byte alignment.
  return image.convertToFormat(QImage::Format_RGBA8888).mirrored(false, true);
}

}  // namespace

CLatix3D::CLatix3D(QWidget* parent) : QOpenGLWidget(parent) {
  setObjectName("OpenGl");
  // The format has to be set before the widget creates its context; later it would have no effect
  // on it.
  setFormat(compatibility_format());
  for (size_t i = 0; i < colours_.size(); ++i) {
    const uint32_t rgb = kPenRgb[i];
    // Splits 0xRRGGBB into floats from 0 to 1: 0xff8000 gives 1.0, 128/255 = 0.502 and 0.
    colours_[i] = {static_cast<float>((rgb >> 16) & 0xff) / 255.f,
                   static_cast<float>((rgb >> 8) & 0xff) / 255.f,
                   static_cast<float>(rgb & 0xff) / 255.f, 1.f};
  }
  // With "Hintergrund schwarz" off the 3D background turns white, as the 2D canvas's does.
  saved_background_ = colours_[15];
  setFocusPolicy(Qt::StrongFocus);
  setFocus();
  setCursor(Qt::CrossCursor);
}

// GL names can be deleted only with their context current. A widget that was never shown has no
// context and so nothing to delete.
CLatix3D::~CLatix3D() {
  if (context() != nullptr && isValid()) {
    makeCurrent();
    delete_lists();
    doneCurrent();
  }
}

// glViewport counts device pixels while width() is in logical ones: 400 at a ratio of 1.5 gives
// 600. The lower bound of 1 keeps the aspect ratio in resize_step free of a division by zero.
int CLatix3D::pixel_width() const {
  return std::max(1, qRound(width() * devicePixelRatioF()));
}

int CLatix3D::pixel_height() const {
  return std::max(1, qRound(height() * devicePixelRatioF()));
}

// ---- scene primitives ----

void CLatix3D::primitive(PrimitiveCall& primitive) {
  switch (scene_.apply(primitive)) {
    case SceneAction::kDraw:
      lists_dirty_ = true;
      update();
      break;
    case SceneAction::kClear: clear_lists_and_scene(); break;
    case SceneAction::kNone: break;
  }
}

// The lists go before the records because the records hold the list names; clearing scene_ first
// would lose them and leave the lists allocated. No repaint is requested here: after a kClear
// primitive the old picture stays until something else calls update(), while clear_scene asks for
// one itself.
void CLatix3D::clear_lists_and_scene() {
  if (context() != nullptr && isValid()) {
    makeCurrent();
    delete_lists();
    doneCurrent();
  }
  scene_.clear();
  lists_dirty_ = true;
}

void CLatix3D::clear_scene() {
  clear_lists_and_scene();
  update();
}

// ---- options ----

void CLatix3D::set_double_buffer(bool on) {
  // The widget always draws into its own frame buffer and shows it whole, so a frame is never
  // seen half drawn; the setting is kept and the view redrawn.
  double_buffer_ = on;
  lists_dirty_ = true;
  update();
}

// Swapping instead of assigning makes a second call restore the first background. draw_frame reads
// colours_[0] for each clear, so the new background needs no rebuild.
void CLatix3D::swap_background() {
  std::swap(colours_[0], saved_background_);
  update();
}

// The timer only triggers repaints; the turning itself is step_, which draw_frame adds to angle_.
// The test for 0 keeps a repeated "on" from starting a second timer whose id would replace the
// first one, leaving that one impossible to stop.
void CLatix3D::set_rotation(bool on) {
  if (on) {
    step_ = 1.0f;
    if (timer_ == 0) timer_ = startTimer(kTimerInterval);
  } else {
    step_ = 0;
    if (timer_ != 0) killTimer(timer_);
    timer_ = 0;
  }
}

void CLatix3D::set_texture(bool on) {
  texture_on_ = on;
  // The image is loaded on first use and then kept, so texture_on_ implies a non-null image by the
  // time build_lists uploads it.
  if (on && texture_image_.isNull()) texture_image_ = load_texture();
}

void CLatix3D::take_over(const CLatix3D& other) {
  scene_ = other.scene_;
  // List names belong to the other widget's context. If they were kept, delete_lists would delete
  // whatever lists carry the same numbers in this one.
  for (SceneSphere& sphere : scene_.spheres) sphere.list = 0;
  for (SceneStick& stick : scene_.sticks) stick.list = 0;
  for (ScenePolygonRecord& polygon : scene_.polygons) polygon.list = 0;
  camera_ = other.camera_;
  angle_ = other.angle_;
  colours_ = other.colours_;
  saved_background_ = other.saved_background_;
  solid_ = other.solid_;
  tessellation_ = other.tessellation_;
  double_buffer_ = other.double_buffer_;
  texture_image_ = other.texture_image_;
  // Comes after the image has been copied, so that a texture already loaded by the other view is
  // not read from disk again. set_rotation likewise starts a timer of this widget's own.
  set_texture(other.texture_on_);
  set_rotation(other.step_ != 0);
  lists_dirty_ = true;
  update();
}

// Returns the present orientation and takes it out of this view. The turn must be computed first:
// once angle_ is 0, the rotation would be missing from the result.
Turn CLatix3D::hand_over_turn() {
  const Turn t = camera_.turn(angle_);
  camera_.straighten();
  angle_ = 0;
  update();
  return t;
}

void CLatix3D::reset_positions() {
  angle_ = 0;
  // The size also sets the far clipping plane in resize_step, so resetting it changes the
  // projection of the next frame as well.
  scene_.size = scene_.default_size;
  camera_.reset();
  lists_dirty_ = true;
  update();
}

void CLatix3D::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timer_) {
    update();
  } else {
    QOpenGLWidget::timerEvent(event);
  }
}

// ---- GL ----

void CLatix3D::initializeGL() {
  // Qt calls this again when the widget gets a new context. A texture name from the old context
  // means nothing in the new one, so it is forgotten here and the next frame builds the GL data
  // again.
  lists_dirty_ = true;
  texture_name_ = 0;
}

void CLatix3D::resizeGL(int w, int h) {
  resize_step(w, h);
}

// Loads viewport, projection and camera from scratch, so calls do not accumulate. It leaves the
// modelview matrix current, which draw_frame relies on for its pushes and rotations.
void CLatix3D::resize_step(int w, int h) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double aspect = static_cast<double>(w) / h;
  // The near plane lies at 5 with a half height of 1, a vertical view angle of about 22.6 degrees.
  // A view of 800 x 400 has aspect 2 and spans -2 to 2 across; with a scene size of 2, depths from
  // 5 to 20 are visible.
  glFrustum(-aspect, aspect, -1, 1, 5, 10.0 * scene_.size);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const Vec3& e = camera_.eye;
  const Vec3& c = camera_.centre;
  gluLookAt(e.x, e.y, e.z, c.x, c.y, c.z, 0, 1, 0);
}

// Sets both the material and the plain colour: the first counts while lighting is on, the second
// when draw_frame has switched it off because the scene holds polygons.
void CLatix3D::material(int colour) {
  const Rgba& c = colours_[static_cast<size_t>(pen_index(colour))];
  glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, c.data());
  glColor3f(c[0], c[1], c[2]);
}

// Needs the context to be current. Names are set to 0 after deletion, so a second call does
// nothing, and 0 tells draw_frame that a record has no list to draw.
void CLatix3D::delete_lists() {
  for (SceneSphere& s : scene_.spheres) {
    if (s.list != 0) glDeleteLists(s.list, 1);
    s.list = 0;
  }
  for (SceneStick& s : scene_.sticks) {
    if (s.list != 0) glDeleteLists(s.list, 1);
    s.list = 0;
  }
  for (ScenePolygonRecord& p : scene_.polygons) {
    if (p.list != 0) glDeleteLists(p.list, 1);
    p.list = 0;
  }
  if (texture_name_ != 0) glDeleteTextures(1, &texture_name_);
  texture_name_ = 0;
  // The mesh goes too, since build_mesh appends to the arrays: leftovers would be drawn along with
  // the new geometry.
  mesh_ready_ = false;
  mesh_.data.clear();
  mesh_.indices.clear();
}

// Puts spheres and sticks into one array in scene coordinates, so draw_mesh needs no transform per
// object. Positions and colours are fixed at this moment; a changed record shows only after
// lists_dirty_ causes a rebuild. Objects whose points are missing are left out.
void CLatix3D::build_mesh() {
  auto at = [](const latix::ScenePoint* p) { return Vec3{p->x, p->y, p->z}; };
  // The whole scene's room at once: growing sphere by sphere would copy the mesh again and again.
  const size_t n = static_cast<size_t>(std::max(tessellation_, 3));
  mesh_.data.reserve((scene_.spheres.size() * sphere_vertices(tessellation_) +
                      scene_.sticks.size() * stick_vertices(tessellation_)) *
                     Mesh::kStride);
  // A sphere is counted as n x n quads and a stick as n quads, at two triangles or 6 indices each.
  // With n = 20, 10 spheres and 5 sticks this makes 6 * 20 * (200 + 5) = 24600 indices.
  mesh_.indices.reserve(6 * n * (scene_.spheres.size() * n + scene_.sticks.size()));
  for (const SceneSphere& s : scene_.spheres) {
    if (const latix::ScenePoint* p = scene_.point(s.key)) {
      append_sphere(mesh_, at(p), s.radius, tessellation_,
                    colours_[static_cast<size_t>(pen_index(s.colour))].data());
    }
  }
  for (const SceneStick& s : scene_.sticks) {
    const latix::ScenePoint* a = scene_.point(s.key1);
    const latix::ScenePoint* b = scene_.point(s.key2);
    if (a == nullptr || b == nullptr) continue;
    // The stick starts at its second point, the same end that draw_frame uses as the origin of a
    // wire stick.
    append_stick(mesh_, at(b), at(a), s.radius, tessellation_,
                 colours_[static_cast<size_t>(pen_index(s.colour))].data());
  }
  // Drawn from the arrays each frame: compiling them into a display list costs Mesa's software
  // renderer more than it saves, for the first frame and for turning alike.
  mesh_ready_ = true;
}

void CLatix3D::draw_mesh() {
  if (mesh_.data.empty()) return;
  // A vertex holds position at float 0, normal at 3, colour at 6 and texture coordinates at 9; the
  // offsets below must follow any change of that layout. The pointers are plain memory addresses,
  // so no buffer object may be bound to GL_ARRAY_BUFFER, and the arrays must not change before
  // glDrawElements returns.
  constexpr GLsizei stride = Mesh::kStride * sizeof(float);
  const float* d = mesh_.data.data();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, stride, d);
  glNormalPointer(GL_FLOAT, stride, d + 3);
  glColorPointer(3, GL_FLOAT, stride, d + 6);
  if (texture_name_ != 0) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, d + 9);
    glBindTexture(GL_TEXTURE_2D, texture_name_);
  }
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh_.indices.size()), GL_UNSIGNED_INT,
                 mesh_.indices.data());
  // The arrays are switched off again so that later drawing does not read from them. Disabling the
  // texture array when it was never enabled is harmless.
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// The caller owns the result and frees it with gluDeleteQuadric. Texture coordinates are produced
// only if texture_name_ is already set, so the texture has to exist before this is called.
GLUquadric* CLatix3D::new_quadric() const {
  GLUquadric* quadric = gluNewQuadric();
  gluQuadricDrawStyle(quadric, solid_ ? GLU_FILL : GLU_LINE);
  gluQuadricNormals(quadric, GLU_SMOOTH);
  gluQuadricTexture(quadric, texture_name_ != 0 ? GL_TRUE : GL_FALSE);
  return quadric;
}

void CLatix3D::draw_sphere(const SceneSphere& s, GLUquadric* quadric) {
  material(s.colour);
  if (texture_name_ != 0) glBindTexture(GL_TEXTURE_2D, texture_name_);
  gluSphere(quadric, s.radius, tessellation_, tessellation_);
}

void CLatix3D::draw_stick(const SceneStick& s, GLUquadric* quadric) {
  material(s.colour);
  if (texture_name_ != 0) glBindTexture(GL_TEXTURE_2D, texture_name_);
  // A straight cylinder of one radius needs no rings along its length: one stack draws the same.
  gluCylinder(quadric, s.radius, s.radius, s.length, tessellation_, 1);
}

// Corners are in scene coordinates, so no translation is needed. A key without a point is skipped
// and the outline closes over the remaining corners. Wire mode draws the outline alone.
void CLatix3D::draw_polygon(const ScenePolygonRecord& p) {
  auto corners = [this, &p] {
    for (int32_t key : p.keys) {
      if (const latix::ScenePoint* v = scene_.point(key)) glVertex3f(v->x, v->y, v->z);
    }
  };
  if (solid_) {
    const Rgba& c = colours_[static_cast<size_t>(pen_index(p.fill))];
    // Both faces get the colour because draw_frame turns culling off when polygons are present, so
    // either side may be seen.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c.data());
    glColor3f(c[0], c[1], c[2]);
    glBegin(GL_POLYGON);
    corners();
    glEnd();
  }
  const Rgba& l = colours_[static_cast<size_t>(pen_index(p.line))];
  glColor3f(l[0], l[1], l[2]);
  glBegin(GL_LINE_LOOP);
  corners();
  glEnd();
}

// Rebuilds the GL data from the records in the current context. The texture comes before the
// geometry, because the quadric and the recorded bind calls depend on texture_name_.
void CLatix3D::build_lists() {
  delete_lists();
  // Must run before the lists are compiled, as they freeze the stick's length as it stands then.
  scene_.update_sticks();
  glEnable(GL_DEPTH_TEST);
  if (texture_on_) {
    glGenTextures(1, &texture_name_);
    glBindTexture(GL_TEXTURE_2D, texture_name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL's default minifying filter expects mipmaps. None are uploaded, so without this line the
    // texture would count as incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, texture_image_.width(), texture_image_.height(), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, texture_image_.constBits());
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  // In solid mode the sphere and stick lists stay 0 from delete_lists, so draw_frame skips those
  // records and they are not drawn a second time on top of the mesh.
  if (solid_) {
    build_mesh();
  } else {
    build_quadric_lists();
  }
  for (ScenePolygonRecord& p : scene_.polygons) {
    p.list = glGenLists(1);
    glNewList(p.list, GL_COMPILE);
    draw_polygon(p);
    glEndList();
  }
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  lists_dirty_ = false;
}

// Wire drawing: each sphere and stick a list of its own, drawn by GLU in lines.
void CLatix3D::build_quadric_lists() {
  GLUquadric* quadric = new_quadric();
  for (SceneSphere& s : scene_.spheres) {
    s.list = glGenLists(1);
    glNewList(s.list, GL_COMPILE);
    draw_sphere(s, quadric);
    glEndList();
  }
  for (SceneStick& s : scene_.sticks) {
    // A stick with a missing end keeps list 0 and is passed over when drawing.
    if (scene_.point(s.key1) == nullptr || scene_.point(s.key2) == nullptr) continue;
    s.list = glGenLists(1);
    glNewList(s.list, GL_COMPILE);
    draw_stick(s, quadric);
    glEndList();
  }
  // The compiled lists hold the resulting vertices, not the quadric, so it can be freed at once.
  gluDeleteQuadric(quadric);
}

// Draws one frame into the bound target. `advance` moves the rotation by one step; `immediate`
// issues wire objects and polygons directly from their records instead of calling their lists.
void CLatix3D::draw_frame(bool advance, bool immediate) {
  // Drawn from the records: wire spheres and sticks (solid ones are in the mesh).
  GLUquadric* quadric = immediate && !mesh_ready_ ? new_quadric() : nullptr;
  if (advance) angle_ += step_;
  // One subtraction is enough because set_rotation makes the step 0 or 1: 359.5 becomes 360.5 and
  // then 0.5.
  if (angle_ >= 360) angle_ -= 360;
  const Vec3& e = camera_.eye;
  const GLfloat light[4] = {static_cast<GLfloat>(e.x), static_cast<GLfloat>(e.y),
                            static_cast<GLfloat>(e.z), 1};
  // Set after the camera matrix and before glRotatef, so the light sits at the eye and stays there
  // while the scene turns. Placed after the rotation it would turn with the objects.
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  // One polygon is enough to switch the whole frame, spheres and sticks included, to flat unlit
  // colours with both sides visible.
  if (!scene_.polygons.empty()) {
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
  }
  if (texture_name_ != 0) {
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  const Rgba& bg = colours_[0];
  glClearColor(bg[0], bg[1], bg[2], bg[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glPushMatrix();
  glRotatef(angle_, 1, 0, 0);
  if (mesh_ready_) {
    // The tracked properties are chosen before tracking is enabled; the other way round, the
    // current colour would first be written to GL's default choice of faces.
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    draw_mesh();
    glDisable(GL_COLOR_MATERIAL);
  }
  for (const SceneSphere& s : scene_.spheres) {
    const latix::ScenePoint* p = scene_.point(s.key);
    // The list is tested even when drawing from the records: 0 marks spheres that the mesh already
    // covers.
    if (p == nullptr || s.list == 0) continue;
    glPushMatrix();
    glTranslatef(p->x, p->y, p->z);
    if (quadric != nullptr) {
      draw_sphere(s, quadric);
    } else {
      glCallList(s.list);
    }
    glPopMatrix();
  }
  for (const SceneStick& s : scene_.sticks) {
    const latix::ScenePoint* p = scene_.point(s.key2);
    if (p == nullptr || s.list == 0 || scene_.point(s.key1) == nullptr) continue;
    glPushMatrix();
    glTranslatef(p->x, p->y, p->z);
    // GL applies the last rotation first: the cylinder, built along +z from the second point, is
    // tilted about x, then swung about y and finally moved into place.
    glRotatef(s.angle_y, 0, 1, 0);
    glRotatef(s.angle_x, 1, 0, 0);
    if (quadric != nullptr) {
      draw_stick(s, quadric);
    } else {
      glCallList(s.list);
    }
    glPopMatrix();
  }
  for (const ScenePolygonRecord& p : scene_.polygons) {
    if (immediate) {
      draw_polygon(p);
    } else if (p.list != 0) {
      glCallList(p.list);
    }
  }
  glPopMatrix();
  if (quadric != nullptr) gluDeleteQuadric(quadric);
}

// Matrices are reloaded on each paint, so a change of camera_ needs only update(). This also
// restores the viewport after render_image has set one of another size. Any repaint advances a
// running rotation, not just one caused by the timer.
void CLatix3D::paintGL() {
  if (lists_dirty_) build_lists();
  resize_step(pixel_width(), pixel_height());
  draw_frame(true);
}

// Draws before returning instead of waiting for the event loop; glFinish blocks until GL has
// completed the frame. Without a context it does nothing.
void CLatix3D::draw_now() {
  if (context() == nullptr || !isValid()) return;
  makeCurrent();
  paintGL();
  glFinish();
  doneCurrent();
}

// ---- mouse and keys ----

void CLatix3D::mousePressEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  // Positions are kept as fractions of the widget, so the same relative drag has the same effect
  // at any window size.
  last_x_ = p.x() / std::max(1, width());
  last_y_ = p.y() / std::max(1, height());
  switch (event->button()) {
    case Qt::LeftButton: mouse_mode_ = 1; break;
    case Qt::MiddleButton: mouse_mode_ = 2; break;
    case Qt::RightButton: mouse_mode_ = 3; break;
    default: break;
  }
}

void CLatix3D::mouseReleaseEvent(QMouseEvent* /*event*/) {
  // Releasing any button ends the drag, even while another one is still held.
  mouse_mode_ = 0;
}

void CLatix3D::mouseMoveEvent(QMouseEvent* event) {
  if (mouse_mode_ == 0) return;
  const QPointF p = event->position();
  const double nx = p.x() / std::max(1, width()), ny = p.y() / std::max(1, height());
  // The factor 2 makes the full widget span 2 units, and y is negated because Qt counts it
  // downwards. Moving 80 pixels right in a widget 800 wide gives dx = 2 * 0.1 = 0.2.
  const double dx = 2 * (nx - last_x_), dy = -2 * (ny - last_y_);
  last_x_ = nx;
  last_y_ = ny;
  switch (mouse_mode_) {
    case 1: camera_.orbit(dx, dy, shift_lock_); break;
    case 2: camera_.pan(dx, dy, shift_lock_); break;
    case 3: camera_.zoom(dy); break;
    default: break;
  }
  update();
}

void CLatix3D::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_R) reset_positions();
  if (event->key() == Qt::Key_Shift) shift_lock_ = true;
  // The event exists only during this call, so receivers must be connected directly; a queued
  // connection would be left with a dangling pointer.
  emit keyPressed(event);
  if (event->key() != Qt::Key_Shift) update();
}

void CLatix3D::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Shift) shift_lock_ = false;
  QOpenGLWidget::keyReleaseEvent(event);
}

// ---- exports ----

std::vector<float> CLatix3D::feedback(EpsFrame* frame, QString* why, size_t capacity) {
  auto fail = [why](const QString& text) {
    if (why != nullptr) *why = text;
    return std::vector<float>{};
  };
  if (context() == nullptr || !isValid()) {
    return fail(QStringLiteral("the 3D view has no OpenGL context yet"));
  }
  makeCurrent();
  if (lists_dirty_) build_lists();
  resize_step(pixel_width(), pixel_height());
  GLint viewport[4] = {};
  GLfloat clear[4] = {}, line_width = 1, point_size = 1;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glGetFloatv(GL_LINE_WIDTH, &line_width);
  glGetFloatv(GL_POINT_SIZE, &point_size);
  // The clear colour of the frame about to be taken.
  const Rgba& bg = colours_[0];
  if (frame != nullptr) {
    *frame = EpsFrame{{static_cast<float>(viewport[0]), static_cast<float>(viewport[1]),
                       static_cast<float>(viewport[2]), static_cast<float>(viewport[3])},
                      {bg[0], bg[1], bg[2]},
                      line_width,
                      point_size};
  }
  std::vector<float> buffer;
  bool advance = true;
  capacity = std::max<size_t>(capacity, 1024);
  // Feedback mode does not tell the needed size beforehand, so the frame is drawn again with four
  // times the room until it fits: 1024, 4096, 16384 and so on up to the limit. In GL_3D_COLOR a
  // triangle takes a token, a count and 3 * 7 values, 23 in all, so 1024 floats hold 44 of them.
  for (;;) {
    buffer.assign(capacity, 0.f);
    // The buffer must be handed over before feedback mode is entered, and must not be resized
    // until it is left.
    glFeedbackBuffer(static_cast<GLsizei>(capacity), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw_frame(advance, true);
    advance = false;  // a retry draws the same frame again
    // Leaving feedback mode returns the number of values written, or a negative number if the
    // buffer overflowed.
    const GLint values = glRenderMode(GL_RENDER);
    if (values >= 0) {
      buffer.resize(static_cast<size_t>(values));
      break;
    }
    if (capacity >= kMaxFeedbackFloats) {
      doneCurrent();
      return fail(
          QStringLiteral("the frame needs more than %1 feedback values").arg(kMaxFeedbackFloats));
    }
    capacity = std::min(capacity * 4, kMaxFeedbackFloats);
  }
  doneCurrent();
  // The capture may have advanced the rotation, so the screen is asked to catch up.
  update();
  return buffer;
}

ExportReport CLatix3D::write_eps(const QString& file) {
  ExportReport report;
  EpsFrame frame;
  QString why;
  const std::vector<float> buffer = feedback(&frame, &why);
  // Tests the message and not the buffer, because an empty scene is a valid picture.
  if (!why.isEmpty()) {
    report.messages << QStringLiteral("No EPS file written: %1.").arg(why);
    return report;
  }
  const EpsResult eps = latix::qt::write_eps(buffer, frame);
  // Skipped tokens and a truncated buffer are only warnings: the file is still written and
  // `written` becomes true.
  for (int token : eps.skipped) {
    report.messages << QStringLiteral("Unexpected feedback token (%1) skipped.").arg(token);
  }
  if (eps.truncated) {
    report.messages << QStringLiteral("The feedback buffer ends early; the picture is incomplete.");
  }
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
    report.messages << QStringLiteral("Could not open %1").arg(file);
    return report;
  }
  const auto size = static_cast<qint64>(eps.text.size());
  // QSaveFile writes to a temporary file and replaces the target on commit, so an existing file
  // survives a failed export.
  if (out.write(eps.text.data(), size) != size || !out.commit()) {
    out.cancelWriting();
    report.messages << QStringLiteral("Could not write %1").arg(file);
    return report;
  }
  report.written = true;
  return report;
}

// Draws the scene at any size, independent of the widget, and returns a null image with the reason
// in `why` on failure.
QImage CLatix3D::render_image(QSize size, QString* why) {
  auto fail = [why](const QString& text) {
    if (why != nullptr) *why = text;
    return QImage();
  };
  if (size.width() < 1 || size.height() < 1 || size.width() > 16384 || size.height() > 16384) {
    return fail(QStringLiteral("the size must be 1 to 16384 pixels each way"));
  }
  if (context() == nullptr || !isValid()) {
    return fail(QStringLiteral("the 3D view has no OpenGL context yet"));
  }
  makeCurrent();
  QOpenGLFramebufferObjectFormat format;
  // A frame buffer object has no depth buffer by default; without one, objects would cover each
  // other in drawing order instead of by distance.
  format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  QImage image;
  {
    QOpenGLFramebufferObject fbo(size, format);
    if (!fbo.isValid() || !fbo.bind()) {
      doneCurrent();
      return fail(QStringLiteral("no off-screen buffer of %1 x %2 pixels could be made")
                      .arg(size.width())
                      .arg(size.height()));
    }
    if (lists_dirty_) build_lists();
    resize_step(size.width(), size.height());
    // Does not advance the rotation, so the image has the angle the view holds now and exporting
    // leaves the view unchanged.
    draw_frame(false);
    glFinish();
    image = fbo.toImage();
    // Puts the widget's own frame buffer back as the target before the off-screen one is destroyed
    // at the end of this block.
    QOpenGLFramebufferObject::bindDefault();
  }
  doneCurrent();
  if (image.isNull()) return fail(QStringLiteral("the off-screen buffer could not be read"));
  return image.convertToFormat(QImage::Format_RGB32);
}

ExportReport CLatix3D::write_png(const QString& file, QSize size) {
  ExportReport report;
  QString why;
  const QImage image = render_image(size, &why);
  if (image.isNull()) {
    report.messages << QStringLiteral("No PNG file written: %1.").arg(why);
    return report;
  }
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) {
    report.messages << QStringLiteral("Could not open %1").arg(file);
    return report;
  }
  // The format is named because an image saved to a device has no file name passed along to derive
  // it from.
  if (!image.save(&out, "PNG") || !out.commit()) {
    out.cancelWriting();
    report.messages << QStringLiteral("Could not write %1").arg(file);
    return report;
  }
  report.written = true;
  return report;
}

}  // namespace latix::qt
