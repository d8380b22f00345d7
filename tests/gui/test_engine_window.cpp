// The engine with the main window as its front end ("a button click that makes the
// engine run df;rdrw"): the engine runs in the GUI thread and waits in the window's event loop.
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include "engine/engine.h"
#include "frontend/qt/latix_app.h"
#include "frontend/qt/output_list.h"
#include "frontend/qt/qt_frontend.h"
#include "gui_test_main.h"

using latix::qt::CLatixApp;

class EngineWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void buttonMakesTheEngineRunDfRdrw() {
    latix::qt::AppOptions options;
    options.opengl = 0;
    CLatixApp w(options);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(30);
    latix::qt::QtFrontEnd front_end(w);
    QStringList before_click;
    // Each step runs once the engine waits for its next line.
    QTimer::singleShot(200, &w, [&] {
      QVERIFY(w.waiting());
      before_click = w.output()->lines();
      QTest::mouseClick(w.file_tool_bar()->widgetForAction(w.action("buttonDoubleField")),
                        Qt::LeftButton);
    });
    QTimer::singleShot(600, &w, [&] {
      QVERIFY(w.waiting());
      w.action("actionQuit")->trigger();
    });
    latix::Engine engine(front_end);
    QCOMPARE(engine.run(), 0);
    const QStringList lines = w.output()->lines();
    const int echo = lines.indexOf("df;rdrw");
    QVERIFY2(echo >= 0, qPrintable(lines.join('\n')));
    QVERIFY(!before_click.isEmpty());
    QVERIFY2(before_click.last().endsWith(">"), qPrintable(before_click.last()));  // the prompt
    QVERIFY(lines.last().endsWith(">"));  // prompted again after running the line
    qInfo("%s", qPrintable(lines.mid(echo - 1).join('\n')));
  }

  void typedLineReachesTheEngine() {
    latix::qt::AppOptions options;
    options.opengl = 0;
    CLatixApp w(options);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(30);
    latix::qt::QtFrontEnd front_end(w);
    QTimer::singleShot(200, &w, [&] {
      w.command_line()->setText("end");
      QTest::keyClick(w.command_line(), Qt::Key_Return);
    });
    QTimer::singleShot(3000, &w, [&] { w.request_quit(); });  // safety net
    latix::Engine engine(front_end);
    QCOMPARE(engine.run(), 0);
    QVERIFY(w.output()->lines().contains("end"));
    QVERIFY(!w.quit_requested());
  }
};

LATIX_GUI_TEST_MAIN(EngineWindowTest)
#include "test_engine_window.moc"
