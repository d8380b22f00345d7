// Start-up, limits and the ways the program ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "temp_dir.h"

using latix::Engine;
using latix::Extent;
using latix::PenColour;
using latix::Primitive;
using latix::ScriptFrontEnd;
namespace fs = std::filesystem;

// The front end is given no script lines, so run() goes through start-up, meets the end of its
// input and returns 0. The first three primitives are checked by position, so sending anything
// ahead of them fails the test.
TEST_F(InTempDir, StartUpSendsExtentThenDeviceStartThenPen) {
  ScriptFrontEnd fe;
  Engine e(fe, latix::all_commands());
  EXPECT_EQ(e.run(), 0);
  ASSERT_GE(fe.primitives.size(), 3u);
  EXPECT_EQ(fe.primitives[0].kind, Primitive::kUserExtent);
  const Extent* extent = fe.primitives[0].get<Extent>();
  ASSERT_NE(extent, nullptr);
  EXPECT_FLOAT_EQ(extent->cm_x, 24.0f);
  EXPECT_FLOAT_EQ(extent->cm_y, 24.0f);
  EXPECT_EQ(fe.primitives[1].kind, Primitive::kDeviceStart);
  EXPECT_EQ(fe.primitives[2].kind, Primitive::kColour);
  ASSERT_NE(fe.primitives[2].get<PenColour>(), nullptr);
  EXPECT_EQ(fe.primitives[2].get<PenColour>()->pen, 15);
  // The comparison is with the whole output: with nothing typed, the prompt is the only line
  // written.
  EXPECT_EQ(fe.output, std::vector<std::string>({"1>"}));
}

TEST_F(InTempDir, TheHundredthErrorEndsTheProgram) {
  // One line more than the limit. Errors 1 to 99 print their own message, the 100th gives the exit
  // line, and because that line is the last output, the 101st command never ran.
  std::vector<std::string> lines(101, "f 0");
  ScriptFrontEnd fe(lines);
  Engine e(fe, latix::all_commands());
  e.run();
  int reported = 0;
  for (const std::string& l : fe.output) reported += l == "ZVMAIN 690 - One number out of range.";
  EXPECT_EQ(reported, 99);
  EXPECT_EQ(fe.output.back(), "ZVERR0119 - Too many errors. Exit.");
}

TEST_F(InTempDir, HundredEmptyReadsEndTheProgram) {
  // 120 empty entries are 20 more than the hundred in the test's name, so the run has to end
  // before the script is used up.
  std::vector<std::string> lines{"ndlg"};
  for (int i = 0; i < 120; ++i) lines.emplace_back(";");
  ScriptFrontEnd fe(lines);
  Engine e(fe, latix::all_commands());
  e.run();
  // The size is unsigned: without this check, a shorter output would make size() - 20 wrap round
  // to a huge index.
  ASSERT_GE(fe.output.size(), 20u);
  for (size_t i = fe.output.size() - 20; i < fe.output.size(); ++i)
    EXPECT_EQ(fe.output[i], " LXMAIN2370 - Too much blank lines.");
}

TEST_F(InTempDir, EndOfInputOnTheCommandLineEndsWithTheEndOfFileLine) {
  ScriptFrontEnd fe({"echo 'x'"});
  // Has to be set before run(), which reads the whole script in one call. The single echo is the
  // one line counted in the closing message.
  fe.end_with_end_of_input = true;
  Engine e(fe, latix::all_commands());
  EXPECT_EQ(e.run(), 0);
  EXPECT_EQ(fe.output.back(), " *************** End of file.     1 lines read. ***************");
}

TEST_F(InTempDir, SettingsFileRunsBeforeTheArgumentFile) {
  // Both streams are temporaries, destroyed at the end of their statement, so the files are
  // complete on disk before the engine looks for them.
  std::ofstream("LATIX.STP") << "echo 'settings'\n";
  std::ofstream("start.lxf") << "echo 'argument'\n";
  ScriptFrontEnd fe;
  // The argument is given without its extension; the file it finds is start.lxf.
  Engine e(fe, latix::all_commands(), "start");
  e.run();
  std::vector<std::string> echoed;
  for (const std::string& l : fe.output)
    if (l == "settings" || l == "argument") echoed.push_back(l);
  EXPECT_EQ(echoed, std::vector<std::string>({"settings", "argument"}));
}

TEST_F(InTempDir, InterruptAbandonsTheCommandFile) {
  {
    // The enclosing block closes the file before the engine reads it.
    std::ofstream f("long.lxf");
    for (int i = 0; i < 50; ++i) f << "echo 'line'\n";
  }
  ScriptFrontEnd fe({"get long", "echo 'back'"});
  fe.interrupt_after_polls = 5;
  Engine e(fe, latix::all_commands());
  e.run();
  int lines = 0;
  for (const std::string& l : fe.output) lines += l == "line";
  EXPECT_EQ(lines, 4);  // polls before the 1st..4th line, the 5th interrupts
  // The echo typed after the GET still runs, so the interrupt drops the rest of the file but not
  // the command line. One more line follows the echo, hence the index of size() - 2.
  EXPECT_EQ(fe.output[fe.output.size() - 2], "back");
  EXPECT_NE(std::find(fe.output.begin(), fe.output.end(), " Interrupted."), fe.output.end());
}

// Command files end, blank and comment lines in them, and an open quote typed at the
// keyboard: none of these may end the program or swallow the commands that follow.
// END and QUIT in a command file: a front end that keeps the program running (the desktop
// program with unsaved work) gets the command line back, the rest of the file unread; END typed
// at the command line is not asked about.
TEST_F(InTempDir, EndInACommandFileAsksTheFrontEnd) {
  struct Keeping : ScriptFrontEnd {
    using ScriptFrontEnd::ScriptFrontEnd;
    int asked = 0;
    // Returning false keeps the program running; the counter shows how often the engine asked.
    bool end_from_file() override {
      ++asked;
      return false;
    }
  };
  for (const char* word : {"end", "quit"}) {
    SCOPED_TRACE(word);
    std::ofstream(std::string(word) + ".lxf") << "echo 'before'\n" << word << "\necho 'after'\n";
    Keeping fe({std::string("get ") + word, "echo 'typed'", "end", "echo 'never'"});
    Engine e(fe, latix::all_commands());
    EXPECT_EQ(e.run(), 0);
    // Two ends are met, one in the file and one typed, but only the first may ask.
    EXPECT_EQ(fe.asked, 1);
    std::vector<std::string> echoed;
    for (const std::string& l : fe.output)
      if (l == "before" || l == "after" || l == "typed" || l == "never") echoed.push_back(l);
    // 'after' is missing because the rest of the file is dropped, 'never' because the typed END
    // does stop the run.
    EXPECT_EQ(echoed, std::vector<std::string>({"before", "typed"}));
  }
  // The console's answer: a run driven by a file ends at its END.
  std::ofstream("plain.lxf") << "end\necho 'after'\n";
  ScriptFrontEnd fe({"get plain", "echo 'typed'"});
  Engine e(fe, latix::all_commands());
  e.run();
  EXPECT_EQ(std::find(fe.output.begin(), fe.output.end(), "typed"), fe.output.end());
}

TEST_F(InTempDir, FinishedCommandFilesAndTheirBlankLinesNeverEndTheProgram) {
  std::ofstream("small.lxf") << "echo 'small'\n";
  {
    std::ofstream f("blank.lxf");
    // Each run of 150 is longer than the hundred empty reads that end the program at the command
    // line, so counting blank or comment lines of a file would stop it before the last echo.
    for (int i = 0; i < 150; ++i) f << "\n";
    for (int i = 0; i < 150; ++i) f << "! a comment\n";
    f << "echo 'after blanks'\n";
  }
  // Eight finished files come before the ninth GET, so a file that stayed open after its last line
  // would use up units here.
  std::vector<std::string> lines(8, "get small");
  lines.push_back("get blank");
  lines.push_back("echo 'alive'");
  ScriptFrontEnd fe(lines);
  Engine e(fe, latix::all_commands());
  e.run();
  EXPECT_EQ(std::count(fe.output.begin(), fe.output.end(), "small"), 8);
  EXPECT_NE(std::find(fe.output.begin(), fe.output.end(), "after blanks"), fe.output.end());
  EXPECT_EQ(fe.output[fe.output.size() - 2], "alive");
}

TEST_F(InTempDir, OpenQuoteTypedAtTheKeyboardEndsWithItsLine) {
  ScriptFrontEnd fe({"echo 'abc", "echo 'next'"});
  Engine e(fe, latix::all_commands());
  e.run();
  EXPECT_NE(std::find(fe.output.begin(), fe.output.end(), " Missing closing quote."),
            fe.output.end());
  // The text typed before the missing quote is still echoed, and the next line runs as a command
  // of its own.
  EXPECT_NE(std::find(fe.output.begin(), fe.output.end(), "abc"), fe.output.end());
  EXPECT_EQ(fe.output[fe.output.size() - 2], "next");
}

TEST_F(InTempDir, QuitWhileWaitingFlushesOpenFiles) {
  // The front end quits (end of the script) while the log and a written unit are open.
  ScriptFrontEnd fe({"log 8", "session.log", "echo 'kept'", "oopn"});
  Engine e(fe, latix::all_commands());
  EXPECT_EQ(e.run(), 0);
  // The log is read while the engine still exists, so run() itself must have written it out, not
  // the destructor.
  std::string log = slurp("session.log");
  EXPECT_NE(log.find("kept\n"), std::string::npos);
  EXPECT_NE(log.find("Files open:   5   6   8"), std::string::npos);
}

TEST_F(InTempDir, RestartResetsSettingsButNotProgramWideValues) {
  ScriptFrontEnd fe({"bsn 4", "ns 2", "rstr 1"});
  Engine e(fe, latix::all_commands());
  e.run();
  // BSN was set to 4 and reads 2 after the restart, whereas the current structure stays the one
  // chosen by NS.
  EXPECT_EQ(e.settings.bsn, 2);
  EXPECT_EQ(e.cur, 2);
  EXPECT_FLOAT_EQ(e.settings.field_width, 24.0f);
  EXPECT_EQ(e.style_blocks[0].outline_colour, 15);
}

TEST_F(InTempDir, TooManyOpenUnitsAndNoFreeCommandUnit) {
  std::vector<std::string> lines;
  // Ten units are asked for and two are refused: eight fit beside units 5 and 6, which makes ten
  // entries in the table.
  for (int u = 30; u < 40; ++u) {
    lines.push_back("open " + std::to_string(u));
    lines.push_back("u" + std::to_string(u) + ".txt");
  }
  ScriptFrontEnd fe(lines);
  Engine e(fe, latix::all_commands());
  e.run();
  int full = 0;
  for (const std::string& l : fe.output) full += l == "ZVEAEH0240 - Table for open files full.";
  EXPECT_EQ(full, 2);
  EXPECT_EQ(e.units.open, std::vector<int>({5, 6}));  // all closed at the end
}
