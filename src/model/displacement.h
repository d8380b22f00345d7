// Displacement (thermal) parameters: the conventions in which they are typed or read, their
// conversion to the stored principal axes of an atom's ellipsoid, and back to the six tensor
// components U11, U22, U33, U12, U13, U23 of listings and files. No I/O.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/numeric.h"
#include "model/structure.h"

namespace latix {

// The parameter types of TF and TL (the type t = trunc(type + 1) - 1):
//   0, 1  beta_ij (1: cross terms written without the factor 2)
//   2, 3  the same with the fixed factor 0.3511524
//   4, 5  B_ij in A^2 (5: cross terms without the factor 2)
//   6     isotropic B in A^2 (p1)
//   7     isotropic root-mean-square displacement in A (p1)
//   8, 9  U_ij in A^2 (9: cross terms without the factor 2)
//   10    no new conversion: the axes of the previous conversion again
inline constexpr int kDisplacementTypes = 11;
inline constexpr int32_t kDisplacementAxesHeld = 8;  // displacement kind of an atom with axes
// The root-mean-square displacement (A) of the sphere that stands for a first value <= 0.
inline constexpr float kDefaultDisplacement = 0.1f;

// t = trunc(type + 1) - 1; empty for a type outside 0..10 (or not a number).
std::optional<int> displacement_type(double type);

// Eigenvalues (ascending) and unit eigenvectors (columns of `vectors`, vectors[row][column]) of
// a symmetric 3x3 matrix by Jacobi rotations. False when the matrix holds a value that is not
// finite or the rotations do not settle within kEigenSweeps sweeps; `sweeps`, when given,
// receives the number of sweeps made.
inline constexpr int kEigenSweeps = 60;
bool symmetric_eigen(const Mat3d& a, Vec3d& values, Mat3d& vectors, int* sweeps = nullptr);

// Axes of an isotropic ellipsoid: the Cartesian unit vectors x, y, z in fractional components,
// each times `rms` (A).
std::array<float, 9> isotropic_axes(const Structure& s, double rms);
// Axes of lengths d1, d2, d3 (A) along the screen axes x, y, z of the structure's view, in
// fractional components.
std::array<float, 9> screen_axes(const Structure& s, const std::array<double, 3>& d);

// Algorithm "parameters to axes": the six values p1..p6 (u11, u22, u33, u12, u13, u23) of
// type t (0..10) in the cell and view of s. `previous` is what type 10 gives back. A tensor
// that is not positive definite (or whose principal directions cannot be found) becomes a sphere
// along the screen axes whose root-mean-square displacement is the root of a third of the trace
// of U_cart; the conversion never fails.
std::array<float, 9> axes_from_parameters(const Structure& s, const std::array<double, 6>& p,
                                          int type, const std::array<float, 9>& previous);

// Algorithm "axes to U components": U11, U22, U33, U12, U13, U23 (the values of type 8) of an
// ellipsoid with the given axes; with `op` each axis is first turned by that rotation part
// (fractional), as a symmetry image of the atom would be.
std::array<float, 6> displacement_components(const Structure& s, const std::array<float, 9>& axes,
                                             const Mat3* op = nullptr);
// The same for atom n of s (its stored axes, whatever its displacement kind).
std::array<float, 6> displacement_components(const Structure& s, int32_t n);

// The record-file words 5 to 11 of atom n seen through symmetry operation k (1..operation
// count; any other k: the identity): 1.0 and U11 .. U23 when the atom holds axes, else 0.0 and
// six zeros.
std::array<float, 7> displacement_record(const Structure& s, int32_t n, int32_t k);

// Gives atom `atom` (1..atom count of s) the ellipsoid of the parameters p1..p6 of the given
// type (as TF and TL read them: the type is truncated by trunc(type + 1) - 1), and displacement
// kind 8. The readers of foreign files call this directly. The axes also become the
// "previous conversion" that a later type 10 repeats (`previous`, the engine's
// last_displacement_axes). False, with nothing changed, when the atom number is outside
// 1..atom count or the type outside 0..10.
bool set_displacement_from_parameters(Structure& s, int atom, const std::array<double, 6>& p,
                                      double type, std::array<float, 9>& previous);

}  // namespace latix
