// The modules whose rows make the command table, and the table built from them.
#include <algorithm>
#include <array>
#include <unordered_map>

#include "commands/calls.h"
#include "commands/command_table.h"
#include "commands/handlers.h"
#include "commands/module_rows.h"
#include "engine/engine.h"

namespace latix {

// One line per built module; the rows of the others are in unbuilt_modules.cpp.
extern const ModuleRows kGeneralModule, kCodeListModule, kGenerationModule, kPlotListModule,
    kLatticeTypeModule, kPointModule, kViewModule, kStructureOutputModule, kCellModule,
    kSymmetryInputModule, kSymmetryOutputModule, kSortingModule, kSymmetryCompletionModule,
    kSpaceGroupSymbolModule, kStructureFileModule, kDistanceTableModule, kAtomEntryModule,
    kSymmetryTableModule, kUnitNameModule, kBondPairModule, kExtendedSymbolModule, kPlotModule,
    kDirectionListModule, kSwitchModule, kInitModule, kDeterminationModule, kLogModule, kRriModule,
    kStructureSwitchModule, kAtomDrawingModule, kDrawingAreaModule, kPlotCommandModule,
    kSymmetryCopiesModule, kCellPositionsModule, kSubgroupModule, kWyckoffModule,
    kDisplacementModule, kGroupModule, kPointerEditModule, kMeasureModule, kCifModule, kShelxModule,
    kPlaneModule, kComparisonModule, kBondValenceModule, kGeometryModule, kMacroModule,
    kBestPlaneModule, kMinOverlapModule, kCellOutlineModule, kMoleculeFinderModule,
    kSymmetrySearchModule;
// The result must refer to storage that lasts as long as the program, because make_modules keeps
// the addresses of its elements.
std::span<const ModuleRows> unbuilt_modules();

namespace {

// Collects pointers to the module entries, not copies: first the built modules as listed here,
// then the unbuilt ones, all put in order of module number. A module declared above but left out
// of this list compiles, yet its commands do not reach the table.
std::vector<const ModuleRows*> make_modules() {
  std::vector<const ModuleRows*> m = {&kGeneralModule,
                                      &kCodeListModule,
                                      &kGenerationModule,
                                      &kPlotListModule,
                                      &kLatticeTypeModule,
                                      &kPointModule,
                                      &kViewModule,
                                      &kStructureOutputModule,
                                      &kCellModule,
                                      &kSymmetryInputModule,
                                      &kSymmetryOutputModule,
                                      &kSortingModule,
                                      &kSymmetryCompletionModule,
                                      &kSpaceGroupSymbolModule,
                                      &kStructureFileModule,
                                      &kDistanceTableModule,
                                      &kAtomEntryModule,
                                      &kSymmetryTableModule,
                                      &kUnitNameModule,
                                      &kBondPairModule,
                                      &kExtendedSymbolModule,
                                      &kPlotModule,
                                      &kDirectionListModule,
                                      &kSwitchModule,
                                      &kInitModule,
                                      &kDeterminationModule,
                                      &kLogModule,
                                      &kRriModule,
                                      &kStructureSwitchModule,
                                      &kAtomDrawingModule,
                                      &kDrawingAreaModule,
                                      &kPlotCommandModule,
                                      &kSymmetryCopiesModule,
                                      &kCellPositionsModule,
                                      &kSubgroupModule,
                                      &kWyckoffModule,
                                      &kDisplacementModule,
                                      &kGroupModule,
                                      &kPointerEditModule,
                                      &kMeasureModule,
                                      &kCifModule,
                                      &kShelxModule,
                                      &kPlaneModule,
                                      &kComparisonModule,
                                      &kBondValenceModule,
                                      &kGeometryModule,
                                      &kMacroModule,
                                      &kBestPlaneModule,
                                      &kMinOverlapModule,
                                      &kCellOutlineModule,
                                      &kMoleculeFinderModule,
                                      &kSymmetrySearchModule};
  // The loop variable has to stay a reference, since the address of a copy would dangle after each
  // pass.
  for (const ModuleRows& u : unbuilt_modules()) m.push_back(&u);
  // The sort is stable, so where a built and an unbuilt entry share a module number, the built one
  // stays in front. The order of the list above therefore matters only between entries with equal
  // numbers.
  std::stable_sort(m.begin(), m.end(),
                   [](const ModuleRows* a, const ModuleRows* b) { return a->module < b->module; });
  return m;
}

// Built on the first call and unchanged afterwards, so pointers and spans taken from it stay
// valid. Code that runs during static initialisation should not call it, because module objects
// defined in other files may not be initialised yet.
const std::vector<const ModuleRows*>& modules() {
  static const std::vector<const ModuleRows*> m = make_modules();
  return m;
}

// Flattens the rows of all modules into one list ordered by command code. It points into the
// modules' own row arrays, so these must have static storage, as kRows has in the module files.
std::vector<const CommandRow*> make_rows() {
  std::vector<const CommandRow*> rows;
  // Only a capacity hint: a count that differs from the real number of rows costs at most a
  // reallocation or some spare memory.
  rows.reserve(kCommandCount);
  for (const ModuleRows* m : modules())
    for (const CommandRow& r : m->rows) rows.push_back(&r);
  // Orders by code across modules, for example MINO (4701) before FMA (5401) and FM (5402). Rows
  // with equal codes keep the module order from above.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const CommandRow* a, const CommandRow* b) { return a->code < b->code; });
  return rows;
}

// Goes through find_command, so it accepts the same spellings, trailing blanks included.
bool names_command(std::string_view word) {
  return find_command(word) != nullptr;
}

// The set-up passes of one structure, in the order the modules' tables depend on each other.
void set_up_passes(Engine& e) {
  set_up_polyhedra(e);
  set_up_plot_lists(e);
  e.model.init_cell_state();
  set_up_structure_search(e);
  set_up_direction_list(e);
  set_up_program_inputs(e);
  set_up_geometry(e);
}

}  // namespace

void not_available(Engine& e) {
  // The name is trimmed so that the closing quote follows its last letter and not its padding.
  e.display(" Command '" + std::string(rtrim(e.command_name)) + "' not available in this version.");
  e.abort_silently();
}

const CommandSet& all_commands() {
  // The functions are matched to the members of CommandSet by position, so a change to the member
  // order there has to be repeated here. Being static, the set can be handed out by reference.
  static const CommandSet set{find_command,  names_command,        not_available,
                              set_up_passes, continue_record_load, continue_import};
  return set;
}

// The span views the static vector behind modules(), which is not changed once built, so callers
// may keep it.
std::span<const ModuleRows* const> command_modules() {
  return modules();
}

// Sorted once, on the first call. The name index of find_command is filled from this list, so its
// order also decides which row wins a duplicate name.
const std::vector<const CommandRow*>& command_rows() {
  static const std::vector<const CommandRow*> rows = make_rows();
  return rows;
}

// Gives the row for a command name, or null when there is none, which callers must test for. Case
// matters, so a name has to arrive in the same case as in the rows.
const CommandRow* find_command(std::string_view name) {
  static const std::unordered_map<std::string_view, const CommandRow*> index = [] {
    // The keys are views of the names held by the rows, not copies, so the name text must outlive
    // the index.
    std::unordered_map<std::string_view, const CommandRow*> m;
    m.reserve(kCommandCount * 2);
    // emplace keeps an existing entry, so of two rows with the same name the one with the lower
    // code is found. With equal codes too, the row of the earlier module wins.
    for (const CommandRow* r : command_rows()) m.emplace(r->name, r);
    return m;
  }();
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // Only trailing blanks have been cut: "FM  " is looked up as "FM", but " FM" keeps its leading
  // blank. A row whose own name ended in a blank could never be found.
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

}  // namespace latix
