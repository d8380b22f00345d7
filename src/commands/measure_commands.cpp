// Module 10: measurements on atom codes (distances, angles, torsions, plane angles, mean
// distances, coordination listings), the atom at the point register, and the two reference
// cells with the search for the transformation between them.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "commands/calls.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/plot_execution.h"
#include "commands/read_helpers.h"
#include "commands/symbol_commands.h"
#include "commands/view_calls.h"
#include "drawing/plot_executor.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "model/atom_code.h"
#include "model/cell.h"
#include "model/lattice_reduction.h"
#include "model/measure.h"
#include "model/symmetry_group.h"

namespace latix {

float last_distance(const Engine& e) {
  return e.editing.last_distance;
}
// set_last_distance writes this together with the last distance, while list_mean_distance writes
// only the last distance. After MDM the two can therefore differ.
float macro_comparison_value(const Engine& e) {
  return e.editing.comparison_value;
}

namespace {

constexpr Routine kRoutine = Routine::GC02;

// The first string of each row gives the kinds of values in reading order, and a digit repeats the
// letter after it. "AAF2IE" stands for two texts, a float and two integers, which are the
// variables place_atom_at_point passes. A change here needs the same change in the matching read
// call and in any test on e.reader.counts, whose index follows these items.
constexpr Params kTwoCodes{"2CE", "c1,c2?$"};
constexpr Params kAngleCodes{"3CE", "c1,cz,c2?$"};
constexpr Params kVectorCodes{"4CE", "c1a,c2a, c1b,c2b?$"};
constexpr Params kPlaneCodes{"6CE", "p1,p2,p3, p4,p5,p6?$"};
constexpr Params kTorsionCodes{"4CE", "p1,p2,p3,p4?$"};
constexpr Params kScale{"2FE", "factor,add.?$"};
constexpr Params kNewAtom{"AAF2IE", "Name,ext.,r,no,clrp?$"};
constexpr Params kReferenceCell{"6FAE", "a,b,..,gamma,Gty?$"};
constexpr Params kAnswer{"E", "?$"};
constexpr Params kStoreOrLoad{"IAE", "n,gty?$"};
constexpr Params kMeanDistance{"4I2FE", "u1,u2,z1,z2,dmin,dmax?$"};
constexpr Params kCoordination{"AA2FE", "s1,s2,dmin,dmax?$"};

// A measured code: the resolved code, its atom's name and ext, and its position in the frame
// the command asks for.
struct Measured {
  // Holds the code as decode_code resolved it, which is what the listings print, not the number
  // typed.
  int32_t code = 0;
  std::string label;
  Vec3 at{0, 0, 0};
};

// The view frame is needed where the drawing plane or the page projection matters (WVE, PGM),
// because there the first two coordinates lie in the drawing plane and the third is the depth.
enum class Frame { kCartesian, kView };

// The codes typed (0 at answer position i takes code i of the group) in the frame; false when
// a code was refused (the decoder's message written, the command ended).
bool measured_codes(Engine& e, std::span<const int32_t> typed, Frame frame,
                    std::vector<Measured>& out) {
  Structure& s = e.current();
  out.clear();
  for (size_t i = 0; i < typed.size(); ++i) {
    int32_t code = typed[i];
    // A 0 is replaced by position: if the second answer is 0, code 2 of the group is taken. The
    // other typed codes do not shift this numbering.
    if (code == 0) code = group_code(e, static_cast<int>(i) + 1);
    ResolvedCode r;
    // On a refusal `out` may already hold the codes before the bad one, so callers must use it
    // only when the result is true.
    if (!decode_code(e, code, r)) return false;
    const Vec3 p = code_position(s, r.parts);
    out.push_back({r.code, atom_label(s.atom(r.parts.atom)),
                   frame == Frame::kCartesian ? cartesian(s, p) : view_frame(s, p)});
  }
  return true;
}

// Reads N codes (`p` reads N codes); `required` codes must be given (message 16 at `line`).
template <size_t N>
bool read_codes(Engine& e, const Params& p, int required, int line, Frame frame,
                std::vector<Measured>& out) {
  // Zero-filled, so positions the answer leaves untouched reach measured_codes as 0 and take the
  // codes of the group. N must equal the number of codes that `p` describes.
  std::array<int32_t, N> v{};
  const int got = read_params(e, p, v);
  if (read_failed(e, got)) return false;
  // With `required` 0 a short answer is accepted and filled from the group. EW and TW pass 6 and
  // 4, so they insist on a complete answer.
  if (got < required) {
    e.fail(kRoutine, line, kMsgParams);
    return false;
  }
  return measured_codes(e, v, frame, out);
}

// "Name ext (    code) " for a measured code.
std::string named(const Measured& m) {
  return m.label + " (" + format_code(m.code) + ") ";
}
std::string code_only(const Measured& m) {
  return "(" + format_code(m.code) + ") ";
}

// Keeps the last distance and the comparison value equal. L and AL both store their result through
// here.
void set_last_distance(Engine& e, float d) {
  e.editing.last_distance = d;
  e.editing.comparison_value = d;
}

// L: the distance of two codes.
void measure_distance(Engine& e) {
  std::vector<Measured> m;
  if (!read_codes<2>(e, kTwoCodes, 0, 40, Frame::kCartesian, m)) return;
  const Vec3& a = m[0].at;
  const Vec3& b = m[1].at;
  const Vec3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float dist = length(d);
  e.display("D: " + named(m[0]) + named(m[1]) + fmt("(F10.5)", {dist}));
  set_last_distance(e, dist);
}

// W: the angle at cz.
void measure_angle(Engine& e) {
  std::vector<Measured> m;
  if (!read_codes<3>(e, kAngleCodes, 0, 50, Frame::kView, m)) return;
  // The second code is the vertex. Without a defined angle the command fails and last_angle keeps
  // its earlier value.
  const std::optional<float> a = angle_at(m[0].at, m[1].at, m[2].at);
  if (!a) {
    e.fail(kRoutine, 55, kMsgCoplanar);
    return;
  }
  e.display("A: " + named(m[0]) + named(m[1]) + named(m[2]) + fmt("(F7.2)", {*a}));
  e.model.last_angle = *a;
}

// WVP: the angle between c2a -> c1a and c1b -> c2b.
void measure_vector_angle(Engine& e) {
  std::vector<Measured> m;
  if (!read_codes<4>(e, kVectorCodes, 0, 60, Frame::kView, m)) return;
  const Vec3& b = m[1].at;
  // Moves the second vector so that it starts at c2a, which turns the task into an ordinary angle
  // at c2a. With c1a = (1,0,0), c2a = (0,0,0), c1b = (5,5,5) and c2b = (5,6,5), c becomes (0,1,0)
  // and the angle is 90. The two vectors need not share an atom.
  const Vec3 c{b[0] + m[3].at[0] - m[2].at[0], b[1] + m[3].at[1] - m[2].at[1],
               b[2] + m[3].at[2] - m[2].at[2]};
  const std::optional<float> a = angle_at(m[0].at, b, c);
  if (!a) {
    e.fail(kRoutine, 65, kMsgCoplanar);
    return;
  }
  e.display(" Angle: " + named(m[0]) + named(m[1]));
  e.display(std::string(8, ' ') + named(m[2]) + named(m[3]) + fmt("(F7.2)", {*a}));
  e.model.last_angle = *a;
}

// EW: the angle between two planes.
void measure_plane_angle(Engine& e) {
  std::vector<Measured> m;
  if (!read_codes<6>(e, kPlaneCodes, 6, 70, Frame::kCartesian, m)) return;
  // The first three codes span one plane and the last three the other. No value comes back when
  // the angle cannot be formed, and last_angle then stays as it was.
  const std::optional<float> a = plane_angle(m[0].at, m[1].at, m[2].at, m[3].at, m[4].at, m[5].at);
  if (!a) {
    e.fail(kRoutine, 75, kMsgCoplanar);
    return;
  }
  e.display("A: " + named(m[0]) + named(m[1]) + named(m[2]));
  e.display("   " + named(m[3]) + named(m[4]) + named(m[5]) + fmt("(F7.2)", {*a}));
  e.model.last_angle = *a;
}

// WVE: the angle between c1 - c2 and the drawing plane.
void measure_angle_to_drawing_plane(Engine& e) {
  std::vector<Measured> m;
  if (!read_codes<2>(e, kTwoCodes, 0, 80, Frame::kView, m)) return;
  const Vec3 u{m[0].at[0] - m[1].at[0], m[0].at[1] - m[1].at[1], m[0].at[2] - m[1].at[2]};
  // Holds for a line perpendicular to the drawing plane: its projection has practically no length,
  // so angle_at would have no second direction to work with.
  float a = 90;
  if (std::fabs(u[0]) + std::fabs(u[1]) > 0.00001f) {
    // The angle is taken between the vector and its own projection, which is the vector with the
    // depth set to 0. For u = (1,0,1) the projection is (1,0,0) and the result is 45.
    const std::optional<float> w = angle_at(u, {0, 0, 0}, {u[0], u[1], 0});
    if (!w) {
      e.fail(kRoutine, 85, kMsgCoplanar);
      return;
    }
    a = *w;
  }
  e.displayf("(A,F8.2)", {"Angle:", a});
  e.model.last_angle = a;
}

// FK: the frame positions of the code list are brought up to date.
void update_frame_positions(Engine& e) {
  Structure& s = e.current();
  // Only the two counters change here; no position is computed. list_mean_distance calls this
  // before it asks for the view positions.
  s.frame_positions_valid = static_cast<int32_t>(s.codes.size());
  s.positions_valid = 0;
}

// TW: the torsion angle.
void measure_torsion(Engine& e) {
  std::vector<Measured> m;
  if (!read_codes<4>(e, kTorsionCodes, 4, 100, Frame::kCartesian, m)) return;
  const std::optional<Torsion> t = torsion(m[0].at, m[1].at, m[2].at, m[3].at);
  if (!t) {
    e.fail(kRoutine, 105, kMsgCoplanar);
    return;
  }
  std::string line = " Torsion     ";
  for (size_t i = 0; i < 3; ++i) line += m[i].label + " -  ";
  // The signed angle is printed with the labels, the full angle with the codes below. The full
  // angle is the one that goes to last_angle, so AW continues from it.
  e.display(line + m[3].label + fmt("(F10.2)", {t->signed_angle}));
  line = " angle     ";
  for (const Measured& x : m) line += code_only(x);
  e.display(line + fmt("('(',F7.2,')')", {t->full_angle}));
  e.model.last_angle = t->full_angle;
}

// AL, AW: factor * last distance (angle) + add.
void scale_last_value(Engine& e, int32_t angle_value) {
  // The starting values make an empty answer neutral: factor 1 and add 0 give back the base.
  float factor = 1, add = 0;
  if (!read_or_stop(e, kScale, factor, add)) return;
  // The result replaces the value it was computed from, so repeated commands build on each other.
  // With a last distance of 1.5, factor 2 and add 0.5 give 3.5, and the same answer again gives
  // 7.5.
  const float base = angle_value != 0 ? e.model.last_angle : e.editing.last_distance;
  const float r = factor * base + add;
  e.displayf("(A,F10.5)", {"Result:", r});
  if (angle_value != 0)
    e.model.last_angle = r;
  else
    set_last_distance(e, r);
}

// AA: an atom at the point register, new or written over an existing one.
void place_atom_at_point(Engine& e) {
  Structure& s = e.current();
  Text4 name = text4(""), ext = text4("");
  float radius = 0;
  int32_t no = 0, colour = 0;
  const int n = read_params(e, kNewAtom, name, ext, radius, no, colour);
  if (read_failed(e, n)) return;
  // Number 0 or no number appends: with 10 atoms the new one becomes atom 11. The range test must
  // follow this step, so that appending to a full list is refused as well.
  if (no == 0) no = s.atom_count + 1;
  if (no < 0 || no > kMaxAtoms) {
    e.fail(kRoutine, 130, kMsgParams);
    return;
  }
  const bool existing = no <= s.atom_count;
  // Copied before the slot is overwritten. Its values are used only for an existing atom; a new
  // one starts from the fixed defaults below.
  const Atom old = s.atom(no);
  Atom a;
  a.name = existing ? old.name : text4("UNDE");
  a.ext = existing ? old.ext : text4("FINI");
  a.r = existing ? old.r : 0.3f;
  a.colour = existing ? old.colour : 0;
  // A blank answer counts as missing; a name without an ext takes a blank ext.
  const auto& counts = e.reader.counts;
  const bool named = counts[0] >= 1 && name != text4("");
  const bool extended = counts[1] >= 1 && ext != text4("");
  if (named) a.name = name;
  if (extended)
    a.ext = ext;
  else if (named)
    a.ext = text4("");
  if (counts[2] >= 1) a.r = radius;
  // `no` and `colour` share one item of the format, so a count of 1 means that only the number was
  // given. The colour counts as typed from 2 on.
  if (counts[3] >= 2) a.colour = colour;
  a.set_position(e.model.point);
  // Kept in upper case because list_coordination compares it with upper-cased kinds. It has to be
  // set after the final name is known.
  a.type = upper(a.name);
  // An overwritten atom loses its earlier displacement too; only name, ext, radius and colour can
  // carry over.
  a.displacement = Displacement{};
  s.atom(no) = a;
  // Writing over atom 3 of 10 must not shorten the list, hence the maximum.
  s.atom_count = std::max(s.atom_count, no);
  // Positions already worked out for codes of this atom no longer match its new coordinates.
  s.invalidate_positions();
}

// DZA, DZB: a reference cell.
void define_reference_cell(Engine& e, int32_t which) {
  ReferenceCell& r = e.editing.cells[static_cast<size_t>(which)];
  // The present cell and lattice letter serve as starting values for the answer. The stored cell
  // itself is written only after all checks have passed, so a refused answer leaves it intact.
  Cell typed{r.cell.a, r.cell.b, r.cell.c, r.cell.alpha, r.cell.beta, r.cell.gamma};
  Text4 lattice = text4(std::string(1, r.lattice));
  if (!read_or_stop(e, kReferenceCell, typed.a, typed.b, typed.c, typed.alpha, typed.beta,
                    typed.gamma, lattice))
    return;
  // A b or c of 0 or 1 means "same as a": 5, 0, 1 becomes 5, 5, 5. This has to come before
  // validate_cell, which would otherwise judge the shorthand as a real length.
  if (typed.b == 0 || typed.b == 1) typed.b = typed.a;
  if (typed.c == 0 || typed.c == 1) typed.c = typed.a;
  const std::optional<Cell> valid = validate_cell(typed);
  // A blank lattice type becomes P. Otherwise only the first letter counts, and it must be one for
  // which primitive_basis has an entry.
  const std::string gty = upper(lattice) == text4("") ? "P" : to_string(lattice);
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(gty[0])));
  if (!primitive_basis(letter) || !valid) {
    e.fail(kRoutine, 140, kMsgParams);
    return;
  }
  Cell c = *valid;
  // The volume is derived from the metric of the checked cell, so that it agrees with the lengths
  // and angles stored beside it.
  c.volume = cell_of(metric_of(c)).volume;
  r.cell = c;
  r.lattice = letter;
}

void list_reference_cells(Engine& e) {
  for (size_t i = 0; i < 2; ++i) {
    const ReferenceCell& r = e.editing.cells[i];
    const Cell& c = r.cell;
    e.displayf("(A1,A,3F8.4,3F9.2,1X,A1,A,F10.2)",
               {i == 0 ? "A" : "B", ":", c.a, c.b, c.c, c.alpha, c.beta, c.gamma,
                std::string(1, r.lattice), " Vol:", c.volume});
  }
}

// OZAB: both reference cells.
void show_reference_cells(Engine& e) {
  list_reference_cells(e);
  read_or_stop(e, kAnswer);
}

// VZAB: the transformation between the lattices of cells A and B, tried from B and then from A.
void compare_reference_cells(Engine& e) {
  if (!read_or_stop(e, kAnswer)) return;
  const auto& cells = e.editing.cells;
  // Index 1 is cell B and index 0 is cell A. The first direction with an acceptable match is
  // printed and ends the command; the second is tried only when the first gives nothing usable.
  for (size_t from : {size_t{1}, size_t{0}}) {
    const size_t to = 1 - from;
    const std::optional<LatticeMatch> m =
        match_lattices(cells[from].cell, cells[from].lattice, cells[to].cell, cells[to].lattice);
    // Written as a negated "less than" so that a residual that is not a number is rejected as
    // well, which a plain ">=" test would let through.
    if (!m || !(m->residual < 1e5)) continue;
    const std::optional<Basis> inverse = basis_inverse(m->transform);
    if (!inverse) continue;
    list_reference_cells(e);
    const char* names[2] = {"A", "B"};
    e.display(std::string("Transformation ") + names[from] + "-> " + names[to] +
              std::string(20, ' ') + "Inverse Matrix");
    // Each printed line pairs a row of the transformation with the same row of its inverse, giving
    // two matrices side by side.
    for (int r = 0; r < 3; ++r) {
      const auto& t = m->transform[static_cast<size_t>(r)];
      const auto& u = (*inverse)[static_cast<size_t>(r)];
      e.displayf("(3F10.5,10X,3F10.5)",
                 {static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]),
                  static_cast<float>(u[0]), static_cast<float>(u[1]), static_cast<float>(u[2])});
    }
    return;
  }
  e.display("No solution found.");
}

// LZ: stores the current cell as A or B (n = 1, 2) or makes A or B the current cell (3, 4).
void store_or_load_reference_cell(Engine& e) {
  int32_t which = 0;
  Text4 gty = text4("");
  const int n = read_params(e, kStoreOrLoad, which, gty);
  if (read_failed(e, n)) return;
  if (which < 1 || which > 4) {
    e.fail(kRoutine, 200, kMsgParams);
    return;
  }
  Structure& s = e.current();
  // Maps 1 and 3 to cell A, 2 and 4 to cell B. The range test above must come first, since it
  // keeps the index within the two cells.
  ReferenceCell& r = e.editing.cells[static_cast<size_t>((which - 1) % 2)];
  if (which <= 2) {
    r.cell = s.cell;
    // Without a lattice type in the answer the reference cell keeps the letter it had; the letter
    // is not taken from the current structure.
    if (e.reader.counts[1] > 0 && gty[0] != ' ') {
      const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(gty[0])));
      if (!primitive_basis(letter)) {
        e.fail(kRoutine, 205, kMsgParams);
        return;
      }
      r.lattice = letter;
    }
    return;
  }
  // Only the cell goes into the structure, not the lattice letter. cell_changed runs only after
  // set_cell has accepted the values.
  if (!set_cell(s, r.cell)) {
    e.fail(kRoutine, 210, kMsgCellInvalid);
    return;
  }
  cell_changed(e);
}

// RTHO: rhombohedral axes to hexagonal axes, with the rhombohedral centring.
void transform_rhombohedral_to_hexagonal(Engine& e) {
  Mat3 t;
  // The determinant of this matrix is 3, so the hexagonal cell has three times the volume of the
  // rhombohedral one. That is why extra centring must be added afterwards.
  const float m[9] = {-1, 0, 1, 1, -1, 0, 1, 1, 1};
  std::copy(m, m + 9, t.a.begin());
  // Taken before the change of axes, because the choice below depends on the group the structure
  // had at the start.
  const int32_t group = e.current().space_group_number;
  if (transform_basis(e, t, false)) {
    // The seven rhombohedral groups go to their setting on hexagonal axes.
    constexpr int32_t kRhombohedral[] = {14601, 14801, 15501, 16001, 16101, 16601, 16701};
    if (std::find(std::begin(kRhombohedral), std::end(kRhombohedral), group) !=
        std::end(kRhombohedral)) {
      // The hexagonal setting directly follows the rhombohedral one in the numbering: 16601 goes
      // to 16602. Any other group keeps its symmetry as transformed and receives the lattice type
      // Q instead.
      load_code(e, group + 1);
    } else {
      const GroupReport report = apply_lattice_type(e.current(), e.model, 'Q', false);
      for (const std::string& line : report.lines) e.display(line);
    }
  }
  if (e.error == 0) read_or_stop(e, kAnswer);
}

// MDM, MDMR: the mean distance between atoms of u1..u2 and atoms of z1..z2.
void list_mean_distance(Engine& e, int32_t less_radii) {
  Structure& s = e.current();
  int32_t u1 = 0, u2 = 0, z1 = 0, z2 = 0;
  float dmin = 0, dmax = 0;
  if (!read_or_stop(e, kMeanDistance, u1, u2, z1, z2, dmin, dmax)) return;
  if (dmin > dmax) std::swap(dmin, dmax);
  update_frame_positions(e);
  // first_code_of_set counts from 1 and may be below that, so it is raised to 1 and then turned
  // into an index from 0. Codes before the current set take no part.
  const size_t first = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1);
  const std::vector<Vec3> view = entry_view_positions(s);
  auto in = [](int32_t n, int32_t lo, int32_t hi) { return n >= lo && n <= hi; };
  std::vector<float> values;
  for (size_t i = first; i < s.codes.size(); ++i) {
    const int32_t ni = code_atom(s.codes[i]);
    const bool iu = in(ni, u1, u2), iz = in(ni, z1, z2);
    if (!iu && !iz) continue;
    // Starting at i + 1 takes each pair of codes once and never pairs a code with itself.
    for (size_t j = i + 1; j < s.codes.size(); ++j) {
      const int32_t nj = code_atom(s.codes[j]);
      int32_t z_atom = 0;
      // The pair counts in either order, and z_atom remembers which side belongs to z1..z2. With u
      // = 1..2 and z = 5..6, a code of atom 5 followed by one of atom 1 reaches the second branch
      // and gives z_atom 5. If the ranges overlap so that both orders fit, the later code is taken
      // as the z side.
      if (iu && in(nj, z1, z2))
        z_atom = nj;
      else if (iz && in(nj, u1, u2))
        z_atom = ni;
      else
        continue;
      const Vec3 d{view[j][0] - view[i][0], view[j][1] - view[i][1], view[j][2] - view[i][2]};
      const float dist = length(d);
      // The limits are inclusive and apply to the full distance, before any radius is subtracted.
      if (dist < dmin || dist > dmax) continue;
      // For MDMR only the radius of the z atom is taken off: a distance of 2.5 with a z radius of
      // 0.5 counts as 2.0, whatever the radius of the u atom.
      const float value = less_radii != 0 ? dist - s.atom(z_atom).r : dist;
      if (e.settings.more > 0) {
        std::string line = fmt("(24X,A,F10.6)", {" D:", value});
        // The format leaves 24 blanks at the start; the two codes of 11 characters each fill the
        // first 22, so the columns after them stay in place.
        line.replace(0, 22, format_code(s.codes[i], 11) + format_code(s.codes[j], 11));
        e.display(line);
      }
      values.push_back(value);
    }
  }
  const std::optional<MeanSigma> m = mean_and_sigma(values);
  if (!m) {
    e.display("No suitable distances found.");
    return;
  }
  e.displayf("(I4,A,F10.5,A,F10.5)", {static_cast<int32_t>(values.size()),
                                      " distances. Mean:", m->mean, " Sigma:", m->sigma});
  // Sets the last distance alone, so AL can continue from the mean while the comparison value
  // keeps the result of an earlier command.
  e.editing.last_distance = m->mean;
}

// PGM: the point of the line c1-c2 nearest to a pointer position on the page becomes the point
// register.
void place_point_on_line(Engine& e) {
  std::vector<Measured> m;
  if (!read_codes<2>(e, kTwoCodes, 0, 30, Frame::kView, m)) return;
  const PointerAnswer a = e.pointer_input();
  // Any other key leaves the point register unchanged.
  if (a.key != kPointerClick) return;
  const Page page = current_page(e);
  const float scale = page.scale != 0 ? page.scale : 1.0f;
  // Takes page origin and scale off the pointer position, so that it can be compared directly with
  // the projected line points below. The replacement of a zero scale by 1 protects this division.
  const float x0 = (a.x - page.origin_x) / scale, y0 = (a.y - page.origin_y) / scale;
  // The parameter t of the line point whose projection lies nearest, sampled finely.
  float best_t = 0, best = 0;
  // Tries 1001 points with t from 0 to 1, so the result lies between c1 and c2 and never on the
  // extension of the line. On a line of length 2 the samples are 0.002 apart.
  for (int k = 0; k <= 1000; ++k) {
    const float t = static_cast<float>(k) / 1000.0f;
    Vec3 p;
    for (size_t i = 0; i < 3; ++i) p[i] = m[0].at[i] + t * (m[1].at[i] - m[0].at[i]);
    // The perspective factor depends on the depth of the sample and so has to be found anew for
    // each one. Without a factor the point is taken unscaled.
    const float q = page.perspective(p[2]).value_or(1.0f);
    const float dx = q * p[0] - x0, dy = q * p[1] - y0;
    const float d = dx * dx + dy * dy;
    // The first sample sets the starting value. Later ones must be strictly nearer, so on a tie
    // the point closer to c1 wins.
    if (k == 0 || d < best) {
      best = d;
      best_t = t;
    }
  }
  Vec3 p;
  for (size_t i = 0; i < 3; ++i) p[i] = m[0].at[i] + best_t * (m[1].at[i] - m[0].at[i]);
  set_point_view(e, p);
}

// AS, ASW: the neighbours of each atom of kind s1 among the atoms of kind s2.
void list_coordination(Engine& e, int32_t angles) {
  Structure& s = e.current();
  Text4 s1 = text4(""), s2 = text4("");
  float dmin = 0.0001f, dmax = 0.0001f;
  if (!read_or_stop(e, kCoordination, s1, s2, dmin, dmax)) return;
  const Text4 kind1 = upper(s1), kind2 = upper(s2);
  // Tells whether distance limits were typed. If not, each pair of atoms gets its own limits
  // further down.
  const bool window = e.reader.counts[2] > 0;
  // Also serves an answer with a single limit: if 3 is typed and dmax still has its 0.0001, the
  // swap gives the range 0.0001 to 3.
  if (dmin > dmax) std::swap(dmin, dmax);
  // The search below appends codes to the structure's own list, so list, positions and counters
  // are saved here and put back at the end. The loops contain no return; one added there would
  // skip the restoring.
  const std::vector<int32_t> saved_codes = s.codes;
  const std::vector<Vec3> saved_positions = s.code_positions;
  const int32_t saved_first = s.first_code_of_set, saved_valid = s.positions_valid,
                saved_frame = s.frame_positions_valid;
  for (int32_t n = std::max(e.settings.spst, 1); n <= s.atom_count && e.error == 0; ++n) {
    if (s.atom(n).type != kind1 || e.poll_interrupt() == kInterruptCode) continue;
    for (int32_t m = std::max(e.settings.spst, 1); m <= s.atom_count && e.error == 0; ++m) {
      if (s.atom(m).type != kind2) continue;
      float lo = dmin, hi = dmax;
      if (!window) {
        // The small lower limit keeps the central atom, at distance 0, out of its own neighbours
        // when n and m are the same atom. The upper limit comes from the names of the two atoms.
        lo = 0.0001f;
        hi = bond_distance(e, s.atom(n).name, s.atom(m).name);
      }
      refresh_positions(s);
      // Marks the end of the codes present before the search; everything from this index on was
      // generated for this pair of n and m.
      const size_t before = s.codes.size();
      Generator g(s);
      GenerateRequest r = sphere_request(e, s, s.atom(n).position(), m, m, lo, hi);
      r.quiet = true;
      if (!report_generation(e, g.run(r, generator_hooks(e)))) break;
      // The new codes need positions before the loop below reads them from code_positions.
      refresh_positions(s);
      const Vec3 centre = cartesian(s, s.atom(n).position());
      e.displayf("(A,2A4,A,I5,2X,3F10.6)",
                 {"Distances from ", to_string(s.atom(n).name), to_string(s.atom(n).ext), " No.", n,
                  centre[0], centre[1], centre[2]});
      struct Found {
        float d;
        int32_t code;
        Vec3 at;
      };
      std::vector<Found> found;
      for (size_t i = before; i < s.codes.size(); ++i) {
        const Vec3 c = cartesian(s, s.code_positions[i]);
        const Vec3 d{c[0] - centre[0], c[1] - centre[1], c[2] - centre[2]};
        found.push_back({length(d), s.codes[i], c});
      }
      // Sorted by distance; the stable sort leaves equal distances in the order in which they were
      // generated.
      std::stable_sort(found.begin(), found.end(),
                       [](const Found& a, const Found& b) { return a.d < b.d; });
      for (size_t i = 0; i < found.size(); ++i) {
        const Atom& a = s.atom(code_atom(found[i].code));
        std::string line = fmt("(I3,A,F10.6,1X,2A4,11X,3F10.6)",
                               {static_cast<int32_t>(i + 1), ")", found[i].d, to_string(a.name),
                                to_string(a.ext), found[i].at[0], found[i].at[1], found[i].at[2]});
        // The code goes into the 11 blanks that the format leaves after the name: 3 + 1 + 10 + 1 +
        // 8 characters come first, so the gap starts at 23.
        line.replace(23, 11, " " + format_code(found[i].code));
        e.display(line);
      }
      // Angles need at least two neighbours; four neighbours give six lines. They are formed only
      // within this list, so neighbours belonging to different atoms m are not combined.
      if (angles != 0 && found.size() > 1) {
        e.display("Angles:");
        int32_t count = 0;
        for (size_t i = 0; i < found.size(); ++i)
          for (size_t j = i + 1; j < found.size(); ++j) {
            // The central atom is the vertex. An angle that cannot be formed is listed as 0 rather
            // than ending the listing.
            const float w = angle_at(found[i].at, centre, found[j].at).value_or(0.0f);
            const Atom& a = s.atom(code_atom(found[i].code));
            const Atom& b = s.atom(code_atom(found[j].code));
            std::string line = fmt("(I3,A,F10.3,2(1X,2A4,11X))",
                                   {++count, ")", w, to_string(a.name), to_string(a.ext),
                                    to_string(b.name), to_string(b.ext)});
            // The first gap again starts at 23 (3 + 1 + 10 + 1 + 8) and the second at 43, after 11
            // more characters, a blank and the second name.
            line.replace(23, 11, " " + format_code(found[i].code));
            line.replace(43, 11, " " + format_code(found[j].code));
            e.display(line);
          }
      }
      // Drops the generated codes so that the next atom m starts from the same list. The positions
      // may be fewer than the codes, and the minimum keeps this resize from lengthening them.
      s.codes.resize(before);
      s.code_positions.resize(std::min(s.code_positions.size(), before));
    }
  }
  s.codes = saved_codes;
  s.code_positions = saved_positions;
  s.first_code_of_set = saved_first;
  s.positions_valid = saved_valid;
  s.frame_positions_valid = saved_frame;
}

// A number after the handler is passed to it as its second argument and lets two commands share
// one function: AS and ASW differ only in the 0 or 1 given to list_coordination, DZA and DZB in
// the cell index.
constexpr CommandRow kRows[] = {
    {"MDM", 1001, list_mean_distance, 0, {kMeanDistance, "mean distance between atom ranges"}},
    {"RTHO", 1002, transform_rhombohedral_to_hexagonal, {"", "", "rhombohedral to hexagonal axes"}},
    {"PGM", 1003, place_point_on_line, {kTwoCodes, "point on the line c1-c2 by the pointer"}},
    {"L", 1004, measure_distance, {kTwoCodes, "distance"}},
    {"W", 1005, measure_angle, {kAngleCodes, "angle at cz"}},
    {"WVP", 1006, measure_vector_angle, {kVectorCodes, "angle between two vectors"}},
    {"EW", 1007, measure_plane_angle, {kPlaneCodes, "angle between two planes"}},
    {"WVE",
     1008,
     measure_angle_to_drawing_plane,
     {kTwoCodes, "angle between c1-c2 and the drawing plane"}},
    {"FK", 1009, update_frame_positions, After::kEndCheck, {"", "", "update the frame positions"}},
    {"TW", 1010, measure_torsion, {kTorsionCodes, "torsion angle"}},
    {"AL", 1011, scale_last_value, 0, {kScale, "factor * last distance + add"}},
    {"AW", 1012, scale_last_value, 1, {kScale, "factor * last angle + add"}},
    {"AA", 1013, place_atom_at_point, {kNewAtom, "an atom at the point register"}},
    {"DZA", 1014, define_reference_cell, 0, {kReferenceCell, "set reference cell A"}},
    {"DZB", 1015, define_reference_cell, 1, {kReferenceCell, "set reference cell B"}},
    {"VZAB", 1016, compare_reference_cells, {"", "", "transformation between cells A and B"}},
    {"OZAB", 1017, show_reference_cells, {"", "", "list reference cells A and B"}},
    {"AS", 1018, list_coordination, 0, {kCoordination, "coordination listing"}},
    {"MDMR", 1019, list_mean_distance, 1, {kMeanDistance, "mean distance less the radii"}},
    {"LZ", 1020, store_or_load_reference_cell, {kStoreOrLoad, "store or load a reference cell"}},
    {"ASW", 1021, list_coordination, 1, {kCoordination, "coordination listing with angles"}},
};

}  // namespace

// A const object at namespace scope is private to its source file by default; extern makes this
// one visible to the code that collects the modules.
extern const ModuleRows kMeasureModule{10, kRows};

}  // namespace latix
