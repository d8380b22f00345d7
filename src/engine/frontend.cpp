/*
 * One entry point drives the graphic file, with `count` choosing the action: 0 opens the named
 * file in place of an earlier one, a positive value writes at most that many bytes, and -2 closes
 * it.
 */
#include "engine/frontend.h"

namespace latix {

int FrontEnd::graphic_file(std::string_view name_or_bytes, int count) {
  if (count == 0) {
    if (graphic_file_) std::fclose(graphic_file_);
    std::string name(name_or_bytes);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    graphic_file_ = std::fopen(name.c_str(), "wb");
    if (!graphic_file_) {
      write_line("Unable to open file.");
      return 1;
    }
    graphic_write_error_ = false;
    return 0;
  }
  if (count > 0) {
    // After a failed write further data is dropped with result 0, so the message comes once until
    // another file is opened.
    if (graphic_write_error_) return 0;
    size_t n = static_cast<size_t>(count) < name_or_bytes.size() ? static_cast<size_t>(count)
                                                                 : name_or_bytes.size();
    if (!graphic_file_ || std::fwrite(name_or_bytes.data(), 1, n, graphic_file_) != n) {
      write_line("Unable to write graphic file!");
      graphic_write_error_ = true;
      return 1;
    }
    return 0;
  }
  if (count == -2 && graphic_file_) {
    std::fclose(graphic_file_);
    graphic_file_ = nullptr;
  }
  return 0;
}

FrontEnd::~FrontEnd() {
  if (graphic_file_) std::fclose(graphic_file_);
}

}  // namespace latix
