// The command table built from the modules' rows: the 579 names with their codes in HELP
// order (tests/data/command_table.txt holds the list as users and files know it), each row in
// the module its code names, no name twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "commands/command_table.h"

namespace {

TEST(CommandTable, RowsGiveTheKnownNamesAndCodesInOrder) {
  std::ifstream in(LATIX_TEST_DATA_DIR "/command_table.txt");
  ASSERT_TRUE(in) << "missing tests/data/command_table.txt";
  const auto& rows = latix::command_rows();
  ASSERT_EQ(rows.size(), static_cast<size_t>(latix::kCommandCount));
  int code = 0;
  std::string name;
  size_t i = 0;
  for (; in >> code >> name; ++i) {
    ASSERT_LT(i, rows.size());
    EXPECT_EQ(rows[i]->name, name) << "row " << i;
    EXPECT_EQ(rows[i]->code, code) << name;
  }
  EXPECT_EQ(i, rows.size());
}

TEST(CommandTable, EachRowBelongsToItsModuleAndEachNameIsFoundOnce) {
  std::set<std::string_view> names;
  for (const latix::ModuleRows* m : latix::command_modules()) {
    for (const latix::CommandRow& r : m->rows) {
      EXPECT_EQ(r.module(), m->module) << r.name;
      EXPECT_TRUE(names.insert(r.name).second) << r.name << " twice";
      EXPECT_EQ(latix::find_command(r.name), &r);
      EXPECT_FALSE(r.run && r.flow) << r.name;
    }
  }
  EXPECT_EQ(latix::find_command("ACI "), latix::find_command("ACI"));
  EXPECT_EQ(latix::find_command("ACIX"), nullptr);
}

}  // namespace

#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "temp_dir.h"

// HELP NAME shows what a command reads; that text must be what the command really asks for.
// Each command runs once in a fresh program whose input then ends; its first reader call (after
// the command name) gives the types and the prompt.
TEST_F(InTempDir, HelpOfEveryBuiltCommandMatchesItsFirstReaderCall) {
  for (const latix::CommandRow* row : latix::command_rows()) {
    if (!row->available()) continue;
    // HELP reads a name only when one follows it.
    latix::ScriptFrontEnd fe({std::string(row->name) + (row->name == "HELP" ? " cc" : "")});
    latix::Engine e(fe, latix::all_commands());
    bool name_read = false, seen = false;
    std::string types, prompt;
    e.read_observer = [&](std::string_view t, std::string_view p) {
      if (!name_read) {
        name_read = true;  // the command name itself
        return;
      }
      if (seen) return;
      seen = true;
      const bool nothing = t == "E" || (t == "AR" && p.size() >= 2 && p[p.size() - 2] == '>');
      if (!nothing) {
        types = t;
        prompt = p;
      }
    };
    e.run();
    EXPECT_EQ(row->help.types, types) << row->name;
    EXPECT_EQ(row->help.prompt, prompt) << row->name;
    EXPECT_FALSE(row->help.purpose.empty()) << row->name;
  }
}

// An engine knows only the commands of the set it is given: it runs their rows, answers for a
// row without a handler through the set, and runs the set's structure passes for each structure.
namespace own_set {

int runs = 0, unavailable = 0, set_ups = 0;
void count_run(latix::Engine&) {
  ++runs;
}
constexpr latix::CommandRow kRows[] = {{"ONE", 1, count_run}, {"TWO", 2}};
const latix::CommandRow* find(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (const latix::CommandRow& r : kRows)
    if (r.name == name) return &r;
  return nullptr;
}
bool names(std::string_view word) {
  return find(word) != nullptr;
}
void not_available(latix::Engine& e) {
  ++unavailable;
  e.abort_silently();
}
void set_up(latix::Engine&) {
  ++set_ups;
}
bool no_more(latix::Engine&) {
  return false;
}

TEST(CommandSet, TheEngineRunsTheCommandsAndPassesOfItsOwnSet) {
  const latix::CommandSet set{find, names, not_available, set_up, no_more, no_more};
  latix::ScriptFrontEnd fe({"one", "two", "aci", "one"});
  latix::Engine e(fe, set);
  e.run();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(unavailable, 1);
  EXPECT_EQ(set_ups, 2);  // both structures at start
  EXPECT_EQ(std::count_if(fe.output.begin(), fe.output.end(),
                          [](const std::string& l) { return l.find("No such command") != l.npos; }),
            1);
}

}  // namespace own_set
