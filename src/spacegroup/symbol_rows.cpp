// Rows of the space-group symbol modules and the determination entry.
#include "engine/calls.h"
#include "engine/command_table.h"
#include "engine/engine.h"
#include "engine/handlers.h"
#include "engine/module_rows.h"

namespace latix {

namespace {

// Commands sharing a handler differ by the subcommand, which must be set before the call; it is
// not restored afterwards.
void with_sub(Engine& e, int sub, void (*h)(Engine&)) {
  e.subcommand = sub;
  h(e);
}
void hms(Engine& e) { with_sub(e, 1, spacegroup_symbol_handler); }
void rg(Engine& e) { with_sub(e, 2, spacegroup_symbol_handler); }
void trsy(Engine& e) { with_sub(e, 3, spacegroup_symbol_handler); }
void hmso(Engine& e) { with_sub(e, 4, spacegroup_symbol_handler); }
void ehms(Engine& e) { with_sub(e, 1, extended_symbol_handler); }
void init(Engine& e) { with_sub(e, 1, init_handler); }

// The last two digits of a code repeat the subcommand its wrapper sets, and the leading ones the
// module: 3103 is module 31, subcommand 3. Change them together, since call_module passes the
// subcommand directly.
constexpr CommandRow kSymbolRows[] = {
    {"HMS", 3101, hms, {"2AE", "Symbol?$", "load a space group by its symbol"}}, {"RG", 3102, rg, {"2AE", "Spg-no.?$", "load a space group by its number"}}, {"TRSY", 3103, trsy, {"9FE", "s11,s21, ..., s33?$", "transform the symmetry operations"}}, {"HMSO", 3104, hmso, {"IE", "No.?$", "set the setting option of the symbol loader"}}};
constexpr CommandRow kExtendedRows[] = {{"EHMS", 6901, ehms, {"2AE", "Symbol?$", "load a space group by an extended symbol"}}};
constexpr CommandRow kInitRows[] = {{"INIT", 7301, init, {"2AE", "Spg-no.?$", "start the structure afresh: space group by number, then the cell"}}};

}  // namespace

// The option travels in the first scratch word, so it has to be stored before the handler starts.
void run_determination(Engine& e, int option) {
  e.scratch[0] = Word::of_int(option);
  with_sub(e, 1, determination_handler);
}

// True means that a handler was run, not that it succeeded. Module 20 is looked up among the
// registered rows, subcommand 5 as code 2005, and a row without a run function is passed over.
bool Engine::call_module(int m, int sub) {
  switch (m) {
    case 31: with_sub(*this, sub, spacegroup_symbol_handler); return true;
    case 69: with_sub(*this, sub, extended_symbol_handler); return true;
    case 20:
      for (const CommandRow* r : command_rows())
        if (r->code == 2000 + sub && r->run) {
          r->run(*this);
          return true;
        }
      return false;
    default: return false;
  }
}

// A const object at namespace scope has internal linkage by default; extern makes these three
// visible to other source files.
extern const ModuleRows kSpaceGroupSymbolModule{31, kSymbolRows};
extern const ModuleRows kExtendedSymbolModule{69, kExtendedRows};
extern const ModuleRows kInitModule{73, kInitRows};

}  // namespace latix
