// Macros and the record file beyond single transcripts: a full macro buffer, an endless macro
// stopped by the interrupt, macros that survive a structure file, and structures that survive
// the record file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/displacement.h"
#include "temp_dir.h"

namespace latix {
namespace {

using Macros = InTempDir;

// Compares whole lines, not substrings, so an output line that repeats the command, such as echo
// 'kept', does not count as the printed text kept.
bool contains(const std::vector<std::string>& output, std::string_view text) {
  return std::find(output.begin(), output.end(), text) != output.end();
}

// Returns the tail that starts at the first line equal to the marker, marker included. Without a
// match both iterators are the end and the result is empty.
std::vector<std::string> from(const std::vector<std::string>& output, std::string_view marker) {
  auto it = std::find(output.begin(), output.end(), marker);
  return {it, output.end()};
}

TEST_F(Macros, AFullBufferDropsTheMacroBeingDefinedAndKeepsTheOthers) {
  // Macro 2 is complete before macro 1 fills the buffer, and macro 3 is defined afterwards.
  // Running 2 and 3 at the end shows that dropping macro 1 neither damages earlier text nor keeps
  // its space occupied.
  std::vector<std::string> lines = {"ndlg", "macr 2", "echo 'kept'", "endm", "macr 1"};
  const std::string body = "echo '" + std::string(66, 'x') + "'";
  for (int i = 0; i < 70; ++i) lines.push_back(body);  // 70 * 75 characters > 4999
  lines.insert(lines.end(), {"endm", "omac 1", "2", "macr 3", "echo 'fits again'", "endm", "3"});
  ScriptFrontEnd fe(lines);
  Engine e(fe, all_commands());
  e.run();
  EXPECT_TRUE(contains(fe.output, "ZVEXMC0162 - Macro-buffer full."));
  EXPECT_TRUE(contains(fe.output, "ZVEXMC0192 - No macro 1 defined."));
  EXPECT_TRUE(contains(fe.output, "kept"));
  EXPECT_TRUE(contains(fe.output, "fits again"));
  // The overflowing macro has to vanish entirely: a truncated macro 1 left defined would fail here
  // even though the message was printed.
  EXPECT_FALSE(e.macros.defined(1));
  EXPECT_LE(e.macros.buffer.size(), static_cast<size_t>(kMacroBufferSize));
}

TEST_F(Macros, TheInterruptStopsAMacroThatNeverEnds) {
  // One macro holds nothing but mvto lines and the other also prints on each pass, so the
  // interrupt has to be noticed with and without output.
  for (const char* body : {"mvto 1", "echo 'again'"}) {
    SCOPED_TRACE(body);
    std::vector<std::string> lines = {"ndlg", "macr 1", body,           "mvto 1",
                                      "endm", "1",      "echo 'usable'"};
    ScriptFrontEnd fe(lines);
    // Has to be set before run(), since nothing else in the script ends the macro.
    fe.interrupt_after_polls = 500;
    Engine e(fe, all_commands());
    e.run();
    EXPECT_TRUE(contains(fe.output, " Interrupted."));
    EXPECT_TRUE(contains(fe.output, "usable"));
    // Stopping must also unwind the macro nesting. The echo after the call shows that the
    // remaining input is still read.
    EXPECT_EQ(e.macro_depth, 0);
  }
}

// A structure file saved with macros, run by a fresh program, lists and runs them as the first
// program did.
TEST_F(Macros, MacrosSavedWithTheStructureListAndRunIdentically) {
  // Both programs run this same list. Its first line prints the marker at which the two
  // transcripts are aligned, so differing setup output before it is ignored. In "1 7 2" the first
  // argument starts at 7 and reaches 8.0, two additions of 0.5, before macro 1 hands it to macro
  // 2; hence the expected "two 8.0".
  const std::vector<std::string> use = {"echo 'mark'", "omac 1", "omac 2", "1 7 2", "2 x"};
  std::vector<std::string> define = {"ndlg",       "z 5 5 5", "at .1 .2 .3 .4 Si 1 2",
                                     "macr 1",     "setc 2",  "echo 'p=%1 c=& atoms=$P-%2'",
                                     "fadd 1 0.5", "dmnz 2",  "2 %1",
                                     "endm",       "macr 2",  "echo 'two %1'",
                                     "endm"};
  std::vector<std::string> first = define;
  first.insert(first.end(), use.begin(), use.end());
  first.push_back("putc saved.lxf");
  ScriptFrontEnd fe1(first);
  Engine e1(fe1, all_commands());
  e1.run();

  // No macr line appears here, so the macros can come only from the file that the first run wrote.
  std::vector<std::string> second = {"get saved", "ndlg"};
  second.insert(second.end(), use.begin(), use.end());
  ScriptFrontEnd fe2(second);
  Engine e2(fe2, all_commands());
  e2.run();
  const auto a = from(fe1.output, "mark"), b = from(fe2.output, "mark");
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(contains(a, "two 8.0"));
  EXPECT_EQ(a, std::vector<std::string>(b.begin(), b.begin() + static_cast<long>(a.size())));
}

// SCFF then LCFF gives back cell, operations, atoms and displacement parameters.
TEST_F(Macros, TheRecordFileKeepsTheStructure) {
  struct Case {
    const char* what;
    std::vector<std::string> setup;
  };
  // The cases differ in where the operations come from: listed one by one, or derived from a
  // symbol. The same comparisons apply to both.
  const Case cases[] = {
      {"operations of their own",
       {"z 7.1 9.3 11.7 81 103.5 111.2", "ae 2", "sy x,y,z", "sy -x,y+1/2,-z+1/2", "sy -x,-y,-z",
        "at .1 .2 .3 .4 Si 1", "at -.3 .25 .75 .4 O 12", "tf Si 1 .021 .034 .047 .004 -.006 .009 8",
        "tf O 12 .01 .01 .01 0 0 0 8"}},
      {"a space group by symbol",
       {"z 10 10 10", "hms 'FD-3M'", "ae 2", "at .125 .125 .125 .3 C 1", "at .5 .5 .5 .3 N 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = c.setup;
    // The first engine is still alive when the second one reads the file, so the script closes it
    // explicitly instead of leaving that to destruction.
    lines.insert(lines.end(), {"open 2 entry.cff", "scff", "clse 2"});
    ScriptFrontEnd fe1(lines);
    Engine e1(fe1, all_commands());
    e1.run();
    ScriptFrontEnd fe2({"open 1 entry.cff", "lcff;"});
    Engine e2(fe2, all_commands());
    e2.run();
    const Structure &a = e1.structures[0], &b = e2.structures[0];
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(a.cell.words()[i], b.cell.words()[i], 1e-4f) << i;
    EXPECT_EQ(a.space_group_number, b.space_group_number);
    // Fatal on a mismatch, because the loop below uses the count of a to index both structures.
    // The atom count is checked the same way.
    ASSERT_EQ(a.op_count, b.op_count);
    for (int k = 1; k <= a.op_count; ++k)
      for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(a.op(k).v[i], b.op(k).v[i], 1e-5f) << k;
    ASSERT_EQ(a.atom_count, b.atom_count);
    // Atoms are numbered from 1; entries 1 and 2 count towards the total but are not compared.
    for (int n = 3; n <= a.atom_count; ++n) {
      SCOPED_TRACE(n);
      const Atom &x = a.atom(n), &y = b.atom(n);
      EXPECT_EQ(x.name, y.name);
      EXPECT_EQ(x.ext, y.ext);
      for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(x.position()[i], y.position()[i], 1e-5f);
      ASSERT_EQ(x.displacement.kind, y.displacement.kind);
      // With kind 0 on both sides there are no components to compare.
      if (x.displacement.kind == 0) continue;
      const auto u = displacement_components(a, n), v = displacement_components(b, n);
      // The allowance is absolute plus relative: a component of 0.04 may differ by 6e-5, while one
      // of zero may differ by only 2e-5.
      for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(u[i], v[i], 2e-5f + 1e-3f * std::fabs(u[i]));
    }
  }
}

}  // namespace
}  // namespace latix
