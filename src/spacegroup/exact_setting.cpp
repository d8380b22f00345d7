#include "spacegroup/exact_setting.h"

#include <spglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "spacegroup/determination.h"

namespace latix {

namespace {

// Hall setting of each space-group number that the determination reports.
int hall_number_for(int number) {
  static const std::array<int, 231> table = [] {
    std::array<int, 231> t{};
    for (int h = 1; h <= 530; ++h) {
      const SpglibSpacegroupType ty = spg_get_spacegroup_type(h);
      if (ty.number < 1 || ty.number > 230) continue;
      int& slot = t[static_cast<size_t>(ty.number)];
      const bool wanted = has_two_origins(ty.number)   ? std::strcmp(ty.choice, "2") == 0
                          : is_rhombohedral(ty.number) ? std::strcmp(ty.choice, "R") == 0
                                                       : slot == 0;
      if (wanted) slot = h;
    }
    return t;
  }();
  return number >= 1 && number <= 230 ? table[static_cast<size_t>(number)] : 0;
}

// The orbit of a point under the operations, each position in [0, 1); empty when it grows
// beyond any space group's conventional cell.
std::vector<std::array<double, 3>> orbit(const std::vector<std::pair<Mat3, Vec3>>& ops,
                                         const std::array<double, 3>& start) {
  constexpr double kSame = 2e-3;
  constexpr size_t kMaxPoints = 4 * 192;
  auto reduced = [](std::array<double, 3> x) {
    for (double& c : x) {
      c -= std::floor(c);
      if (c >= 1.0) c = 0.0;
    }
    return x;
  };
  std::vector<std::array<double, 3>> points{start};
  for (size_t i = 0; i < points.size(); ++i)
    for (const auto& [w, t] : ops) {
      std::array<double, 3> y{};
      for (int r = 0; r < 3; ++r) {
        double v = t[static_cast<size_t>(r)];
        for (int c = 0; c < 3; ++c)
          v += static_cast<double>(w(r, c)) * points[i][static_cast<size_t>(c)];
        y[static_cast<size_t>(r)] = v;
      }
      y = reduced(y);
      bool known = false;
      for (const auto& p : points) {
        bool same = true;
        for (size_t c = 0; c < 3 && same; ++c) {
          const double d = std::fabs(y[c] - p[c]);
          same = std::min(d, 1.0 - d) < kSame;
        }
        if (same) {
          known = true;
          break;
        }
      }
      if (known) continue;
      points.push_back(y);
      if (points.size() > kMaxPoints) return {};
    }
  return points;
}

// Whether the rotation parts (integral) generate a finite group of at most 48 matrices.
bool finite_point_group(const std::vector<std::pair<Mat3, Vec3>>& ops) {
  using M = std::array<int64_t, 9>;
  constexpr int64_t kMaxEntry = 100000;
  std::vector<M> gens;
  for (const auto& op : ops) {
    M m{};
    for (size_t i = 0; i < 9; ++i) m[i] = std::llround(op.first.a[i]);
    gens.push_back(m);
  }
  std::vector<M> list{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  for (size_t i = 0; i < list.size(); ++i)
    for (const M& g : gens) {
      M p{};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          for (int k = 0; k < 3; ++k) p[3 * c + r] += g[3 * k + r] * list[i][3 * c + k];
      // Rotations of a crystallographic point group in a skewed basis have larger entries,
      // but an element of infinite order grows without bound.
      for (int64_t x : p)
        if (x < -kMaxEntry || x > kMaxEntry) return false;
      if (std::find(list.begin(), list.end(), p) != list.end()) continue;
      list.push_back(p);
      if (list.size() > 48) return false;
    }
  return true;
}

// The origin shift s made exact: the new translations q^-1 (t + W s - s) of the operations are
// brought to the nearest 1/24, and the least-squares correction of s that gives them is
// added (directions the operations leave free, such as a polar axis, stay as they are).
Vec3 refined_shift(const std::vector<std::pair<Mat3, Vec3>>& ops, const Mat3& q, const Vec3& s) {
  Mat3 qi;
  invert(q, qi);
  double ata[3][3] = {}, atr[3] = {};
  for (const auto& [w, t] : ops) {
    const Vec3 ws = w * s;
    const Vec3 moved{t[0] + ws[0] - s[0], t[1] + ws[1] - s[1], t[2] + ws[2] - s[2]};
    Vec3 tn = qi * moved;
    Vec3 want = tn;
    for (float& x : want) x = std::round(24.0f * x) / 24.0f;
    const Vec3 r = q * Vec3{want[0] - tn[0], want[1] - tn[1], want[2] - tn[2]};
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k)
        atr[i] += (w(k, i) - (i == k ? 1.0 : 0.0)) * r[static_cast<size_t>(k)];
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
          ata[i][j] += (w(k, i) - (i == k ? 1.0 : 0.0)) * (w(k, j) - (k == j ? 1.0 : 0.0));
    }
  }
  for (int i = 0; i < 3; ++i) ata[i][i] += 1e-9;
  // Gaussian elimination with partial pivoting.
  for (int c = 0; c < 3; ++c) {
    int piv = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(ata[r][c]) > std::fabs(ata[piv][c])) piv = r;
    std::swap(ata[c], ata[piv]);
    std::swap(atr[c], atr[piv]);
    for (int r = c + 1; r < 3; ++r) {
      const double f = ata[r][c] / ata[c][c];
      for (int k = c; k < 3; ++k) ata[r][k] -= f * ata[c][k];
      atr[r] -= f * atr[c];
    }
  }
  double d[3];
  for (int r = 2; r >= 0; --r) {
    double v = atr[r];
    for (int k = r + 1; k < 3; ++k) v -= ata[r][k] * d[k];
    d[r] = v / ata[r][r];
  }
  Vec3 out = s;
  for (size_t i = 0; i < 3; ++i) out[i] = static_cast<float>(s[i] + d[i]);
  return out;
}

// Basis vectors as columns: a along x, b in the x-y plane; false for no cell.
bool lattice_of(const std::array<float, 6>& cell, double (&lattice)[3][3]) {
  constexpr double kDeg = 3.14159265358979323846 / 180.0;
  const double a = cell[0], b = cell[1], c = cell[2];
  const double ca = std::cos(cell[3] * kDeg), cb = std::cos(cell[4] * kDeg),
               cg = std::cos(cell[5] * kDeg), sg = std::sin(cell[5] * kDeg);
  if (!(a > 0 && b > 0 && c > 0) || std::fabs(sg) < 1e-6) return false;
  const double cx = c * cb, cy = c * (ca - cb * cg) / sg;
  const double cz2 = c * c - cx * cx - cy * cy;
  if (!(cz2 > 0)) return false;
  const double rows[3][3] = {{a, b * cg, cx}, {0, b * sg, cy}, {0, 0, std::sqrt(cz2)}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) lattice[r][k] = rows[r][k];
  return true;
}

struct DatasetDeleter {
  void operator()(SpglibDataset* d) const { spg_free_dataset(d); }
};

using Dataset = std::unique_ptr<SpglibDataset, DatasetDeleter>;

// spglib's dataset of the atoms, in the Hall setting the determination reports in; empty when
// spglib finds no group.
Dataset dataset_in_standard_setting(double (&lattice)[3][3],
                                    std::vector<std::array<double, 3>>& points,
                                    const std::vector<int>& types, double symprec) {
  auto* xyz = reinterpret_cast<double(*)[3]>(points.data());
  const int n = static_cast<int>(points.size());
  Dataset found(spg_get_dataset(lattice, xyz, types.data(), n, symprec));
  if (!found || found->spacegroup_number < 1) return nullptr;
  const int number = found->spacegroup_number;
  const int hall = hall_number_for(number);
  if (hall != found->hall_number) {
    found.reset(spg_get_dataset_with_hall_number(lattice, xyz, types.data(), n, hall, symprec));
    if (!found || found->spacegroup_number != number) return nullptr;
  }
  return found;
}

// The setting a dataset of the determination's Hall setting leads to: the new axes and the
// origin shift in the given axes, made exact and verified on the operations.
std::optional<ExactSetting> setting_of(const SpglibDataset& dataset,
                                       const std::vector<std::pair<Mat3, Vec3>>& ops) {
  const SpglibDataset* found = &dataset;
  const int number = found->spacegroup_number;
  // x_standard = P x + p, so the new axes are P^-1 and the new origin lies at -P^-1 p.
  Mat3 p;
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col)
      p(r, col) = static_cast<float>(found->transformation_matrix[r][col]);
  Mat3 q;
  if (std::fabs(invert(p, q)) < 1e-6f) return std::nullopt;
  // The axes are rational with small denominators; the round-off of the dataset goes.
  for (float& x : q.a) x = std::round(x * 12.0f) / 12.0f + 0.0f;
  const Vec3 shift0{static_cast<float>(found->origin_shift[0]),
                    static_cast<float>(found->origin_shift[1]),
                    static_cast<float>(found->origin_shift[2])};
  Vec3 s = q * shift0;
  for (float& x : s) x = -x;
  s = refined_shift(ops, q, s);
  for (float& x : s) {
    x -= std::floor(x);
    if (x > 0.5f) x -= 1.0f;
    x += 0.0f;
  }
  if (!operations_in_standard_setting(number, ops, s, q)) return std::nullopt;
  return ExactSetting{number, q, s};
}

}  // namespace

std::optional<ExactSetting> exact_setting(const std::array<float, 6>& cell,
                                          const std::vector<std::pair<Mat3, Vec3>>& ops) {
  for (const auto& [w, t] : ops)
    for (float x : w.a)
      if (!std::isfinite(x) || std::fabs(x - std::round(x)) > 0.01f) return std::nullopt;
  for (const auto& [w, t] : ops)
    for (float x : t)
      if (!std::isfinite(x)) return std::nullopt;
  if (!finite_point_group(ops)) return std::nullopt;
  double lattice[3][3];
  if (!lattice_of(cell, lattice)) return std::nullopt;

  // The orbits of two points in no special position of any setting, as atoms of two kinds: the
  // crystal they make has the symmetry of the group and no more (one orbit alone would lie in
  // one layer across a polar axis and gain a mirror).
  std::vector<std::array<double, 3>> points = orbit(ops, {0.0917, 0.2631, 0.4183});
  const std::vector<std::array<double, 3>> second = orbit(ops, {0.3719, 0.1357, 0.7129});
  if (points.empty() || second.empty()) return std::nullopt;
  std::vector<int> types(points.size(), 1);
  types.resize(points.size() + second.size(), 2);
  points.insert(points.end(), second.begin(), second.end());
  const double volume = lattice[0][0] * lattice[1][1] * lattice[2][2];
  const double symprec = 2e-3 * std::cbrt(volume);

  const Dataset found = dataset_in_standard_setting(lattice, points, types, symprec);
  if (!found) return std::nullopt;
  return setting_of(*found, ops);
}

std::optional<AtomSymmetry> atom_symmetry(const std::array<float, 6>& cell,
                                          const std::vector<std::array<double, 3>>& positions,
                                          const std::vector<int>& kinds, double tolerance) {
  double lattice[3][3];
  if (positions.empty() || positions.size() != kinds.size() || !lattice_of(cell, lattice) ||
      !(tolerance > 0))
    return std::nullopt;
  std::vector<std::array<double, 3>> points = positions;
  const Dataset found = dataset_in_standard_setting(lattice, points, kinds, tolerance);
  if (!found) return std::nullopt;
  // The operations the atoms show, in the given axes.
  std::vector<std::pair<Mat3, Vec3>> ops;
  for (int k = 0; k < found->n_operations; ++k) {
    Mat3 w;
    Vec3 t;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) w(r, c) = static_cast<float>(found->rotations[k][r][c]);
      t[static_cast<size_t>(r)] = static_cast<float>(found->translations[k][r]);
    }
    ops.emplace_back(w, t);
  }
  for (int c = 0; c < 3; ++c) ops.emplace_back(Mat3::identity(), Mat3::identity().column(c));
  std::optional<ExactSetting> setting = setting_of(*found, ops);
  if (!setting) return std::nullopt;
  AtomSymmetry out;
  out.setting = *setting;
  // Operations that differ by a pure translation (a centring of the given cell) count once:
  // one per rotation part.
  std::vector<std::array<int, 9>> rotations;
  for (int k = 0; k < found->n_operations; ++k) {
    std::array<int, 9> m{};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[static_cast<size_t>(3 * r + c)] = found->rotations[k][r][c];
    if (std::find(rotations.begin(), rotations.end(), m) == rotations.end()) rotations.push_back(m);
  }
  out.operations = static_cast<int>(rotations.size());
  const SpglibSpacegroupType type = spg_get_spacegroup_type(found->hall_number);
  out.full_symbol = type.international_full;
  return out;
}

}  // namespace latix
