/*
 * Finds the polyhedra that the rules ask for, splits them into flat faces and draws each face once
 * the atoms it touches have had their turn. prepare must run first: it collects ligands, gets the
 * faces from hull_faces and queues them in pending_, sorted by last_entry. after_entry then draws
 * from the front of the queue as the atom entries advance, and finish draws what is left. Both
 * move the shared position next_, so a queued face is drawn once.
 */
#include "drawing/polyhedra.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/canvas.h"
#include "drawing/dashes.h"
#include "drawing/entry_grid.h"
#include "drawing/plot_file_lines.h"
#include "drawing/plot_rules.h"
#include "model/atom_code.h"

namespace latix {

// Tries the plane through every three points and keeps it when no points lie on both sides of it.
// Fewer than three points give no faces.
std::vector<Face> hull_faces(const std::vector<Vec3>& p, const Vec3& centre, bool keep_off_centre) {
  std::vector<Face> faces;
  std::set<std::vector<int32_t>> seen;
  const int n = static_cast<int>(p.size());
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b)
      for (int c = b + 1; c < n; ++c) {
        Vec3 normal = cross(difference(p[static_cast<size_t>(b)], p[static_cast<size_t>(a)]),
                            difference(p[static_cast<size_t>(c)], p[static_cast<size_t>(a)]));
        const float len = length(normal);
        // The length is twice the area of the triangle, so this drops points that coincide or lie
        // nearly in a line and have no usable normal.
        if (len < 0.1f) continue;
        for (float& x : normal) x /= len;
        const float d0 = dot(normal, p[static_cast<size_t>(a)]);
        float centre_side = dot(normal, centre) - d0;
        // With keep_off_centre, a flat square around its centre gives no face at all, since each
        // of its planes holds the centre.
        if (keep_off_centre && std::fabs(centre_side) < 0.01f) continue;
        // Every other ligand must lie on one side, and the centre on the same side.
        int above = 0, below = 0;
        std::vector<int32_t> in_plane;
        for (int q = 0; q < n; ++q) {
          const float side = dot(normal, p[static_cast<size_t>(q)]) - d0;
          if (std::fabs(side) <= 0.01f)
            in_plane.push_back(q);
          else if (side > 0)
            ++above;
          else
            ++below;
        }
        if (above > 0 && below > 0) continue;
        // Turns the normal outwards, away from the remaining points. When all points share the
        // plane, the centre decides instead.
        if (above > 0 || (above == 0 && below == 0 && centre_side > 0)) {
          for (float& x : normal) x = -x;
          centre_side = -centre_side;
        }
        // A square face is found by four different triples, all with the same list of points, and
        // only the first is kept. The list must still be in ascending order here, so this comes
        // before the sort by angle.
        if (!seen.insert(in_plane).second) continue;
        // Corners in order around the face's centroid.
        Vec3 m{0, 0, 0};
        for (int32_t q : in_plane)
          for (size_t k = 0; k < 3; ++k)
            m[k] += p[static_cast<size_t>(q)][k] / static_cast<float>(in_plane.size());
        Vec3 u = difference(p[static_cast<size_t>(in_plane.front())], m);
        const float ul = length(u);
        if (ul == 0) continue;
        for (float& x : u) x /= ul;
        const Vec3 v = cross(normal, u);
        // u, v and the normal form a right-handed frame, so the corners run counter-clockwise seen
        // from outside. Without this order the outline could cross itself.
        std::sort(in_plane.begin(), in_plane.end(), [&](int32_t x, int32_t y) {
          const Vec3 dx = difference(p[static_cast<size_t>(x)], m),
                     dy = difference(p[static_cast<size_t>(y)], m);
          return std::atan2(dot(dx, v), dot(dx, u)) < std::atan2(dot(dy, v), dot(dy, u));
        });
        Face f;
        f.corners = in_plane;
        f.front = normal[2] > 0;
        faces.push_back(std::move(f));
      }
  return faces;
}

Polyhedra::Polyhedra(Canvas& c, const PlotSettings& settings, const Structure& s,
                     const GroupList& rules, const std::vector<Vec3>& view,
                     std::vector<Point2> page)
    : c_(c), settings_(settings), s_(s), rules_(rules), view_(view), page_(std::move(page)) {}

void Polyhedra::prepare() {
  const size_t n = view_.size();
  for (const PlotRule& rule : rules_) {
    if (rule.disabled()) continue;
    if (const auto* r = rule.as<PolyhedronRule>()) {
      EntryGrid grid(r->dmax);
      std::vector<int32_t> ligand_entries;
      for (size_t i = 0; i < n; ++i)
        if (in_range(code_atom(s_.codes[i]), r->z1, r->z2))
          grid.add(static_cast<int32_t>(i), view_[i]);
      for (size_t i = 0; i < n; ++i) {
        if (!in_range(code_atom(s_.codes[i]), r->u1, r->u2)) continue;
        std::vector<int32_t> ligands;
        // The grid holds only atoms of z1..z2 and the distance test decides. The atom itself is
        // skipped, as both ranges may contain it.
        grid.near(view_[i], [&](int32_t j) {
          if (static_cast<size_t>(j) == i) return;
          const Vec3 d = difference(view_[static_cast<size_t>(j)], view_[i]);
          const float dist = length(d);
          if (dist >= r->dmin && dist <= r->dmax) ligands.push_back(j);
        });
        std::sort(ligands.begin(), ligands.end());
        add_polyhedron(rule.kind, r->ndcb, static_cast<int32_t>(i), ligands);
      }
    } else if (const auto* r = rule.as<PolyhedronCodesRule>()) {
      std::vector<int32_t> entries;
      for (int32_t code : r->codes) {
        auto it = std::find(s_.codes.begin(), s_.codes.end(), code);
        // One code without an entry drops the whole polyhedron, because clearing the list makes it
        // fail the size test below.
        if (it == s_.codes.end()) {
          entries.clear();
          break;
        }
        entries.push_back(static_cast<int32_t>(it - s_.codes.begin()));
      }
      // Four entries are the centre and the least number of ligands, three.
      if (entries.size() < 4) continue;
      const int32_t centre = entries.front();
      entries.erase(entries.begin());
      add_polyhedron(17, r->ndcb, centre, entries);
    }
  }
  // Stable, so faces due at the same entry stay in rule order.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Pending& a, const Pending& b) { return a.last_entry < b.last_entry; });
}

void Polyhedra::add_polyhedron(int32_t kind, int32_t style, int32_t centre,
                               const std::vector<int32_t>& ligands) {
  if (ligands.size() < 3) return;
  if (ligands.size() > static_cast<size_t>(kMaxLigands)) {
    display_formatted(c_, "(A,A,A)",
                      {"ZVPLDR0642 - Polyhedron around",
                       format_code(s_.codes[static_cast<size_t>(centre)]), " too distorted."});
    return;
  }
  std::vector<Vec3> points;
  for (int32_t j : ligands) points.push_back(view_[static_cast<size_t>(j)]);
  // For VEH, VEU and VE, planes through the centre are no faces; the filled kinds keep them.
  const bool off_centre = kind >= 8 && kind <= 10;
  std::vector<Face> faces = hull_faces(points, view_[static_cast<size_t>(centre)], off_centre);
  if (faces.empty()) {
    c_.display("ZVPLDR0464 - No exterior plane found.");
    return;
  }
  for (Face& f : faces) {
    if (f.corners.size() > static_cast<size_t>(kMaxFaceCorners)) {
      display_formatted(c_, "(A,I4)",
                        {"Too many points in the plane:", static_cast<int32_t>(f.corners.size())});
      continue;
    }
    int32_t last = centre;
    for (int32_t& c : f.corners) {
      // hull_faces numbers corners within the ligand list; from here on they are entry numbers,
      // which page_ and the scene keys need.
      c = ligands[static_cast<size_t>(c)];
      last = std::max(last, c);
    }
    f.filled = kind == 15 || kind == 16 || kind == 17;
    f.front_only = kind == 8 || f.filled;
    f.style = style;
    // Entries are counted from 1 here: centre 5 with corners 2, 4 and 7 gives last = 7 and
    // last_entry = 8, so after_entry(8) draws the face.
    pending_.push_back({last + 1, std::move(f)});
  }
}

void Polyhedra::after_entry(int32_t index) {
  while (next_ < pending_.size() && pending_[next_].last_entry <= index)
    draw(pending_[next_++].face);
}

void Polyhedra::finish() {
  while (next_ < pending_.size()) draw(pending_[next_++].face);
}

void Polyhedra::draw(const Face& f) {
  const std::array<PolyhedronStyle, kPolyhedronStyles>& styles =
      settings_.drawing.polyhedron_styles;
  // Style 0, a number out of range or a style that draws nothing falls back to plain drawing with
  // the current pen.
  const bool styled = f.style >= 1 && f.style <= kPolyhedronStyles &&
                      styles[static_cast<size_t>(f.style - 1)].draws();
  const int32_t pen = settings_.npen;
  const PolyhedronStyle p =
      styled ? effective_polyhedron_style(styles[static_cast<size_t>(f.style - 1)], pen)
             : PolyhedronStyle{};
  // The 3D scene gets each face, front or back, as corner keys counted from 1 instead of page
  // points.
  if (settings_.ortp < 0) {
    ScenePolygon poly{styled ? p.cf : pen, styled ? p.cr : pen, {}};
    for (int32_t c : f.corners) poly.keys.push_back(c + 1);
    c_.draw(Primitive::kScenePolygon, poly);
    return;
  }
  std::vector<Point2> corners;
  for (int32_t c : f.corners) corners.push_back(page_[static_cast<size_t>(c)]);
  auto polygon = [&](int32_t pattern) {
    c_.draw(Primitive::kStartPolygon, corners.front());
    for (size_t k = 1; k < corners.size(); ++k) c_.draw(Primitive::kAddPolygonPoint, corners[k]);
    c_.draw(Primitive::kFillPolygon, FillPolygon{pattern});
  };
  if (!styled) {
    if (f.front_only && !f.front) return;
    c_.draw(Primitive::kColour, PenColour{pen});
    c_.draw(Primitive::kLineThickness, LineThickness{settings_.strd});
    if (f.filled) {
      polygon(0);
      return;
    }
    dashed_polyline(c_, corners, true, 0, 0);
    return;
  }
  // front_only is not asked here: with a style, its ss alone decides whether back edges appear,
  // even for the filled kinds.
  if (!f.front) {
    // Back edges: dashed, under everything in front.
    if (p.ss <= 0) return;
    c_.draw(Primitive::kColour, PenColour{p.cs});
    c_.draw(Primitive::kLineThickness, LineThickness{p.ss});
    dashed_polyline(c_, corners, true, p.dist, p.dist);
    return;
  }
  // A filled kind whose style has no pattern is still filled, with pattern 0 in the pen colour.
  // The thickness is at least 1 even when sr is 0.
  if (p.nf > 0 || f.filled) {
    c_.draw(Primitive::kColour, PenColour{p.nf > 0 ? p.cf : pen});
    c_.draw(Primitive::kLineThickness, LineThickness{std::max(p.sr, 1)});
    polygon(p.nf > 0 ? p.nf : 0);
  }
  // The edges come after the fill, which would otherwise cover them.
  if (p.sr > 0) {
    c_.draw(Primitive::kColour, PenColour{p.cr});
    c_.draw(Primitive::kLineThickness, LineThickness{p.sr});
    dashed_polyline(c_, corners, true, 0, 0);
  }
}

}  // namespace latix
