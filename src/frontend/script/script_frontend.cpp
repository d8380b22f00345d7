/*
 * Plays the user for a program run from a script: input comes from queues filled beforehand, and
 * what arrives is recorded.
 */
#include "frontend/script/script_frontend.h"

namespace latix {

int ScriptFrontEnd::poll() {
  ++polls_;
  if (interrupt_after_polls > 0 && polls_ == interrupt_after_polls) return kInterruptCode;
  return 0;
}

void ScriptFrontEnd::graphics(PrimitiveCall& primitive) {
  if (primitive.kind == Primitive::kPointerInput) {
    if (pointers.empty()) {
      primitive.payload = pointer;
    } else {
      primitive.payload = pointers.front();
      pointers.pop_front();
    }
  }
  // The copy is stored only after the answer is filled in, so the record shows what the caller
  // received.
  primitives.push_back(primitive);
}

ReadResult ScriptFrontEnd::read_line(std::string& line) {
  if (input_.empty()) return end_with_end_of_input ? ReadResult::kEndOfInput : ReadResult::kQuit;
  line = input_.front();
  input_.pop_front();
  if (line.size() > 80) line.resize(80);
  return ReadResult::kLine;
}

}  // namespace latix
