// A test fixture that runs each test in a fresh, empty working directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// SetUp remembers the previous working directory and TearDown returns there before deleting the
// temporary one, so tests can use plain relative file names.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("latix-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

 public:
  // Reads a whole file, relative to the current directory; one that cannot be opened gives an
  // empty string.
  static std::string slurp(const std::string& name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 protected:
  std::filesystem::path dir_, old_;
};
