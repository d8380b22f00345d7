// The bridge between the engine and a front end (window, terminal, test script). The engine
// owns the control flow; the front end runs only inside read_line() and poll().
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/primitive.h"

namespace latix {

// What FrontEnd::read_line found.
enum class ReadResult {
  kQuit,       // the front end is quitting: the engine ends at once (units are flushed)
  kLine,       // a command line is in the buffer (possibly empty)
  kCancel,     // pointer input cancelled (right button, repaint)
  kClick,      // left button: the canvas holds the position
  kEndOfInput  // no more input will come (end of standard input)
};

inline constexpr int kInterruptCode = 27;

class FrontEnd {
 public:
  virtual ~FrontEnd();
  // Processes pending events once; returns kInterruptCode if the user asked for an interrupt.
  virtual int poll() = 0;
  // Hands one plotting primitive to the drawing surface. Pointer input answers in its
  // PointerAnswer (the router has cleared it).
  virtual void graphics(PrimitiveCall& primitive) = 0;
  // Appends one line (at most 120 characters, trailing blanks already removed; at least 1).
  virtual void write_line(std::string_view text) = 0;
  // Writes a prompt (the reader waits for its answer next); front ends that show the pending
  // question apart override it.
  virtual void write_prompt(std::string_view text) { write_line(text); }
  // Waits for the next command line; fills `line` (at most 80 characters).
  virtual ReadResult read_line(std::string& line) = 0;
  // A command file reached END or QUIT. True lets the program end, as every run driven by a
  // file does in the console program; false keeps it running: the engine leaves the command
  // files and reads the command line next (the desktop program asks first when unsaved work
  // would be lost).
  virtual bool end_from_file() { return true; }
  // Graphic file: count 0 opens `name` for binary writing, count > 0 writes bytes,
  // count -2 closes. Returns 0 on success, 1 on failure (after writing a message). The file
  // takes its name at the close; one that is not closed leaves an existing file unchanged.
  virtual int graphic_file(std::string_view name_or_bytes, int count);

 protected:
  // Default graphic-file implementation shared by all front ends.
  std::FILE* graphic_file_ = nullptr;
  std::string graphic_name_;
  bool graphic_write_error_ = false;
  void drop_graphic_file();  // closes the unfinished file and removes it
};

}  // namespace latix
