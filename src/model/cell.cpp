/*
 * Keeps cell constants, basis matrix and derived metrics in step while the cell, the axes or the
 * origin change. set_cell goes from constants to a basis and stores nothing until the derived
 * values prove usable; apply_basis_transformation goes the other way, reading the constants off
 * the new basis. The latter needs the inverse that check_transformation computes, so that check
 * comes first. Axis changes and origin shifts also build up in ModelState, from which the two
 * transformation listings are written.
 */
#include "model/cell.h"

#include <cmath>

#include "core/format.h"

namespace latix {

namespace {

// Edge lengths and angles of the three columns of m (the volume is left to the caller).
Cell lengths_and_angles(const Mat3& m) {
  Vec3 a1 = m.column(0), a2 = m.column(1), a3 = m.column(2);
  Cell c;
  c.a = length(a1);
  c.b = length(a2);
  c.c = length(a3);
  c.alpha = acos_deg(dot(a2, a3) / (c.b * c.c));
  c.beta = acos_deg(dot(a1, a3) / (c.a * c.c));
  c.gamma = acos_deg(dot(a1, a2) / (c.a * c.b));
  return c;
}

// The volume of the reciprocal cell is not derived here; the value handed in is carried over.
Cell reciprocal_of(const Mat3& b, float keep_volume) {
  Cell r = lengths_and_angles(b);
  r.volume = keep_volume;
  return r;
}

}  // namespace

std::optional<Cell> validate_cell(Cell c) {
  // Written as a negation so that NaN is refused too.
  if (!(c.a > 0.0f)) return std::nullopt;
  // The short forms are filled in before the range checks: edges 7, 1, 0 become 7, 7, 7.
  if (c.b <= 0.0f || c.b == 1.0f) c.b = c.a;
  if (c.c <= 0.0f || c.c == 1.0f) c.c = c.a;
  for (float* angle : {&c.alpha, &c.beta, &c.gamma})
    if (*angle <= 0.0f) *angle = 90.0f;
  for (float angle : {c.alpha, c.beta, c.gamma})
    if (!(angle >= 5.0f && angle <= 175.0f)) return std::nullopt;
  if (c.alpha + c.beta + c.gamma > 355.0f) return std::nullopt;
  // When one angle equals the sum of the other two, the axes lie in one plane. Angles 60, 60, 118
  // give 118 - 120 = -2 and are refused; 60, 60, 110 give -10 and pass.
  if (c.alpha - c.beta - c.gamma > -5.0f || c.beta - c.alpha - c.gamma > -5.0f ||
      c.gamma - c.alpha - c.beta > -5.0f)
    return std::nullopt;
  return c;
}

Mat3 basis_from_cell(const Cell& c) {
  float ca = std::cos(c.alpha * kRadiansPerDegree), cb = std::cos(c.beta * kRadiansPerDegree),
        cg = std::cos(c.gamma * kRadiansPerDegree);
  Mat3 m;
  m(0, 0) = c.a;
  m(1, 0) = 0;
  m(2, 0) = 0;
  m(0, 1) = c.b * cg;
  // This is b * sin(gamma), taken as the positive root. With b = 10 and gamma = 120 the second
  // column is (-5, 8.66, 0).
  m(1, 1) = std::sqrt(c.b * c.b - m(0, 1) * m(0, 1));
  m(2, 1) = 0;
  m(0, 2) = c.c * cb;
  // Solves a2 . a3 = b * c * cos(alpha) for the y component; the z component below takes up the
  // length that is left.
  m(1, 2) = (c.b * c.c * ca - m(0, 1) * m(0, 2)) / m(1, 1);
  m(2, 2) = std::sqrt(c.c * c.c - m(0, 2) * m(0, 2) - m(1, 2) * m(1, 2));
  return m;
}

namespace {

// Everything the cell determines, computed before anything is stored.
struct Derived {
  Mat3 metric, metric_inverse, reciprocal_basis;
  float volume = 1;
  Cell reciprocal;
  bool usable = true;  // finite, and neither inversion singular
};

bool finite(const Mat3& m) {
  for (float x : m.a)
    if (!std::isfinite(x)) return false;
  return true;
}

Derived derive(const Mat3& m, float keep_reciprocal_volume) {
  Derived d;
  d.metric = transpose(m) * m;
  float det_g = invert(d.metric, d.metric_inverse);
  // The inverse of the transpose has the reciprocal vectors as its columns, so transpose(B) * M is
  // the unit matrix.
  d.volume = invert(transpose(m), d.reciprocal_basis);
  d.reciprocal = reciprocal_of(d.reciprocal_basis, keep_reciprocal_volume);
  // Overflow and a vanishing determinant both count as unusable, because later conversions divide
  // by or multiply with these values.
  d.usable = finite(m) && finite(d.metric) && finite(d.metric_inverse) &&
             finite(d.reciprocal_basis) && std::fabs(det_g) >= 1e-20f &&
             std::fabs(d.volume) >= 1e-20f && std::isfinite(d.volume);
  return d;
}

// Of the cell itself only the volume is written here; edges and angles are the caller's task.
void store(Structure& s, const Mat3& m, const Derived& d) {
  s.basis = m;
  s.metric = d.metric;
  s.metric_inverse = d.metric_inverse;
  s.reciprocal_basis = d.reciprocal_basis;
  s.cell.volume = d.volume;
  s.reciprocal = d.reciprocal;
}

}  // namespace

bool basis_usable(const Mat3& m) {
  return derive(m, 1.0f).usable;
}

void derive_from_basis(Structure& s, const Mat3& m) {
  store(s, m, derive(m, s.reciprocal.volume));
}

Cell cell_from_basis(const Mat3& m) {
  Cell c = lengths_and_angles(m);
  Mat3 scratch;
  c.volume = invert(m, scratch);
  return c;
}

bool set_cell(Structure& s, const Cell& entered, bool keep_cartesian, int first_atom) {
  std::optional<Cell> valid = validate_cell(entered);
  if (!valid) return false;
  // Constants whose metric cannot be held in single precision are refused as well, so that
  // the cell never disagrees with its own metric.
  Mat3 m = basis_from_cell(*valid);
  Derived d = derive(m, s.reciprocal.volume);
  if (!d.usable) return false;
  // Copied before store replaces the basis, since the atoms below are converted from the old axes.
  Mat3 old_basis = s.basis;
  // The constants go in before store, which then sets the volume; in the other order the entered
  // volume would overwrite the derived one.
  s.cell = *valid;
  store(s, m, d);
  if (keep_cartesian) {
    // x_new = B_new^T M_old x_old keeps the Cartesian position.
    Mat3 to_new = transpose(s.reciprocal_basis) * old_basis;
    for (int n = std::max(first_atom, 1); n <= s.atom_count; ++n) {
      // Displacement axes are fractional components of the old basis and are not converted here,
      // so they are dropped.
      s.atom(n).displacement.kind = 0;
      s.atom(n).set_position(to_new * s.atom(n).position());
    }
  }
  return true;
}

float reduce_translation(float t) {
  t = into_reach(t) + 0.0f;  // no negative zero
  // Negative values climb by whole steps until they are positive or close enough to 0: -0.3
  // becomes 0.7, and -1.0005 becomes -0.0005 and then 0.
  while (t < 0.0f) {
    if (t >= -0.001f) return 0.0f;
    t += 1.0f;
  }
  if (t != 0.0f) {
    while (t - 1.0f > 0.0f) t -= 1.0f;
    // The loop above stops at exactly 1, so 2.0 arrives here as 1.0 and becomes 0; 1.9995 arrives
    // as 0.9995 and is caught by the next test.
    if (t - 1.0f == 0.0f) t = 0.0f;
    if (t >= 0.999f) t = 0.0f;
  }
  return t;
}

TransformCheck check_transformation(const Mat3& t, Mat3& inverse) {
  float det = invert(t, inverse);
  if (!std::isfinite(det) || !finite(inverse)) return TransformCheck::kCoplanar;
  // The sign is tested before the size, so even a tiny negative determinant is reported as
  // left-handed.
  if (det < 0.0f) return TransformCheck::kLeftHanded;
  if (det < 0.0001f) return TransformCheck::kCoplanar;
  return TransformCheck::kOk;
}

void apply_basis_transformation(Structure& s, ModelState& ms, const Mat3& t, const Mat3& inverse,
                                int first_atom) {
  // The shift is re-expressed in the new axes while P is multiplied by t, so their product P *
  // shift stays the same.
  ms.accumulated_shift = inverse * ms.accumulated_shift;
  ms.accumulated = ms.accumulated * t;
  // The previous cell takes over the current constants but keeps its own volume.
  float old_volume = ms.previous_cell.volume;
  ms.previous_cell = s.cell;
  ms.previous_cell.volume = old_volume;

  Mat3 new_basis = s.basis * t;
  Cell c = cell_from_basis(new_basis);
  s.cell = c;
  derive_from_basis(s, new_basis);

  for (int n = std::max(first_atom, 1); n <= s.atom_count; ++n) {
    Atom& a = s.atom(n);
    a.set_position(inverse * a.position());
    // Axes are vectors, so they take the same inverse as the positions.
    if (a.displacement.kind == 8) {
      auto& axes = a.displacement.axes;
      for (size_t k = 0; k < 3; ++k) {
        Vec3 v = inverse * Vec3{axes[3 * k], axes[3 * k + 1], axes[3 * k + 2]};
        axes[3 * k] = v[0];
        axes[3 * k + 1] = v[1];
        axes[3 * k + 2] = v[2];
      }
    }
  }
  s.view_centre = inverse * s.view_centre;

  for (int k = 1; k <= s.op_count; ++k) {
    SymOp& op = s.op(k);
    // An operation acts on new coordinates, so it goes to old axes with t, rotates, and returns
    // with the inverse. Doubling the first axis turns a translation of 0.5 along it into 0.25.
    Mat3 w = inverse * op.rotation() * t;
    Vec3 tr = inverse * op.translation();
    for (float& x : tr) x = reduce_translation(x);
    for (float& x : w.a) x += 0.0f;  // no negative zeros in listings
    op.set(w, tr);
  }
  s.clear_space_group();
}

std::array<Vec3, 3> centring_translations(const Mat3& inverse) {
  std::array<Vec3, 3> out;
  for (int c = 0; c < 3; ++c) {
    Vec3 v = inverse.column(c);
    for (float& x : v) {
      // Adding 1 to a tiny negative component can round to exactly 1, so the upper bound is tested
      // after the lower one. Doubling the first axis gives the column (0.5, 0, 0), a centring
      // translation of one half.
      x = into_reach(x);
      while (x < 0.0f) x += 1.0f;
      while (x >= 1.0f) x -= 1.0f;
      if (x < 0.0f) x = 0.0f;
    }
    out[static_cast<size_t>(c)] = v;
  }
  return out;
}

void shift_origin(Structure& s, ModelState& ms, const Vec3& v, int first_atom) {
  s.clear_space_group();
  for (int k = 1; k <= s.op_count; ++k) {
    SymOp& op = s.op(k);
    Vec3 wv = op.rotation() * v;
    for (int r = 0; r < 3; ++r) {
      size_t i = static_cast<size_t>(r);
      // With x' = x - v the translation becomes t - v + W v. For an inversion with t = 0.5 and v =
      // 0.25 this is 0.5 - 0.25 - 0.25 = 0, so its centre lies at the new origin.
      op.t(r) = reduce_translation(op.t(r) - v[i] + wv[i]);
    }
  }
  for (size_t i = 0; i < 3; ++i) ms.accumulated_shift[i] -= v[i];
  for (int n = std::max(first_atom, 1); n <= s.atom_count; ++n) {
    Atom& a = s.atom(n);
    a.x -= v[0];
    a.y -= v[1];
    a.z -= v[2];
  }
}

std::vector<std::string> accumulated_listing(const ModelState& ms) {
  const Mat3& p = ms.accumulated;
  const Vec3& s = ms.accumulated_shift;
  // Takes the shift back to the starting axes. It is printed with its sign turned because
  // shift_origin subtracts; 0.0f - x avoids a negative zero.
  Vec3 redo = p * s;
  Mat3 p_inv;
  invert(p, p_inv);
  std::vector<std::string> lines;
  lines.push_back("Transformations performed so far:");
  lines.push_back(fmt("(A,3F10.6)", {"TZUR ", 0.0f - redo[0], 0.0f - redo[1], 0.0f - redo[2]}));
  lines.push_back(fmt("(A,3(1X,3F8.5))", {"TZ", p.a[0], p.a[1], p.a[2], p.a[3], p.a[4], p.a[5],
                                          p.a[6], p.a[7], p.a[8]}));
  lines.push_back(fmt("(A,3F10.6,A)", {" (   ", s[0], s[1], s[2], ")"}));
  lines.push_back(
      fmt("(A,3(1X,3F8.5),A)", {" (", p_inv.a[0], p_inv.a[1], p_inv.a[2], p_inv.a[3], p_inv.a[4],
                                p_inv.a[5], p_inv.a[6], p_inv.a[7], p_inv.a[8], ")"}));
  return lines;
}

std::vector<std::string> hklf_lines(const ModelState& ms, float tolerance) {
  std::string text = "HKLF 4 1 ";
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float v = ms.accumulated(r, c);
      float m = std::fabs(v);
      // Elements near 0, 1 or 0.5 in magnitude get the short format, which keeps common matrices
      // on one line.
      bool simple = std::fabs(m) <= tolerance || std::fabs(m - 1.0f) <= tolerance ||
                    std::fabs(m - 0.5f) <= tolerance;
      text += simple ? format_fixed(v, 4, 1) : format_fixed(v, 9, 5);
      text += ' ';
    }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.size() <= 80) return {text};
  // Cutting at a blank keeps numbers whole, and the fixed prefix guarantees that a blank is found.
  size_t cut = text.rfind(' ', 79);
  // The continuation mark stands after the last blank that fits.
  std::vector<std::string> lines;
  lines.push_back(text.substr(0, cut + 1) + "=");
  lines.push_back("    " + text.substr(cut + 1));
  return lines;
}

std::vector<std::string> cell_listing(const Structure& s) {
  const Cell& c = s.cell;
  const Cell& r = s.reciprocal;
  return {"Cell constants:",
          fmt("(6F10.4,A,F10.2)", {c.a, c.b, c.c, c.alpha, c.beta, c.gamma, "   Vol =", c.volume}),
          fmt("(A,F8.5,A,F8.5,A,F8.5,A,F7.2,A,F7.2,A,F7.2)",
              {" a* =", r.a, " b* =", r.b, " c* =", r.c, " al* =", r.alpha, " be* =", r.beta,
               " ga* =", r.gamma})};
}

}  // namespace latix
