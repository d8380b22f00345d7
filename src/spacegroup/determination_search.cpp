// Step C of the space-group determination: new axes from the highest symmetry axis and the
// shortest lattice vectors perpendicular to it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/format.h"
#include "spacegroup/determination.h"
#include "spacegroup/determination_internal.h"

namespace latix {

using namespace determination_detail;

// ---- step C (coordinate system search) ----
// Returns true when the basis was changed.
bool Determiner::coordinate_search() {
  bool was_quiet = t_.quiet;
  t_.quiet = true;
  bool changed = coordinate_search_inner();
  t_.quiet = was_quiet;
  return changed;
}

bool Determiner::coordinate_search_inner() {
  if (t_.more > 1) {
    out("Symmetries given:");
    for (int k = 1; k <= t_.count; ++k) out(element_line(k));
    out("");
  }
  int translations = 0;
  for (int k = 2; k <= t_.count; ++k) {
    const RgsOp& o = op(k);
    if (!is_identity_matrix(o.w, 0.01f)) continue;
    ++translations;
    int nz = 0, axis = 0;
    for (int i = 0; i < 3; ++i)
      if (std::fabs(o.t[static_cast<size_t>(i)]) > 0.01f) {
        ++nz;
        axis = i + 1;
      }
    if (nz == 1) {
      outf("(a,i2,a,i3)",
           {"Unit-cell must be reduced first. Direction:", axis, " symmetry nr:", k});
      out("No analyzation of symmetries.");
      return false;
    }
  }
  if (translations > 3) {
    out("More than 3 centering symmetries.");
    return false;
  }
  // z: the operation of highest order, then the shortest axis, then the first.
  int z = 1;
  for (int k = 2; k <= t_.count; ++k) {
    const RgsOp& o = op(k);
    const RgsOp& b = op(z);
    int oo = std::abs(o.type), bo = std::abs(b.type);
    auto axlen = [](const RgsOp& x) {
      return std::abs(x.axis[0]) + std::abs(x.axis[1]) + std::abs(x.axis[2]);
    };
    if (oo == 10 || oo == 0) continue;
    if (oo > bo || (oo == bo && axlen(o) < axlen(b))) z = k;
  }
  int order = std::abs(op(z).type);
  if (z == 1 || order <= 1) return false;
  if (t_.more > 1)
    outf("(a,i3,a,i3,a)", {"Axis of symmetry:", order, " no.", z, " chosen for direction z."});
  const Mat3& m = t_.metric.m;
  auto cart_axis = [&](int k) {
    const auto& ax = op(k).axis;
    return m *
           Vec3{static_cast<float>(ax[0]), static_cast<float>(ax[1]), static_cast<float>(ax[2])};
  };
  // Cubic test: a 3-fold at 54.74 degrees to a 4-fold z, or a 2-fold at that angle to a 3-fold
  // z, which then becomes z.
  bool cubic = false;
  if (order == 4 || order == 3) {
    Vec3 zc0 = cart_axis(z);
    for (int k = 2; k <= t_.count && !cubic; ++k) {
      int ok = std::abs(op(k).type);
      if (ok != (order == 4 ? 3 : 2) || (order == 3 && op(k).type != 2)) continue;
      Vec3 v = cart_axis(k);
      float ang = acos_deg(dot(v, zc0) / (length(v) * length(zc0)));
      if (std::fabs(ang - 54.7356f) < t_.tola || std::fabs(ang - 125.2644f) < t_.tola) {
        cubic = true;
        if (t_.more > 1) out("System must be cubic.");
        if (order == 3) {
          z = k;
          order = 2;
        }
      }
    }
  }
  // New c: the axis direction as a lattice vector; new a, b: the two shortest lattice or
  // centring vectors perpendicular to it (at 120 degrees for 3- and 6-fold axes, at 90 for
  // 4-fold and cubic ones, and as long as c in a cubic system).
  Vec3 d{static_cast<float>(op(z).axis[0]), static_cast<float>(op(z).axis[1]),
         static_cast<float>(op(z).axis[2])};
  Vec3 zc = m * d;
  float zl = length(zc);
  if (zl < 1e-6f) {
    out("Nullvector given:");
    return false;
  }
  out("The plain perpendicular to z is searched for grid points.");
  std::vector<Vec3> cands;
  std::vector<Vec3> centrings{{0, 0, 0}};
  for (int k = 2; k <= t_.count; ++k)
    if (is_identity_matrix(op(k).w, 0.01f)) centrings.push_back(op(k).t);
  const int range = 3;
  for (const Vec3& c : centrings)
    for (int i = -range; i <= range; ++i)
      for (int j = -range; j <= range; ++j)
        for (int k = -range; k <= range; ++k) {
          Vec3 v = c + Vec3{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
          Vec3 vc = m * v;
          float lv = length(vc);
          if (lv < std::sqrt(0.001f)) continue;
          if (std::fabs(dot(vc, zc) / zl) > t_.tolp) continue;
          if (cubic && std::fabs(lv - zl) > t_.tolv) continue;
          cands.push_back(v);
        }
  std::sort(cands.begin(), cands.end(),
            [&](const Vec3& a, const Vec3& b) { return length(m * a) < length(m * b); });
  Vec3 xa{0, 0, 0}, ya{0, 0, 0};
  bool found = false;
  bool hex = order == 3 || order == 6;
  for (size_t i = 0; i < cands.size() && !found; ++i)
    for (size_t j = i + 1; j < cands.size() && j < i + 40 && !found; ++j) {
      Vec3 a = m * cands[i], b = m * cands[j];
      float cs = dot(a, b) / (length(a) * length(b));
      if (std::fabs(std::fabs(cs) - 1.0f) < 0.01f) continue;
      if (hex && std::fabs(acos_deg(cs) - 120.0f) > t_.tola) continue;
      if ((cubic || order == 4) && std::fabs(acos_deg(cs) - 90.0f) > t_.tola) continue;
      xa = cands[i];
      ya = cands[j];
      found = true;
    }
  if (!found) {
    out("Not enough points found.");
    return false;
  }
  Mat3 basis = Mat3::from_columns(xa, ya, d);
  if (determinant(basis) < 0.0f) basis = Mat3::from_columns(ya, xa, d);
  for (int k = 0; k < 3; ++k) {
    Vec3 c = basis.column(k);
    for (float& x : c) x = std::round(x * kGrid) / kGrid + 0.0f;
    basis.set_column(k, c);
  }
  if (same_matrix(basis, Mat3::identity(), 0.001f)) return false;
  if (std::fabs(determinant(basis)) < 0.01f) return false;
  if (!transform(basis)) return false;
  auto& c = t_.cell;
  if (cubic) {
    c[0] = c[1] = c[2] = (c[0] + c[1] + c[2]) / 3;
    c[3] = c[4] = c[5] = 90;
  } else if (order == 4) {
    c[0] = c[1] = (c[0] + c[1]) / 2;
    c[3] = c[4] = c[5] = 90;
  } else if (hex) {
    c[0] = c[1] = (c[0] + c[1]) / 2;
    c[3] = c[4] = 90;
    c[5] = 120;
  } else if (order == 2) {
    c[3] = c[4] = 90;
  }
  if (t_.more > 0) {
    out("Unit-cell idealized; new values used now:");
    outf("(3f10.4,3f10.3)", {c[0], c[1], c[2], c[3], c[4], c[5]});
  }
  set_metric();
  analyse_all();
  return true;
}

}  // namespace latix
