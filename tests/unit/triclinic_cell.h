// Double-precision geometry of a triclinic cell for tests that check the engine against values
// worked out independently: the cell vectors from the constants (a along x, b in the x-y
// plane), the reciprocal vectors as cross products, and the lines that set up the cell with
// atoms at given sites.
#pragma once

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace latix {

using D3 = std::array<double, 3>;

inline D3 sub(const D3& x, const D3& y) {
  return {x[0] - y[0], x[1] - y[1], x[2] - y[2]};
}
inline double dotp(const D3& x, const D3& y) {
  return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
}
inline D3 crossp(const D3& x, const D3& y) {
  return {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
}
inline D3 unit(const D3& x) {
  const double l = std::sqrt(dotp(x, x));
  return {x[0] / l, x[1] / l, x[2] / l};
}

struct Frame {
  D3 a, b, c;     // cell vectors
  D3 as, bs, cs;  // reciprocal vectors
  Frame(double la, double lb, double lc, double al, double be, double ga) {
    const double r = 3.14159265358979323846 / 180;
    const double ca = std::cos(al * r), cb = std::cos(be * r), cg = std::cos(ga * r),
                 sg = std::sin(ga * r);
    a = {la, 0, 0};
    b = {lb * cg, lb * sg, 0};
    const double cy = (ca - cb * cg) / sg;
    c = {lc * cb, lc * cy, lc * std::sqrt(1 - cb * cb - cy * cy)};
    const double v = dotp(a, crossp(b, c));
    auto over_v = [v](const D3& x) { return D3{x[0] / v, x[1] / v, x[2] / v}; };
    as = over_v(crossp(b, c));
    bs = over_v(crossp(c, a));
    cs = over_v(crossp(a, b));
  }
  // Cartesian coordinates of a fractional position.
  D3 at(const D3& f) const {
    D3 x{};
    for (size_t i = 0; i < 3; ++i) x[i] = f[0] * a[i] + f[1] * b[i] + f[2] * c[i];
    return x;
  }
  // The unit normal of the lattice plane (h k l).
  D3 normal(double h, double k, double l) const {
    return unit({h * as[0] + k * bs[0] + l * cs[0], h * as[1] + k * bs[1] + l * cs[1],
                 h * as[2] + k * bs[2] + l * cs[2]});
  }
};

// The cell 5, 6, 7, 80, 85, 95 with the identity, two atoms at the origin in slots 1 and 2 and
// the sites as atoms 3, 4, ... (C 1, C 2, ...).
inline std::vector<std::string> triclinic_lines(const std::vector<D3>& sites) {
  std::vector<std::string> lines = {"z 5 6 7 80 85 95", "sy x,y,z", "at 0 0 0 .1 Q 1",
                                    "at 0 0 0 .1 Q 2"};
  for (size_t i = 0; i < sites.size(); ++i) {
    std::ostringstream l;
    l << "at " << sites[i][0] << " " << sites[i][1] << " " << sites[i][2] << " .4 C " << i + 1;
    lines.push_back(l.str());
  }
  return lines;
}

}  // namespace latix
