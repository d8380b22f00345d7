// Space-group symbols: the symbol index and the settings table as the symbol commands (HMS, RG,
// EHMS) search them, loading a group's operations, and transforming the operations alone (TRSY).
// The commands themselves are in src/commands/symbol_commands.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/numeric.h"
#include "model/structure.h"

namespace latix {

namespace spacegroup {
struct SymbolEntry;
}

// Upper case (a-z only), trailing blanks removed.
std::string normalise_symbol(std::string_view symbol);

// The first eight characters of a symbol, blank-padded (the symbol field of a structure).
std::string symbol_field(std::string_view symbol);

// The letter of a lattice entry (1..14) of a generator record; a blank for any other entry.
char lattice_letter(int entry);

// The code the setting option picks for a number with several settings: the setting of this
// symbol with the option's origin choice or axes, so that a symbol of other axes ("PNCB") keeps
// its axes; otherwise number * 100 + option.
int code_for_option(int number, std::string_view symbol, int option);

// The setting a symbol stands for when it names a group of several settings and no setting
// option chooses one: the setting it names (a short monoclinic symbol names unique axis b), of
// settings that differ by their choice origin choice 2 or hexagonal axes; for a symbol of no
// setting of its own the standard setting (unique axis b, cell choice 1). 0 when none is loadable.
int standard_setting_code(int number, std::string_view symbol);

// The symbol index as HMS searches it: the symbol, then once with its bar moved before the
// character in front of it ("P1-" finds "P-1"). `symbol` becomes the form found.
const spacegroup::SymbolEntry* index_lookup(std::string& symbol);

// A symbol written another way, with the code of the setting it names.
struct WrittenSymbol {
  int code;
  std::string symbol;
};

// Symbols as CIF files and other programs write them, for symbols the index does not hold:
// blanks are ignored, a suffix ":1", ":2", ":R" or ":H" picks the origin choice or axes as the
// setting option does, a full symbol names its setting, and a short monoclinic symbol names the
// setting with unique axis b whose full symbol it shortens ("P21/A" is P 1 21/a 1).
std::optional<WrittenSymbol> resolve_written_symbol(std::string_view typed, int option);

// Symbols whose refusal the lookup itself settles: a compact symbol of the alternative table
// belongs to EHMS (the symbol line of the CIF reader turns into EHMS on that refusal), and P21/N
// has its own rule for setting option 2.
bool settled_as_not_found(std::string_view symbol);

// A symbol that names the code (the first index entry), for messages and the structure.
std::string symbol_of_code(int code);

// The start of loading a group into s: the identity alone, no space group.
void begin_symmetry_load(Structure& s);

// TRSY on s: W' = T^-1 W T, t' = T^-1 t for every operation; the cell stays. False (and nothing
// changed) for a singular or left-handed matrix.
bool transform_operations(Structure& s, const Mat3& t);

}  // namespace latix
