// Where drawing code sends what it makes: plotting primitives, the lines it writes to the user
// on the way (warnings between the pictures' parts), and whom it asks whether the user wants
// the work stopped. The engine is one (its primitive router); a test may record what arrives.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "core/format.h"
#include "core/primitive.h"

namespace latix {

class Canvas {
 public:
  // Takes one primitive; a kind that answers is answered in its record. Returns 0.
  virtual int draw(PrimitiveCall& call) = 0;
  int draw(Primitive kind) {  // a kind without data, or its record's defaults
    PrimitiveCall call(kind);
    return draw(call);
  }
  int draw(Primitive kind, Payload payload) {
    PrimitiveCall call(kind, std::move(payload));
    return draw(call);
  }
  // One line of text for the user.
  virtual void display(std::string_view text) = 0;
  // kInterruptCode when the user asked for an interrupt (the work ends there, as on an error).
  virtual int poll_interrupt() = 0;

 protected:
  ~Canvas() = default;
};

// The lines of a formatted text (edit descriptors as in format_lines) for the user.
inline void display_formatted(Canvas& c, std::string_view format,
                              std::initializer_list<FmtArg> args) {
  for (const std::string& line : format_lines(format, args)) c.display(line);
}

}  // namespace latix
