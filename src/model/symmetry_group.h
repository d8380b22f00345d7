// Work on the operation list as a group: rounding, the group check and closure, centring
// translations, removal of duplicates and the lattice types.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/structure.h"

namespace latix {

// Messages written while the list was worked on, and the engine error code the command ends
// with (0 none, -1 silently after its own message, otherwise a code for the error reporter).
struct GroupReport {
  std::vector<std::string> lines;
  int32_t error = 0;
};

using InterruptPoll = std::function<bool()>;

// Entries to the nearest multiple of 1/12, translations to the nearest multiple of 1/144.
void round_operations(Structure& s);

// Product op_i * op_j with each translation brought into (-0.08, 0.95].
SymOp product(const SymOp& a, const SymOp& b);

// The group check; with `complete` missing products are appended.
GroupReport check_group(Structure& s, bool complete, const InterruptPoll& interrupted = {});

// Adds the centring translation t (each component in [0, 1)) and closes the group.
GroupReport add_centring(Structure& s, const Vec3& t, const InterruptPoll& interrupted = {});

// Removes later copies of operations (all twelve numbers within 0.001); returns the number
// removed.
int remove_duplicates(Structure& s);

// Appends the operations of a lattice type letter (P A B C I F Q S R Z L) and updates the
// lattice code record. from_command: the space group is cleared and an empty list refused
// first (other routines applying a letter skip both).
GroupReport apply_lattice_type(Structure& s, ModelState& ms, char letter, bool from_command);

}  // namespace latix
