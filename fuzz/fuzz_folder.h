// Both fuzz targets run in a folder of their own: $LATIX_FUZZ_DIR (created), else a new folder
// in /tmp. Give the corpus folders as absolute paths; crash inputs are written into it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline void enter_fuzz_folder() {
  std::string dir;
  if (const char* given = std::getenv("LATIX_FUZZ_DIR")) {
    dir = given;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
  } else {
    char made[] = "/tmp/latix-fuzz-XXXXXX";
    if (::mkdtemp(made) == nullptr) std::abort();
    dir = made;
  }
  if (::chdir(dir.c_str()) != 0) std::abort();
}

// Each input starts in an empty folder (a start-up file written by one input would run before
// the next); the crash inputs libFuzzer writes there stay.
inline void empty_fuzz_folder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec))
    if (entry.path().filename().string().rfind("crash-", 0) != 0)
      std::filesystem::remove_all(entry.path(), ec);
}
