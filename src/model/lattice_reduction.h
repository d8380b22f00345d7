// Reduced cells and the transformation between two lattices: a centred cell is taken to a
// primitive one, which the Niggli (Krivy-Gruber) reduction brings to its unique reduced form;
// two lattices are the same when their reduced cells match up to a small change of basis.
#pragma once

#include <array>
#include <optional>

#include "core/numeric.h"
#include "model/structure.h"

namespace latix {

// A basis change in double precision: columns are the new basis vectors in old fractional
// coordinates (row r, column c at m[r][c]).
using Basis = Mat3d;

Basis basis_product(const Basis& x, const Basis& y);
std::optional<Basis> basis_inverse(const Basis& m);

// The primitive basis of a centred cell (lattice letter P, A, B, C, I, F or R on hexagonal
// axes, obverse); nullopt for another letter.
std::optional<Basis> primitive_basis(char lattice);

// The metric (a.a, b.b, c.c, b.c, a.c, a.b) of cell constants and its cell again.
using Metric6 = std::array<double, 6>;
Metric6 metric_of(const Cell& c);
Cell cell_of(const Metric6& g);

// The Niggli-reduced form of a primitive metric and the basis change that leads to it.
struct Reduced {
  Metric6 metric;
  Basis to_reduced;
};
Reduced niggli_reduce(const Metric6& g, double epsilon_relative = 1e-5);

// The transformation T with (basis of `to`) = (basis of `from`) T, both cells given with
// their lattice letters; the residual measures how far T maps the metric of `from` onto that
// of `to` (1e7 times the sum of the squared relative differences of the metric elements).
struct LatticeMatch {
  Basis transform;
  double residual;
};
std::optional<LatticeMatch> match_lattices(const Cell& from, char from_lattice, const Cell& to,
                                           char to_lattice);

}  // namespace latix
