// Thermal ellipsoids of the ORTEP mode: an atom's displacement axes seen in the view frame, the
// outline of their projection, the visible halves of the principal ellipses, the front octant
// and the point where a stick leaves the ellipsoid. Geometry only, no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/structure.h"

namespace latix {

using Offset3 = std::array<double, 3>;  // view-frame offset from the atom's centre (A)
using Offset2 = std::array<double, 2>;  // its projection (A, before perspective and scale)

// The ellipsoid of one code-list entry in the view frame: principal directions (unit vectors)
// and semi-axis lengths (A, the root-mean-square displacements times the drawing factor).
struct ViewEllipsoid {
  enum class Problem {
    kNone,
    kNotFinite,      // the axes hold values that are not finite: no principal axes
    kNotConverging,  // the rotations that find the principal axes did not settle
    kScaling,        // a semi-axis (or the drawing factor) is zero: nothing to scale
  };
  Problem problem = Problem::kNone;
  int sweeps = 0;  // rotations sweeps used (or tried) to find the principal axes
  std::array<Offset3, 3> direction{};
  std::array<double, 3> length{};
  // The projected outline: centre + a cos t + b sin t, a the longer semi-axis.
  Offset2 a{}, b{};

  // The semi-axes' lengths of the projection (A).
  double major() const;
  double minor() const;
  // The outline of the projection as n points, the first at the end of the longer semi-axis.
  std::vector<Offset2> outline(int n) const;
  // The fraction t of d at which centre + t d leaves the ellipsoid (d not zero).
  double exit_fraction(const Offset3& d) const;
  // For each pair of principal axes, the half of their ellipse that faces the viewer, as a line
  // of n + 1 points.
  std::array<std::vector<Offset3>, 3> principal_arcs(int n) const;
  // The three axis ends of the octant that faces the viewer.
  std::array<Offset3, 3> front_tips() const;
  // The outline of that octant: its three quarter arcs, n points each, tip to tip.
  std::vector<Offset3> front_octant(int n) const;
};

// The ellipsoid of atom `atom` of s seen through rotation part `w` (fractional) of an operation:
// each stored axis turned by w, taken to the view frame with the view matrix, and the principal
// axes of the resulting tensor scaled by `factor`.
ViewEllipsoid view_ellipsoid(const Structure& s, int32_t atom, const Mat3& w, float factor);

}  // namespace latix
