/*
 * Tests write permission through mode bits and access(), and builds the messages for a refused or
 * failed write.
 */
#include "core/file_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace latix {

bool read_only_file(const std::string& path) {
  struct stat st {};
  // A path that stat cannot examine, a directory or a device gives false too.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::string read_only_message(std::string_view name) {
  return " Cannot write file " + std::string(name) + ": it is read-only";
}

std::string cannot_write_message(std::string_view name, int err) {
  return " Cannot write file " + std::string(name) + ": " + std::strerror(err ? err : EIO);
}

}  // namespace latix
