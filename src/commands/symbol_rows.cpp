// Rows of the space-group symbol commands.
#include "commands/module_rows.h"
#include "commands/symbol_commands.h"
#include "engine/engine.h"

namespace latix {

namespace {

// Each code is the module number times 100 plus a number within the module, so HMS in module 31 is
// 3101.
constexpr CommandRow kSymbolRows[] = {
    {"HMS", 3101, enter_space_group_symbol, {kSymbolText, "load a space group by its symbol"}},
    {"RG", 3102, enter_space_group_number, {kGroupNumber, "load a space group by its number"}},
    {"TRSY", 3103, transform_symmetry, {kOperationsMatrix, "transform the symmetry operations"}},
    {"HMSO",
     3104,
     choose_setting_option,
     {kSettingOption, "set the setting option of the symbol loader"}},
};
constexpr CommandRow kExtendedRows[] = {
    {"EHMS",
     6901,
     enter_extended_symbol,
     {kSymbolText, "load a space group by an extended symbol"}},
};
// INIT shares kGroupNumber with RG because the group is the first thing it reads.
constexpr CommandRow kInitRows[] = {
    {"INIT",
     7301,
     start_structure_afresh,
     {kGroupNumber, "start the structure afresh: space group by number, then the cell"}},
};

}  // namespace

// A const object at namespace scope has internal linkage by default; extern lets other source
// files refer to these tables, whose row arrays stay private here.
extern const ModuleRows kSpaceGroupSymbolModule{31, kSymbolRows};
extern const ModuleRows kExtendedSymbolModule{69, kExtendedRows};
extern const ModuleRows kInitModule{73, kInitRows};

}  // namespace latix
