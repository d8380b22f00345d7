// The polyhedron drawer: the coordination polyhedra of the polyhedron rules (VEH, VEU, VE, PFU,
// PF around the atoms of a range, PFD for given codes). A face is a plane through three ligands
// with every other ligand on one side; its corners are the ligands in that plane. Faces are
// drawn right after the last of their atoms, so that they interleave with the atoms in drawing
// order; in the 3D scene each face is a scene polygon.
#pragma once

#include <cstdint>
#include <vector>

#include "core/numeric.h"
#include "core/primitive.h"
#include "drawing/plot_rules.h"
#include "drawing/plot_settings.h"

namespace latix {

class Canvas;
struct Structure;

inline constexpr int kMaxLigands = 60;
inline constexpr int kMaxFaceCorners = 12;

// One face: its corners as code-list entries (0-based) in order around the face, whether it
// faces the viewer, and how it is drawn.
struct Face {
  std::vector<int32_t> corners;
  bool front = false;
  bool filled = false;
  bool front_only = false;
  int32_t style = 0;  // polyhedron style 1..6; else the current pen and thickness
};

// The faces of the convex hull of `ligands` (view-frame positions) around `centre`; a plane
// whose normal is shorter than 0.1, or (keep_off_centre) that passes within 0.01 A of the
// centre, is not used. Corners index into `ligands`. Empty when no exterior plane exists.
std::vector<Face> hull_faces(const std::vector<Vec3>& ligands, const Vec3& centre,
                             bool keep_off_centre);

class Polyhedra {
 public:
  // The polyhedron rules of `rules` over the entries of s, at view-frame positions `view` and
  // page positions `page`.
  Polyhedra(Canvas& c, const PlotSettings& settings, const Structure& s, const GroupList& rules,
            const std::vector<Vec3>& view, std::vector<Point2> page);
  // Builds the faces of every polyhedron rule (nothing to do when there are none).
  void prepare();
  // Draws the polyhedra whose last atom is entry `index` (1-based).
  void after_entry(int32_t index);
  // Draws what is left.
  void finish();

 private:
  struct Pending {
    int32_t last_entry = 0;
    Face face;
  };
  void add_polyhedron(int32_t kind, int32_t style, int32_t centre,
                      const std::vector<int32_t>& ligands);
  void draw(const Face& f);

  Canvas& c_;
  const PlotSettings& settings_;
  const Structure& s_;
  const GroupList& rules_;
  const std::vector<Vec3>& view_;
  std::vector<Point2> page_;
  std::vector<Pending> pending_;  // sorted by last entry
  size_t next_ = 0;
};

}  // namespace latix
