// Module 6: the volume of a molecule of spheres, stretching atoms along a screen axis, points
// on lines and planes for the point register, the view coordinates of three atoms, attaching a
// fragment along a bond with the bond lengths of the attachment table, framing the picture, and
// idealising atom positions to a symmetry.
#include <algorithm>
#include <cmath>

#include "chemistry/geometry_tools.h"
#include "commands/calls.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/plot_execution.h"
#include "commands/read_helpers.h"
#include "commands/view_calls.h"
#include "drawing/editing.h"
#include "drawing/plot_executor.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "model/atom_code.h"

namespace latix {

void set_up_geometry(Engine& e) {
  GeometryState& g = e.geometry;
  g.attachment.clear();
  g.tols = 0.25f;
  g.tolt = 0.25f;
  g.tolg = 0.1f;
}

namespace {

constexpr Params kAtomRange{"2IE", "from,to?$"};
constexpr Params kAttach{"6CFIAE", "n1,n2, cz1,cz2,cu1,cu2, d, opt,A/R?$"};
constexpr Params kFirstAtom{"IR", "No?$"};
constexpr Params kLine{"2CE", "c1,c2?$"};
constexpr Params kFrame{"4CE", "c1,c2,fr,sr? $"};
constexpr Params kStretch{"3IFAE", "from,to, axis, f,opt? $"};
constexpr Params kDistance{"FE", "d? $"};
constexpr Params kIdealise{"3FAE", "Tols,Tolt,Tolg,Ref?$"};
constexpr Params kAttachmentPair{"AAFE", "s1,s2,d?$"};
constexpr Params kEndOfCommand{"E", "?$"};
constexpr Params kElement{"2I6FE", "type,dir,pnt,gld?$"};
constexpr Params kDirection{"IE", "direction?$"};

bool replace_option(const Text4& option) {
  return upper(option) == text4("R");
}

std::string trimmed(const Text4& t) {
  std::string s = to_string(t);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The position of a typed code (0: the next code of the group of codes, counted by `next`).
bool position_of(Engine& e, int32_t typed, int& next, Vec3& out, ResolvedCode* resolved = nullptr) {
  if (typed == 0) typed = group_code(e, next++);
  ResolvedCode r;
  if (!decode_code(e, typed, r)) return false;
  out = code_position(e.current(), r.parts);
  if (resolved) *resolved = r;
  return true;
}

// MVOL: the volume of the spheres of the current set whose atoms lie in from..to.
void show_molecule_volume(Engine& e) {
  Structure& s = e.current();
  int32_t from = 1, to = s.atom_count;
  if (!read_or_stop(e, kAtomRange, from, to)) return;
  std::vector<Ball> balls;
  const size_t first = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1);
  if (first < s.codes.size()) {
    s.frame_positions_valid = static_cast<int32_t>(s.codes.size());
    s.positions_valid = 0;
    const std::vector<Vec3> view = entry_view_positions(s);
    for (size_t i = first; i < s.codes.size(); ++i) {
      const int32_t n = code_atom(s.codes[i]);
      if (n < from || n > to || n < 1 || n > kMaxAtoms) continue;
      balls.push_back({s.codes[i], view[i], s.atom(n).r});
    }
  }
  const MoleculeVolume m = molecule_volume(balls);
  if (m.inside) {
    std::string line = "     The balls" + std::string(12, ' ') + "and" + std::string(12, ' ') +
                       "are in each other.";
    line.replace(15, 10, format_code(m.inside->first));
    line.replace(30, 10, format_code(m.inside->second));
    e.display(line);
    return;
  }
  e.out(fmt("(A,F12.2)", {"Volume of molecule:", m.volume}));
}

// VDG: attaches the fragment n1..n2 so that its bond cz1-cz2 lies along the bond cu1-cu2 of
// the structure, cz1 at distance d from cu1 (d <= 0: the attachment table's distance of the two
// atoms' names). A: copies of the fragment are appended; R: the fragment itself moves. opt 1
// then deletes the atom of cu2, which the fragment replaces, and the fragment's atom of cz2,
// which stood for cu1.
void attach_fragment(Engine& e) {
  Structure& s = e.current();
  std::array<int32_t, 2> range{0, 0};
  std::array<int32_t, 4> codes{0, 0, 0, 0};
  float d = 0.0f;
  int32_t opt = 0;
  Text4 mode = text4("A");
  if (!read_or_stop(e, kAttach, range, codes, d, opt, mode)) return;
  auto atom_of = [](int32_t value) { return value > kMaxAtoms ? code_atom(value) : value; };
  const int32_t n1 = atom_of(range[0]), n2 = atom_of(range[1]);
  if (n1 < 1 || n1 > n2 || n2 > s.atom_count) {
    e.fail(Routine::GE04, 560, kMsgParams);
    return;
  }
  int next = 1;
  Vec3 cz1, cz2, cu1, cu2;
  ResolvedCode rz1, rz2, ru1, ru2;
  if (!position_of(e, codes[0], next, cz1, &rz1) || !position_of(e, codes[1], next, cz2, &rz2) ||
      !position_of(e, codes[2], next, cu1, &ru1) || !position_of(e, codes[3], next, cu2, &ru2))
    return;
  if (!(d > 0)) {
    const Text4 a = upper(s.atom(ru1.parts.atom).name), b = upper(s.atom(rz1.parts.atom).name);
    const std::optional<float> t = attachment_distance(e.geometry, a, b);
    if (!t) {
      e.display("No value for pair " + trimmed(a) + "," + trimmed(b) + " found.");
      e.abort_silently();
      return;
    }
    d = *t;
  }
  const std::optional<RigidMotion> m = attachment_motion(s, cz1, cz2, cu1, cu2, d);
  if (!m) {
    e.fail(Routine::GE04, 575, kMsgCoplanar);
    return;
  }
  const bool replace = replace_option(mode);
  const int32_t offset = replace ? 0 : s.atom_count - n1 + 1;
  if (!replace && s.atom_count + (n2 - n1 + 1) > kMaxAtoms) {
    e.fail(Routine::GE04, 590, kMsgParamsFull);
    return;
  }
  for (int32_t n = n1; n <= n2; ++n) {
    const Atom source = s.atom(n);
    const Atom moved = image_atom(source, m->apply(source.position()), m->turn);
    if (replace) {
      Atom& a = s.atom(n);
      a.set_position(moved.position());
      a.displacement = moved.displacement;
    } else {
      s.atom(++s.atom_count) = moved;
      s.atom(s.atom_count).type = source.type;
    }
  }
  s.invalidate_positions();
  if (opt != 1) return;
  std::vector<int32_t> doomed{ru2.parts.atom};
  if (rz2.parts.atom >= n1 && rz2.parts.atom <= n2) doomed.push_back(rz2.parts.atom + offset);
  std::sort(doomed.begin(), doomed.end(), std::greater<>());
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  for (int32_t n : doomed)
    if (n >= 1 && n <= s.atom_count) {
      delete_atoms(s, n, n);
      follow_deleted_atoms(e.current_drawing().group_list, n, n);
    }
}

// GOMX: the view coordinates of atoms n, n+1 and n+2 on the punch unit.
void write_three_atoms(Engine& e) {
  Structure& s = e.current();
  int32_t n = 0;
  if (!read_or_stop(e, kFirstAtom, n)) return;
  if (n <= 0 || n > s.atom_count - 2) {
    e.fail(Routine::GE04, 260, kMsgParams);
    return;
  }
  const int unit = e.settings.unit_numbers.punch;
  if (!e.unit_is_open(unit)) {
    e.open_unit_number(unit);
    if (e.error != 0 || !e.unit_is_open(unit)) return;
  }
  std::array<Vec3, 3> p;
  for (size_t i = 0; i < 3; ++i)
    p[i] = view_frame(s, s.atom(n + static_cast<int32_t>(i)).position());
  e.output_line(unit, fmt("(I4,2X,3F9.6,2X,3F9.6)",
                          {31, p[0][0], p[1][0], p[2][0], p[0][1], p[1][1], p[2][1]}));
  e.output_line(unit, fmt("(I4,2X,3F9.6,2X,3F9.6)", {32, p[0][2], p[1][2], p[2][2]}));
}

// SVE: the point register where the line c1-c2 cuts the best plane of the group of codes.
void cut_line_with_best_plane(Engine& e) {
  int32_t c1 = 0, c2 = 0;
  if (!read_or_stop(e, kLine, c1, c2)) return;
  if (c1 == 0) c1 = take_group_code(e, 1);
  if (c2 == 0) c2 = take_group_code(e, 1);
  push_view(e);
  // pops the view and puts the point register into it again, whatever happened
  auto restore = [&e] {
    pop_view(e);
    set_point_fractional(e, e.model.point);
  };
  if (!fit_plane_to_group(e)) {
    if (e.error == 0) e.fail(Routine::GE04, 310, kMsgParams);
    restore();
    return;
  }
  int next = 1;
  Vec3 p1, p2;
  if (!position_of(e, c1, next, p1) || !position_of(e, c2, next, p2)) {
    restore();
    return;
  }
  const Structure& s = e.current();
  const Vec3 v1 = view_frame(s, p1), v2 = view_frame(s, p2);
  if (std::fabs(v1[2] - v2[2]) < 1e-6f) {
    e.display("ZVGE040320 - There is no solution.");
    e.abort_silently();
  } else {
    const float f = v1[2] / (v1[2] - v2[2]);
    set_point_view(
        e, {v1[0] + (v2[0] - v1[0]) * f, v1[1] + (v2[1] - v1[1]) * f, v1[2] + (v2[2] - v1[2]) * f});
  }
  restore();
}

// LAF: frames the rectangle that the projections of c1 and c2 span, masking the picture
// outside it, with colour fr and thickness sr; kept for the ORTEP instruction file. Without
// two codes the frame is forgotten.
void frame_picture(Engine& e) {
  PictureFrame& f = e.geometry.frame;
  int32_t c1 = 0, c2 = 0, colour = f.colour, thickness = f.thickness;
  if (!read_or_stop(e, kFrame, c1, c2, colour, thickness)) return;
  const int32_t typed_c1 = c1;
  if (c1 == 0) c1 = group_code(e, 1);
  if (c2 == 0) c2 = group_code(e, c1 == typed_c1 ? 1 : 2);
  thickness = std::clamp(thickness, 0, 100);
  if (c1 == 0 || c2 == 0) {
    f = {0, 0, colour, thickness};
    return;
  }
  ResolvedCode r1, r2;
  if (!decode_code(e, c1, r1) || !decode_code(e, c2, r2)) return;
  f = {r1.code, r2.code, colour, thickness};
  const Structure& s = e.current();
  const Page page = current_page(e);
  auto on_page = [&](const ResolvedCode& r) {
    const Vec3 w = view_frame(s, code_position(s, r.parts));
    const float q = page.perspective(w[2]).value_or(1.0f);
    return Point2{page.origin_x + page.scale * q * w[0], page.origin_y + page.scale * q * w[1]};
  };
  const Point2 a = on_page(r1), b = on_page(r2);
  const float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  const float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  const float w = e.settings.field_width, h = e.settings.field_height;
  auto mask = [&e](float l, float bottom, float r, float top) {
    if (!(r > l) || !(top > bottom)) return;
    e.draw(Primitive::kStartPolygon, Point2{l, bottom});
    e.draw(Primitive::kAddPolygonPoint, Point2{r, bottom});
    e.draw(Primitive::kAddPolygonPoint, Point2{r, top});
    e.draw(Primitive::kAddPolygonPoint, Point2{l, top});
    e.draw(Primitive::kFillPolygon, FillPolygon{1});
  };
  e.draw(Primitive::kColour, PenColour{0});
  mask(std::min(0.0f, x0), std::min(0.0f, y0), x0, std::max(h, y1));
  mask(x1, std::min(0.0f, y0), std::max(w, x1), std::max(h, y1));
  mask(x0, std::min(0.0f, y0), x1, y0);
  mask(x0, y1, x1, std::max(h, y1));
  e.draw(Primitive::kColour, PenColour{colour});
  e.draw(Primitive::kLineThickness, LineThickness{thickness});
  e.draw(Primitive::kMoveTo, Point2{x0, y0});
  e.draw(Primitive::kDrawTo, Point2{x1, y0});
  e.draw(Primitive::kDrawTo, Point2{x1, y1});
  e.draw(Primitive::kDrawTo, Point2{x0, y1});
  e.draw(Primitive::kDrawTo, Point2{x0, y0});
}

// VZG: atoms from..to stretched by f along a screen axis, relative to the view centre.
void stretch_atoms(Engine& e) {
  Structure& s = e.current();
  int32_t from = 0, to = 0, axis = 0;
  float f = last_distance(e);
  Text4 opt = text4("");
  if (!read_or_stop(e, kStretch, from, to, axis, f, opt)) return;
  if (from <= 0 || to > s.atom_count || from > to) {
    e.fail(Routine::GE04, 433, kMsgParams);
    return;
  }
  if (axis < 1 || axis > 3) {
    e.fail(Routine::GE04, 437, kMsgAxes);
    return;
  }
  const bool replace = replace_option(opt);
  const Mat3 back = transpose(s.view_inverse);
  for (int32_t n = from; n <= to; ++n) {
    const Atom source = s.atom(n);
    Vec3 w = view_frame(s, source.position());
    w[static_cast<size_t>(axis - 1)] *= f;
    const Vec3 d = back * w;
    const Vec3 p{d[0] + s.view_centre[0], d[1] + s.view_centre[1], d[2] + s.view_centre[2]};
    if (replace) {
      Atom& a = s.atom(n);
      a.set_position(p);
      a.displacement.kind = 0;
      continue;
    }
    if (s.atom_count >= kMaxAtoms) {
      e.fail(Routine::GE04, 455, kMsgParamsFull);
      break;
    }
    Atom& a = s.atom(++s.atom_count);
    a = Atom{};
    a.set_position(p);
    a.r = source.r;
    a.name = source.name;
    a.ext = source.ext;
    a.type = source.type;
    a.colour = source.colour;
  }
  s.invalidate_positions();
}

// FL: the point register moves along its line from the view centre to distance d.
void move_point_to_distance(Engine& e) {
  float d = last_distance(e);
  if (!read_or_stop(e, kDistance, d)) return;
  const Vec3& v = e.model.point_view;
  const float l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (l2 < 1e-10f) {
    e.fail(Routine::GE04, 495, kMsgCoplanar);
    return;
  }
  const float f = d / std::sqrt(l2);
  set_point_view(e, {v[0] * f, v[1] * f, v[2] * f});
}

// The atoms from the first atom number on, with their images under the structure's operations
// as atoms of a structure of their own (one copy per place), so that a symmetry search sees
// the whole cell; `source` tells for each which atom it copies and by which shift of its own
// position (-1 for other images).
struct CellContent {
  Structure cell;
  std::vector<int32_t> own;  // for each atom of the structure: its copy in `cell`
  std::vector<Vec3> shift;   // that copy's position less the atom's
};
std::optional<CellContent> cell_content(const Structure& s, int32_t first) {
  CellContent c;
  Structure& t = c.cell;
  t.basis = s.basis;
  t.reciprocal_basis = s.reciprocal_basis;
  t.cell = s.cell;
  t.reciprocal = s.reciprocal;
  t.op_count = 1;
  t.atom_count = 0;
  t.atoms.clear();
  for (int32_t n = first; n <= s.atom_count; ++n) {
    const Atom& a = s.atom(n);
    const int32_t start = t.atom_count + 1;
    for (int32_t k = 1; k <= std::max(s.op_count, 1); ++k) {
      Vec3 p = k <= s.op_count ? s.op(k).apply(a.position()) : a.position();
      for (float& x : p) x = into_reach(x) - std::floor(into_reach(x));
      bool seen = false;
      for (int32_t m = start; m <= t.atom_count && !seen; ++m) {
        Vec3 d = difference(p, t.atom(m).position());
        for (float& x : d) x -= std::round(x);
        seen = std::fabs(d[0]) < 0.001f && std::fabs(d[1]) < 0.001f && std::fabs(d[2]) < 0.001f;
      }
      if (k == 1) {
        c.own.push_back(t.atom_count + 1);
        c.shift.push_back(difference(p, a.position()));
      }
      if (seen) continue;
      if (t.atom_count >= kMaxAtoms) return std::nullopt;
      Atom copy = a;
      copy.set_position(p);
      copy.type = a.type;
      t.atom(++t.atom_count) = copy;
    }
  }
  return c;
}

// The atoms of `c` idealised with the group; the structure's atoms take the positions of their
// own copies. Their old positions are kept for SSR. False when an atom had no partner.
bool apply_idealisation(Engine& e, CellContent& c, const std::vector<SymOp>& group, float tol) {
  std::vector<int32_t> all(static_cast<size_t>(c.cell.atom_count));
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(i + 1);
  const std::optional<std::vector<Vec3>> ideal = idealised_positions(c.cell, all, group, tol);
  if (!ideal) return false;
  Structure& s = e.current();
  GeometryState& g = e.geometry;
  g.idealised = e.cur;
  g.before_idealisation.clear();
  const int32_t first = std::max(e.settings.spst, 1);
  for (size_t i = 0; i < c.own.size(); ++i) {
    const int32_t n = first + static_cast<int32_t>(i);
    g.before_idealisation.emplace_back(n, s.atom(n).position());
    s.atom(n).set_position(difference((*ideal)[static_cast<size_t>(c.own[i] - 1)], c.shift[i]));
  }
  for (size_t i = 0; i < ideal->size(); ++i)
    c.cell.atom(static_cast<int32_t>(i + 1)).set_position((*ideal)[i]);
  s.invalidate_positions();
  return true;
}

// SSI: the symmetry of the atom positions is searched within the tolerances (Tols: distance of
// equivalent sites, A; Tolg: angle, degrees; only atoms of type Ref when given), and every atom
// is moved to the mean of its equivalent sites (partners within Tolt A).
void idealise_to_found_symmetry(Engine& e) {
  GeometryState& g = e.geometry;
  float tols = g.tols, tolt = g.tolt, tolg = g.tolg;
  Text4 typed_ref = text4("");
  if (!read_or_stop(e, kIdealise, tols, tolt, tolg, typed_ref)) return;
  // tolerances beyond an Angstrom would make every atom the partner of every other
  if (!(tols > 0) || !(tolt > 0) || !(tolg >= 0) || tols > 1 || tolt > 1 || tolg > 45) {
    e.fail(Routine::GE04, 780, kMsgParams);
    return;
  }
  g.tols = tols;
  g.tolt = tolt;
  g.tolg = tolg;
  const Text4 ref = upper(typed_ref);
  const Structure& s = e.current();
  std::optional<CellContent> c = cell_content(s, std::max(e.settings.spst, 1));
  if (!c || c->cell.atom_count == 0) {
    e.display("No idealisation.");
    return;
  }
  std::vector<int32_t> search;
  for (int32_t n = 1; n <= c->cell.atom_count; ++n)
    if (ref == text4("") || c->cell.atom(n).type == ref) search.push_back(n);
  const std::optional<std::vector<SymOp>> found =
      symmetry_of_positions(c->cell, search, g.tols, g.tolg);
  // The group's origin where the structure has it: translations within the site tolerance of
  // twelfths of the cell edges are taken as those twelfths, unless that breaks the idealisation.
  std::optional<std::vector<SymOp>> snapped = found;
  if (snapped) {
    const float recip[3] = {s.reciprocal.a, s.reciprocal.b, s.reciprocal.c};
    for (SymOp& op : *snapped)
      for (int i = 0; i < 3; ++i) {
        const float twelfths =
            std::round(op.t(i) * kTranslationDenominator) / kTranslationDenominator;
        if (std::fabs(op.t(i) - twelfths) <= g.tols * recip[i]) op.t(i) = twelfths;
      }
  }
  // a group beyond the operation table (the pure translations of a supercell) is not taken
  if (!found || found->size() < 2 || found->size() > static_cast<size_t>(kMaxSymOps) ||
      (!apply_idealisation(e, *c, *snapped, g.tolt) &&
       !apply_idealisation(e, *c, *found, g.tolt))) {
    e.display("No idealisation.");
    return;
  }
  const std::optional<std::vector<SymOp>> after =
      symmetry_of_positions(c->cell, search, std::min(g.tols, 0.001f), g.tolg);
  if (!after || after->size() < found->size()) e.display("Symmetry lost after idealisation.");
}

// SSR: the positions before the last idealisation come back.
void undo_idealisation(Engine& e) {
  GeometryState& g = e.geometry;
  if (g.idealised != e.cur || g.before_idealisation.empty()) {
    e.display("No idealisation.");
    return;
  }
  Structure& s = e.current();
  for (const auto& [n, p] : g.before_idealisation)
    if (n >= 1 && n <= s.atom_count) s.atom(n).set_position(p);
  g.before_idealisation.clear();
  g.idealised = 0;
  s.invalidate_positions();
}

// VDGD: the bond length of a pair of symbols.
void set_attachment(Engine& e) {
  Text4 s1 = text4(""), s2 = text4("");
  float d = 0.0f;
  if (!read_or_stop(e, kAttachmentPair, s1, s2, d)) return;
  if (!set_attachment_distance(e.geometry, upper(s1), upper(s2), d))
    e.fail(Routine::GE04, 647, kMsgStack);
}

// OVDD: the attachment table.
void list_attachment(Engine& e) {
  const std::vector<AttachmentPair>& t = e.geometry.attachment;
  for (size_t i = 0; i < t.size(); ++i)
    e.displayf("(I2,A,1X,2A4,F6.3)", {static_cast<int32_t>(i + 1), ")", to_string(t[i].a),
                                      to_string(t[i].b), t[i].distance});
  read_or_stop(e, kEndOfCommand);
}

// ISST: a symmetry element for IDA: kind (rotation order 1, 2, 3, 4 or 6, negative for a
// rotoinversion; 0 forgets every element), the crystal axis 1..3 it runs along, a point on it
// and a screw or glide translation (fractional).
void set_idealisation_element(Engine& e) {
  int32_t kind = 0, dir = 3;
  Vec3 point{0, 0, 0}, glide{0, 0, 0};
  if (!read_or_stop(e, kElement, kind, dir, point, glide)) return;
  GeometryState& g = e.geometry;
  if (kind == 0) {
    g.elements.clear();
    return;
  }
  if (dir < 1 || dir > 3) {
    e.fail(Routine::GE04, 720, kMsgAxes);
    return;
  }
  const int32_t order = kind == INT32_MIN ? 0 : std::abs(kind);
  if (order != 1 && order != 2 && order != 3 && order != 4 && order != 6) {
    e.fail(Routine::GE04, 725, kMsgParams);
    return;
  }
  const std::optional<SymOp> op =
      element_operation(e.current(), kind, dir, point, glide, std::clamp(g.tolg, 0.001f, 0.2f));
  if (!op) {
    e.displayf("(A,I2,A)", {"ZVGE040735 - Axis", dir, " not suitable."});
    e.abort_silently();
    return;
  }
  if (static_cast<int>(g.elements.size()) >= kMaxIdealisationElements) {
    e.fail(Routine::GE04, 740, kMsgStack);
    return;
  }
  g.elements.push_back({kind, dir, *op});
}

// IDA: the atom positions idealised to the group of the elements along one axis (0: all).
void idealise_along_direction(Engine& e) {
  int32_t dir = 0;
  if (!read_or_stop(e, kDirection, dir)) return;
  GeometryState& g = e.geometry;
  if (dir < 0 || dir > 3) {
    e.fail(Routine::GE04, 760, kMsgAxes);
    return;
  }
  std::vector<SymOp> generators;
  for (const IdealisationElement& x : g.elements)
    if (dir == 0 || x.direction == dir) generators.push_back(x.op);
  const std::optional<std::vector<SymOp>> group = close_group(generators);
  std::optional<CellContent> c = cell_content(e.current(), std::max(e.settings.spst, 1));
  if (generators.empty() || !group || !c || c->cell.atom_count == 0 ||
      !apply_idealisation(e, *c, *group, g.tolt))
    e.display("No idealisation.");
}

constexpr CommandRow kRows[] = {
    {"MVOL", 601, show_molecule_volume, {kAtomRange, "volume of a molecule of spheres"}},
    {"VDG", 602, attach_fragment, {kAttach, "attach a fragment along a bond"}},
    {"GOMX",
     603,
     write_three_atoms,
     {kFirstAtom, "view coordinates of three atoms to the punch unit"}},
    {"SVE",
     604,
     cut_line_with_best_plane,
     {kLine, "point register: a line cut with the best plane"}},
    {"LAF", 605, frame_picture, {kFrame, "frame the picture between two codes"}},
    {"VZG", 607, stretch_atoms, {kStretch, "stretch atoms along a screen axis"}},
    {"FL",
     608,
     move_point_to_distance,
     {kDistance, "point register at a distance from the centre"}},
    {"SSI",
     609,
     idealise_to_found_symmetry,
     {kIdealise, "idealise positions to the symmetry found in them"}},
    {"SSR", 610, undo_idealisation, {"", "", "positions before the last idealisation"}},
    {"VDGD", 613, set_attachment, {kAttachmentPair, "set a bond length for attaching fragments"}},
    {"OVDD", 614, list_attachment, {"", "", "list the bond lengths for attaching fragments"}},
    {"ISST", 616, set_idealisation_element, {kElement, "a symmetry element for the idealisation"}},
    {"IDA", 617, idealise_along_direction, {kDirection, "idealise to the elements along an axis"}},
};

}  // namespace

extern const ModuleRows kGeometryModule{6, kRows};

}  // namespace latix
