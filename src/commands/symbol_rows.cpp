// Rows of the space-group symbol commands.
#include "commands/module_rows.h"
#include "commands/symbol_commands.h"
#include "engine/engine.h"

namespace latix {

namespace {

constexpr CommandRow kSymbolRows[] = {
    {"HMS", 3101, hms_command, {"2AE", "Symbol?$", "load a space group by its symbol"}},
    {"RG", 3102, rg_command, {"2AE", "Spg-no.?$", "load a space group by its number"}},
    {"TRSY",
     3103,
     trsy_command,
     {"9FE", "s11,s21, ..., s33?$", "transform the symmetry operations"}},
    {"HMSO", 3104, hmso_command, {"IE", "No.?$", "set the setting option of the symbol loader"}},
};
constexpr CommandRow kExtendedRows[] = {
    {"EHMS", 6901, ehms_command, {"2AE", "Symbol?$", "load a space group by an extended symbol"}},
};
constexpr CommandRow kInitRows[] = {
    {"INIT",
     7301,
     init_command,
     {"2AE", "Spg-no.?$", "start the structure afresh: space group by number, then the cell"}},
};

}  // namespace

extern const ModuleRows kSpaceGroupSymbolModule{31, kSymbolRows};
extern const ModuleRows kExtendedSymbolModule{69, kExtendedRows};
extern const ModuleRows kInitModule{73, kInitRows};

}  // namespace latix
