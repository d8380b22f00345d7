// Module 20: cell constants, metric and transformations.
#include <array>
#include <cmath>
#include <vector>

#include "commands/handlers.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "commands/view_calls.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "model/cell.h"
#include "model/symmetry_group.h"

namespace latix {

namespace {

// These handlers read or work out a new cell, basis or origin for the current structure, and the
// table at the end ties them to command names. Typed constants go through set_cell and matrices
// through transform_basis, which checks first and changes afterwards. Each successful change of
// the cell ends in cell_changed, so that views and positions follow it. The two searches leave the
// cell alone: SZ only prints, while SZA also appends atoms. The commands share state in e.model:
// RZ needs the cell that Z or XZ stored, SZA the tolerances from SZAT, and SZXZ the target cell
// from SZA.
constexpr Params kCellConstants{"6FE", "a,b,c,alpha,beta,gamma?$"};
constexpr Params kMatrix{"9FE", "s11,s21, ..., s33?$"};
constexpr Params kShift{"3FE", "x,y,z?$"};
constexpr Params kBasis{"9FE", "bij?$"};
constexpr Params kCellRanges{"6I6FE", "a1,a2, ... ,ga1,ga2?$"};
constexpr Params kThreeCodes{"3CE", "c1,c2,c3?$"};
constexpr Params kTolerances{"6FE", "tola,tolb,..,tolgamma?$"};
constexpr Params kTargetCell{"6FE", "a,b,..,gamma?$"};
constexpr Params kCode{"CE", "CODE?$"};
constexpr Params kReset{"IE", "[0]/1: Reset?$"};

// Reads six cell constants with the current values as defaults; nullopt on a reader failure.
std::optional<Cell> read_cell(Engine& e, const Cell& current) {
  // The seventh word is not offered for typing; the volume is carried over from the current cell
  // instead.
  const std::array<float, 7> w = current.words();
  std::array<float, 6> c{w[0], w[1], w[2], w[3], w[4], w[5]};
  if (read_params(e, kCellConstants, c) < 0) return std::nullopt;
  return Cell{c[0], c[1], c[2], c[3], c[4], c[5], current.volume};
}

// Z, ZTAK (keeping the Cartesian coordinates).
void enter_cell(Engine& e, int32_t keep_cartesian) {
  Structure& s = e.current();
  // Kept for RZ. It must be copied before set_cell overwrites s.cell.
  e.model.previous_cell = s.cell;
  std::optional<Cell> entered = read_cell(e, s.cell);
  if (!entered) {
    e.abort_silently();
    return;
  }
  if (!set_cell(s, *entered, keep_cartesian != 0, e.settings.spst)) {
    e.fail(Routine::Z, 791, kMsgCellInvalid);
    return;
  }
  cell_changed(e);
}

// Sets a cell given by another command (RZ, XZ, SZXZ); false when it is invalid.
bool replace_cell(Engine& e, const Cell& c) {
  if (!set_cell(e.current(), c)) {
    e.fail(Routine::Z, 791, kMsgCellInvalid);
    return false;
  }
  cell_changed(e);
  return true;
}

// TZ, TZC (adding the centring operations).
void transform_by_matrix(Engine& e, int32_t centring) {
  Mat3 t;
  t.a.fill(0.0f);
  const int n = read_params(e, kMatrix, t);
  if (read_failed(e, n)) return;
  // There are no defaults for a matrix, so fewer than nine numbers are refused and the zero fill
  // never stands in for an element.
  if (n < 9) {
    e.fail(Routine::Z, 205, kMsgParams);
    return;
  }
  transform_basis(e, t, centring != 0);
}

// The default shift is zero. The cell itself does not change, so the views are left alone and only
// this structure's positions are invalidated, without cell_changed.
void shift_origin_by(Engine& e) {
  Vec3 shift{0, 0, 0};
  if (!read_or_stop(e, kShift, shift)) return;
  Structure& s = e.current();
  shift_origin(s, e.model, shift, e.settings.spst);
  s.invalidate_positions();
}

void enter_basis(Engine& e) {
  Structure& s = e.current();
  Mat3 m = s.basis;
  if (!read_or_stop(e, kBasis, m)) return;
  // Vectors that span no volume would leave constants and metric undefined.
  Mat3 scratch;
  // The negated >= also refuses a NaN, which a plain < 0.0001 would let pass. Because of fabs this
  // first test accepts either sign.
  if (!(std::fabs(invert(m, scratch)) >= 0.0001f) || !basis_usable(m)) {
    e.fail(Routine::Z, 240, kMsgCoplanar);
    return;
  }
  // Here the basis comes first and the constants follow from it. Six constants cannot hold the
  // orientation of the vectors, so derive_from_basis gets the typed matrix itself.
  Cell c = cell_from_basis(m);
  c.volume = s.cell.volume;
  s.cell = c;
  derive_from_basis(s, m);
  cell_changed(e);
}

// SZ: triples of atoms whose vectors from the origin span a cell with angles in given ranges.
void search_cells(Engine& e) {
  Structure& s = e.current();
  std::array<int32_t, 6> range;
  std::array<float, 6> angle;
  // Limits lie in pairs, the lower at an even index and the upper right after it. By default each
  // axis tries the atoms from spst to the last one, with angles from 1 to 179 degrees.
  for (size_t i = 0; i < 6; i += 2) {
    range[i] = e.settings.spst;
    range[i + 1] = s.atom_count;
    angle[i] = 1.0f;
    angle[i + 1] = 179.0f;
  }
  if (!read_or_stop(e, kCellRanges, range, angle)) return;
  for (size_t i = 0; i < 6; i += 2) {
    // A structure without atoms is refused here too, since no range can start above 0 and end at
    // 0.
    bool atoms_ok = range[i] <= range[i + 1] && range[i] > 0 && range[i + 1] <= s.atom_count;
    bool angles_ok = angle[i] <= angle[i + 1] && angle[i] >= 1.0f && angle[i + 1] <= 179.0f;
    if (!atoms_ok || !angles_ok) {
      e.fail(Routine::Z, 452, kMsgParams);
      return;
    }
  }
  // Angle ranges as cosine ranges: alpha (j, k), beta (i, k), gamma (i, j).
  auto cos_deg = [](float d) { return std::cos(d * kRadiansPerDegree); };
  // The cosine falls as the angle grows, so the lower angle gives the upper bound. Limits of 80
  // and 100 degrees become cosines from -0.174 to 0.174. Comparing cosines spares an arc cosine
  // for each triple; angles are worked out only for printing.
  const float al_hi = cos_deg(angle[0]), al_lo = cos_deg(angle[1]);
  const float be_hi = cos_deg(angle[2]), be_lo = cos_deg(angle[3]);
  const float ga_hi = cos_deg(angle[4]), ga_lo = cos_deg(angle[5]);
  auto inside = [](float c, float lo, float hi) { return c >= lo && c <= hi; };
  uint64_t results = 0;
  for (int i = range[0]; i <= range[1]; ++i) {
    if (e.poll_interrupt() == kInterruptCode) return;
    Vec3 vi = s.basis * s.atom(i).position();
    float li = length(vi);
    // An atom at the origin gives no direction, and its zero length would be a divisor below.
    if (li == 0.0f) continue;
    for (int j = range[2]; j <= range[3]; ++j) {
      Vec3 vj = s.basis * s.atom(j).position();
      float lj = length(vj);
      if (lj == 0.0f) continue;
      float cg = dot(vi, vj) / (li * lj);
      // Gamma depends on i and j alone, so a misfit here saves the whole loop over k.
      if (!inside(cg, ga_lo, ga_hi)) continue;
      for (int k = range[4]; k <= range[5]; ++k) {
        Vec3 vk = s.basis * s.atom(k).position();
        float lk = length(vk);
        if (lk == 0.0f) continue;
        float cb = dot(vi, vk) / (li * lk);
        float ca = dot(vj, vk) / (lj * lk);
        if (!inside(cb, be_lo, be_hi) || !inside(ca, al_lo, al_hi)) continue;
        // The volume is signed: a left-handed triple is still listed, with a negative value.
        float volume = dot(cross(vi, vj), vk);
        e.displayf("(A,3I4,3F10.3,A,F10.2)",
                   {"Result:", i, j, k, acos_deg(ca), acos_deg(cb), acos_deg(cg), " Vol=", volume});
        const Atom &a = s.atom(i), &b = s.atom(j), &c = s.atom(k);
        e.displayf("(3(3F8.5,2X))", {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z});
        // a degenerate cell gives millions of lines: the interrupt is looked for as they come
        if ((++results & 63) == 0 && e.poll_interrupt() == kInterruptCode) return;
      }
    }
  }
}

void set_search_tolerances(Engine& e) {
  auto& tol = e.model.search_tolerances;
  // Reading into a copy keeps the stored tolerances intact when the read fails. Empty input lists
  // them and changes nothing.
  std::array<float, 6> typed = tol;
  const int n = read_params(e, kTolerances, typed);
  if (read_failed(e, n)) return;
  if (n == 0) {
    e.displayf("(6F10.5)", {tol[0], tol[1], tol[2], tol[3], tol[4], tol[5]});
    return;
  }
  tol = typed;
}

// TZP, TZPC: the new axes run from the origin to three atoms given by codes.
void transform_by_codes(Engine& e, int32_t centring) {
  std::array<int32_t, 3> codes{0, 0, 0};
  if (!read_or_stop(e, kThreeCodes, codes)) return;
  Structure& s = e.current();
  Mat3 t;
  for (int i = 0; i < 3; ++i) {
    int32_t typed = codes[static_cast<size_t>(i)];
    // A zero stands for the code at the same place in the group of codes: a zero typed second
    // takes group code 2.
    if (typed == 0) typed = group_code(e, i + 1);
    ResolvedCode c;
    if (!decode_code(e, typed, c)) return;
    // Column i holds the new axis i in terms of the old axes. A first code at (0.5, 0.5, 0) makes
    // the new a equal to a/2 + b/2.
    t.set_column(i, code_position(s, c.parts));
  }
  // The space group is dropped only once the transformation has gone through; a refused one leaves
  // it in place.
  if (transform_basis(e, t, centring != 0)) s.clear_space_group();
}

// TZUP: the origin moves to the position of an atom code.
void move_origin_to_code(Engine& e) {
  int32_t typed = 0;
  if (!read_or_stop(e, kCode, typed)) return;
  if (typed == 0) typed = group_code(e, 1);
  ResolvedCode c;
  if (!decode_code(e, typed, c)) return;
  Structure& s = e.current();
  shift_origin(s, e.model, code_position(s, c.parts), e.settings.spst);
  s.clear_space_group();
  s.invalidate_positions();
}

// SZA: candidates for the three axes of a target cell among the lattice vectors to the atoms,
// and the right-handed triple whose lengths come closest.
void search_target_cell(Engine& e) {
  Structure& s = e.current();
  auto& target = e.model.target_cell;
  const auto& tol = e.model.search_tolerances;
  std::array<float, 6> typed = target;
  const int n = read_params(e, kTargetCell, typed);
  if (read_failed(e, n)) return;
  // Unlike SZAT, empty input does not end the command: the stored target is shown and the search
  // runs with it.
  if (n == 0) {
    e.displayf("(3F10.5,3F10.3)",
               {target[0], target[1], target[2], target[3], target[4], target[5]});
  } else {
    target = typed;
  }
  // The group of codes serves as the generator's output below, so whatever it held before is lost.
  s.codes.clear();
  s.first_code_of_set = 1;
  s.invalidate_positions();
  if (s.op_count == 0) s.op_count = 1;
  if (s.atom_count >= kMaxAtoms) {
    e.fail(Routine::Z, 579, kMsgParamsFull);
    return;
  }
  // Taken before anything is appended, so that the generation for b and c starts from the original
  // atoms and not from the candidates of an earlier axis.
  const int32_t last_target = s.atom_count;
  // The null atom and the candidates stay in the structure when the command ends, early returns
  // included. The numbers in the result lines are their atom numbers.
  const int32_t origin = ++s.atom_count;
  Atom& null_atom = s.atom(origin);
  null_atom = Atom{};
  null_atom.set_name("Null");
  null_atom.ext = text4("");
  null_atom.set_position({0, 0, 0});
  null_atom.r = 0.3f;
  std::array<int32_t, 6> range{};
  const char* const kAxes[3] = {"a", "b", "c"};
  for (size_t axis = 0; axis < 3; ++axis) {
    // The candidates for an axis lie in a shell around the origin: a target of 5.0 with tolerance
    // 0.2 gives distances from 4.8 to 5.2. A tolerance above the target would make the lower limit
    // negative, hence the clamp to 0.
    GenerateRequest r =
        sphere_request(e, s, {0, 0, 0}, e.settings.spst, last_target,
                       std::max(target[axis] - tol[axis], 0.0f), target[axis] + tol[axis]);
    r.announce = false;
    if (!report_generation(e, generate(s, r, generator_hooks(e)))) return;
    // The first candidate will be the next atom appended. With 10 atoms so far and three hits the
    // range is 11 to 13; with no hits it is 11 to 10, and the test after the loop recognises that
    // as empty.
    range[2 * axis] = s.atom_count + 1;
    for (size_t i = 0; i < s.codes.size(); ++i) {
      // Checked before each append, because the raised count is used at once as an atom number.
      // Candidates already added remain.
      if (s.atom_count >= kMaxAtoms) {
        e.fail(Routine::Z, 579, kMsgParamsFull);
        return;
      }
      const int32_t m = ++s.atom_count;
      Atom& a = s.atom(m);
      a = Atom{};
      a.set_name(kAxes[axis]);
      a.ext = text4("");
      a.set_position(s.code_positions[i]);
    }
    range[2 * axis + 1] = s.atom_count;
    // The next axis must find the codes empty, or the hits of this one would be copied again under
    // its name.
    s.codes.clear();
    s.invalidate_positions();
    if (range[2 * axis + 1] < range[2 * axis]) {
      e.display(std::string("No candidate found for ") + kAxes[axis] + ".");
      return;
    }
  }
  auto cos_deg = [](float d) { return std::cos(d * kRadiansPerDegree); };
  // As in SZ the smaller angle gives the larger cosine. Entries 3, 4 and 5 of target and
  // tolerances are alpha, beta and gamma.
  const float ga_max = cos_deg(target[5] - tol[5]), ga_min = cos_deg(target[5] + tol[5]);
  const float be_max = cos_deg(target[4] - tol[4]), be_min = cos_deg(target[4] + tol[4]);
  const float al_max = cos_deg(target[3] - tol[3]), al_min = cos_deg(target[3] + tol[3]);
  // Cartesian vectors and lengths of the candidates, computed once.
  std::array<std::vector<Vec3>, 3> vec;
  std::array<std::vector<float>, 3> len;
  for (size_t axis = 0; axis < 3; ++axis)
    for (int32_t m = range[2 * axis]; m <= range[2 * axis + 1]; ++m) {
      vec[axis].push_back(s.basis * s.atom(m).position());
      len[axis].push_back(length(vec[axis].back()));
    }
  // The starting value also means "nothing found": without a right-handed triple below it, no best
  // line is printed.
  float best = 1e5f;
  int32_t best_triple[3] = {0, 0, 0};
  std::vector<size_t> c_for_a;  // the c candidates whose angle to this a candidate fits beta
  uint64_t results = 0;
  for (size_t ia = 0; ia < vec[0].size(); ++ia) {
    if (e.poll_interrupt() == kInterruptCode) return;
    const Vec3& vi = vec[0][ia];
    const float li = len[0][ia];
    c_for_a.clear();
    // Beta depends on a and c alone, so it is tested once for each a here and not again for each
    // b.
    for (size_t ic = 0; ic < vec[2].size(); ++ic) {
      const float cb = dot(vi, vec[2][ic]) / (li * len[2][ic]);
      if (!(cb > be_max || cb < be_min)) c_for_a.push_back(ic);
    }
    if (c_for_a.empty()) continue;
    for (size_t ib = 0; ib < vec[1].size(); ++ib) {
      const Vec3& vj = vec[1][ib];
      const float lj = len[1][ib];
      const float cg = dot(vi, vj) / (li * lj);
      if (cg > ga_max || cg < ga_min) continue;
      if ((ib & 63) == 0 && e.poll_interrupt() == kInterruptCode) return;
      for (size_t ic : c_for_a) {
        const Vec3& vk = vec[2][ic];
        const float lk = len[2][ic];
        const float cb = dot(vi, vk) / (li * lk), ca = dot(vj, vk) / (lj * lk);
        if (ca > al_max || ca < al_min) continue;
        const float volume = dot(cross(vi, vj), vk);
        // Left-handed and flat triples are listed only when the setting more is above 0, and even
        // then they cannot become the best result.
        if (volume <= 0 && e.settings.more <= 0) continue;
        // Index ia in the vectors belongs to atom range[0] + ia, as they were filled in atom
        // order; the same holds for b and c.
        const int32_t i = range[0] + static_cast<int32_t>(ia);
        const int32_t j = range[2] + static_cast<int32_t>(ib);
        const int32_t k = range[4] + static_cast<int32_t>(ic);
        e.displayf("(A,3I4,3F10.3,A,F10.2)",
                   {"Result:", i, j, k, acos_deg(ca), acos_deg(cb), acos_deg(cg), " Vol=", volume});
        // a degenerate cell gives millions of lines: the interrupt is looked for as they come
        if ((++results & 63) == 0 && e.poll_interrupt() == kInterruptCode) return;
        if (volume <= 0) continue;
        // Only the lengths are scored; the angles merely have to lie within their tolerances.
        // Lengths 5.1, 6.0, 7.2 against 5, 6, 7 give 0.01 + 0 + 0.04 = 0.05, shown as its root,
        // 0.22. Of equal sums the first one found stays.
        const float sum = (li - target[0]) * (li - target[0]) +
                          (lj - target[1]) * (lj - target[1]) + (lk - target[2]) * (lk - target[2]);
        if (sum < best) {
          best = sum;
          best_triple[0] = i;
          best_triple[1] = j;
          best_triple[2] = k;
        }
      }
    }
  }
  if (best < 1e5f)
    e.displayf("(A,3I5,A,F7.2,A)", {"Best result:", best_triple[0], best_triple[1], best_triple[2],
                                    "  (", std::sqrt(best), ")"});
}

void list_transformations(Engine& e) {
  for (const std::string& line : accumulated_listing(e.model)) e.display(line);
  int32_t answer = 0;
  if (!read_or_stop(e, kReset, answer)) return;
  // Only an answer of 1 resets; empty input keeps the default 0 and the accumulated
  // transformation.
  if (answer == 1) e.model.reset_accumulated();
}

void exchange_with_target(Engine& e) {
  Structure& s = e.current();
  auto& target = e.model.target_cell;
  Cell swapped{target[0], target[1], target[2], target[3], target[4], target[5], s.cell.volume};
  // The old constants are copied before replace_cell overwrites them, and become the target only
  // if the new cell was accepted. A refusal thus leaves the target as it was.
  std::array<float, 6> old{s.cell.a, s.cell.b, s.cell.c, s.cell.alpha, s.cell.beta, s.cell.gamma};
  if (replace_cell(e, swapped)) target = old;
}

}  // namespace

// The positions of all structures are invalidated, not just those of the current one. Code that
// changes a cell directly has to call this afterwards.
void cell_changed(Engine& e) {
  update_views(e);  // the view matrices follow the cell
  for (Structure& s : e.structures) s.invalidate_positions();
}

// Nothing is changed until both checks have passed, so false means the structure is as before. A
// left-handed matrix only gives a message, whereas a coplanar one sets the error. True is returned
// even when the centring could not be added.
bool transform_basis(Engine& e, const Mat3& t, bool centring) {
  Structure& s = e.current();
  Mat3 inv;
  switch (check_transformation(t, inv)) {
    case TransformCheck::kLeftHanded:
      e.display("Transformation results in a left handed system.  Denied.");
      return false;
    case TransformCheck::kCoplanar: e.fail(Routine::Z, 240, kMsgCoplanar); return false;
    case TransformCheck::kOk: break;
  }
  // The matrix may pass on its own and still give an unusable basis together with the present one,
  // so the product is tested too.
  if (!basis_usable(s.basis * t)) {
    e.fail(Routine::Z, 240, kMsgCoplanar);
    return false;
  }
  if (e.reader.in_unit == 5 || e.settings.more > 0) {
    e.display("      Transformationsmatrix                      Inverse Matrix");
    for (int r = 0; r < 3; ++r)
      e.displayf("(3F10.5,10X,3F10.5)",
                 {t(r, 0), t(r, 1), t(r, 2), inv(r, 0), inv(r, 1), inv(r, 2)});
  }
  apply_basis_transformation(s, e.model, t, inv, e.settings.spst);
  // A larger cell contains old lattice points, which become centring translations. With the new a
  // equal to 2a, the old vector a has the new coordinates (0.5, 0, 0).
  if (centring) {
    for (const Vec3& c : centring_translations(inv)) {
      int before = s.op_count;
      GroupReport report =
          add_centring(s, c, [&e] { return e.poll_interrupt() == kInterruptCode; });
      for (const std::string& line : report.lines) e.display(line);
      if (report.error != 0) {
        // Takes back the operations of this translation only; those of earlier ones stay. The
        // remaining translations are skipped, and a negative error is cleared so that the
        // transformation, already applied, stands.
        s.op_count = before;
        e.display("ZVZ0460 - Unable to introduce centering symmetry.");
        if (e.error < 0) e.error = 0;
        break;
      }
    }
  }
  cell_changed(e);
  return true;
}

void enter_cell_constants(Engine& e) {
  enter_cell(e, 0);
}

namespace {

// The stored cell is not updated here, so a second RZ sets the same cell again and does not switch
// back.
void restore_previous_cell(Engine& e) {
  replace_cell(e, e.model.previous_cell);
}
void exchange_with_reciprocal(Engine& e) {
  // Stored first, so that RZ can undo the exchange.
  e.model.previous_cell = e.current().cell;
  replace_cell(e, e.current().reciprocal);
}

// Rows with a number after the handler pass it as the handler's second argument: TZ and TZC share
// one function and differ only in the 0 or 1 for centring. The parameter constants are the ones
// the handlers read with, which keeps table and prompt in step.
constexpr CommandRow kRows[] = {
    {"Z", 2001, enter_cell_constants, {kCellConstants, "enter the cell constants"}},
    {"TZ", 2002, transform_by_matrix, 0, {kMatrix, "transform the cell by a matrix"}},
    {"TZUR", 2004, shift_origin_by, {kShift, "shift the origin by x, y, z"}},
    {"RZ", 2005, restore_previous_cell, {"", "", "restore the previous cell"}},
    {"ZTAK",
     2006,
     enter_cell,
     1,
     {kCellConstants, "enter the cell constants keeping Cartesian coordinates"}},
    {"XZ", 2007, exchange_with_reciprocal, {"", "", "exchange the cell with its reciprocal cell"}},
    {"SZ", 2008, search_cells, {kCellRanges, "search cells within limits"}},
    {"TZP", 2009, transform_by_codes, 0, {kThreeCodes, "transformation from three codes"}},
    {"SZAT", 2010, set_search_tolerances, {kTolerances, "set the tolerances of the cell search"}},
    {"SZA", 2011, search_target_cell, {kTargetCell, "set the target cell"}},
    {"TZUP", 2012, move_origin_to_code, {kCode, "move the origin to a code"}},
    {"OTM",
     2014,
     list_transformations,
     {kReset, "list the accumulated transformation (1: reset it)"}},
    {"SZXZ", 2015, exchange_with_target, {"", "", "exchange the cell and the target cell"}},
    {"TZC",
     2017,
     transform_by_matrix,
     1,
     {kMatrix, "transform the cell by a matrix, adding centring operations"}},
    {"TZPC",
     2018,
     transform_by_codes,
     1,
     {kThreeCodes, "transformation from three codes, adding centring operations"}},
    {"ZBAS", 2020, enter_basis, {kBasis, "enter the basis vectors"}},
};

}  // namespace

// A const object at namespace scope is local to its source file by default; extern makes the
// module table visible to others.
extern const ModuleRows kCellModule{20, kRows};

}  // namespace latix
