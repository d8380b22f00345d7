// The space-group symbol commands: loading a group into the current structure by symbol (HMS),
// number or code (RG), by an alternative symbol with its action matrix (EHMS), and transforming
// the operations alone (TRSY). The entries without prompting write and report as the commands do.
#pragma once

#include <string_view>

#include "core/numeric.h"

namespace latix {

class Engine;

// HMS without prompting: looks the symbol up (upper case, the bar moved once) and loads it.
// Returns true when operations were loaded.
bool load_symbol(Engine& e, std::string_view symbol);

// RG without prompting: loads the group of a number or code.
bool load_code(Engine& e, int code);

// EHMS without prompting: the alternative symbol table, then the action matrix.
bool load_extended_symbol(Engine& e, std::string_view symbol);

// TRSY without prompting on the current structure (transform_operations of symbols.h).
bool transform_operations(Engine& e, const Mat3& t);

// The commands (each reads its parameters and reports as the command does).
void hms_command(Engine& e);   // HMS symbol
void rg_command(Engine& e);    // RG number, code or symbol
void trsy_command(Engine& e);  // TRSY s11 s21 ... s33
void hmso_command(Engine& e);  // HMSO option: the setting loaded for a number with several
void ehms_command(Engine& e);  // EHMS alternative symbol
void init_command(Engine& e);  // INIT: structure reset, RG, then the cell (Z)

}  // namespace latix
