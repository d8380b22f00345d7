// The table of operations of the space-group determination: its cell, its operations with
// their analysis, and its listing.
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/format.h"
#include "model/symmetry_text.h"
#include "spacegroup/determination.h"
#include "spacegroup/determination_internal.h"

namespace latix {

using namespace determination_detail;

namespace {

// Keeps the operations being worked on at positions 1 to t_.count, together with the cell they
// refer to. New operations enter through add_operation(), which brings them into the table's
// present axes, analyses them and refuses duplicates, while append_analysed() takes finished
// entries as they are. The analysis reads t_.metric, so a change of t_.cell must be followed by
// set_metric() and, where entries depend on it, by analyse_all(). The remaining functions search,
// thin out and print the same table.
constexpr float kProductTol = 0.07f;  // products against the table
constexpr float kDuplicateTol = 0.01f;
constexpr int kNoAxisFound = 3;  // failure reason of the operation analysis

bool plausible(const std::array<float, 6>& c) {
  bool ok = c[0] >= 0.9f && c[1] >= 0.9f && c[2] >= 0.9f;
  for (int i = 3; i < 6; ++i)
    ok = ok && c[static_cast<size_t>(i)] >= 1.0f && c[static_cast<size_t>(i)] <= 179.0f;
  // Three angles that are each in range can still enclose no volume: 120, 120, 120 lies flat and
  // is refused by the sum.
  ok = ok && c[3] + c[4] + c[5] < 360.0f;
  return ok;
}

}  // namespace

// Resets the results of a search but keeps the operations and a given cell. The present axes
// become the starting axes, since P and the entry axes both return to the identity.
void Determiner::start() {
  t_.tolv = 0.5f;
  t_.tolp = 0.5f;
  t_.tola = 4.0f;
  t_.quiet = false;
  t_.symbol = std::string(12, ' ');
  t_.number = 0;
  t_.failure.reset();
  t_.state = SearchState::kNone;
  if (!t_.cell_given) t_.cell = {10, 10, 10, 90, 90, 90};
  t_.p = Mat3::identity();
  t_.entry_axes = Mat3::identity();
  t_.origin = {0, 0, 0};
  remove_duplicates();
  set_metric();
}

void Determiner::clear_operations() {
  t_.entry_axes = Mat3::identity();
  t_.count = 1;
  t_.ops[0] = RgsOp{};
}

// ---- cell ----
void Determiner::set_metric() {
  const auto& c = t_.cell;
  t_.metric = orthogonalisation(c[0], c[1], c[2], c[3], c[4], c[5]);
  if (t_.more > 2) {
    out("");
    print_cell();
    out("");
    out("Base of direct lattice:");
    for (int r = 0; r < 3; ++r)
      outf("(3f10.5)", {t_.metric.m(r, 0), t_.metric.m(r, 1), t_.metric.m(r, 2)});
    out("");
    out("Basis of reciprocal lattice:");
    for (int r = 0; r < 3; ++r)
      outf("(3f10.5)", {t_.metric.m_inv(r, 0), t_.metric.m_inv(r, 1), t_.metric.m_inv(r, 2)});
  }
}

void Determiner::print_cell() {
  const auto& c = t_.cell;
  outf("(a,6f10.5)", {"Cell constants:", c[0], c[1], c[2], c[3], c[4], c[5]});
}

bool Determiner::set_cell(const std::array<float, 6>& c) {
  // A refused cell leaves the previous one and its metric in force.
  if (!plausible(c)) {
    outf("(a,6f10.5)", {"Cell constants:", c[0], c[1], c[2], c[3], c[4], c[5]});
    out("Lattice constants not plausible or invalid.");
    t_.failure = DeterminationFailure::kCell;
    return false;
  }
  t_.cell = c;
  // From here on a 3- or 6-fold axis no longer sets an angle to 120, and add_operation() may
  // reduce the cell.
  t_.cell_given = true;
  set_metric();
  return true;
}

// ---- operations ----

bool Determiner::analyse(int k) {
  RgsOp& o = op(k);
  SymmetryElement el = analyse_operation(o.w, o.t, t_.metric);
  if (el.failed()) {
    if (!t_.quiet)
      for (const std::string& line : analysis_failure_lines(k, o.w, o.t, el)) out(line);
    if (t_.batch) t_.failure = DeterminationFailure::kAnalysis;
    // Only the type is cleared; axis, location and glide keep their former values, so type 0 must
    // be tested before they are used.
    o.type = 0;
    return false;
  }
  o.type = el.type;
  o.axis = el.axis;
  o.location = el.location;
  o.glide = el.intrinsic;
  // The limit lies above noise but below the smallest screw step, 1/6 of a cell or about 0.167.
  o.flag = abs_sum(el.intrinsic) > 0.1f ? 1 : 0;
  return true;
}

// Analyses without storing or printing anything. When the analysis fails, has_intrinsic carries
// the reason code, which add_operation() compares with kNoAxisFound.
int Determiner::analysis_failure(int k) const {
  const RgsOp& o = op(k);
  const SymmetryElement el = analyse_operation(o.w, o.t, t_.metric);
  return el.failed() ? el.has_intrinsic : 0;
}

bool Determiner::all_analysable() const {
  for (int k = 1; k <= t_.count; ++k)
    if (analysis_failure(k) != 0) return false;
  return true;
}

bool Determiner::analyse_all() {
  bool ok = true;
  // analyse() stands first in the condition so that the remaining operations are still analysed
  // after one has failed.
  for (int k = 1; k <= t_.count; ++k) ok = analyse(k) && ok;
  return ok;
}

bool Determiner::duplicate_of_earlier() const {
  const RgsOp& last = op(t_.count);
  for (int k = 1; k < t_.count; ++k)
    if (same_matrix(op(k).w, last.w, kDuplicateTol) &&
        same_translation(op(k).t, last.t, kDuplicateTol))
      return true;
  return false;
}

// Later operations move down one place, so positions and references beyond k then mean other
// operations.
void Determiner::remove_op(int k) {
  for (int i = k; i < t_.count; ++i) op(i) = op(i + 1);
  --t_.count;
}

bool Determiner::add_operation(const Mat3& given_w, const Vec3& given_t) {
  if (t_.count >= kRgsMaxOps) {
    table_full();
    return false;
  }
  // A new operation makes a new problem: the next run starts from the table as it stands.
  if (t_.state == SearchState::kRetry) t_.state = SearchState::kNone;
  Mat3 w = given_w;
  Vec3 t = given_t;
  // After a reduction the caller still gives operations in the old axes: W becomes A^-1 W A and t
  // becomes A^-1 t, with A the entry axes. Rounding removes the noise of the inverse from W, and
  // adding 0.0f turns a negative zero into a plain one.
  if (!same_matrix(t_.entry_axes, Mat3::identity(), 1e-6f)) {
    Mat3 inv;
    invert(t_.entry_axes, inv);
    w = inv * given_w * t_.entry_axes;
    for (float& x : w.a) x = std::round(x) + 0.0f;
    t = inv * given_t;
  }
  // The operation takes its place before it is tested, because the helpers work on table
  // positions. Each refusal below must therefore lower the count again.
  ++t_.count;
  RgsOp& o = op(t_.count);
  o = RgsOp{};
  o.w = w;
  // Whole cells of translation are lattice translations: only the part in [0, 1) counts.
  for (size_t i = 0; i < 3; ++i) o.t[i] = translation_into_cell(t[i]);
  // An axis beyond the directions the analysis knows, in a cell that is not reduced: the
  // table goes to the reduced cell, where the axes have small indices (a duplicate is
  // refused as before), and so do the operations that follow.
  if (analysis_failure(t_.count) == kNoAxisFound && t_.cell_given && !duplicate_of_earlier()) {
    // P grows by multiplication on the right, so the inverse of the old P times the new P is the
    // step just made. The entry axes collect these steps for later operations.
    Mat3 before;
    invert(t_.p, before);
    if (reduce_to_niggli()) {
      Mat3 step = before * t_.p;
      for (float& x : step.a) x = std::round(x) + 0.0f;
      t_.entry_axes = t_.entry_axes * step;
    }
  }
  if (!analyse(t_.count)) {
    --t_.count;
    return false;
  }
  if (duplicate_of_earlier()) {
    outf("(a,i3,a)", {"Duplicate symmetry", t_.count, " not accepted."});
    --t_.count;
    return false;
  }
  RgsOp& added = op(t_.count);
  int order = std::abs(added.type);
  // A new angle changes the metric, so the earlier operations are analysed again as well.
  if (!t_.cell_given && (order == 3 || order == 6) && hexagonal_angle(added.axis)) analyse_all();
  return true;
}

bool Determiner::hexagonal_angle(const std::array<int, 3>& ax) {
  int nonzero = (ax[0] != 0) + (ax[1] != 0) + (ax[2] != 0);
  if (nonzero != 1) return false;
  // The angle opposite the axis is the one set: [0 0 1] gives i = 2 and cell[5], gamma.
  int i = ax[0] != 0 ? 0 : (ax[1] != 0 ? 1 : 2);
  t_.cell[static_cast<size_t>(3 + i)] = 120.0f;
  set_metric();
  outf("(a,i2,a)", {"Angle", i + 1, " of cell parameters set to 120."});
  t_.cell_given = true;
  return true;
}

// Neither analysis nor a duplicate check happens here; the caller must have done both.
bool Determiner::append_analysed(const RgsOp& o) {
  if (t_.count >= kRgsMaxOps) {
    table_full();
    return false;
  }
  op(++t_.count) = o;
  return true;
}

void Determiner::table_full() {
  for (int k = 1; k <= t_.count; ++k) out(listing_line(k));
  out("Table for symmetries full.");
  t_.failure = DeterminationFailure::kTableFull;
}

std::string Determiner::listing_line(int k) const {
  SymOpText t = write_symop(op(k).symop());
  if (t.error == 0) return fmt("(i4,a,a)", {k, ") ", t.text});
  return numeric_line(k);
}

std::string Determiner::numeric_line(int k) const {
  const RgsOp& o = op(k);
  return fmt("(i4,a,3(f9.5,3f5.1))",
             {k, ")", o.t[0], o.w(0, 0), o.w(0, 1), o.w(0, 2), o.t[1], o.w(1, 0), o.w(1, 1),
              o.w(1, 2), o.t[2], o.w(2, 0), o.w(2, 1), o.w(2, 2)});
}

std::string Determiner::element_line(int k) const {
  const RgsOp& o = op(k);
  return fmt("(i3,a,i3,i2,a,3i3,a,3f8.5,a,3f8.5)",
             {k, ")", o.type, o.flag, " [", o.axis[0], o.axis[1], o.axis[2], " ] P:", o.location[0],
              o.location[1], o.location[2], "; G:", o.glide[0], o.glide[1], o.glide[2]});
}

int Determiner::remove_duplicates() {
  int removed = 0;
  // The inner loop runs from the end, so a removal shifts only entries already compared with i,
  // and the earlier of two equal operations stays.
  for (int i = 1; i <= t_.count; ++i)
    for (int j = t_.count; j > i; --j) {
      const RgsOp& a = op(i);
      const RgsOp& b = op(j);
      bool same = same_matrix(a.w, b.w, kDuplicateTol);
      for (size_t c = 0; c < 3 && same; ++c)
        same = std::fabs(a.t[c] - b.t[c]) <= kDuplicateTol ||
               std::fabs(std::fabs(a.t[c] - b.t[c]) - 1.0f) <= kDuplicateTol;
      if (same) {
        remove_op(j);
        ++removed;
      }
    }
  return removed;
}

int Determiner::find_op(const Mat3& w, const Vec3& t) const {
  // The tolerance for products is wide enough for multiplied noise yet below 1/12, about 0.083, so
  // translations one grid step apart stay distinct. The result 0 is no valid position.
  for (int k = 1; k <= t_.count; ++k)
    if (same_matrix(op(k).w, w, kProductTol) && same_translation(op(k).t, t, kProductTol)) return k;
  return 0;
}

float translation_into_cell(float x) {
  x -= std::floor(x);
  // Values just below a whole cell count as none: 0.9995 becomes 0, while -0.25 becomes 0.75. A
  // tiny negative input can round up to 1 in the subtraction and is caught here too.
  if (x >= 0.999f) x = 0.0f;
  return x + 0.0f;
}

}  // namespace latix
