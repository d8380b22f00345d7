/*
 * Writes the graphic file shared by front ends as a small state machine driven by the count: zero
 * opens, positive counts append, -2 closes and renames. The handle, final name and error flag
 * carry the state between calls, so an open precedes the writes and the close ends them. A file
 * still open at a new open or at destruction is discarded.
 */
#include "core/frontend.h"

#include "core/file_access.h"

namespace latix {

// The graphic file is written under a temporary name beside it and takes its own name only
// when it is closed complete: an unfinished or failed file never replaces an existing one.
int FrontEnd::graphic_file(std::string_view name_or_bytes, int count) {
  if (count == 0) {
    drop_graphic_file();
    std::string name(name_or_bytes);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (read_only_file(name)) {
      write_line(read_only_message(name));
      return 1;
    }
    const std::string temp = name + ".part";
    graphic_file_ = std::fopen(temp.c_str(), "wb");
    if (!graphic_file_) {
      write_line("Unable to open file.");
      return 1;
    }
    graphic_name_ = name;
    graphic_write_error_ = false;
    return 0;
  }
  if (count > 0) {
    // After one failed write, later chunks are dropped with 0, so the message appears once;
    // closing that file still returns 1.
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
    const std::string temp = graphic_name_ + ".part";
    // Closing flushes buffered bytes and can fail, so its result is needed before the rename.
    const bool closed = std::fclose(graphic_file_) == 0;
    graphic_file_ = nullptr;
    if (graphic_write_error_ || !closed || std::rename(temp.c_str(), graphic_name_.c_str()) != 0) {
      std::remove(temp.c_str());
      if (!graphic_write_error_) {
        write_line("Unable to write graphic file!");
        graphic_write_error_ = true;
      }
      return 1;
    }
  }
  return 0;
}

void FrontEnd::drop_graphic_file() {
  if (!graphic_file_) return;
  std::fclose(graphic_file_);
  graphic_file_ = nullptr;
  std::remove((graphic_name_ + ".part").c_str());
}

FrontEnd::~FrontEnd() {
  drop_graphic_file();
}

}  // namespace latix
