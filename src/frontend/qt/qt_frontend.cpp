#include "frontend/qt/qt_frontend.h"

#include "frontend/qt/latix_app.h"

namespace latix::qt {

static_assert(int{kReadQuit} == int{kWaitQuit} && int{kReadLine} == int{kWaitLine} &&
              int{kReadCancel} == int{kWaitCancel} && int{kReadClick} == int{kWaitClick});

int QtFrontEnd::poll() {
  return window_.poll();
}

void QtFrontEnd::graphics(PrimitiveCall& primitive) {
  window_.graphics(primitive);
}

void QtFrontEnd::write_line(std::string_view text) {
  window_.write_line(text);
}

void QtFrontEnd::write_prompt(std::string_view text) {
  window_.write_prompt(text);
}

int QtFrontEnd::read_line(std::string& line) {
  return window_.read_line(line);
}

bool QtFrontEnd::end_from_file() {
  return window_.end_from_file();
}

}  // namespace latix::qt
