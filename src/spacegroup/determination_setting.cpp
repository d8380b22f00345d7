// The search for the standard setting of a candidate (axes and origin shift) and its check
// against the operations the run started from.
#include <cmath>
#include <vector>

#include "core/format.h"
#include "spacegroup/determination.h"
#include "spacegroup/determination_internal.h"

namespace latix {

using namespace determination_detail;

void Determiner::take_snapshot() {
  snapshot_.clear();
  const Vec3 o = t_.p * t_.origin;
  Mat3 pi;
  invert(t_.p, pi);
  for (int k = 1; k <= t_.count; ++k) {
    const RgsOp& x = op(k);
    Mat3 w = t_.p * x.w * pi;
    Vec3 t = t_.p * x.t;
    Vec3 wo = w * o;
    for (size_t i = 0; i < 3; ++i) t[i] = t[i] - wo[i] + o[i];
    snapshot_.emplace_back(w, t);
  }
  for (int c = 0; c < 3; ++c) snapshot_.emplace_back(Mat3::identity(), t_.p.column(c));
}

// A candidate (offset sft, then axes q) verifies when it turns the operations the run started
// from into the standard setting of n.
bool Determiner::verifies(int n, const Vec3& sft, const Mat3& q) const {
  Vec3 origin = t_.origin - sft;
  return operations_in_standard_setting(n, snapshot_, t_.p * origin, t_.p * q);
}

// Axis settings tried for a candidate: the standard axes in terms of the present ones.
std::vector<Mat3> Determiner::axis_settings(int n) const {
  std::vector<Mat3> q{Mat3::identity()};
  bool mono = n >= 3 && n <= 15;
  if (n >= 16 || (t_.given > 0 && n >= 3 && !mono)) {
    Mat3 c = columns({0, 1, 0, 0, 0, 1, 1, 0, 0});
    Mat3 x = columns({0, 1, 0, 1, 0, 0, 0, 0, -1});
    q.push_back(c);
    q.push_back(c * c);
    q.push_back(x);
    q.push_back(x * c);
    q.push_back(x * c * c);
  }
  if (mono) {
    // Cells of the a-c plane with b kept.
    for (int p = -1; p <= 1; ++p)
      for (int qq = -1; qq <= 1; ++qq)
        for (int r = -1; r <= 1; ++r)
          for (int s = -1; s <= 1; ++s) {
            int d = p * s - qq * r;
            if (d != 1 && d != -1) continue;
            Mat3 m =
                columns({static_cast<float>(p), 0, static_cast<float>(r), 0, static_cast<float>(d),
                         0, static_cast<float>(qq), 0, static_cast<float>(s)});
            if (same_matrix(m, Mat3::identity(), 0.01f)) continue;
            q.push_back(m);
          }
  }
  return q;
}

std::vector<Determiner::Ref> Determiner::references(int n) const {
  std::vector<Ref> refs;
  const spacegroup::DetectionRecord* rec = spacegroup::find_detection_record(n);
  if (rec == nullptr) return refs;
  std::vector<spacegroup::IntOp> gens;
  for (int i = 0; i < rec->generator_count(); ++i)
    gens.push_back(spacegroup::unpack_generator(rec->generators[static_cast<size_t>(i)]));
  if (t_.given > 0) gens = spacegroup::close_group(gens);
  for (const auto& g : gens) {
    SymOp r = spacegroup::real_op(g);
    refs.push_back(Ref{r.rotation(), r.translation()});
  }
  return refs;
}

// The first origin shift on the grid that brings every reference operation, expressed in
// the present axes through q, onto an operation of the table.
bool Determiner::offset_for(const std::vector<Ref>& refs, const Mat3& q, int grid,
                            Vec3& found_shift) const {
  Mat3 qi;
  invert(q, qi);
  std::vector<Ref> cur;
  for (const Ref& r : refs) {
    Ref c;
    c.w = q * r.w * qi;
    for (float& x : c.w.a) x = std::round(x) + 0.0f;
    c.t = q * r.t;
    cur.push_back(c);
  }
  // Candidate table operations per reference (same matrix).
  std::vector<std::vector<int>> match(cur.size());
  for (size_t i = 0; i < cur.size(); ++i) {
    for (int k = 1; k <= t_.count; ++k)
      if (same_matrix(op(k).w, cur[i].w, 0.01f)) match[i].push_back(k);
    if (match[i].empty()) return false;
  }
  const float inv_n = 1.0f / static_cast<float>(grid);
  for (int i = 0; i < grid; ++i)
    for (int j = 0; j < grid; ++j)
      for (int k = 0; k < grid; ++k) {
        Vec3 sft{static_cast<float>(i) * inv_n, static_cast<float>(j) * inv_n,
                 static_cast<float>(k) * inv_n};
        bool all = true;
        for (size_t r = 0; r < cur.size() && all; ++r) {
          Vec3 ws = cur[r].w * sft;
          Vec3 t;
          for (size_t c = 0; c < 3; ++c) {
            float x = ws[c] + cur[r].t[c] - sft[c];
            x -= std::floor(x);
            if (x > 0.96f) x -= 1.0f;
            if (x < 0.0f) x = 0.0f;
            t[c] = x;
          }
          bool found = false;
          for (int m : match[r]) {
            const Vec3& u = op(m).t;
            if (std::fabs(u[0] - t[0]) <= 0.01f && std::fabs(u[1] - t[1]) <= 0.01f &&
                std::fabs(u[2] - t[2]) <= 0.01f) {
              found = true;
              break;
            }
          }
          all = found;
        }
        if (all) {
          found_shift = sft;
          return true;
        }
      }
  return false;
}

bool Determiner::setting_test(int n, int grid) {
  std::vector<Ref> refs = references(n);
  if (refs.empty()) return false;
  const bool mono = n >= 3 && n <= 15;
  bool have = false;
  Vec3 best_shift{0, 0, 0};
  Mat3 best_q;
  float best_score = 0;
  for (const Mat3& q : axis_settings(n)) {
    Vec3 sft;
    if (!offset_for(refs, q, grid, sft)) continue;
    if (!verifies(n, sft, q)) continue;
    if (!mono) {
      success(sft, q);
      return true;
    }
    // Of the monoclinic cells that fit, the one with an obtuse beta and the shortest a + c.
    Cell c = transformed_cell(q);
    float score = c.a + c.c + (c.beta < 89.99f ? 1e6f : 0.0f);
    if (!have || score < best_score - 1e-3f) {
      have = true;
      best_score = score;
      best_shift = sft;
      best_q = q;
    }
  }
  if (have) success(best_shift, best_q);
  return have;
}

void Determiner::success(const Vec3& sft, const Mat3& q) {
  if (t_.more > 0) outf("(a,3f10.5)", {"Offset:", sft[0], sft[1], sft[2]});
  // The standard origin lies at -sft in the present axes.
  t_.origin = t_.origin - sft;
  if (t_.more > 1) outf("(a,3f10.6)", {"New origin ", t_.origin[0], t_.origin[1], t_.origin[2]});
  for (int k = 1; k <= t_.count; ++k) {
    RgsOp& o = op(k);
    Vec3 ws = o.w * sft;
    for (size_t i = 0; i < 3; ++i) o.t[i] = translation_into_cell(o.t[i] - ws[i] + sft[i]);
  }
  if (!same_matrix(q, Mat3::identity(), 0.001f)) transform(q);
  print_success(t_.p * t_.origin);
}

// The transformations of a success: the origin shift o in the starting axes, then P.
void Determiner::print_success(const Vec3& shift) {
  out("");
  out("Success! Apply transformations (in that order):");
  Vec3 o = shift;
  for (float& x : o) {
    x -= std::floor(x);
    if (x > 0.5f + 1e-4f) x -= 1.0f;
    x += 0.0f;
  }
  if (abs_sum(o) <= 0.01f)
    out("No origin shift necessary.");
  else
    outf("(a,3f10.5)", {"TZUR", o[0], o[1], o[2]});
  if (sink_) {
    std::vector<FmtArg> args{"TZ "};
    for (float x : t_.p.a) args.emplace_back(x);
    out(fmt("(a,3(3f8.4,2x))", args));
  }
  t_.result_shift = o;
}

}  // namespace latix
