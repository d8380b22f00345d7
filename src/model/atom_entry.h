// Deleting atoms from a structure: the atom table closes up and the code list and the chain
// rules follow the new numbers.
#pragma once

#include <cstdint>

#include "model/structure.h"

namespace latix {

// Deletes atoms from..to of s as DELA does (codes renumbered).
void delete_atoms(Structure& s, int32_t from, int32_t to);

}  // namespace latix
