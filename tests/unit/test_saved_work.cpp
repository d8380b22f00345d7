// The unsaved-work check (the work as the structure file would hold it, set beside the work when
// last saved or loaded) and the indexes that TF and ACIM keep from one line of a structure file
// to the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "temp_dir.h"

namespace {

using latix::Engine;
using latix::ScriptFrontEnd;

// Atoms 1 and 2 (typed into a fresh structure, they take the first slots), then atoms 3 and 4,
// from which TF lines take effect.
const std::vector<std::string> kAtoms = {"z 5 6 7 90 95 90", "at 0 0 0 .1 X 1", "at 0 0 0 .1 X 2",
                                         "at .1 .2 .3 .4 Si 1", "at .3 .2 .1 .4 O 1"};

// A small structure file: atoms, an ellipsoid, a code list, a title.
const std::vector<std::string> kBuild = {
    "t 'Saved'",
    "z 5 6 7 90 95 90",
    "at 0 0 0 .1 X 1",
    "at 0 0 0 .1 X 2",
    "at .1 .2 .3 .4 Si 1",
    "at .3 .2 .1 .4 O 1",
    "tf Si 1 .01 .02 .03 0 0 0 2",
    "aci 3 4",
    "putc 'base'",
};

struct Session {
  std::vector<std::string> output;
  bool unsaved = false, holds_data = false;
};

Session run(std::vector<std::string> lines) {
  ScriptFrontEnd fe(std::move(lines));
  fe.end_with_end_of_input = true;
  Engine e(fe, latix::all_commands());
  e.run();
  return {fe.output, e.changed_since_saved(), e.holds_data()};
}

}  // namespace

// Every kind of edit after loading counts as unsaved work; what changes nothing, a save, and an
// edit taken back do not.
TEST_F(InTempDir, EditsAfterLoadingCountAsUnsavedWork) {
  run(kBuild);
  struct Case {
    std::vector<std::string> lines;
    bool unsaved;
  };
  const std::vector<Case> cases = {
      {{}, false},
      {{"echo 'nothing changes'", "ofn"}, false},
      {{"t 'Other'"}, true},
      {{"z 5 6 7.5 90 95 90"}, true},
      {{"at .5 .5 .5 .4 Na 1"}, true},
      {{"n O 2 4"}, true},
      {{"r .7 3 4"}, true},
      {{"tf O 1 .01 .02 .03 0 0 0 2"}, true},
      {{"ltf alle"}, true},
      {{"aci 4 4 ; acim 3"}, false},  // both codes are in the list already
      {{"acim 465501"}, true},
      {{"en 1"}, true},
      {{"cc"}, true},
      {{"tzur .1 0 0"}, true},
      {{"dela 4 4"}, true},
      {{"t 'Other'", "t 'Saved'"}, false},  // taken back
      {{"t 'Other'", "putc 'again'"}, false},
      {{"t 'Other'", "putc 'again'", "at .5 .5 .5 .4 Na 1"}, true},
      {{"t 'Other'", "get 'base'"}, false},  // what a file built counts as loaded
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"get 'base'"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    const Session s = run(lines);
    EXPECT_EQ(s.unsaved, c.unsaved) << (c.lines.empty() ? "" : c.lines.front());
    EXPECT_TRUE(s.holds_data);
  }
}

// Before anything is loaded, only work on the fresh structures counts.
TEST_F(InTempDir, FreshWorkCountsUntilSaved) {
  EXPECT_FALSE(run({}).unsaved);
  EXPECT_FALSE(run({}).holds_data);
  EXPECT_FALSE(run({"echo 'x'"}).holds_data);
  const Session typed = run({"at .1 .2 .3 .4 Si 1"});
  EXPECT_TRUE(typed.unsaved);
  EXPECT_TRUE(typed.holds_data);
  EXPECT_FALSE(run({"at .1 .2 .3 .4 Si 1", "putc 'x'"}).unsaved);
  EXPECT_TRUE(run({"at .1 .2 .3 .4 Si 1", "putc 'x'"}).holds_data);
}

// TF lines that follow each other share one index of the atoms by Name and ext; any other
// command between them (a rename, an atom appended) makes the next TF look afresh.
TEST_F(InTempDir, TfLinesSeeAtomsRenamedOrAddedBetweenThem) {
  auto ellipsoids = [](std::vector<std::string> lines) {
    ScriptFrontEnd fe(std::move(lines));
    Engine e(fe, latix::all_commands());
    e.run();
    std::string held;
    for (int n = 3; n <= e.current().atom_count; ++n)
      held += e.current().atom(n).displacement.kind == 8 ? '1' : '0';
    return held;
  };
  std::vector<std::string> atoms = kAtoms;
  atoms.emplace_back("at .3 .3 .1 .4 O 2");
  struct Case {
    std::vector<std::string> lines;
    std::string held;
  };
  const std::vector<Case> cases = {
      {{"tf Si 1 .01 .02 .03 0 0 0 2", "tf O 2 .01 .02 .03 0 0 0 2"}, "101"},
      {{"tf Si 1 .01 .02 .03 0 0 0 2", "n Si 1 5", "tf Si 1 .01 .02 .03 0 0 0 2"}, "101"},
      {{"tf O 1 .01 .02 .03 0 0 0 2", "n O 1 5", "tf O 1 .01 .02 .03 0 0 0 2"}, "011"},
      {{"tf O 1 .01 .02 .03 0 0 0 2", "at .4 .4 .4 .4 O 1", "tf O 1 .01 .02 .03 0 0 0 2"}, "0101"},
      {{"tf O 2 .01 .02 .03 0 0 0 2", "n O 2 3", "tf O 2 .01 .02 .03 0 0 0 2"}, "101"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = atoms;
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(ellipsoids(lines), c.held) << c.lines[1];
  }
}

// ACIM lines that follow each other share one index of the codes of the set; a code erased or
// a list emptied between them can be added again.
TEST_F(InTempDir, AcimLinesSeeCodesRemovedBetweenThem) {
  auto codes = [](std::vector<std::string> lines) {
    ScriptFrontEnd fe(std::move(lines));
    Engine e(fe, latix::all_commands());
    e.run();
    std::string list;
    for (int32_t c : e.current().codes) list += latix::code_text(c) + " ";
    return list;
  };
  std::vector<std::string> atoms = kAtoms;
  atoms.emplace_back("sy 'x, y, z'");
  struct Case {
    std::vector<std::string> lines;
    std::string list;
  };
  const std::vector<Case> cases = {
      {{"acim 3 4 3", "acim 4 3"}, "355501 455501 "},
      {{"acim 3 4", "en 1", "acim 3"}, "455501 355501 "},
      {{"acim 3 4", "cc", "acim 4 3"}, "455501 355501 "},
      {{"acim 3", "sci 3", "acim 3 4"}, "355501 455501 "},
      {{"acim 3 -4", "acim 4 3 365501"}, "355501 455501 365501 "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = atoms;
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(codes(lines), c.list) << c.lines[1];
  }
}
