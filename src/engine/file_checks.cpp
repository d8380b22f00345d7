/*
 * Input that is no regular file is refused before it is opened; the rest passes through one reused
 * buffer to a callback. On the output side, a unit in write mode with a null stream is the sign of
 * failed writing: finish_unit_lines leaves that state behind when a flush fails, and
 * resume_unit_lines looks for it and tries to reopen the file.
 */
#include "engine/file_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"

namespace latix {

bool readable_kind(Engine& e, const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
  e.display(" LXEAEH0279 - Not a regular file: " + name);
  return false;
}

FileRead read_file_in_pieces(Engine& e, const std::string& name,
                             const std::function<void(std::string_view)>& piece) {
  // A piece takes about a hundredth of a second to read and parse.
  constexpr size_t kPiece = size_t{1} << 20;
  if (!readable_kind(e, name)) return FileRead::kFailed;
  std::FILE* fp = std::fopen(name.c_str(), "rb");
  if (!fp) {
    e.display(" Cannot read file " + name + ": " + std::strerror(errno));
    return FileRead::kFailed;
  }
  std::string buffer(kPiece, '\0');
  FileRead result = FileRead::kDone;
  while (true) {
    const size_t n = std::fread(buffer.data(), 1, kPiece, fp);
    // The view points into the buffer that the next read overwrites, so `piece` must copy what it
    // wants to keep.
    if (n > 0) piece(std::string_view(buffer.data(), n));
    // A short count means end of file or an error, and ferror tells them apart. A file of exactly
    // 1 MiB takes a second read, which gets 0 bytes and hands on no piece.
    if (n < kPiece) {
      if (std::ferror(fp)) {
        e.display(" Cannot read file " + name + ": " + std::strerror(errno ? errno : EIO));
        result = FileRead::kFailed;
      }
      break;
    }
    if (e.poll_interrupt() == kInterruptCode) {
      result = FileRead::kInterrupted;
      break;
    }
  }
  std::fclose(fp);
  return result;
}

namespace {

// The unit's writing failed: it is in write mode without a stream.
UnitFile* failed_unit(Engine& e, int unit) {
  UnitFile* f = e.find_unit_file(unit);
  return f != nullptr && f->mode == UnitFile::Mode::kWrite && f->fp == nullptr ? f : nullptr;
}

void cannot_write(Engine& e, const UnitFile& f, int err) {
  e.fe.write_line(cannot_write_message(f.name, err));
}

}  // namespace

bool resume_unit_lines(Engine& e, int unit) {
  UnitFile* f = failed_unit(e, unit);
  if (f == nullptr) return true;
  if (read_only_file(f->name)) {
    e.fe.write_line(read_only_message(f->name));
    return false;
  }
  f->fp = std::fopen(f->name.c_str(), "a");
  if (f->fp == nullptr) cannot_write(e, *f, errno);
  return f->fp != nullptr;
}

bool finish_unit_lines(Engine& e, int unit) {
  if (failed_unit(e, unit) != nullptr) return false;
  UnitFile* f = e.find_unit_file(unit);
  if (f == nullptr || f->mode != UnitFile::Mode::kWrite) return true;
  errno = 0;
  if (std::fflush(f->fp) == 0) return true;
  cannot_write(e, *f, errno);
  std::fclose(f->fp);  // already reported
  // The null pointer marks the unit as failed and keeps later calls off the closed stream.
  f->fp = nullptr;
  return false;
}

}  // namespace latix
