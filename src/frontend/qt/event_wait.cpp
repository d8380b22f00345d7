/*
 * Runs a nested Qt event loop per wait; run() saves and restores the outer wait's state, so end()
 * reaches the innermost.
 */
#include "frontend/qt/event_wait.h"

#include <QEventLoop>

namespace latix::qt {

int WaitLoop::run() {
  QEventLoop loop;
  QEventLoop* outer = loop_;
  int outer_pending = pending_;
  loop_ = &loop;
  pending_ = -1;
  int code = loop.exec();
  loop_ = outer;
  pending_ = outer_pending;
  return code;
}

void WaitLoop::end(int code) {
  if (loop_ == nullptr || pending_ >= 0) return;
  pending_ = code;
  loop_->exit(code);
}

}  // namespace latix::qt
