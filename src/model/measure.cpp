/*
 * Reduces angles, plane angles and torsions to one normalised dot product in vector_angle, whose
 * empty result for a zero vector passes through to the caller, and computes the mean and spread of
 * a list.
 */
#include "model/measure.h"

#include <cmath>

namespace latix {

namespace {

std::optional<float> vector_angle(const Vec3& u, const Vec3& w) {
  const float n = dot(u, u) * dot(w, w);
  // Written as a negation so that NaN is refused along with zero length.
  if (!(n > 0)) return std::nullopt;
  return acos_deg(dot(u, w) / std::sqrt(n));
}

}  // namespace

std::optional<float> angle_at(const Vec3& a, const Vec3& b, const Vec3& c) {
  return vector_angle(difference(a, b), difference(c, b));
}

std::optional<float> plane_angle(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4,
                                 const Vec3& p5, const Vec3& p6) {
  // The point order sets the direction of each normal, so exchanging p1 and p3 turns an angle x
  // into 180 - x.
  return vector_angle(cross(difference(p2, p1), difference(p2, p3)),
                      cross(difference(p5, p4), difference(p5, p6)));
}

std::optional<Torsion> torsion(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4) {
  const Vec3 n1 = cross(difference(p2, p1), difference(p2, p3));
  const Vec3 n2 = cross(difference(p3, p2), difference(p3, p4));
  const std::optional<float> tau = vector_angle(n1, n2);
  if (!tau) return std::nullopt;
  // With p1 = (0,1,0), p2 = (0,0,0), p3 = (1,0,0) and p4 = (1,0,-1) the product is -1, giving -90
  // and 270.
  if (dot(n1, difference(p3, p4)) < 0) return Torsion{-*tau, 360 - *tau};
  return Torsion{*tau, *tau};
}

std::optional<MeanSigma> mean_and_sigma(const std::vector<float>& values) {
  if (values.empty()) return std::nullopt;
  float sum = 0;
  for (float v : values) sum += v;
  const float mean = sum / static_cast<float>(values.size());
  if (values.size() == 1) return MeanSigma{mean, 100};
  float squares = 0;
  for (float v : values) squares += (v - mean) * (v - mean);
  return MeanSigma{mean, std::sqrt(squares / static_cast<float>(values.size() - 1))};
}

}  // namespace latix
