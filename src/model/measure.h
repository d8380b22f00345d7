// Geometry of measured codes without I/O: angles at a point, between planes, torsions, and the
// mean distance between two atom ranges.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/numeric.h"

namespace latix {

// The angle at b of the points a, b, c in degrees; empty when a or c coincides with b.
std::optional<float> angle_at(const Vec3& a, const Vec3& b, const Vec3& c);

// The angle between the planes (p1, p2, p3) and (p4, p5, p6); empty for a zero normal.
std::optional<float> plane_angle(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4,
                                 const Vec3& p5, const Vec3& p6);

// The torsion angle of p1-p2-p3-p4 (Cartesian), signed (-180..180) and in its 0..360 form;
// empty when three of the points lie on a line.
struct Torsion {
  float signed_angle, full_angle;
};
std::optional<Torsion> torsion(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4);

// Mean and sigma of values (sigma 100 for a single value); empty without values.
struct MeanSigma {
  float mean, sigma;
};
std::optional<MeanSigma> mean_and_sigma(const std::vector<float>& values);

}  // namespace latix
