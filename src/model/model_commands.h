// Command-layer entries of the cell and symmetry commands that other handlers call directly
// (without prompting): they take their values as arguments and write and report as the
// commands do.
#pragma once

#include <string>
#include <string_view>

#include "model/numeric.h"
#include "model/structure.h"

namespace latix {

class Engine;

// After the cell of the current structure changed: the view is recomputed and the position
// caches of both structures are invalidated.
void cell_changed(Engine& e);

// The basis transformation of TZ (centring: TZC) with the matrix t (columns = new basis vectors
// in old fractional coordinates). False when it was refused.
bool transform_basis(Engine& e, const Mat3& t, bool centring);

// Appends one operation given in symbolic form to the current structure (as SY does).
bool append_symmetry_text(Engine& e, std::string_view text);

// The symbolic listing line of operation k ("  2)  -X, -Y, 1/2+Z", or the twelve numbers and
// the error code when it has no symbolic form). A symbolic form replaces the stored operation
// by its snapped values.
std::string symmetry_listing_line(SymOp& op, int k);

// The line "SY '...'" of a structure file for an operation; empty when it has no symbolic form.
std::string symmetry_file_line(const SymOp& op);

// The "SYMM " line of an instruction file for another program; empty when it has no symbolic
// form. The caller leaves out the first operation.
std::string symmetry_instruction_line(const SymOp& op);

// Writes " Command not available in this version." and ends the command line.
void command_not_available(Engine& e);

}  // namespace latix
