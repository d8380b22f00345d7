// The OpenGL 3D view on a real display (Xvfb with Mesa's software renderer): a rendered scene
// shows its spheres where they belong, the EPS export of a rendered frame, the PNG export, the
// mouse and keys, and the main window's switch between the 2D canvas and the 3D view.
#include <QAction>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/qt/latix_2d.h"
#include "frontend/qt/latix_3d.h"
#include "frontend/qt/latix_app.h"
#include "frontend/qt/output_list.h"
#include "frontend/qt/qt_frontend.h"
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

// The main window with the OpenGL view, shown.
std::unique_ptr<CLatixApp> gl_window() {
  QFile::remove(CLatixApp::history_file());
  AppOptions o;
  o.install_style = false;
  auto w = std::make_unique<CLatixApp>(o);
  w->show();
  if (!QTest::qWaitForWindowExposed(w.get())) return nullptr;
  return w;
}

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

  // The texture file is looked for only when the texture is turned on: no warning at start.
  void textureReadOnlyWhenTurnedOn() {
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    auto fresh = std::make_unique<CLatix3D>();
    const QStringList at_start = warnings;
    const bool image_at_start = !fresh->texture_image().isNull();
    fresh->set_texture(true);
    qInstallMessageHandler(previous);
    QVERIFY2(at_start.filter("image file").isEmpty(), qPrintable(at_start.join('\n')));
    QVERIFY(!image_at_start);
    QVERIFY(!fresh->texture_image().isNull());
    if (!QFile::exists("marble.gif"))
      QVERIFY(warnings.contains("Could not read image file, using single-color instead."));
  }

  // "New" takes the scene away with the structures, and the view shows the empty scene.
  void newEmptiesTheScene() {
    view.reset();
    auto w = gl_window();
    QVERIFY(w != nullptr);
    auto* gl = dynamic_cast<CLatix3D*>(w->view3d());
    QVERIFY(gl != nullptr);
    PrimitiveCall to3d(Primitive::kViewSwitch, latix::ViewSwitch{-1});
    w->graphics(to3d);
    send_scene([&w](PrimitiveCall& c) { w->graphics(c); });
    QTest::qWait(50);
    QCOMPARE(gl->scene().spheres.size(), 3u);
    w->action("buttonNew")->trigger();  // no engine: nothing to ask
    QVERIFY(gl->scene().spheres.empty() && gl->scene().points.empty());
    const QImage image = gl->render_image(QSize(200, 200));
    QVERIFY(!image.isNull());
    QCOMPARE(image.pixelColor(50, 100), image.pixelColor(5, 5));  // where the red sphere was
  }

  // A crystal from a CIF file as a user meets it: the molecule found and drawn with ellipsoids,
  // turned in 3D, back in 2D with the ellipsoids and the turn, and 3D again showing the model.
  // With LATIX_SCREENSHOTS set to a folder the window is saved there at each step.
  void molecule3DAnd2DAgain() {
    view.reset();
    auto window = gl_window();
    QVERIFY(window != nullptr);
    CLatixApp& w = *window;
    w.resize(1000, 800);
    // The window may renew its OpenGL view: always the one it holds now.
    auto gl = [&w] { return dynamic_cast<CLatix3D*>(w.view3d()); };
    QVERIFY(gl() != nullptr);
    QtFrontEnd front_end(w);
    latix::Engine engine(front_end, latix::all_commands());
    w.attach_engine(&engine);
    const QString shots = qEnvironmentVariable("LATIX_SCREENSHOTS");
    // What the display shows (not a rendering of the widget's own).
    auto shot = [&](const QString& name) {
      QTest::qWait(100);
      if (!shots.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(w.winId()).save(shots + "/" + name + ".png");
    };
    auto scene_pixels = [&] {
      QTest::qWait(100);
      const QPoint at = gl()->mapTo(&w, QPoint(0, 0));
      const QImage image =
          QGuiApplication::primaryScreen()
              ->grabWindow(w.winId(), at.x(), at.y(), gl()->width(), gl()->height())
              .toImage();
      int n = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) != Qt::black;
      return n;
    };
    const std::string cif = std::string(LATIX_SHARED_DATA_DIR) + "/cif/thpp.cif";
    std::vector<std::function<void()>> steps = {
        [&] { w.command_line()->setText(QString::fromStdString("lcif '" + cif + "'")); },
        [&] { w.command_line()->setText("fm;"); },
        [&] { w.command_line()->setText("ortp 1;bsf 2;epu"); },
        [&] {
          shot("1-ortep");
          w.action("button3D")->trigger();
        },
        [&] {
          shot("2-3d");
          gl()->camera().orbit(0.6, 0.2, false);
          gl()->update();
        },
        [&] {
          shot("3-3d-turned");
          w.action("button2D")->trigger();
        },
        [&] {
          shot("4-2d-again");
          w.action("button3D")->trigger();
        },
        [&] { shot("5-3d-again"); },
    };
    std::vector<int> modes, scenes;
    size_t next = 0;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (!w.waiting()) return;
      if (next == steps.size()) {
        w.request_quit();
        return;
      }
      modes.push_back(engine.settings.ortp);
      scenes.push_back(w.view_mode() < 0 ? scene_pixels() : -1);
      steps[next++]();
      if (!w.command_line()->text().isEmpty()) w.end_wait(latix::qt::kWaitLine);
    });
    timer.start();
    QTimer::singleShot(60000, &w, [&] { w.request_quit(); });
    engine.run();
    w.attach_engine(nullptr);
    QCOMPARE(next, steps.size());
    // before each step: the plot mode, and the scene's pixels while in 3D
    QCOMPARE(modes, std::vector<int>({0, 0, 0, 1, -1, -1, 1, -1}));
    QVERIFY2(scenes[4] > 1000 && scenes[7] > 1000,
             qPrintable(QString("%1 %2").arg(scenes[4]).arg(scenes[7])));
  }

  // The main window with the OpenGL view: tool bar, primitive 32 and back, keeping the height.
  void windowSwitchesBothWaysKeepingTheHeight() {
    view.reset();
    auto w = gl_window();
    QVERIFY(w != nullptr);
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
    gl = dynamic_cast<CLatix3D*>(w->view3d());  // a fresh view for the second showing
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
