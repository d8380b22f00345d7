// Unit cell: validation of entered constants, basis matrix, metric, reciprocal cell, changes of
// basis and origin, and the accumulated transformation. Plain functions on the structure
// record; no prompts and no output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/structure.h"

namespace latix {

// Checks entered constants and fills in the short forms: b or c not positive or exactly 1
// become a, angles not positive become 90. nullopt when the cell is invalid (a <= 0, an angle
// outside [5, 175], angle sum above 355, or an angle not 5 degrees below the sum of the others).
std::optional<Cell> validate_cell(Cell entered);

// Basis matrix of a cell: a along x, b in the x-y plane.
Mat3 basis_from_cell(const Cell& c);

// Sets M and derives G, G*, B, V and the reciprocal cell from it (the cell constants are not
// touched).
void derive_from_basis(Structure& s, const Mat3& m);

// Whether a basis gives a metric and reciprocal basis that single precision can hold.
bool basis_usable(const Mat3& m);

// Cell constants of the basis vectors (columns of m); the volume is det(m).
Cell cell_from_basis(const Mat3& m);

// Stores a validated cell and recomputes everything derived from it. With keep_cartesian the
// atoms from first_atom to the atom count are re-expressed so that their Cartesian positions
// stay (their displacement kind is set to 0). Returns false, changing nothing, when the cell
// is invalid.
bool set_cell(Structure& s, const Cell& entered, bool keep_cartesian = false, int first_atom = 3);

// Reduction of a translation component into [0, 1): values within 0.001 below an integer and
// values from 0.999 upward snap to 0.
float reduce_translation(float t);

enum class TransformCheck { kOk, kLeftHanded, kCoplanar };
// Determinant check of a basis transformation (columns of t = new basis vectors in old
// fractional coordinates); on kOk `inverse` holds t^-1.
TransformCheck check_transformation(const Mat3& t, Mat3& inverse);

// Applies a checked basis transformation: accumulated transformation, previous cell, new cell
// and metric, atoms (with displacement axes), view centre and symmetry operations.
void apply_basis_transformation(Structure& s, ModelState& ms, const Mat3& t, const Mat3& inverse,
                                int first_atom);

// The centring translations a basis transformation introduces: the columns of t^-1 reduced into
// [0, 1).
std::array<Vec3, 3> centring_translations(const Mat3& inverse);

// Moves the origin by v (fractional): operations, accumulated shift and atoms.
void shift_origin(Structure& s, ModelState& ms, const Vec3& v, int first_atom);

// Lines of the accumulated-transformation listing (before its reset question).
std::vector<std::string> accumulated_listing(const ModelState& ms);

// The "HKLF 4 1" line (or two lines when it is longer than 80 characters) carrying P.
std::vector<std::string> hklf_lines(const ModelState& ms, float tolerance);

// Listing of the cell ("OZ").
std::vector<std::string> cell_listing(const Structure& s);

}  // namespace latix
