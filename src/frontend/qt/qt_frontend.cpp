/*
 * Hands each engine call straight to the main window and keeps no state beyond the reference to
 * it; only read_line translates, turning the window's wait codes into the engine's ReadResult.
 */
#include "frontend/qt/qt_frontend.h"

#include "frontend/qt/latix_app.h"

namespace latix::qt {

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

// `line` is passed on by reference; just the return code is mapped.
ReadResult QtFrontEnd::read_line(std::string& line) {
  switch (window_.read_line(line)) {
    case kWaitQuit: return ReadResult::kQuit;
    case kWaitCancel: return ReadResult::kCancel;
    case kWaitClick: return ReadResult::kClick;
    default: return ReadResult::kLine;  // a typed line, or the redraw handed over as one
  }
}

bool QtFrontEnd::end_from_file() {
  return window_.end_from_file();
}

}  // namespace latix::qt
