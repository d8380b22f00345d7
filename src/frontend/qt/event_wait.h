// Waiting for the user: the event loop that the bridge's read_line runs until a widget ends it
// with a result code, and the interface through which the 2D canvas reaches it.
#pragma once

#include <string>

class QEventLoop;

namespace latix::qt {

// Result codes with which a wait ends. The engine sees 2 as the line "rdrw".
enum WaitCode : int {
  kWaitQuit = 0,
  kWaitLine = 1,
  kWaitRedraw = 2,
  kWaitCancel = 3,
  kWaitClick = 4,
};

// One wait at a time: run() processes events until end() is called. The first code wins: a code
// given while another one is pending is dropped. end() outside run() does nothing (the engine
// is busy and not waiting for a line).
class WaitLoop {
 public:
  int run();
  void end(int code);
  bool running() const { return loop_ != nullptr; }
  bool ended() const { return pending_ >= 0; }

 private:
  QEventLoop* loop_ = nullptr;
  int pending_ = -1;
};

// What the 2D canvas needs from its window: ending the wait with a code, and the bridge's
// read_line (with its echo) for pointer input.
class CanvasHost {
 public:
  virtual ~CanvasHost() = default;
  virtual void end_wait(int code) = 0;
  virtual int read_line(std::string& line) = 0;
};

}  // namespace latix::qt
