// The README's sessions run as a newcomer types them, without an error line, and give the
// answers the README promises.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "temp_dir.h"

namespace {

// The indented lines of the first example block after the line that starts with `heading`,
// without their explanations (which follow after two or more blanks).
std::vector<std::string> readme_block(const std::string& heading, int skip_blocks = 0) {
  std::ifstream in(LATIX_SOURCE_DIR "/README.md");
  std::vector<std::string> lines;
  std::string line;
  bool in_block = false;
  while (std::getline(in, line)) {
    if (line.rfind(heading, 0) == 0) {
      in_block = true;
      continue;
    }
    if (!in_block) continue;
    if (line.rfind("    ", 0) != 0) {
      if (!lines.empty() && skip_blocks-- == 0) break;
      if (!lines.empty()) lines.clear();
      continue;
    }
    std::string command = line.substr(4);
    const size_t gap = command.find("  ");
    lines.push_back(command.substr(0, gap));
  }
  return lines;
}

void expect_no_error_line(const std::vector<std::string>& output) {
  for (const std::string& out : output) {
    EXPECT_TRUE(out.rfind("ZV", 0) != 0 || out.rfind("ZVHMS0230", 0) == 0) << out;
    EXPECT_EQ(out.find("**** Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("No such command"), std::string::npos) << out;
    EXPECT_EQ(out.find("not available"), std::string::npos) << out;
  }
}

}  // namespace

TEST_F(InTempDir, ReadmeSessionRunsWithoutAnErrorLine) {
  const std::vector<std::string> session = readme_block("What a crystallographer can do now");
  ASSERT_GE(session.size(), 8u);
  latix::ScriptFrontEnd fe(session);
  latix::Engine e(fe, latix::all_commands());
  e.run();
  expect_no_error_line(fe.output);
  // The table around the silicon atom: its four Si neighbours, not the reserved ORGN slot.
  size_t distances = 0;
  for (const std::string& out : fe.output) {
    if (out.rfind("I    = ", 0) != 0) continue;
    ++distances;
    EXPECT_NE(out.find("= 2.3513 A    I Si  1"), std::string::npos) << out;
  }
  EXPECT_EQ(distances, 4u);
}

// "First steps": the file named after build/latix, then the typed lines.
TEST_F(InTempDir, ReadmeFirstStepsDrawTheMolecule) {
  const std::vector<std::string> start = readme_block("## First steps");
  ASSERT_EQ(start.size(), 1u);
  const std::string program = "build/latix ";
  ASSERT_EQ(start[0].rfind(program, 0), 0u) << start[0];
  const std::string file = std::string(LATIX_SOURCE_DIR) + "/" + start[0].substr(program.size());
  const std::vector<std::string> typed = readme_block("## First steps", 1);
  ASSERT_EQ(typed.size(), 4u);
  EXPECT_EQ(typed.front(), "fm;");
  latix::ScriptFrontEnd fe(typed);
  fe.end_with_end_of_input = true;
  latix::Engine e(fe, latix::all_commands(), file);
  e.run();
  expect_no_error_line(fe.output);
  bool read = false, grown = false;
  for (const std::string& out : fe.output) {
    read = read || out == " Data block 2222274: 38 atoms, 20 with anisotropic parameters.";
    grown = grown || out.find("Residues found") != std::string::npos;
  }
  EXPECT_TRUE(read);
  EXPECT_TRUE(grown);
  EXPECT_EQ(e.settings.ortp, 1);
}
