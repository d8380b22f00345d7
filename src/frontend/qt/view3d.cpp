/*
 * Stands in for a 3D view without drawing: primitives are only counted, and both exports return a
 * report that says nothing was written. The free function tests OpenGL by building a temporary
 * context and surface step by step and stops at the first failure; neither object outlives the
 * call.
 */
#include "frontend/qt/view3d.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace latix::qt {

View3DPlaceholder::View3DPlaceholder(QWidget* parent) : QWidget(parent) {
  setObjectName("OpenGl");
}

void View3DPlaceholder::primitive(PrimitiveCall& /*primitive*/) {
  ++dropped_;
}

ExportReport View3DPlaceholder::write_eps(const QString& /*file*/) {
  return {};
}

ExportReport View3DPlaceholder::write_png(const QString& /*file*/, QSize /*size*/) {
  return {};
}

bool opengl_available(QString* why) {
  auto fail = [why](const QString& text) {
    if (why != nullptr) *why = text;
    return false;
  };
  // The offscreen and minimal platforms may make a context (through a display they find), but
  // they cannot show an OpenGL widget.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
    return fail(QStringLiteral("the %1 platform cannot show OpenGL widgets").arg(platform));
  }
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  QOpenGLContext context;
  context.setFormat(format);
  if (!context.create()) return fail(QStringLiteral("no OpenGL context could be created"));
  QOffscreenSurface surface;
  // The format comes from the created context, not from the request, because the driver may have
  // granted something different and the surface has to match the context.
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid()) return fail(QStringLiteral("no OpenGL surface could be created"));
  if (!context.makeCurrent(&surface)) {
    return fail(QStringLiteral("the OpenGL context could not be made current"));
  }
  // The context lets go of the surface while both still exist; the surface, declared later, is
  // destroyed first.
  context.doneCurrent();
  return true;
}

}  // namespace latix::qt
