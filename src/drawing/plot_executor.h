// The plot executor: turns the code list of a structure, its drawing rules and exclusion list
// into plotting primitives, as a 2D picture on the page or as a 3D scene. The commands run it
// for the engine's structures (commands/plot_execution.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/numeric.h"
#include "drawing/plot_settings.h"

namespace latix {

class Canvas;
struct Structure;
struct StructureDrawing;
struct StrokeTextState;
struct BondRule;

// View-frame coordinates (A) of every code-list entry of s.
std::vector<Vec3> entry_view_positions(const Structure& s);

// The picture of structure s by its rules d: the sticks, the atoms and the polyhedra in the
// order of the code list (atom labels through the text origin `text`). Nothing without rules.
// False when the user interrupted it.
bool draw_structure(Canvas& c, StrokeTextState& text, const PlotSettings& p, const Structure& s,
                    const StructureDrawing& d);
// The label and text records of d, drawn after the atoms. False, after an empty line, when a
// code of them does not resolve.
bool draw_labels_and_texts(Canvas& c, StrokeTextState& text, const PlotSettings& p,
                           const Structure& s, const StructureDrawing& d);

// For each code-list entry i in order, the earlier entries j that a rule joins by a stick, as
// pairs (i, j) with the index of the rule, in the order the plain loop over earlier entries
// finds them (1-based entries, 0-based rules). Excluded pairs are left out.
struct StickPair {
  int32_t i, j;
  size_t rule;
};
// Whether the bond rule joins two entries (atoms ni, nj; view positions vi, vj).
bool bond_matches(const BondRule& r, int32_t ni, int32_t nj, const Vec3& vi, const Vec3& vj);

std::vector<StickPair> find_sticks(const Structure& s, const StructureDrawing& d,
                                   const std::vector<Vec3>& view);

// A box on the page in A times the perspective factor (what the scaling factor multiplies).
struct DrawnBox {
  float xmin = 1000000, xmax = -1000000, ymin = 1000000, ymax = -1000000;
  void add(float x0, float x1, float y0, float y1);  // values that are not finite are left out
};
// Extends `box` by what the executor draws for the entries of s from `first` (1-based) on: the
// outline or, in the ORTEP mode, the projected thermal ellipsoid of every atom an outline rule
// of d draws, the centre of every other entry, and the texts of the label records. Entries
// behind the eye are left out.
void add_drawn_extent(const PlotSettings& p, const Structure& s, const StructureDrawing& d,
                      int32_t first, DrawnBox& box);

}  // namespace latix
