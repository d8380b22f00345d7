// The peer of the desktop program's start (bench/gui/start_bench.sh): a minimal Qt 6 window
// (a main window with a menu and a list) shown and closed as soon as the event loop runs.
#include <QApplication>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu(QStringLiteral("File"));
  window.setCentralWidget(new QListView(&window));
  window.resize(800, 600);
  window.show();
  QTimer::singleShot(0, &app, &QApplication::quit);
  return QApplication::exec();
}
