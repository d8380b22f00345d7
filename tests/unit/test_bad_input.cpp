// Whatever is typed leaves the engine usable: random lines built from command names, numbers,
// quotes, separators and comment marks run to the end without a crash or a hang (the sanitizer
// build runs this too).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string random_line(std::mt19937& rng) {
  static const char* pieces[] = {" ",  ",",   ",,",    "*",           ";",          "/",     "=",
                                 "(",  ")",   "!",     "'",           "''",         "-",     "+",
                                 ".",  "E",   "1",     "99999999999", "1/0",        "1E39",  "0.5",
                                 "-7", "abc", "ZZZZZ", "\t",          "2147483648", "1.2.3", "3"};
  // Commands that would end the program, wait on files or restart are left out.
  static const std::vector<std::string> skip = {
      "END",  "QUIT", "RSTR", "EAE",  "GET", "IMP",  "OPEN", "LOG",  "PROT", "HPGL",
      "PXLG", "INIT", "RGS",  "LCFF", "Y",   "SCFF", "PUT",  "PUTC", "SRGS", "PUKC"};
  std::string line;
  std::uniform_int_distribution<int> cmd(0, latix::kCommandCount - 1),
      piece(0, std::size(pieces) - 1), len(0, 8);
  std::string name(latix::command_rows()[static_cast<size_t>(cmd(rng))]->name);
  if (std::find(skip.begin(), skip.end(), name) == skip.end()) line = name;
  for (int i = len(rng); i > 0; --i) line += std::string(" ") + pieces[piece(rng)];
  return line.substr(0, 80);
}

}  // namespace

TEST(BadInput, RandomLinesNeverBreakTheEngine) {
  fs::path dir = fs::temp_directory_path() / ("latix-bad-input-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path old = fs::current_path();
  fs::current_path(dir);
  std::mt19937 rng(20261215);
  for (int run = 0; run < 20; ++run) {
    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i) lines.push_back(random_line(rng));
    lines.push_back("echo 'alive'");
    lines.push_back("!");
    lines.push_back("echo 'alive'");
    latix::ScriptFrontEnd fe(lines);
    latix::Engine e(fe, latix::all_commands());
    EXPECT_EQ(e.run(), 0);
    EXPECT_FALSE(fe.output.empty());
  }
  fs::current_path(old);
  fs::remove_all(dir);
}

namespace {
using FoundByFuzzing = InTempDir;
}

// The minimal inputs of faults the fuzz target found; each run must come to its end.
TEST_F(FoundByFuzzing, EachRunEnds) {
  const std::vector<std::vector<std::string>> cases = {
      // A command file that the copy of the lines read writes into grew with every line read.
      {"prot 9", "copy.lxf", "echo 'a'", "get copy"},
      // An empty text became a word through a copy from no characters at all.
      {"z 5.64 5.64 5.64", "rg 225", "tug 0"},
  };
  for (const auto& lines : cases) {
    SCOPED_TRACE(lines.front());
    latix::ScriptFrontEnd fe(lines);
    fe.end_with_end_of_input = true;
    latix::Engine e(fe, latix::all_commands());
    EXPECT_EQ(e.run(), 0);
  }
}

// Integers at their boundaries in the commands that use them as numbers of things: each run
// ends normally (the sanitizer build checks that no value overflows or indexes out of range).
TEST_F(FoundByFuzzing, IntegersAtTheirBoundariesAreChecked) {
  const char* const commands[] = {
      "st % 1 0 0 1", "st 2 %",       "ca 'Si' 1 %", "ca 'Si' % 1",          "frbn % 3 3",
      "frbn 1 % 3",   "epar % 1",     "epar 1 %",    "rfrb .5 % 1",          "qae %",
      "tug %",        "spug % 1 4 0", "spug 225 %",  "spug 225 1 %",         "sgog % 1",
      "sgog 225 1 %", "oawy % 5",     "oawy 1 %",    "tim % 0 0 0 1 0 0 0 1"};
  const char* const values[] = {"0", "-1", "9999", "10000", "-2147483648", "2147483647"};
  for (const char* command : commands) {
    for (const char* value : values) {
      std::string line = command;
      line.replace(line.find('%'), 1, value);
      SCOPED_TRACE(line);
      latix::ScriptFrontEnd fe({"z 5 5 5", "sy x,y,z", "at .1 .2 .3 .4 Si 1 2", line});
      fe.end_with_end_of_input = true;
      latix::Engine e(fe, latix::all_commands());
      EXPECT_EQ(e.run(), 0);
    }
  }
}

// Every command with integers at their boundaries in every position, on a small structure with
// codes: each run ends normally (the sanitizer build checks that no value indexes out of range
// or overflows). Commands that end the program, restart it, or wait on files are left out.
TEST_F(FoundByFuzzing, EveryCommandTakesBoundaryIntegers) {
  static const std::vector<std::string_view> skip = {
      "END",  "QUIT", "RSTR", "EAE",  "GET", "IMP",  "OPEN", "LOG",  "PROT", "HPGL",
      "PXLG", "INIT", "RGS",  "LCFF", "Y",   "SCFF", "PUT",  "PUTC", "SRGS", "PUKC"};
  const char* const values[] = {"0", "-1", "9999", "10000", "-2147483648", "2147483647"};
  for (const latix::CommandRow* row : latix::command_rows()) {
    if (!row->available() || std::find(skip.begin(), skip.end(), row->name) != skip.end()) continue;
    const std::string name(row->name);
    SCOPED_TRACE(name);
    std::vector<std::string> lines = {"z 5 6 7 90 100 90",     "sy -x,y+1/2,-z",       "ae 0",
                                      "at .1 .2 .3 .4 Si 1 2", "at .3 .2 .1 .4 O 1 2", "aci 1 2",
                                      "aci 10000 20000"};
    for (const char* v : values) {
      const std::string s(v);
      for (const std::string& args : {s, "1 " + s, "1 2 " + s, s + " " + s + " " + s + " " + s})
        lines.push_back(name + " " + args);
      lines.push_back(";");
    }
    latix::ScriptFrontEnd fe(lines);
    fe.end_with_end_of_input = true;
    latix::Engine e(fe, latix::all_commands());
    EXPECT_EQ(e.run(), 0);
  }
}

// A chain search over many steps ends with a bounded list.
TEST_F(FoundByFuzzing, LongChainSearchesEndWithABoundedList) {
  latix::ScriptFrontEnd fe({"sgog 139 2 8 5", "spug 225 1 8 1"});
  fe.end_with_end_of_input = true;
  latix::Engine e(fe, latix::all_commands());
  EXPECT_EQ(e.run(), 0);
  EXPECT_NE(std::find(fe.output.begin(), fe.output.end(), "The list ends after 999 chains."),
            fe.output.end());
}

// A cell search over a degenerate cell writes six million honest lines; the interrupt must stop
// it within a few of them, and the next line runs.
TEST_F(FoundByFuzzing, TheInterruptStopsACellSearchThatWritesMillionsOfLines) {
  latix::ScriptFrontEnd fe({"ndlg", "z 4 4 4", "sy x,y,z", "at 0 0 0 .1 Cu 1", "spst 1",
                            "szat .1 .1", "at 0 0 0 .1 Cu 1", "szat .1 .1 .1 1 1 1",
                            "sza 5.657 5.657 4 90 9 .1 1 1 1", "sza 5.657 5.657 4 90 90 90",
                            "echo 'usable'"});
  fe.interrupt_after_polls = 300;  // during the second search
  latix::Engine e(fe, latix::all_commands());
  e.run();
  const auto results = std::count_if(fe.output.begin(), fe.output.end(), [](const std::string& l) {
    return l.rfind("Result:", 0) == 0;
  });
  EXPECT_GT(results, 0);
  EXPECT_LT(results, 100000);  // of 6 million
  EXPECT_NE(std::find(fe.output.begin(), fe.output.end(), "usable"), fe.output.end());
}
