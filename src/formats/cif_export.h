// The current structure as a CIF 1.1 data block: cell, space group and its operations, the atom
// sites with their occupancies and U, and the anisotropic parameters of the atoms that hold an
// ellipsoid. No I/O: the export command writes the lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/cif_import.h"
#include "model/structure.h"

namespace latix::cif {

// A value as one CIF token: bare when it can stand so, else quoted with ' or ", else a text
// field (the only form that holds both quote-blank sequences). Characters below a blank become
// blanks, so the value stays on one line.
std::string value_token(std::string_view value);

// The element symbol of an atom ("Sn", "Cl", "C"): the leading letters of its type that name an
// element; "X" when none does.
std::string element_symbol(const Atom& a);

// The label of an atom: its ext when that starts with the element of its Name (as the CIF reader
// makes it), else Name and ext joined without blanks; "Q" and the atom number when both are
// blank.
std::string atom_label(const Atom& a, int32_t n);

// Whether atom n carries an anisotropic ellipsoid (axes of different lengths).
bool anisotropic(const Structure& s, int32_t n);

// U_iso of a sphere or the equivalent U of an ellipsoid (a third of the sum of the squared
// semi-axes), in A^2; 0 for an atom without ellipsoid.
double u_equivalent(const Structure& s, int32_t n);

// The atoms the exports write: every slot but the reference atoms (origin and null).
std::vector<int32_t> exported_atoms(const Structure& s);

// A number with the given decimals, never "-0.000".
std::string decimal_text(double v, int decimals);

// The operation as the CIF reader reads it (rotation rounded to integers).
Operation operation_of(const SymOp& op);

// The lines of the file.
std::vector<std::string> cif_lines(const Structure& s);

}  // namespace latix::cif
