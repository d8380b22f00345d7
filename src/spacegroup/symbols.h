// Loading a space group into the current structure by symbol (HMS), number or code (RG),
// by an alternative symbol with its action matrix (EHMS), and transforming the operations
// alone (TRSY).
#pragma once

#include <string>
#include <string_view>

#include "model/numeric.h"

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

}  // namespace latix
