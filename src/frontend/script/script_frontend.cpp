#include "frontend/script/script_frontend.h"

#include <cstring>

namespace latix {

int ScriptFrontEnd::poll() {
  ++polls_;
  if (interrupt_after_polls > 0 && polls_ == interrupt_after_polls) return kInterruptCode;
  return 0;
}

int ScriptFrontEnd::graphics(int32_t* data, int code) {
  if (code == 8) {
    std::memcpy(&data[0], &pointer_x, 4);
    std::memcpy(&data[1], &pointer_y, 4);
    data[3] = pointer_key;
  }
  primitives.push_back(Primitive{code, std::vector<int32_t>(data, data + 8)});
  return 1;
}

int ScriptFrontEnd::read_line(std::string& line) {
  if (input_.empty()) return end_with_end_of_input ? kReadEndOfInput : kReadQuit;
  line = input_.front();
  input_.pop_front();
  if (line.size() > 80) line.resize(80);
  return kReadLine;
}

}  // namespace latix
