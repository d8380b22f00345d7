// Loading a space group into the current structure by symbol (HMS), number or code (RG),
// by an alternative symbol with its action matrix (EHMS), and transforming the operations
// alone (TRSY).
#pragma once

#include <string>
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

// TRSY: W' = T^-1 W T, t' = T^-1 t for every operation of the current structure; the cell
// stays. False (and nothing changed) for a singular or left-handed matrix.
bool transform_operations(Engine& e, const Mat3& t);

// Upper case (a-z only), trailing blanks removed.
std::string normalise_symbol(std::string_view symbol);

// The commands (each reads its parameters and reports as the command does).
void hms_command(Engine& e);   // HMS symbol
void rg_command(Engine& e);    // RG number, code or symbol
void trsy_command(Engine& e);  // TRSY s11 s21 ... s33
void hmso_command(Engine& e);  // HMSO option: the setting loaded for a number with several
void ehms_command(Engine& e);  // EHMS alternative symbol
void init_command(Engine& e);  // INIT: structure reset, RG, then the cell (Z)

}  // namespace latix
