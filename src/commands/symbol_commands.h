// The space-group symbol commands: loading a group into the current structure by symbol (HMS),
// number or code (RG), by an alternative symbol with its action matrix (EHMS), and transforming
// the operations alone (TRSY). The entries without prompting write and report as the commands do.
#pragma once

#include <string_view>

#include "core/command_rows.h"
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

// What the commands read first (shown by their help).
inline constexpr Params kSymbolText{"2AE", "Symbol?$"};
inline constexpr Params kGroupNumber{"2AE", "Spg-no.?$"};
inline constexpr Params kOperationsMatrix{"9FE", "s11,s21, ..., s33?$"};
inline constexpr Params kSettingOption{"IE", "No.?$"};

// The commands (each reads its parameters and reports as the command does).
void enter_space_group_symbol(Engine& e);  // HMS symbol
void enter_space_group_number(Engine& e);  // RG number, code or symbol
void transform_symmetry(Engine& e);        // TRSY s11 s21 ... s33
void choose_setting_option(Engine& e);  // HMSO option: the setting loaded for a number with several
void enter_extended_symbol(Engine& e);  // EHMS alternative symbol
void start_structure_afresh(Engine& e);  // INIT: structure reset, RG, then the cell (Z)

}  // namespace latix
