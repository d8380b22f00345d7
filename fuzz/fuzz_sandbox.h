// What the fuzz targets that run commands share: a user who presses the interrupt key once an
// input has kept the program busy for a while, and a guard on the C library's file functions
// that, while `g_guard` is on, refuses writes to absolute paths and through "..", so that the
// engine can write only below its working folder. Include it in one file per target.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "fuzz_folder.h"

namespace {

bool g_guard = false;  // on while the engine runs

bool refused(const char* path) {
  if (!g_guard || path == nullptr) return false;
  const std::string p(path);
  return p.empty() || p[0] == '/' || p.find("..") != std::string::npos;
}

bool writes(const char* mode) {
  return mode && (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+'));
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The front end of the fuzz runs: the script front end, without graphic files, and a user who
// presses the interrupt key once the input has kept the program busy for a while (a macro that
// only jumps runs until then, as it would for a user); from then on every look for an
// interrupt finds one. The looks are counted rather than timed, so an input behaves the same
// on a fast and on a slow machine.
class FuzzFrontEnd : public latix::ScriptFrontEnd {
 public:
  using ScriptFrontEnd::ScriptFrontEnd;
  static constexpr int kPatience = 1000;  // looks for an interrupt before the key is pressed
  int graphic_file(std::string_view, int) override { return 1; }
  int poll() override {
    if (looks_ >= kPatience) return latix::kInterruptCode;
    ++looks_;
    return ScriptFrontEnd::poll();
  }

 private:
  int looks_ = 0;
};

}  // namespace

// Writes through the C library pass these checks first.
extern "C" {
FILE* fopen(const char* path, const char* mode) {
  if (writes(mode) && refused(path)) {
    errno = EACCES;
    return nullptr;
  }
  static auto real = next<FILE* (*)(const char*, const char*)>("fopen");
  return real(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
  return fopen(path, mode);
}
static mode_t creation_mode(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}
static int guarded_open(const char* path, int flags, mode_t mode) {
  if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) && refused(path)) {
    errno = EACCES;
    return -1;
  }
  static auto real = next<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}
int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = creation_mode(flags, ap);
  va_end(ap);
  return guarded_open(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = creation_mode(flags, ap);
  va_end(ap);
  return guarded_open(path, flags, mode);
}
int mkstemp(char* templ) {
  if (refused(templ)) {
    errno = EACCES;
    return -1;
  }
  static auto real = next<int (*)(char*)>("mkstemp");
  return real(templ);
}
int mkstemp64(char* templ) {
  return mkstemp(templ);
}
int rename(const char* from, const char* to) {
  if (refused(from) || refused(to)) {
    errno = EACCES;
    return -1;
  }
  static auto real = next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}
int unlink(const char* path) {
  if (refused(path)) {
    errno = EACCES;
    return -1;
  }
  static auto real = next<int (*)(const char*)>("unlink");
  return real(path);
}
int remove(const char* path) {
  if (refused(path)) {
    errno = EACCES;
    return -1;
  }
  static auto real = next<int (*)(const char*)>("remove");
  return real(path);
}
int system(const char*) {
  return -1;  // never runs anything
}
FILE* popen(const char*, const char*) {
  errno = EACCES;
  return nullptr;
}
}

