#include "model/generator.h"

#include <cmath>

#include "engine/format.h"
#include "model/atom_code.h"

namespace latix {

namespace {

// Lowest and highest translation digit that bring coordinate p into [lo, hi]; false when
// there is none. `overflow` is set when a digit would have to leave 0..9.
bool digit_range(float p, float lo, float hi, int& low, int& high, bool& overflow) {
  int d = 5;
  auto at = [p](int digit) { return p + static_cast<float>(digit - 5); };
  while (at(d) - 1.0f >= lo) {
    if (d <= 0) {
      overflow = true;
      break;
    }
    --d;
  }
  while (at(d) < lo) {
    if (d >= 9) {
      overflow = true;
      return false;
    }
    ++d;
  }
  if (at(d) > hi) return false;
  low = d;
  int e = d;
  while (at(e) + 1.0f <= hi) {
    if (e >= 9) {
      overflow = true;
      break;
    }
    ++e;
  }
  high = e;
  return true;
}

float squared(const Vec3& v) {
  return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

Vec3 diff(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

}  // namespace

void Generator::sync(float tolerance) {
  const int32_t first = s_.first_code_of_set - 1;
  if (!built_ || first != first_ || covered_ > static_cast<int32_t>(s_.codes.size()) ||
      cell_ < tolerance) {
    grid_.clear();
    code_set_.clear();
    first_ = first < 0 ? 0 : first;
    covered_ = first_;
    cell_ = tolerance > 0.01f ? tolerance : 0.01f;
    built_ = true;
  }
  while (covered_ < static_cast<int32_t>(s_.codes.size())) add_entry(covered_++);
}

void Generator::add_entry(int32_t index) {
  const Vec3& p = s_.code_positions[static_cast<size_t>(index)];
  auto cell = [this](float v) { return static_cast<int64_t>(std::floor(v / cell_)); };
  grid_[key(cell(p[0]), cell(p[1]), cell(p[2]))].push_back(index);
  code_set_.insert(s_.codes[static_cast<size_t>(index)]);
}

bool Generator::duplicate(const Vec3& p, int32_t atom, bool same_atom_only, float tol) const {
  auto cell = [this](float v) { return static_cast<int64_t>(std::floor(v / cell_)); };
  const int64_t ci = cell(p[0]), cj = cell(p[1]), ck = cell(p[2]);
  for (int64_t i = ci - 1; i <= ci + 1; ++i)
    for (int64_t j = cj - 1; j <= cj + 1; ++j)
      for (int64_t k = ck - 1; k <= ck + 1; ++k) {
        auto it = grid_.find(key(i, j, k));
        if (it == grid_.end()) continue;
        for (int32_t index : it->second) {
          if (same_atom_only && code_atom(s_.codes[static_cast<size_t>(index)]) != atom) continue;
          const Vec3& q = s_.code_positions[static_cast<size_t>(index)];
          if (std::fabs(q[0] - p[0]) <= tol && std::fabs(q[1] - p[1]) <= tol &&
              std::fabs(q[2] - p[2]) <= tol)
            return true;
        }
      }
  return false;
}

GenerateResult Generator::run(const GenerateRequest& r, const GeneratorHooks& hooks) {
  GenerateResult result;
  Structure& s = s_;
  if (s.op_count < 1) {
    result.error = 5;
    result.error_line = 36;
    return result;
  }
  refresh_positions(s);
  const float tol = r.glp_tolerance;
  sync(tol);
  Vec3 lo, hi;
  for (size_t i = 0; i < 3; ++i) {
    lo[i] = r.centre[i] - r.half[i] - 0.00001f;
    hi[i] = r.centre[i] + r.half[i] + 0.00001f;
  }
  const Vec3 centre_cart = cartesian(s, r.centre);
  const Vec3 second_cart = cartesian(s, r.second_centre);
  const float min2 = r.dmin * r.dmin, max2 = r.dmax * r.dmax;
  const float second2 = r.second_radius * r.second_radius;
  const float neighbour2 = r.neighbour_distance * r.neighbour_distance;
  std::vector<Vec3> neighbour_cart;
  for (const Vec3& n : r.neighbours) neighbour_cart.push_back(cartesian(s, n));
  bool out_of_range = false;
  for (int32_t n = r.from; n <= r.to; ++n) {
    if (n < 1 || n > s.atom_count) {
      out_of_range = true;
      continue;
    }
    const Vec3 x = s.atom(n).position();
    for (int32_t k = 1; k <= s.op_count; ++k) {
      const Vec3 p = s.op(k).apply(x);
      int low[3], high[3];
      bool overflow = false, found = true;
      for (size_t i = 0; i < 3 && found; ++i)
        found = digit_range(p[i], lo[i], hi[i], low[i], high[i], overflow);
      if (overflow && !r.quiet && hooks.line) hooks.line("ZVADD0156 - Code overflow. Truncated.");
      if (!found) continue;
      for (int d1 = low[0]; d1 <= high[0]; ++d1)
        for (int d2 = low[1]; d2 <= high[1]; ++d2)
          for (int d3 = low[2]; d3 <= high[2]; ++d3) {
            const Vec3 q{p[0] + static_cast<float>(d1 - 5), p[1] + static_cast<float>(d2 - 5),
                         p[2] + static_cast<float>(d3 - 5)};
            float distance = 0;
            if (r.shape == GenerateShape::kCartesianBox) {
              Vec3 v = view_frame(s, q);
              if (std::fabs(v[0]) > r.cartesian_half[0] || std::fabs(v[1]) > r.cartesian_half[1] ||
                  std::fabs(v[2]) > r.cartesian_half[2])
                continue;
            } else if (r.shape == GenerateShape::kSphere) {
              const Vec3 c = cartesian(s, q);
              if (r.second_sphere && squared(diff(c, second_cart)) > second2) continue;
              float d2sq = squared(diff(c, centre_cart));
              if (d2sq < min2 || d2sq > max2) continue;
              distance = std::sqrt(d2sq);
            }
            if (r.glp_mode >= 0 && duplicate(q, n, r.glp_mode == 0, tol)) continue;
            if (!neighbour_cart.empty()) {
              const Vec3 c = cartesian(s, q);
              bool near_all = true;
              for (const Vec3& m : neighbour_cart)
                if (squared(diff(c, m)) > neighbour2) {
                  near_all = false;
                  break;
                }
              if (!near_all) continue;
            }
            const int32_t code = make_code(n, d1, d2, d3, k);
            if (r.glp_mode < 0 && code_set_.count(code) != 0) continue;
            if (static_cast<int32_t>(s.codes.size()) >= kMaxCodes) {
              result.error = 1;
              result.error_line = 233;
              return result;
            }
            s.codes.push_back(code);
            const int32_t index = static_cast<int32_t>(s.codes.size());
            s.code_positions[static_cast<size_t>(index - 1)] = q;
            s.positions_valid = index;
            add_entry(index - 1);
            covered_ = index;
            ++result.appended;
            result.last_distance = distance;
            if (r.announce && hooks.line) {
              const Atom& a = s.atom(n);
              hooks.line(fmt("(A,I4,A,A,A,3F10.5,A,F8.4)",
                             {"(", index, " )   ", atom_label(a) + " " + format_code(code, 12), "",
                              q[0], q[1], q[2], "   D =", distance}));
            }
          }
    }
    if (hooks.interrupted && hooks.interrupted()) {
      result.error = -1;
      return result;
    }
  }
  if (out_of_range) {
    result.error = 4;
    result.error_line = 65;
  }
  return result;
}

GenerateRequest sphere_around(GenerateRequest r, const Structure& s, const Vec3& centre,
                              int32_t from, int32_t to, float dmin, float dmax) {
  r.shape = GenerateShape::kSphere;
  r.from = from;
  r.to = to;
  r.centre = centre;
  r.dmin = dmin;
  r.dmax = dmax;
  r.half = {dmax * s.reciprocal.a, dmax * s.reciprocal.b, dmax * s.reciprocal.c};
  return r;
}

GenerateResult generate(Structure& s, const GenerateRequest& r, const GeneratorHooks& hooks) {
  Generator g(s);
  return g.run(r, hooks);
}

}  // namespace latix
