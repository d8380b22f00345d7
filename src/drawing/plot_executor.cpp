/*
 * Turns a structure and its plot rules into canvas primitives: sticks, atom outlines or thermal
 * ellipsoids, polyhedra, labels and texts. The structure is drawn in one pass over the code list,
 * after all entries have been placed on the page; the sticks of an entry to earlier ones come just
 * before the entry itself, so the order of the list decides what covers what. A negative ortp
 * emits numbered points, sticks and spheres of a scene instead of page outlines, a positive one
 * puts ellipsoids in place of circles where an atom holds axes. The extent of a drawing is
 * measured separately, with the same projection and label texts but without page scale and origin.
 */
#include "drawing/plot_executor.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/canvas.h"
#include "core/frontend.h"
#include "drawing/dashes.h"
#include "drawing/ellipsoid.h"
#include "drawing/entry_grid.h"
#include "drawing/plot_rules.h"
#include "drawing/polyhedra.h"
#include "drawing/stroke_font.h"
#include "model/atom_code.h"
#include "model/structure.h"

namespace latix {

namespace {

// Both orders of a pair give one key: 7 and 3 put 3 in the upper half and 7 in the lower.
// find_sticks takes such keys apart again, so the layout must stay the same in both places.
uint64_t pair_key(int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// The exclusion list read as pairs: excluded atoms (code, 0) and excluded bonds.
struct Exclusions {
  std::unordered_set<int32_t> atoms;
  std::unordered_set<uint64_t> bonds;
  // Takes the numbers two by two; a single number left over at the end is ignored.
  explicit Exclusions(const std::vector<int32_t>& list) {
    for (size_t k = 0; k + 1 < list.size(); k += 2) {
      if (list[k + 1] == 0)
        atoms.insert(list[k]);
      else
        bonds.insert(pair_key(list[k], list[k + 1]));
    }
  }
};

const StyleBlock& block_of(const PlotSettings& p, int32_t number) {
  // Numbers outside the table fall back to block 1, so the index below stays within it.
  if (number < 1 || number > kStyleBlocks) number = 1;
  return p.style_blocks[static_cast<size_t>(number - 1)];
}

// The corners of a regular polygon of n corners, radius rho, first corner at `start` degrees.
std::vector<Point2> polygon_corners(float x, float y, float rho, int n, float start) {
  // The corners are evenly spaced in angle: n = 4 with start 45 puts them at 45, 135, 225 and 315
  // degrees.
  std::vector<Point2> c(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const float a =
        (start + 360.0f * static_cast<float>(k) / static_cast<float>(n)) * kRadiansPerDegree;
    c[static_cast<size_t>(k)] = {x + rho * std::cos(a), y + rho * std::sin(a)};
  }
  return c;
}

// Needs at least one corner, and goes back to it at the end to close the line.
void closed_line(Canvas& canvas, const std::vector<Point2>& c) {
  canvas.draw(Primitive::kMoveTo, c.front());
  for (size_t k = 1; k < c.size(); ++k) canvas.draw(Primitive::kDrawTo, c[k]);
  canvas.draw(Primitive::kDrawTo, c.front());
}

// A polygon in the colours of a block: filled in fm with pattern nm and outlined in fr, or
// only outlined in fr (colour and thickness may come from a line style instead).
void styled_polygon(Canvas& canvas, const std::vector<Point2>& c, const StyleBlock& b, bool fill,
                    const LineStyle* style) {
  const int32_t outline = style ? style->colour : b.outline_colour;
  const int32_t thickness = style ? style->thickness : b.outline_thickness;
  // A negative pattern leaves the polygon unfilled even when filling is on.
  if (fill && b.fill_pattern >= 0) {
    canvas.draw(Primitive::kColour, PenColour{b.fill_colour});
    // Set before the fill because the outline after it changes only the colour and relies on this
    // thickness.
    canvas.draw(Primitive::kLineThickness, LineThickness{thickness});
    canvas.draw(Primitive::kStartPolygon, c.front());
    for (size_t k = 1; k < c.size(); ++k) canvas.draw(Primitive::kAddPolygonPoint, c[k]);
    canvas.draw(Primitive::kFillPolygon, FillPolygon{b.fill_pattern});
    // With equal colours nothing more is drawn, so the dashes of a line style do not appear in
    // this case.
    if (outline == b.fill_colour) return;
    canvas.draw(Primitive::kColour, PenColour{outline});
  } else {
    canvas.draw(Primitive::kColour, PenColour{outline});
    canvas.draw(Primitive::kLineThickness, LineThickness{thickness});
  }
  // Iflag 1 dashes the line (dashes of L1, or of D when L1 is 0, gaps of D), 2 dots it (dots
  // D apart); other values draw it solid.
  if (style && style->set() && (style->iflag == 1 || style->iflag == 2)) {
    // The gap falls back to 0.1 and the dash to the gap: Iflag 1 with D and L1 both 0 gives dashes
    // of 0.1 with gaps of 0.1.
    const float gap = style->d > 0 ? style->d : 0.1f;
    const float dash = style->iflag == 2 ? 0.02f : (style->l1 > 0 ? style->l1 : gap);
    dashed_polyline(canvas, c, true, dash, gap);
    return;
  }
  closed_line(canvas, c);
}

// The label of an atom drawn inside its outline: its Name, its ext (BSF 2) or its number
// (BSF 4 to 6; numbers 100 to 359 as a letter and a digit). Empty: no label.
std::string atom_label_text(int32_t bsf, const Atom& a, int32_t code) {
  if (bsf >= 4 && bsf <= 6) {
    const CodeParts p = split_code(code);
    // BSF 5 numbers only the entry that has the atom's identity code, BSF 6 every entry whose
    // three digits are 5, whatever its operation.
    if (bsf == 5 && code != identity_code(p.atom)) return {};
    if (bsf == 6 && (p.digit[0] != 5 || p.digit[1] != 5 || p.digit[2] != 5)) return {};
    if (p.atom >= 360 || p.atom < 1) return {};
    if (p.atom < 100) return std::to_string(p.atom);
    // 100 gives 10 + 55 = 65, the letter A, and so A0; 359 gives Z9. From 360 on the letters would
    // run out, hence the limit above.
    return {static_cast<char>(p.atom / 10 + 55), static_cast<char>('0' + p.atom % 10)};
  }
  return std::string(rtrim(bsf == 2 ? a.ext : a.name));
}

// Label text of a label record: the Name formed by the BST type, at most 8 characters.
std::string bst_text(int32_t bst, const Atom& a) {
  const std::string name = to_string(a.name);
  const std::string ext = to_string(a.ext);
  std::string ext_chars;
  for (char c : ext)
    if (c != ' ') ext_chars += c;
  if (bst <= 0) return std::string(rtrim(name));
  // The Name counts up to its first blank, or whole if it has none. With Name C and ext 1, BST 1
  // gives C1 and higher types give C(1); without an ext both give C.
  std::string text = name.substr(0, name.find(' '));
  if (bst == 1) {
    text += ext_chars;
  } else if (!ext_chars.empty()) {
    text += "(" + ext_chars + ")";
  }
  if (text.size() > 8) text.resize(8);
  return text;
}

// The thermal ellipsoid of a code-list entry: the atom's axes turned by the entry's operation.
ViewEllipsoid entry_ellipsoid(const Structure& s, int32_t code, float factor) {
  // Only the rotation part is used, since a translation moves the atom but does not turn its axes.
  // An operation number out of range counts as the identity.
  const CodeParts parts = split_code(code);
  const Mat3 w =
      parts.op >= 1 && parts.op <= kMaxSymOps ? s.op(parts.op).rotation() : Mat3::identity();
  return view_ellipsoid(s, parts.atom, w, factor);
}

// Whether an outline rule draws atom n.
bool has_outline(const GroupList& rules, int32_t n) {
  for (const PlotRule& rule : rules)
    if (const auto* o = rule.as<OutlineRule>();
        o && !rule.disabled() && in_range(n, o->from, o->to))
      return true;
  return false;
}

// How one entry lands on the page: perspective factor, centre and outline radius, the last two in
// page units. An entry with an atom number out of range or a position that is not finite is not
// shown either, and its other values must then not be used for drawing.
struct EntryDraw {
  bool shown = false;  // in front of the eye
  float p = 1, x = 0, y = 0, rho = 0;
};

// Corners of an ellipsoid's outline at least, and steps of half a principal ellipse.
constexpr int kEllipseCorners = 24;
// Keep it even: each quarter arc of the front octant takes half of it, 6 points.
constexpr int kArcSteps = 12;

// Draws one structure once. It keeps references to its arguments, so they must outlive it. The
// vectors are indexed by entry from 0, while the entry numbers given to the canvas, in StickPair
// and to the polyhedra count from 1.
class Executor {
 public:
  Executor(Canvas& c, StrokeTextState& text, const PlotSettings& p, const Structure& s,
           const StructureDrawing& d)
      : c_(c), text_(text), p_(p), s_(s), d_(d), page_(p.page) {}

  // Returns false only on an interrupt, in which case the polyhedra are not finished and the
  // closing message is not shown. An empty rule list draws nothing and counts as success.
  bool run() {
    if (d_.group_list.empty()) return true;
    view_ = entry_view_positions(s_);
    const size_t n = view_.size();
    scene_ = p_.ortp < 0;
    ortep_ = p_.ortp > 0;
    draws_.resize(n);
    // Sized only in the ORTEP mode; ellipsoid() tests the mode before it touches either vector.
    ellipsoids_.assign(ortep_ ? n : 0, {});
    ellipsoid_state_.assign(ortep_ ? n : 0, kUnknown);
    for (size_t i = 0; i < n; ++i) {
      const int32_t atom = code_atom(s_.codes[i]);
      const std::optional<float> p = page_.perspective(view_[i][2]);
      EntryDraw& d = draws_[i];
      // The atom number must be tested before the radius is looked up below.
      if (!p || atom < 1 || atom > s_.atom_count) continue;
      d.shown = true;
      d.p = *p;
      d.x = page_.origin_x + page_.scale * d.p * view_[i][0];
      d.y = page_.origin_y + page_.scale * d.p * view_[i][1];
      d.rho = page_.scale * d.p * s_.atom(atom).r * p_.kf;
      if (!std::isfinite(d.x) || !std::isfinite(d.y)) d.shown = false;
    }
    if (scene_) {
      // Every entry gets its point, shown or not, because the sticks and spheres that follow name
      // entries by these numbers.
      for (size_t i = 0; i < n; ++i)
        c_.draw(Primitive::kScenePoint,
                ScenePoint{view_[i][0], view_[i][1], view_[i][2], static_cast<int32_t>(i + 1)});
    } else {
      c_.draw(Primitive::kOutlineFlag, OutlineFlag{1});
    }
    // Takes the page positions, so it has to come after the loop that places the entries. Its
    // calls are spread over the pass: prepare before it, after_entry behind each entry, finish at
    // the end.
    Polyhedra polyhedra(c_, p_, s_, d_.group_list, view_, draws_positions());
    polyhedra.prepare();
    const std::vector<StickPair> sticks = find_sticks(s_, d_, view_);
    const Exclusions excluded(d_.exclusions);
    size_t next_stick = 0;
    bool out_of_area = false;
    for (size_t i = 0; i < n; ++i) {
      if (c_.poll_interrupt() == kInterruptCode) return false;
      // find_sticks returns the pairs by rising i, so one running index is enough. The stick
      // between entries 2 and 5 is drawn after atom 2 and right before atom 5. The index also
      // moves on past sticks that stick() declines to draw; otherwise it would stall and lose all
      // later ones.
      for (; next_stick < sticks.size() && sticks[next_stick].i == static_cast<int32_t>(i + 1);
           ++next_stick)
        stick(sticks[next_stick]);
      if (!draws_[i].shown) {
        out_of_area = true;
      } else if (excluded.atoms.count(s_.codes[i]) == 0) {
        // Excluding an atom takes away its outline and label only; its sticks were drawn above all
        // the same.
        atom(i);
      }
      polyhedra.after_entry(static_cast<int32_t>(i + 1));
    }
    polyhedra.finish();
    if (out_of_area) c_.display("Atom out of plotting area.");
    return true;
  }

 private:
  // Holds a position for hidden entries too, so that the indices still match the code list.
  std::vector<Point2> draws_positions() const {
    std::vector<Point2> p(draws_.size());
    for (size_t i = 0; i < draws_.size(); ++i) p[i] = {draws_[i].x, draws_[i].y};
    return p;
  }

  // The thermal ellipsoid of entry i in the ORTEP mode, found at its first use; null when the
  // mode is off, the atom holds no axes or they cannot be drawn (said once, with the reason).
  const ViewEllipsoid* ellipsoid(size_t i) {
    if (!ortep_ || !draws_[i].shown) return nullptr;
    int8_t& state = ellipsoid_state_[i];
    if (state == kUnknown) {
      // Marked as failed before the attempt, so every early way out leaves a final state: the
      // message appears once, and later calls return null without computing again. Callers then
      // use the outline circle.
      state = kNone;
      const int32_t code = s_.codes[i];
      if (s_.atom(code_atom(code)).displacement.kind == 0) return nullptr;
      ViewEllipsoid el = entry_ellipsoid(s_, code, p_.draw_factor);
      switch (el.problem) {
        case ViewEllipsoid::Problem::kNone:
          ellipsoids_[i] = el;
          state = kHeld;
          break;
        case ViewEllipsoid::Problem::kNotFinite:
          c_.display("RC from PAXES (NG):" + format_code(code));
          break;
        case ViewEllipsoid::Problem::kNotConverging:
          display_formatted(c_, "(A,A,A,I4)",
                            {"ZVORPA0357 - NG=", format_code(code), " IT1=", el.sweeps});
          break;
        case ViewEllipsoid::Problem::kScaling:
          c_.display("ZVORPA0155 - Scaling of    " + format_code(code) + " impossible.");
          break;
      }
    }
    // The vector got its full size in run() and does not grow afterwards, so the pointer stays
    // valid for the rest of the drawing.
    return state == kHeld ? &ellipsoids_[i] : nullptr;
  }

  // The length on the page from the centre of entry k to where a stick towards entry `other`
  // leaves the atom: at its ellipsoid, or at its outline circle for a stick of half width w.
  float stick_cut(size_t k, size_t other, float w) {
    const EntryDraw& d = draws_[k];
    const ViewEllipsoid* el = ellipsoid(k);
    // The edge of the stick meets the circle at this distance along its axis: rho = 5 and w = 3
    // give 4. stick() turns away a w above rho beforehand, which would make the root's argument
    // negative.
    if (el == nullptr) return std::sqrt(d.rho * d.rho - w * w);
    const Offset3 dv{view_[other][0] - view_[k][0], view_[other][1] - view_[k][1],
                     view_[other][2] - view_[k][2]};
    // Two entries at the same place give no direction, and exit_fraction needs a vector that is
    // not zero.
    if (dv[0] == 0 && dv[1] == 0 && dv[2] == 0) return 0;
    const double t = el->exit_fraction(dv);
    // t is a fraction of the vector in space, of which only the x and y parts show on the page:
    // (3, 4, 12) with t = 0.1 gives 0.1 * 5 = 0.5 A, before scale and perspective.
    return static_cast<float>(page_.scale * d.p * t * std::hypot(dv[0], dv[1]));
  }

  // The radius an atom's stick must not exceed: its outline radius, or the shorter semi-axis
  // of its projected ellipsoid.
  float stick_limit(size_t k) {
    // atom() sizes its label by this value too, so that the text suits the narrow side of an
    // ellipse.
    const ViewEllipsoid* el = ellipsoid(k);
    const EntryDraw& d = draws_[k];
    return el == nullptr ? d.rho : static_cast<float>(page_.scale * d.p * el->minor());
  }

  void stick(const StickPair& pair) {
    const size_t i = static_cast<size_t>(pair.i - 1), j = static_cast<size_t>(pair.j - 1);
    const PlotRule& rule = d_.group_list[pair.rule];
    float r = 0;
    int32_t colp = 1;
    if (const auto* b = rule.as<BondRule>()) {
      r = b->r;
      colp = b->colp;
    } else if (const auto* c = rule.as<ChainRule>()) {
      r = c->r;
      colp = c->colp;
    }
    const StyleBlock& b = block_of(p_, colp);
    // A scene stick keeps its radius in Angstrom and refers to its ends by number; the size test
    // and the cuts below apply to the page only.
    if (scene_) {
      c_.draw(Primitive::kStick, Stick{pair.i, pair.j, r, std::abs(rule.kind), b.outline_colour,
                                       b.outline_thickness, b.fill_colour, b.fill_pattern});
      return;
    }
    const EntryDraw& di = draws_[i];
    const EntryDraw& dj = draws_[j];
    if (!di.shown || !dj.shown) return;
    // The width follows the perspective of entry i alone, so the stick has parallel sides even
    // when its ends lie at different depths.
    const float w = page_.scale * r * di.p;
    if (w > stick_limit(i) || w > stick_limit(j)) {
      display_formatted(c_, "(A,2I10)",
                        {"Bonding stick bigger than atom:", s_.codes[i], s_.codes[j]});
      return;
    }
    const float ux = di.x - dj.x, uy = di.y - dj.y;
    const float len = std::sqrt(ux * ux + uy * uy);
    const float ai = stick_cut(i, j, w), aj = stick_cut(j, i, w);
    // Written as a negated comparison so that a length that is not a number ends here as well.
    // Coinciding centres, with length 0, also leave before the division.
    if (!(len > ai + aj)) return;  // the outlines overlap on the page: nothing of it shows
    const float cx = ux / len, cy = uy / len;
    const Point2 start{dj.x + cx * aj, dj.y + cy * aj}, end{di.x - cx * ai, di.y - cy * ai};
    // The direction turned by 90 degrees and stretched to the half width: a stick along x with w =
    // 2 gets its long sides 2 above and 2 below its axis.
    const float nx = -cy * w, ny = cx * w;
    const std::vector<Point2> quad = {{start.x + nx, start.y + ny},
                                      {end.x + nx, end.y + ny},
                                      {end.x - nx, end.y - ny},
                                      {start.x - nx, start.y - ny}};
    styled_polygon(c_, quad, b, p_.drawing.fill, nullptr);
  }

  void atom(size_t i) {
    const int32_t n = code_atom(s_.codes[i]);
    const Atom& a = s_.atom(n);
    const StyleBlock& b = block_of(p_, a.colour);
    if (scene_) {
      // One sphere per entry, however many outline rules take the atom, with its radius left in
      // Angstrom.
      if (has_outline(d_.group_list, n))
        c_.draw(Primitive::kSphere, Sphere{static_cast<int32_t>(i + 1), p_.kf * a.r,
                                           b.outline_colour, b.outline_thickness, b.fill_colour,
                                           b.fill_pattern, b.label_colour, b.label_thickness});
      return;
    }
    const EntryDraw& d = draws_[i];
    // Stays empty until an outline rule takes the atom. Each such rule draws its own outline, but
    // the last one decides about the label.
    std::optional<int32_t> label_points;
    for (const PlotRule& rule : d_.group_list) {
      const auto* o = rule.as<OutlineRule>();
      if (o == nullptr || rule.disabled() || !in_range(n, o->from, o->to)) continue;
      // The sign does not change the polygon; it only matters for the label further down.
      const int corners = std::abs(o->points);
      const LineStyle* style = nullptr;
      LineStyle unset{p_.npen, p_.strd};
      if (o->line_style) {
        // Style numbers count from 1 and must lie within the table. A style that is not set is
        // replaced by one made from npen and strd, which has to live as long as the pointer to it
        // is used.
        style = &p_.drawing.line_styles[static_cast<size_t>(*o->line_style - 1)];
        if (!style->set()) style = &unset;
      }
      if (const ViewEllipsoid* el = ellipsoid(i))
        thermal_ellipsoid(d, *el, corners, b, style);
      else
        styled_polygon(c_, polygon_corners(d.x, d.y, d.rho, corners, b.start_angle), b,
                       p_.drawing.fill, style);
      label_points = o->points;
    }
    // With BSF below 1 a positive corner count suppresses the label, while a negative one asks for
    // it.
    if (!label_points || b.label_thickness < 1 || (p_.bsf < 1 && *label_points > 0)) return;
    std::string text = atom_label_text(p_.bsf, a, s_.codes[i]);
    if (text.empty()) return;
    const float rho = stick_limit(i);
    // A polygon of few corners leaves less room inside its circle, so the text shrinks: rho = 10
    // gives r = 8 for 4 corners and 10 for 6.
    const float r = std::abs(*label_points) < 6 ? rho * 0.8f : rho;
    c_.draw(Primitive::kColour, PenColour{b.label_colour});
    c_.draw(Primitive::kLineThickness, LineThickness{b.label_thickness});
    if (text.size() > 1 && text[1] != ' ') {
      const float h = 0.8f * r;
      // Lowers the second letter of a Name, so CL is drawn as Cl; an ext or a number stays as it
      // is.
      if (p_.bsf <= 1)
        text[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
      draw_text(c_, text_, d.x - 0.85f * h, d.y - h / 2, h, text, 1, 0.0f,
                static_cast<int>(text.size()));
    } else {
      // With a blank or nothing in second place only the first character is drawn, a little larger
      // than in the case above.
      const float h = 0.9f * r;
      draw_text(c_, text_, d.x - 0.357143f * h, d.y - h / 2, h, text, 1, 0.0f, 1);
    }
  }

  // The projected ellipsoid: its outline filled and outlined as an atom outline, then, with
  // the inner thickness si of the block at least 1, in colour fi: the front octant filled with
  // pattern nl (when filling and nl > 0), the halves of the principal ellipses that face the
  // viewer and the three semi-axes that bound the front octant.
  void thermal_ellipsoid(const EntryDraw& d, const ViewEllipsoid& el, int corners,
                         const StyleBlock& b, const LineStyle* style) {
    // All points share the perspective factor of the centre, as the outline circle does, so the
    // projection keeps its elliptical shape.
    const double k = page_.scale * d.p;
    auto page = [&](double ox, double oy) {
      return Point2{static_cast<float>(d.x + k * ox), static_cast<float>(d.y + k * oy)};
    };
    std::vector<Point2> c;
    // A rule asking for 4 corners still gets 24 here, since the corner count of a circle's polygon
    // would be too coarse. The start angle of the block plays no part.
    for (const Offset2& o : el.outline(std::max(corners, kEllipseCorners)))
      c.push_back(page(o[0], o[1]));
    styled_polygon(c_, c, b, p_.drawing.fill, style);
    if (b.inner_thickness < 1) return;
    // The octant is filled before the arcs and axes are drawn, so that these lines stay on top of
    // it.
    if (p_.drawing.fill && b.octant_pattern > 0) {
      const std::vector<Offset3> octant = el.front_octant(kArcSteps / 2);
      c_.draw(Primitive::kColour, PenColour{b.inner_colour});
      c_.draw(Primitive::kLineThickness, LineThickness{b.inner_thickness});
      c_.draw(Primitive::kStartPolygon, page(octant[0][0], octant[0][1]));
      for (size_t q = 1; q < octant.size(); ++q)
        c_.draw(Primitive::kAddPolygonPoint, page(octant[q][0], octant[q][1]));
      c_.draw(Primitive::kFillPolygon, FillPolygon{b.octant_pattern});
    }
    // Set again because the branch above may not have run, and the colour would then still be that
    // of the outline.
    c_.draw(Primitive::kColour, PenColour{b.inner_colour});
    c_.draw(Primitive::kLineThickness, LineThickness{b.inner_thickness});
    for (const std::vector<Offset3>& arc : el.principal_arcs(kArcSteps)) {
      c_.draw(Primitive::kMoveTo, page(arc[0][0], arc[0][1]));
      for (size_t q = 1; q < arc.size(); ++q)
        c_.draw(Primitive::kDrawTo, page(arc[q][0], arc[q][1]));
    }
    for (const Offset3& tip : el.front_tips()) {
      c_.draw(Primitive::kMoveTo, Point2{d.x, d.y});
      c_.draw(Primitive::kDrawTo, page(tip[0], tip[1]));
    }
  }

  // States of an entry's ellipsoid: not tried yet, tried without success, held in ellipsoids_.
  enum : int8_t { kUnknown, kNone, kHeld };

  Canvas& c_;
  StrokeTextState& text_;
  const PlotSettings& p_;
  const Structure& s_;
  const StructureDrawing& d_;
  Page page_;
  bool scene_ = false;
  bool ortep_ = false;
  std::vector<Vec3> view_;
  std::vector<EntryDraw> draws_;
  std::vector<ViewEllipsoid> ellipsoids_;
  std::vector<int8_t> ellipsoid_state_;
};

}  // namespace

bool draw_structure(Canvas& c, StrokeTextState& text, const PlotSettings& p, const Structure& s,
                    const StructureDrawing& d) {
  return Executor(c, text, p, s, d).run();
}

// Stops with false at the first code that cannot be resolved; what was drawn before it remains.
// Labels and texts whose points are not in front of the eye are passed over and do not count as
// failures.
bool draw_labels_and_texts(Canvas& canvas, StrokeTextState& st, const PlotSettings& p,
                           const Structure& s, const StructureDrawing& d) {
  const Page& page = p.page;
  auto decode = [&](int32_t code, Vec3& v) {
    const ResolvedCode r = resolve_code(s, code);
    if (r.problem != CodeProblem::kNone) {
      canvas.display("");
      return false;
    }
    v = view_frame(s, code_position(s, r.parts));
    return true;
  };
  for (const PlotRule& rule : d.group_list) {
    if (rule.disabled()) continue;
    if (const auto* l = rule.as<LabelRule>()) {
      canvas.draw(Primitive::kColour, PenColour{l->colour});
      canvas.draw(Primitive::kLineThickness, LineThickness{l->thickness});
      for (const Label& label : l->labels) {
        Vec3 v;
        if (!decode(label.code, v)) return false;
        const std::optional<float> q = page.perspective(v[2]);
        if (!q) continue;
        const Atom& a = s.atom(code_atom(label.code));
        const std::string text = bst_text(p.bst, a);
        // The offset is added in Angstrom before perspective and scale, so it shrinks with depth
        // like the text: an offset of 1 at scale 2 and q = 1.5 moves the label by 3 on the page.
        const float x = page.origin_x + page.scale * *q * (v[0] + label.xoff);
        const float y = page.origin_y + page.scale * *q * (v[1] + label.yoff);
        draw_text(canvas, st, x, y, page.scale * l->size * *q, text, 1, 0.0f,
                  static_cast<int>(text.size()));
      }
    } else if (const auto* t = rule.as<TextRule>()) {
      Vec3 v1, v2;
      // A c2 of 0 places the text at c1 alone. Both ends then coincide, the differences below are
      // 0 and the text stays level.
      if (!decode(t->c1, v1) || !decode(t->c2 == 0 ? t->c1 : t->c2, v2)) return false;
      const std::optional<float> q1 = page.perspective(v1[2]), q2 = page.perspective(v2[2]);
      // The middle is taken in space and projected afterwards; with perspective this differs from
      // the middle between the projected ends.
      const Vec3 m{(v1[0] + v2[0]) / 2, (v1[1] + v2[1]) / 2, (v1[2] + v2[2]) / 2};
      const std::optional<float> q = page.perspective(m[2]);
      if (!q1 || !q2 || !q) continue;
      // The slope is measured between the projected ends, each with its own factor, so the text
      // follows the line as it appears on the page.
      const float dx = *q2 * v2[0] - *q1 * v1[0], dy = *q2 * v2[1] - *q1 * v1[1];
      float theta = 0;
      if (dx != 0) {
        theta = std::atan(dy / dx) * kDegreesPerRadian;
        // The arctangent alone covers only the right half: dx = -1 and dy = 1 give -45, and adding
        // 180 turns this into 135, the direction from c1 to c2.
        if (dx < 0) theta += 180;
      } else if (dy > 0) {
        theta = 90;
      } else if (dy < 0) {
        theta = -90;
      }
      const float c = std::cos(theta * kRadiansPerDegree), sn = std::sin(theta * kRadiansPerDegree);
      // The offset turns with the text: xoff shifts it along the line and yoff across it. At 90
      // degrees an xoff of 1 becomes a shift of 1 in y.
      const float xr = t->xoff * c - t->yoff * sn, yr = t->xoff * sn + t->yoff * c;
      canvas.draw(Primitive::kColour, PenColour{t->colour});
      canvas.draw(Primitive::kLineThickness, LineThickness{t->thickness});
      draw_text(canvas, st, page.origin_x + page.scale * *q * (m[0] + xr),
                page.origin_y + page.scale * *q * (m[1] + yr), page.scale * t->height * *q, t->text,
                1, theta, static_cast<int>(t->text.size()));
    }
  }
  return true;
}

bool bond_matches(const BondRule& r, int32_t ni, int32_t nj, const Vec3& vi, const Vec3& vj) {
  // The two ranges may be met in either order, so the result does not depend on which atom comes
  // first.
  if (!((in_range(ni, r.u1, r.u2) && in_range(nj, r.z1, r.z2)) ||
        (in_range(nj, r.u1, r.u2) && in_range(ni, r.z1, r.z2))))
    return false;
  const float dx = vi[0] - vj[0], dy = vi[1] - vj[1], dz = vi[2] - vj[2];
  // Spares the root for pairs that one coordinate alone already puts out of range: with dmax 1.6 a
  // dx of 2 is enough.
  if (std::fabs(dx) > r.dmax || std::fabs(dy) > r.dmax || std::fabs(dz) > r.dmax) return false;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  return d >= r.dmin && d <= r.dmax;
}

// A distance of 0 or below means parallel projection. With distance 60, z = -60 gives 0.5 and z =
// 30 gives 2; from z = 60 on the point is level with the eye or behind it and has no factor.
std::optional<float> Page::perspective(float z) const {
  if (distance <= 0) return 1.0f;
  const float den = distance - z;
  if (!(den > 0)) return std::nullopt;
  return distance / den;
}

std::vector<Vec3> entry_view_positions(const Structure& s) {
  std::vector<Vec3> v(s.codes.size());
  for (size_t i = 0; i < s.codes.size(); ++i) v[i] = view_frame(s, code_position(s, s.codes[i]));
  return v;
}

void DrawnBox::add(float x0, float x1, float y0, float y1) {
  // One value that is not finite drops the whole rectangle, so it cannot spoil the limits gathered
  // so far.
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return;
  xmin = std::min(xmin, x0);
  xmax = std::max(xmax, x1);
  ymin = std::min(ymin, y0);
  ymax = std::max(ymax, y1);
}

// Only widens the box, which is in page Angstrom around the view centre, before scale and origin.
// first counts from 1, and lower values mean the whole list; it limits the atoms but not the
// labels.
void add_drawn_extent(const PlotSettings& p, const Structure& s, const StructureDrawing& d,
                      int32_t first, DrawnBox& box) {
  const Page& page = p.page;
  const std::vector<Vec3> view = entry_view_positions(s);
  const Exclusions excluded(d.exclusions);
  const bool ortep = p.ortp > 0;
  for (size_t i = static_cast<size_t>(std::max(first, 1) - 1); i < view.size(); ++i) {
    const Vec3& v = view[i];
    const std::optional<float> q = page.perspective(v[2]);
    if (!q) continue;
    const float x = *q * v[0], y = *q * v[1];
    // Every entry in front of the eye counts at least as a point, even if it is excluded or no
    // rule outlines it.
    box.add(x, x, y, y);
    const int32_t code = s.codes[i], n = code_atom(code);
    if (n < 1 || n > s.atom_count || excluded.atoms.count(code) != 0 ||
        !has_outline(d.group_list, n))
      continue;
    const Atom& a = s.atom(n);
    if (ortep && a.displacement.kind != 0) {
      const ViewEllipsoid el = entry_ellipsoid(s, code, p.draw_factor);
      if (el.problem == ViewEllipsoid::Problem::kNone) {
        // The projected ellipse's half widths along x and y.
        const float hx = static_cast<float>(std::hypot(el.a[0], el.b[0])) * *q;
        const float hy = static_cast<float>(std::hypot(el.a[1], el.b[1])) * *q;
        box.add(x - hx, x + hx, y - hy, y + hy);
        continue;
      }
    }
    // Also reached when an ellipsoid could not be found, since the drawing falls back to the
    // circle too.
    const float rho = std::fabs(a.r * p.kf) * *q;
    box.add(x - rho, x + rho, y - rho, y + rho);
  }
  // The texts of the label records: one pitch (the height) per character, the descenders below
  // the base line.
  for (const PlotRule& rule : d.group_list) {
    const auto* l = rule.as<LabelRule>();
    if (l == nullptr || rule.disabled()) continue;
    for (const Label& label : l->labels) {
      const ResolvedCode r = resolve_code(s, label.code);
      // A code that cannot be resolved is skipped here, whereas draw_labels_and_texts stops at it.
      if (r.problem != CodeProblem::kNone) continue;
      const Vec3 v = view_frame(s, code_position(s, r.parts));
      const std::optional<float> q = page.perspective(v[2]);
      if (!q) continue;
      const float h = std::fabs(l->size) * *q;
      const auto chars = static_cast<float>(bst_text(p.bst, s.atom(code_atom(label.code))).size());
      const float x = *q * (v[0] + label.xoff), y = *q * (v[1] + label.yoff);
      // Four characters of height 2 starting at x = 10 reach to x = 18, and from 0.6 below the
      // base line to 2 above it.
      box.add(x, x + chars * h, y - 0.3f * h, y + h);
    }
  }
}

// Finds each joined pair once, with the later entry as i, ordered by i and then j; run() depends
// on that order. Grid, chains and sparse rules only propose earlier entries, and the rules
// themselves are then tested on each proposal. view must hold a position for every code.
std::vector<StickPair> find_sticks(const Structure& s, const StructureDrawing& d,
                                   const std::vector<Vec3>& view) {
  std::vector<StickPair> out;
  const GroupList& rules = d.group_list;
  float reach = 0;
  bool chains = false;
  std::vector<std::unordered_set<uint64_t>> chain_pairs(rules.size());
  std::vector<size_t> active;
  // Entries per atom number, to count the pairs a bond rule can join.
  std::vector<int64_t> per_atom;
  auto entries_in = [&](int32_t from, int32_t to) {
    // Counted at the first call, then summed up so that place k holds the number of entries with
    // atom number below k. For atoms 1, 1 and 3 the range 1 to 2 gives 2 - 0 = 2.
    if (per_atom.empty()) {
      per_atom.assign(static_cast<size_t>(kMaxAtoms) + 2, 0);
      for (int32_t c : s.codes) {
        const int32_t n = code_atom(c);
        if (n >= 0 && n <= kMaxAtoms) ++per_atom[static_cast<size_t>(n) + 1];
      }
      for (size_t n = 1; n < per_atom.size(); ++n) per_atom[n] += per_atom[n - 1];
    }
    // The limits are clamped just beyond the valid numbers, so a range lying wholly outside comes
    // out empty and not as its nearest atom.
    from = std::clamp(from, 0, kMaxAtoms + 1);
    to = std::clamp(to, -1, kMaxAtoms);
    return from > to ? int64_t{0}
                     : per_atom[static_cast<size_t>(to) + 1] - per_atom[static_cast<size_t>(from)];
  };
  // A long rule between few entries (the edges of a cell outline) is searched among its own
  // entries, so that it does not widen the grid for all others.
  struct Sparse {
    const BondRule* rule;
    std::vector<int32_t> u, z;  // earlier entries in u1..u2 and in z1..z2
  };
  std::vector<Sparse> sparse;
  const int64_t budget = 64 * static_cast<int64_t>(s.codes.size()) + 64;
  for (size_t k = 0; k < rules.size(); ++k) {
    const PlotRule& rule = rules[k];
    if (rule.disabled()) continue;
    if (const auto* b = rule.as<BondRule>()) {
      if (b->dmax >= 0 && std::isfinite(b->dmax)) {
        // The product bounds the pairs to try. Eight corner atoms joined among themselves give 8 *
        // 8 = 64, which is within the budget for any list.
        if (entries_in(b->u1, b->u2) * entries_in(b->z1, b->z2) <= budget)
          sparse.push_back({b, {}, {}});
        else
          reach = std::max(reach, b->dmax);
        active.push_back(k);
      }
    } else if (const auto* c = rule.as<ChainRule>()) {
      for (size_t q = 0; q + 1 < c->codes.size(); ++q)
        if (c->codes[q] != 0 && c->codes[q + 1] != 0)
          chain_pairs[k].insert(pair_key(c->codes[q], c->codes[q + 1]));
      if (!chain_pairs[k].empty()) {
        chains = true;
        active.push_back(k);
      }
    }
  }
  if (active.empty()) return out;
  // Codes that a chain names, with their neighbours in the chains.
  std::unordered_map<int32_t, std::vector<int32_t>> chain_neighbours;
  if (chains)
    for (size_t k : active)
      for (uint64_t key : chain_pairs[k]) {
        // Undoes pair_key: the smaller code sits in the upper half, the larger in the lower.
        const auto a = static_cast<int32_t>(key >> 32), b = static_cast<int32_t>(key & 0xffffffffu);
        chain_neighbours[a].push_back(b);
        chain_neighbours[b].push_back(a);
      }
  std::unordered_map<int32_t, std::vector<int32_t>> entries_of_code;
  const Exclusions excluded(d.exclusions);
  // With only chains and sparse rules the reach is still 0; the grid is then inactive and proposes
  // nothing.
  EntryGrid grid(reach, s.codes.size());
  std::vector<int32_t> candidates;
  for (size_t i = 0; i < s.codes.size(); ++i) {
    const int32_t ci = s.codes[i];
    candidates.clear();
    // The grid holds only entries before i at this point, so a pair comes up once and no entry
    // meets itself.
    grid.near(view[i], [&](int32_t j) { candidates.push_back(j); });
    if (chains) {
      auto it = chain_neighbours.find(ci);
      if (it != chain_neighbours.end())
        for (int32_t other : it->second) {
          auto e = entries_of_code.find(other);
          if (e != entries_of_code.end())
            candidates.insert(candidates.end(), e->second.begin(), e->second.end());
        }
    }
    const int32_t ni = code_atom(ci);
    for (const Sparse& sp : sparse) {
      if (in_range(ni, sp.rule->u1, sp.rule->u2))
        candidates.insert(candidates.end(), sp.z.begin(), sp.z.end());
      if (in_range(ni, sp.rule->z1, sp.rule->z2))
        candidates.insert(candidates.end(), sp.u.begin(), sp.u.end());
    }
    // An entry may be proposed by several sources; without removing the repeats its stick would be
    // drawn twice.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (int32_t j : candidates) {
      const int32_t cj = s.codes[static_cast<size_t>(j)];
      if (!excluded.bonds.empty() && excluded.bonds.count(pair_key(ci, cj)) != 0) continue;
      const int32_t nj = code_atom(cj);
      for (size_t k : active) {
        const PlotRule& rule = rules[k];
        bool match = false;
        if (const auto* b = rule.as<BondRule>())
          match = bond_matches(*b, ni, nj, view[i], view[static_cast<size_t>(j)]);
        else
          match = chain_pairs[k].count(pair_key(ci, cj)) != 0;
        if (match) {
          out.push_back({static_cast<int32_t>(i + 1), j + 1, k});
          // The first rule in list order that joins the pair gives the stick its radius and
          // colours; later ones are not tried.
          break;
        }
      }
    }
    // Filed only after the entry's own search; doing it earlier would pair the entry with itself.
    grid.add(static_cast<int32_t>(i), view[i]);
    for (Sparse& sp : sparse) {
      if (in_range(ni, sp.rule->u1, sp.rule->u2)) sp.u.push_back(static_cast<int32_t>(i));
      if (in_range(ni, sp.rule->z1, sp.rule->z2)) sp.z.push_back(static_cast<int32_t>(i));
    }
    // Only codes named by a chain are remembered. A code may stand in the list more than once, so
    // each keeps a list of entries.
    if (chains && chain_neighbours.count(ci) != 0)
      entries_of_code[ci].push_back(static_cast<int32_t>(i));
  }
  return out;
}

}  // namespace latix
