// The desktop program: the engine with the Qt main window as its front end (fe_init:
// application object, main window with the caption "Latix", shown before the engine starts).
#include <QApplication>
#include <string>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/qt/language.h"
#include "frontend/qt/latix_app.h"
#include "frontend/qt/qt_frontend.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);       // removes Qt's own options from argv
  QApplication::setApplicationName("latix");  // the history's directory
  application.setQuitOnLastWindowClosed(false);
  latix::qt::set_language(latix::qt::preferred_language());
  latix::qt::CLatixApp window;
  window.setWindowTitle("Latix");
  window.show();
  latix::qt::QtFrontEnd front_end(window);
  const std::string argument = argc > 1 ? argv[1] : "";
  window.open_at_start(QString::fromLocal8Bit(argument.c_str()));
  latix::Engine engine(front_end, latix::all_commands(), argument);
  window.attach_engine(&engine);  // the questions before work is lost look at its structures
  const int status = engine.run();
  window.attach_engine(nullptr);
  return status;
}
