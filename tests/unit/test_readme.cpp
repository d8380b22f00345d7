// The README's session runs as a newcomer types it, without an error line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "temp_dir.h"

namespace {

// The indented example lines after "What a crystallographer can do now", without their
// explanations (which follow after two or more blanks).
std::vector<std::string> readme_session() {
  std::ifstream in(LATIX_SOURCE_DIR "/README.md");
  std::vector<std::string> lines;
  std::string line;
  bool in_block = false;
  while (std::getline(in, line)) {
    if (line.rfind("What a crystallographer can do now", 0) == 0) {
      in_block = true;
      continue;
    }
    if (!in_block) continue;
    if (line.rfind("    ", 0) != 0) {
      if (!lines.empty()) break;
      continue;
    }
    std::string command = line.substr(4);
    const size_t gap = command.find("  ");
    lines.push_back(command.substr(0, gap));
  }
  return lines;
}

}  // namespace

TEST_F(InTempDir, ReadmeSessionRunsWithoutAnErrorLine) {
  const std::vector<std::string> session = readme_session();
  ASSERT_GE(session.size(), 8u);
  latix::ScriptFrontEnd fe(session);
  latix::Engine e(fe);
  e.run();
  for (const std::string& out : fe.output) {
    EXPECT_TRUE(out.rfind("ZV", 0) != 0 || out.rfind("ZVHMS0230", 0) == 0) << out;
    EXPECT_EQ(out.find("**** Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("No such command"), std::string::npos) << out;
    EXPECT_EQ(out.find("not available"), std::string::npos) << out;
  }
}
