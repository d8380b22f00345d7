/*
 * Works out what a symmetry operation (W, t) is geometrically: its type from determinant and
 * trace, its axis from a search over small integer directions, and the split of t into an
 * intrinsic screw or glide part and the location of the element. analyse_operation returns this as
 * a structure and needs the matrices that orthogonalisation builds from the cell. When it fails,
 * analysis_failure_lines turns its code into text. listing_analysis is a separate path with its
 * own search and tolerance that returns one formatted line. Lengths and right angles are tested in
 * Cartesian space, while results are fractional.
 */
#include "model/operation_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/format.h"

namespace latix {

namespace {

constexpr float kDegRad = 0.01745329f;

// Columns: det > 0, det <= 0; rows k = trunc(trace + 4.1) = 1..7.
constexpr int kOrderByTrace[7][2] = {{10, -1}, {10, -6}, {2, -4}, {3, -3},
                                     {4, -2},  {6, 10},  {1, 10}};

// The order matters because the first match wins: directions with components up to 1 come first,
// then up to 2, then up to 3. One of each opposite pair is listed, and multiples such as (0,0,2)
// are left out.
const std::array<std::array<int, 3>, 145> kAxisCandidates = {{
    {0, 0, 1},   {0, 1, 0},   {1, 0, 0},   {0, -1, 1},  {0, 1, 1},   {1, -1, -1}, {1, -1, 0},
    {1, -1, 1},  {1, 0, -1},  {1, 0, 1},   {1, 1, -1},  {1, 1, 0},   {1, 1, 1},   {0, -2, -1},
    {0, -2, 1},  {0, -1, -2}, {0, -1, 2},  {1, -2, -2}, {1, -2, -1}, {1, -2, 0},  {1, -2, 1},
    {1, -2, 2},  {1, -1, -2}, {1, -1, 2},  {1, 0, -2},  {1, 0, 2},   {1, 1, -2},  {1, 1, 2},
    {1, 2, -2},  {1, 2, -1},  {1, 2, 0},   {1, 2, 1},   {1, 2, 2},   {2, -2, -1}, {2, -2, 1},
    {2, -1, -2}, {2, -1, -1}, {2, -1, 0},  {2, -1, 1},  {2, -1, 2},  {2, 0, -1},  {2, 0, 1},
    {2, 1, -2},  {2, 1, -1},  {2, 1, 0},   {2, 1, 1},   {2, 1, 2},   {2, 2, -1},  {2, 2, 1},
    {0, -3, -2}, {0, -3, -1}, {0, -3, 1},  {0, -3, 2},  {0, -2, -3}, {0, -2, 3},  {0, -1, -3},
    {0, -1, 3},  {1, -3, -3}, {1, -3, -2}, {1, -3, -1}, {1, -3, 0},  {1, -3, 1},  {1, -3, 2},
    {1, -3, 3},  {1, -2, -3}, {1, -2, 3},  {1, -1, -3}, {1, -1, 3},  {1, 0, -3},  {1, 0, 3},
    {1, 1, -3},  {1, 1, 3},   {1, 2, -3},  {1, 2, 3},   {1, 3, -3},  {1, 3, -2},  {1, 3, -1},
    {1, 3, 0},   {1, 3, 1},   {1, 3, 2},   {1, 3, 3},   {2, -3, -3}, {2, -3, -2}, {2, -3, -1},
    {2, -3, 0},  {2, -3, 1},  {2, -3, 2},  {2, -3, 3},  {2, -2, -3}, {2, -2, 3},  {2, -1, -3},
    {2, -1, 3},  {2, 0, -3},  {2, 0, 3},   {2, 1, -3},  {2, 1, 3},   {2, 2, -3},  {2, 2, 3},
    {2, 3, -3},  {2, 3, -2},  {2, 3, -1},  {2, 3, 0},   {2, 3, 1},   {2, 3, 2},   {2, 3, 3},
    {3, -3, -2}, {3, -3, -1}, {3, -3, 1},  {3, -3, 2},  {3, -2, -3}, {3, -2, -2}, {3, -2, -1},
    {3, -2, 0},  {3, -2, 1},  {3, -2, 2},  {3, -2, 3},  {3, -1, -3}, {3, -1, -2}, {3, -1, -1},
    {3, -1, 0},  {3, -1, 1},  {3, -1, 2},  {3, -1, 3},  {3, 0, -2},  {3, 0, -1},  {3, 0, 1},
    {3, 0, 2},   {3, 1, -3},  {3, 1, -2},  {3, 1, -1},  {3, 1, 0},   {3, 1, 1},   {3, 1, 2},
    {3, 1, 3},   {3, 2, -3},  {3, 2, -2},  {3, 2, -1},  {3, 2, 0},   {3, 2, 1},   {3, 2, 2},
    {3, 2, 3},   {3, 3, -2},  {3, 3, -1},  {3, 3, 1},   {3, 3, 2},
}};

Vec3 vec(const std::array<int, 3>& d) {
  return {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
}

// Deviation of W d from s d.
float axis_deviation(const Mat3& w, const Vec3& d, float s) {
  Vec3 wd = w * d;
  return std::fabs(wd[0] - s * d[0]) + std::fabs(wd[1] - s * d[1]) + std::fabs(wd[2] - s * d[2]);
}

// The eight lattice shifts l in {0,1}^3, l1 outer, l3 inner.
Vec3 shift(int i) {
  // The bits of i are the components: i = 5, binary 101, gives (1, 0, 1).
  return {static_cast<float>((i >> 2) & 1), static_cast<float>((i >> 1) & 1),
          static_cast<float>(i & 1)};
}

// Into [0, 0.9999): add 1 while negative, subtract 1 while >= 0.9999; negative results are 0.
float into_cell_open(float x) {
  x = into_reach(x);
  while (x < 0.0f) x += 1.0f;
  while (x >= 0.9999f) x -= 1.0f;
  // A value just below 1 counts as the next lattice point: 0.99995 becomes -0.00005 in the loop
  // and then 0.
  return x < 0.0f ? 0.0f : x;
}

// Sum of the components of g lying outside [0, 0.9999).
float outside_cell(const Vec3& g) {
  float s = 0.0f;
  for (float x : g) s += std::max(0.0f, -x) + std::max(0.0f, x - 0.9999f);
  return s;
}

// The intrinsic part lies on the element (fixed by W). A component-wise reduction that moved
// it off the element is replaced by the translate by a lattice vector on the element that
// lies nearest to the cell.
Vec3 intrinsic_on_element(const Mat3& w, const Vec3& exact, const Vec3& reduced, float eps) {
  if (abs_sum(difference(w * reduced, reduced)) < eps) return reduced;
  Vec3 best = exact;
  float best_out = outside_cell(exact);
  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j)
      for (int k = -2; k <= 2; ++k) {
        Vec3 l{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
        // Subtracting a lattice vector that W does not fix would move the result off the element,
        // so such vectors are skipped.
        if (abs_sum(difference(w * l, l)) > eps) continue;
        Vec3 g = difference(exact, l);
        float out = outside_cell(g);
        // The margin keeps the earlier choice on a tie, so rounding noise does not decide between
        // equally near translates.
        if (out < best_out - 1e-5f) {
          best = g;
          best_out = out;
        }
      }
  for (float& x : best)
    if (std::fabs(x) < 1e-6f) x = 0.0f;
  return best;
}

}  // namespace

int type_from_trace(float determinant, float trace) {
  // Adding 4 maps the traces -3..3 to 1..7, and the extra 0.1 keeps a trace slightly below an
  // integer from being cut to the row before. Trace 0 with determinant 1 gives k = 4 and type 3;
  // trace 1 with determinant -1 gives k = 5 and type -2, a mirror.
  int k = static_cast<int>(trace + 4.1f);
  if (trace + 4.1f < 1.0f || k < 1 || k > 7) return 0;
  return kOrderByTrace[k - 1][determinant > 0.0f ? 0 : 1];
}

const std::array<std::array<int, 3>, 145>& axis_candidates() {
  return kAxisCandidates;
}

Orthogonalisation orthogonalisation(float a, float b, float c, float alpha, float beta,
                                    float gamma) {
  Orthogonalisation o;
  Mat3& m = o.m;
  m = Mat3{};
  m(0, 0) = a;
  m(1, 0) = 0;
  m(2, 0) = 0;
  m(0, 1) = b * std::cos(gamma * kDegRad);
  // With a along x and b in the xy plane the matrix is upper triangular, and rounding in a flat
  // cell may make the radicand slightly negative.
  m(1, 1) = std::sqrt(std::max(0.0f, b * b - m(0, 1) * m(0, 1)));
  m(2, 1) = 0;
  m(0, 2) = c * std::cos(beta * kDegRad);
  m(1, 2) =
      m(1, 1) != 0.0f ? (b * c * std::cos(alpha * kDegRad) - m(0, 1) * m(0, 2)) / m(1, 1) : 0.0f;
  m(2, 2) = std::sqrt(std::max(0.0f, c * c - m(0, 2) * m(0, 2) - m(1, 2) * m(1, 2)));
  Mat3& n = o.m_inv;
  n = Mat3{};
  // A cell without volume leaves m_inv as the unit matrix instead of dividing by zero.
  if (m(0, 0) == 0.0f || m(1, 1) == 0.0f || m(2, 2) == 0.0f) return o;
  n(0, 0) = 1.0f / m(0, 0);
  n(1, 1) = 1.0f / m(1, 1);
  n(2, 2) = 1.0f / m(2, 2);
  n(0, 1) = -m(0, 1) / (m(0, 0) * m(1, 1));
  n(1, 2) = -m(1, 2) / (m(1, 1) * m(2, 2));
  n(0, 2) = (m(0, 1) * m(1, 2) / m(1, 1) - m(0, 2)) / (m(0, 0) * m(2, 2));
  n(1, 0) = n(2, 0) = n(2, 1) = 0.0f;
  return o;
}

// has_intrinsic doubles as the status: -1 marks a screw or glide part, and 1 to 4 give the reason
// of a failure, together with type 0. The steps build on each other: the type fixes the sign for
// the axis search, and the axis is needed to split the translation.
SymmetryElement analyse_operation(const Mat3& w, const Vec3& t, const Orthogonalisation& o) {
  constexpr float eps = 0.01f;
  const Mat3& m = o.m;
  SymmetryElement el;
  el.determinant = determinant(w);
  el.trace = w(0, 0) + w(1, 1) + w(2, 2);
  if (std::fabs(std::fabs(el.determinant) - 1.0f) > eps) {
    el.has_intrinsic = 1;
    el.type = 0;
    return el;
  }
  int n = type_from_trace(el.determinant, el.trace);
  if (n == 0) {
    el.has_intrinsic = 2;
    el.type = 0;
    return el;
  }
  el.type = n;
  Vec3 d{0, 0, 0};
  if (std::abs(n) != 1) {
    // An improper operation reverses its axis, so the search is for W d = -d; for a mirror this d
    // is the normal.
    float s = n > 0 ? 1.0f : -1.0f;
    bool found = false;
    for (const auto& cand : kAxisCandidates) {
      if (axis_deviation(w, vec(cand), s) <= eps) {
        el.axis = cand;
        d = vec(cand);
        found = true;
        break;
      }
    }
    if (!found) {
      el.has_intrinsic = 3;
      el.type = 0;
      return el;
    }
  }
  Vec3 a = m * d;
  // q is zero for types 1 and -1, which have no axis; both return before anything is divided by q.
  float q = dot(a, a);
  bool zero_t = t[0] == 0.0f && t[1] == 0.0f && t[2] == 0.0f;

  if (n == 1) {
    el.intrinsic = t;
    if (abs_sum(t) > eps) el.has_intrinsic = -1;
    return el;
  }
  if (n == -1) {
    // The fixed point of x' = -x + t is t/2.
    el.location = t * 0.5f;
    return el;
  }
  if (n == -2) {
    for (int i = 0; i < 8; ++i) {
      Vec3 v = m * difference(t, shift(i));
      // A translation parallel to the normal only moves the mirror plane by half its length; a
      // part within the plane would make it a glide.
      if (abs_sum(cross(v, a)) < eps) {
        // A mirror, possibly only after the lattice shift: the element is the plane through
        // (t - l)/2, which the unshifted t/2 misses when l has a part along the normal.
        if (i == 0) {
          el.location = t * 0.5f;
        } else {
          Vec3 half = difference(t, shift(i)) * 0.5f;
          for (size_t c = 0; c < 3; ++c) el.location[c] = into_cell_open(half[c]);
        }
        return el;
      }
    }
    el.has_intrinsic = -1;
    // Splits t into its part along the normal, which places the plane at half that height, and the
    // rest, which is the glide. For W = diag(1,-1,1) and t = (0.5,0.5,0) in a right-angled cell,
    // the glide is (0.5,0,0) and the location (0,0.25,0).
    Vec3 u = a * (dot(m * t, a) / q);
    Vec3 wf = o.m_inv * u;
    Vec3 glide = difference(t, wf);
    Vec3 reduced{0, 0, 0};
    for (size_t i = 0; i < 3; ++i) {
      reduced[i] = into_cell_open(glide[i]);
      el.location[i] = into_cell_open(wf[i] / 2.0f);
    }
    el.intrinsic = intrinsic_on_element(w, glide, reduced, eps);
    // A glide by a whole lattice vector in the plane (the shifts in {0,1}^3 do not reach it in
    // a skew basis) is a mirror.
    if (abs_sum(el.intrinsic) < eps) {
      el.intrinsic = {0, 0, 0};
      el.has_intrinsic = 0;
    }
    return el;
  }

  // Rotations: first estimate of the screw part, from the lattice shift of the translation
  // that leaves the smallest part along the axis.
  Vec3 estimate{0, 0, 0};
  Vec3 best_shift{0, 0, 0};
  if (n >= 2 && !zero_t) {
    float best = 1000.0f;
    bool exact = false;
    for (int i = 0; i < 8; ++i) {
      Vec3 v = m * difference(t, shift(i));
      // p is the screw part in units of the axis vector. For a threefold axis along c with t =
      // (0,0,2/3), the shift (0,0,1) lowers it from 2/3 to -1/3, so that shift is kept.
      float p = dot(v, a) / q;
      if (std::fabs(p) < std::fabs(best) - 1e-5f) {  // strictly smaller, beyond rounding
        best = p;
        best_shift = shift(i);
      }
      if (std::fabs(p) < eps) {
        exact = true;
        break;
      }
    }
    if (!exact) el.has_intrinsic = -1;
    estimate = d * best;
  }

  // Location: centroid of the orbit of the origin. For rotations the orbit is taken under the
  // operation without its screw part and with the chosen lattice shift, so that it closes in
  // the plane through the origin perpendicular to the axis; reducing the points into the cell
  // one by one would break the orbit and move the centroid off the axis.
  int orbit = n == -3 ? 6 : std::abs(n);
  Vec3 p{0, 0, 0};
  Vec3 sum{0, 0, 0};
  Vec3 step = difference(difference(t, best_shift), estimate);
  // The loop starts at 2 because the origin is the first orbit point and adds nothing to the sum.
  for (int j = 2; j <= orbit; ++j) {
    if (n > -3) {
      p = w * p + step;
      Vec3 c = m * p;
      // Dividing the product by sqrt(q) would give the height above the plane, so this allows less
      // than eps of it; a larger one means that the screw part was not fully removed.
      if (std::fabs(dot(c, a)) >= eps * std::sqrt(q)) {
        el.has_intrinsic = 4;
        el.type = 0;
        return el;
      }
      sum = sum + c;
    } else {
      // Rotoinversions have no screw part, so the full t is used and the centroid is their fixed
      // point.
      p = w * p + t;
      sum = sum + m * p;
    }
  }
  el.location = o.m_inv * (sum * (1.0f / static_cast<float>(orbit)));
  if (n > -3) {
    // A point on the axis is moved only along it, so its displacement is the screw part. In the
    // threefold example exact is -1/3, and adding the shift back gives the 2/3 that is reported.
    Vec3 exact = difference(difference(w * el.location + t, el.location), best_shift);
    Vec3 g = exact + best_shift;
    for (float& x : g) {
      if (x < -0.9999f)
        x += 1.0f;
      else if (x > 0.9999f)
        x -= 1.0f;
    }
    el.intrinsic = intrinsic_on_element(w, exact, g, eps);
    // A screw part that vanishes after the reduction was a whole lattice translation, so the
    // operation is a plain rotation.
    if (abs_sum(el.intrinsic) < eps && el.has_intrinsic == -1) {
      el.intrinsic = {0, 0, 0};
      el.has_intrinsic = 0;
    }
  }
  return el;
}

std::vector<std::string> analysis_failure_lines(int k, const Mat3& w, const Vec3& t,
                                                const SymmetryElement& el) {
  std::vector<std::string> lines;
  lines.push_back(
      fmt("(i3,a,3(f8.5,3f5.1))", {k, ")", t[0], w(0, 0), w(0, 1), w(0, 2), t[1], w(1, 0), w(1, 1),
                                   w(1, 2), t[2], w(2, 0), w(2, 1), w(2, 2)}));
  std::string head = fmt("(a,i4,a)", {"Cannot analyze symmetry", k, ". Reason:"});
  // Padding to 37 characters lines up the reasons for operation numbers of different width.
  if (head.size() < 37) head.resize(37, ' ');
  switch (el.has_intrinsic) {
    case 1: head += fmt("(a,f10.5,a)", {"Determinant:", el.determinant, " not +1 or -1."}); break;
    case 2: head += fmt("(a,f10.5,a)", {"Trace:", el.trace, " must lie within -3,..,+3."}); break;
    case 3: head += "No axis found."; break;
    case 4: head += "No point found on symmetry element."; break;
    default: break;
  }
  lines.push_back(head);
  return lines;
}

// Unlike analyse_operation, this takes t as it stands, without trying lattice shifts or moving the
// location into the cell. An empty string is returned when the basis is too degenerate to build a
// frame or invert it.
std::string listing_analysis(const SymOp& op, const Mat3& basis) {
  constexpr float eps = 0.001f;
  Mat3 w = op.rotation();
  Vec3 t = op.translation();
  float det = determinant(w);
  if (std::fabs(std::fabs(det) - 1.0f) > eps)
    return fmt("(A,F12.5,A)", {"Determinant:", det, " invalid."});
  float tr = w(0, 0) + w(1, 1) + w(2, 2);
  int n = type_from_trace(det, tr);
  if (n == 0) return fmt("(A,F12.5,A)", {"Trace:", tr, " invalid."});
  std::array<int, 3> axis{0, 0, 0};
  Vec3 pt{0, 0, 0}, gld{0, 0, 0};
  if (std::abs(n) == 1) {
    if (n == 1)
      gld = t;
    else
      pt = t * 0.5f;
  } else {
    float s = n > 0 ? 1.0f : -1.0f;
    bool found = false;
    for (int u = 0; u <= 2 && !found; ++u)
      for (int v = 2; v >= -2 && !found; --v)
        for (int x = 2; x >= -2 && !found; --x) {
          // The zero vector would satisfy W d = s d for any operation.
          if (u == 0 && v == 0 && x == 0) continue;
          if (axis_deviation(w, vec({u, v, x}), s) <= eps) {
            axis = {u, v, x};
            found = true;
          }
        }
    if (!found) return "No axis found.";
    // Orthonormal frame with its third axis along M d.
    Vec3 e3 = basis * vec(axis);
    float len3 = length(e3);
    if (!(len3 > 0.0f)) return {};
    e3 = e3 * (1.0f / len3);
    // Leaving out the smallest component of e3 builds e1 from the two larger ones, so e1 cannot
    // come out short for a unit e3.
    int mi = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(e3[static_cast<size_t>(i)]) < std::fabs(e3[static_cast<size_t>(mi)])) mi = i;
    size_t j = static_cast<size_t>((mi + 1) % 3), k = static_cast<size_t>((mi + 2) % 3);
    Vec3 e1{0, 0, 0};
    e1[j] = -e3[k];
    e1[k] = e3[j];
    float len1 = length(e1);
    if (!(len1 > 0.0f)) return {};
    e1 = e1 * (1.0f / len1);
    Vec3 e2 = cross(e3, e1);
    Mat3 r;
    for (int c = 0; c < 3; ++c) {
      r(0, c) = e1[static_cast<size_t>(c)];
      r(1, c) = e2[static_cast<size_t>(c)];
      r(2, c) = e3[static_cast<size_t>(c)];
    }
    Mat3 a = r * basis;
    Mat3 b;
    if (std::fabs(invert(a, b)) < 1e-20f) return {};
    // The third column of the inverse is the fractional vector of unit length along the axis, so
    // multiplying it by a height v[2] gives that part of t.
    Vec3 b3 = b.column(2);
    if (abs_sum(t) != 0.0f) {
      Vec3 v = a * t;
      if (n == -2) {
        if (std::fabs(v[0]) + std::fabs(v[1]) >= eps) {
          pt = b3 * (v[2] / 2.0f);
          gld = difference(t, b3 * v[2]);
        } else {
          pt = t * 0.5f;
        }
      } else {
        if (n >= 2) gld = b3 * v[2];
        int orbit = n == -3 ? 6 : std::abs(n);
        Vec3 p{0, 0, 0}, sum{0, 0, 0};
        for (int jj = 2; jj <= orbit; ++jj) {
          p = w * p + t;
          Vec3 f = a * p;
          // Dropping the height projects the orbit onto the plane across the axis, where it closes
          // even with a screw part in t.
          if (n > 0) f[2] = 0.0f;
          sum = sum + f;
        }
        pt = b * (sum * (1.0f / static_cast<float>(orbit)));
      }
    }
  }
  // The search counts down from 2, so the c axis is first met as (0,0,2) and is halved to (0,0,1)
  // here.
  if (axis[0] % 2 == 0 && axis[1] % 2 == 0 && axis[2] % 2 == 0)
    for (int& x : axis) x /= 2;
  // Adding zero turns a negative zero into a positive one.
  for (float& x : pt) x += 0.0f;
  for (float& x : gld) x += 0.0f;
  return fmt("(A,I3,A,3I2,A,3F8.4,A,3F8.4)",
             {"Type:", n, " Axis:", axis[0], axis[1], axis[2], " Pt:", pt[0], pt[1], pt[2],
              " Gld:", gld[0], gld[1], gld[2]});
}

}  // namespace latix
