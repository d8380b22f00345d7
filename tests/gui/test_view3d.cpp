// The OpenGL 3D view on a real display (Xvfb with Mesa's software renderer): a rendered scene
// shows its spheres where they belong, the EPS export of a rendered frame, the PNG export, the
// mouse and keys, and the main window's switch between the 2D canvas and the 3D view.
#include <QAction>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "frontend/qt/latix_2d.h"
#include "frontend/qt/latix_3d.h"
#include "frontend/qt/latix_app.h"
#include "frontend/qt/output_list.h"
#include "gui_test_main.h"
#include "picture_readers.h"

using latix::Primitive;
using latix::PrimitiveCall;
using namespace latix::qt;

namespace {

using Sink = std::function<void(PrimitiveCall&)>;

void send(const Sink& sink, Primitive kind, latix::Payload payload = latix::NoData{}) {
  PrimitiveCall call(kind, std::move(payload));
  sink(call);
}

void send(View3D& v, Primitive kind, latix::Payload payload = latix::NoData{}) {
  send([&v](PrimitiveCall& c) { v.primitive(c); }, kind, std::move(payload));
}

// Red sphere left, blue sphere right, green sphere above the centre, a white stick from the
// red to the blue one; seen from the start eye (0, 0, 10) the spheres lie at a quarter of the
// width from the sides and a quarter of the height from the top.
void send_scene(const Sink& v) {
  send(v, Primitive::kBeginPicture);
  send(v, Primitive::kSceneSize, latix::SceneSize{40});
  send(v, Primitive::kScenePoint, latix::ScenePoint{-1.5f, 0, 0, 1});
  send(v, Primitive::kScenePoint, latix::ScenePoint{1.5f, 0, 0, 2});
  send(v, Primitive::kScenePoint, latix::ScenePoint{0, 1.5f, 0, 3});
  const int colours[] = {4, 1, 2};
  for (int key = 1; key <= 3; ++key) {
    latix::Sphere s;
    s.key = key;
    s.radius = 0.5f;
    s.colour = colours[key - 1];
    send(v, Primitive::kSphere, s);
  }
  latix::Stick stick;
  stick.key1 = 1;
  stick.key2 = 2;
  stick.radius = 0.1f;
  stick.colour = 15;
  send(v, Primitive::kStick, stick);
  send(v, Primitive::kEndPicture);
}

void send_scene(View3D& v) {
  send_scene([&v](PrimitiveCall& c) { v.primitive(c); });
}

bool mostly(QColor c, char channel) {
  const int v = channel == 'r' ? c.red() : channel == 'g' ? c.green() : c.blue();
  const int others = c.red() + c.green() + c.blue() - v;
  return v > 60 && v > others;
}

QString colour_text(QColor c) {
  return QString("%1 %2 %3").arg(c.red()).arg(c.green()).arg(c.blue());
}

}  // namespace

class View3DTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<CLatix3D> view;

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) QSKIP("no X display for OpenGL");
    QString why;
    if (!opengl_available(&why)) QSKIP(qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
  }

  void init() {
    view = std::make_unique<CLatix3D>();
    view->resize(400, 400);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QVERIFY(view->isValid());
  }
  void cleanup() { view.reset(); }

  void spheresWhereTheyBelong() {
    send_scene(*view);
    QString why;
    const QImage image = view->render_image(QSize(400, 400), &why);
    QVERIFY2(!image.isNull(), qPrintable(why));
    QCOMPARE(image.size(), QSize(400, 400));
    const QColor left = image.pixelColor(50, 200), right = image.pixelColor(350, 200),
                 top = image.pixelColor(200, 50), corner = image.pixelColor(5, 5),
                 below = image.pixelColor(200, 350);
    QVERIFY2(mostly(left, 'r'), qPrintable(colour_text(left)));
    QVERIFY2(mostly(right, 'b'), qPrintable(colour_text(right)));
    QVERIFY2(mostly(top, 'g'), qPrintable(colour_text(top)));
    QCOMPARE(corner, QColor(Qt::black));
    QCOMPARE(below, QColor(Qt::black));
    // The stick joins the two spheres through the centre.
    const QColor middle = image.pixelColor(200, 200);
    QVERIFY2(middle.red() > 60 && middle.green() > 60 && middle.blue() > 60,
             qPrintable(colour_text(middle)));
    // Any size, and the swapped background.
    view->swap_background();
    const QImage wide = view->render_image(QSize(1200, 300));
    QCOMPARE(wide.size(), QSize(1200, 300));
    QCOMPARE(wide.pixelColor(3, 3), QColor(Qt::white));
    QVERIFY(view->render_image(QSize(0, 10), &why).isNull() && !why.isEmpty());
  }

  void polygonSceneDrawsUnlit() {
    send(*view, Primitive::kBeginPicture);
    send(*view, Primitive::kScenePoint, latix::ScenePoint{-2, -2, 0, 1});
    send(*view, Primitive::kScenePoint, latix::ScenePoint{2, -2, 0, 2});
    send(*view, Primitive::kScenePoint, latix::ScenePoint{2, 2, 0, 3});
    send(*view, Primitive::kScenePoint, latix::ScenePoint{-2, 2, 0, 4});
    send(*view, Primitive::kScenePolygon, latix::ScenePolygon{14, 15, {1, 2, 3, 4}});
    send(*view, Primitive::kEndPicture);
    const QImage image = view->render_image(QSize(200, 200));
    // Unlit, the polygon shows its colour (yellow) exactly.
    QCOMPARE(image.pixelColor(100, 100), QColor(Qt::yellow));
  }

  void epsOfARenderedScene() {
    send_scene(*view);
    EpsFrame frame;
    QString why;
    const float angle = view->rotation_angle();
    const std::vector<float> full = view->feedback(&frame, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // A buffer far too small for the frame is grown until the frame fits.
    const std::vector<float> small = view->feedback(&frame, &why, 1024);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(full.size(), small.size());
    QCOMPARE(view->rotation_angle(), angle);  // rotation off: the frame does not turn
    QCOMPARE(frame.viewport[2], 400.f);
    const EpsResult eps = write_eps(full, frame);
    QVERIFY(eps.skipped.empty() && !eps.truncated);
    QVERIFY2(eps.primitives > 50, qPrintable(QString::number(eps.primitives)));
    QVERIFY(eps.text.find("gouraudtriangle\n") != std::string::npos);
    QVERIFY(eps.text.find("%%BoundingBox: 0 0 400 400") != std::string::npos);

    QTemporaryDir dir;
    const QString file = dir.filePath("scene.eps");
    const ExportReport report = view->write_eps(file);
    QVERIFY2(report.written, qPrintable(report.messages.join('\n')));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.startsWith("%!PS-Adobe-2.0 EPSF-2.0\n"));
    QVERIFY(text.endsWith("to a printer.\n"));
    // A file that cannot be opened is reported; nothing is left.
    const ExportReport bad = view->write_eps(dir.filePath("no/such/dir/x.eps"));
    QVERIFY(!bad.written);
    QVERIFY(bad.messages.join('\n').startsWith("Could not open"));
  }

  // Ghostscript draws the EPS as a document that embeds it would (with the showpage the file
  // leaves to its user): the spheres in their colours where the screen shows them, the
  // gouraud-shaded triangles included.
  void epsOpensInGhostscript() {
    REQUIRE_PICTURE_READER("gs");
    send_scene(*view);
    QTemporaryDir dir;
    picture_readers::keep_if_asked(dir);
    const QString file = dir.filePath("scene.eps");
    const ExportReport report = view->write_eps(file);
    QVERIFY2(report.written, qPrintable(report.messages.join('\n')));
    QFile f(file);
    QVERIFY(f.open(QIODevice::Append) && f.write("showpage\n") > 0);
    f.close();
    QString why;
    const QList<QImage> pages =
        picture_readers::render(picture_readers::Reader::kGhostscriptEps, file, &why);
    QVERIFY2(pages.size() == 1, qPrintable(why));
    const QImage& page = pages.first();
    QCOMPARE(page.size(), QSize(400, 400));
    const QColor left = page.pixelColor(50, 200), right = page.pixelColor(350, 200),
                 top = page.pixelColor(200, 50);
    QVERIFY2(mostly(left, 'r'), qPrintable(colour_text(left)));
    QVERIFY2(mostly(right, 'b'), qPrintable(colour_text(right)));
    QVERIFY2(mostly(top, 'g'), qPrintable(colour_text(top)));
    QCOMPARE(page.pixelColor(5, 5), QColor(Qt::black));
  }

  void pngAtAnySize() {
    send_scene(*view);
    QTemporaryDir dir;
    const QString file = dir.filePath("scene.png");
    const ExportReport report = view->write_png(file, QSize(640, 480));
    QVERIFY2(report.written, qPrintable(report.messages.join('\n')));
    const QImage image(file);
    QCOMPARE(image.size(), QSize(640, 480));
    QVERIFY(mostly(image.pixelColor(640 / 4, 240), 'r'));
  }

  void mouseAndKeys() {
    send_scene(*view);
    // Right button: zoom. Dragging down by a quarter of the height halves the distance.
    QTest::mousePress(view.get(), Qt::RightButton, {}, QPoint(200, 200));
    QTest::mouseMove(view.get(), QPoint(200, 300));
    QTest::mouseRelease(view.get(), Qt::RightButton, {}, QPoint(200, 300));
    QVERIFY(std::fabs(view->camera().eye.z - 5.0) < 1e-6);
    // Left button: orbit around the centre at the same distance.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(view.get(), QPoint(300, 200));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(300, 200));
    QVERIFY(view->camera().eye.x < -1);
    QVERIFY(std::fabs(view->camera().distance() - 5.0) < 1e-6);
    // Middle button: pan moves the centre.
    QTest::mousePress(view.get(), Qt::MiddleButton, {}, QPoint(200, 200));
    QTest::mouseMove(view.get(), QPoint(220, 230));
    QTest::mouseRelease(view.get(), Qt::MiddleButton, {}, QPoint(220, 230));
    QVERIFY(view->camera().centre.y != 0);
    // Shift locks, R resets.
    QTest::keyPress(view.get(), Qt::Key_Shift);
    QVERIFY(view->shift_lock());
    QTest::keyRelease(view.get(), Qt::Key_Shift);
    QVERIFY(!view->shift_lock());
    QTest::keyClick(view.get(), Qt::Key_R);
    QCOMPARE(view->camera().eye.z, 10.985);
    QCOMPARE(view->camera().centre.y, 0.0);
    QCOMPARE(view->rotation_angle(), 0.f);
  }

  void rotationTimerTurnsTheModel() {
    send_scene(*view);
    view->set_rotation(true);
    QTRY_VERIFY_WITH_TIMEOUT(view->rotation_angle() >= 3, 3000);
    view->set_rotation(false);
    QTest::qWait(120);
    const float angle = view->rotation_angle();
    QTest::qWait(200);
    QCOMPARE(view->rotation_angle(), angle);
  }

  void textureOnlyAfterRebuild() {
    send_scene(*view);
    view->set_texture(true);
    send(*view, Primitive::kEndPicture);
    QVERIFY(!view->render_image(QSize(100, 100)).isNull());
    QVERIFY(view->texture_name() != 0);
    QVERIFY(!view->texture_image().isNull());
    view->set_texture(false);
    send(*view, Primitive::kEndPicture);
    QVERIFY(!view->render_image(QSize(100, 100)).isNull());
    QCOMPARE(view->texture_name(), 0u);
  }

  // The main window with the OpenGL view: tool bar, primitive 32 and back, keeping the height.
  void windowSwitchesBothWaysKeepingTheHeight() {
    view.reset();
    QFile::remove(CLatixApp::history_file());
    AppOptions o;
    o.install_style = false;
    auto w = std::make_unique<CLatixApp>(o);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTest::qWait(50);
    QVERIFY(w->opengl_ok());
    auto* gl = dynamic_cast<CLatix3D*>(w->view3d());
    QVERIFY(gl != nullptr);
    const int height = w->container_2d()->height();
    QVERIFY(height > 100);
    w->action("button3D")->trigger();
    QTest::qWait(50);
    QVERIFY(w->container_3d()->isVisible() && !w->container_2d()->isVisible());
    QCOMPARE(w->container_3d()->height(), height);
    QCOMPARE(gl->height(), height);
    w->action("button2D")->trigger();
    QTest::qWait(50);
    QCOMPARE(w->container_2d()->height(), height);
    QVERIFY(!w->container_3d()->isVisible());

    PrimitiveCall to3d(Primitive::kViewSwitch, latix::ViewSwitch{-1});
    w->graphics(to3d);
    QTest::qWait(50);
    QCOMPARE(w->container_3d()->height(), height);
    send_scene([&w](PrimitiveCall& c) { w->graphics(c); });
    QVERIFY(gl->scene().spheres.size() == 3);
    QVERIFY(!gl->render_image(QSize(100, 100)).isNull());
    PrimitiveCall to2d(Primitive::kViewSwitch, latix::ViewSwitch{0});
    w->graphics(to2d);
    QTest::qWait(50);
    QCOMPARE(w->container_2d()->height(), height);
    QVERIFY(w->canvas()->height() > 100);
  }
};

LATIX_GUI_TEST_MAIN(View3DTest)
#include "test_view3d.moc"
