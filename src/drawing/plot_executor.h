// The plot executor: turns the code list of a structure, its drawing rules and exclusion list
// into plotting primitives, as a 2D picture on the page or as a 3D scene.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/numeric.h"

namespace latix {

class Engine;
struct Structure;
struct PlotRule;
struct BondRule;

// The page of a picture: scale (cm per A), origin (cm) and viewing distance (A).
struct Page {
  float scale = 1, origin_x = 12, origin_y = 12, distance = 60;
  // Perspective factor d / (d - z); 1 for a parallel projection (d <= 0); empty behind the eye.
  std::optional<float> perspective(float z) const;
};
Page current_page(const Engine& e);

// View-frame coordinates (A) of every code-list entry of s.
std::vector<Vec3> entry_view_positions(const Structure& s);

// Runs the executor for the current structure (and the other one with plot option 2), then
// the labels and texts. False when it ended with an error.
bool run_plot_executor(Engine& e);

// For each code-list entry i in order, the earlier entries j that a rule joins by a stick, as
// pairs (i, j) with the index of the rule, in the order the plain loop over earlier entries
// finds them (1-based entries, 0-based rules). Excluded pairs are left out.
struct StickPair {
  int32_t i, j;
  size_t rule;
};
// Whether the bond rule joins two entries (atoms ni, nj; view positions vi, vj).
bool bond_matches(const BondRule& r, int32_t ni, int32_t nj, const Vec3& vi, const Vec3& vj);

std::vector<StickPair> find_sticks(const Structure& s, const std::vector<Vec3>& view);

// A box on the page in A times the perspective factor (what the scaling factor multiplies).
struct DrawnBox {
  float xmin = 1000000, xmax = -1000000, ymin = 1000000, ymax = -1000000;
  void add(float x0, float x1, float y0, float y1);  // values that are not finite are left out
};
// Extends `box` by what the executor draws for the entries of s from `first` (1-based) on: the
// outline or, in the ORTEP mode, the projected thermal ellipsoid of every atom an outline rule
// draws, the centre of every other entry, and the texts of the label records. Entries behind
// the eye are left out.
void add_drawn_extent(const Engine& e, const Structure& s, int32_t first, DrawnBox& box);

}  // namespace latix
