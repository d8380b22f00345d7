// The current structure as a SHELX instruction file (.ins): title, cell and wavelength, lattice
// type and the operations it does not generate, scattering factors and unit-cell contents, the
// atoms with their site-occupation factors and U. No I/O.
#pragma once

#include <string>
#include <vector>

#include "model/structure.h"

namespace latix {

// How many operations of s (centring translations included) map position x onto itself, at
// least 1: a site-occupation factor times this is the occupancy.
int site_symmetry_order(const Structure& s, const Vec3& x);

// What LATT and SYMM say of the operations of s: the lattice number (1 P, 2 I, 3 R obverse,
// 4 F, 5 A, 6 B, 7 C), positive when the inversion through the origin is one of them, and the
// operations (numbers 1..op_count) that with those generate the rest. Operations that no
// lattice type describes are all listed, with LATT -1.
struct LatticeOperations {
  int latt = -1;
  std::vector<int> symm;
};
LatticeOperations lattice_operations(const Structure& s);

// The lines of the file; `wavelength` goes into CELL.
std::vector<std::string> shelx_lines(const Structure& s, float wavelength);

}  // namespace latix
