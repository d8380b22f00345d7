// Module 53: GNZL, the eight corners of the cell and the rules that draw its twelve edges.
#include "chemistry/cell_outline.h"

#include <algorithm>
#include <cmath>

#include "commands/calls.h"
#include "commands/module_rows.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"
#include "model/atom_code.h"

namespace latix {

namespace {

constexpr float kEdgeTolerance = 0.015f;
constexpr float kEdgeRadius = 0.01f;
constexpr int32_t kEdgeBlock = 11;

// Translation digits of the corners 1..8.
constexpr int32_t kCorner[8][3] = {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {5, 5, 6},
                                   {6, 6, 6}, {5, 6, 6}, {6, 5, 6}, {6, 6, 5}};
// The pen path over the corners that draws the twelve edges; 0 lifts the pen.
constexpr int32_t kEdgePath[21] = {0, 1, 2, 8, 3, 1, 4, 7, 5, 6, 4, 0, 2, 7, 0, 8, 5, 0, 3, 6, 0};

int32_t corner_code(int32_t atom, int corner) {
  const int32_t* d = kCorner[corner - 1];
  return make_code(atom, d[0], d[1], d[2], 1);
}

// The atom at corner k: n1 at corners 1, 6, 7, 8 and n2 at 2, 3, 4, 5.
int32_t corner_atom(int corner, int32_t n1, int32_t n2) {
  return corner == 1 || corner >= 6 ? n1 : n2;
}

bool write_chain(Engine& e, int32_t n1) {
  ChainRule r{kEdgeRadius, kEdgeBlock, 0, 0, 0, {}};
  for (int32_t k : kEdgePath) r.codes.push_back(k == 0 ? 0 : corner_code(n1, k));
  if (!e.current_drawing().group_list.add({12, r})) {
    e.fail(Routine::GNZL, 196, kMsgPlotFull);
    return false;
  }
  return true;
}

void remove_atoms_from_codes(Structure& s, int32_t a1, int32_t a2) {
  std::erase_if(s.codes, [a1, a2](int32_t c) { return code_atom(c) == a1 || code_atom(c) == a2; });
  s.invalidate_positions();
}

void gnzl(Engine& e) {
  std::array<Word, 2> v{Word::of_int(2), Word::of_int(2)};
  if (read_failed(e, e.read(v, "2IE", "n1,n2?$"))) return;
  if (!outline_cell(e, v[0].as_int(), v[1].as_int())) return;
  // The outline is shown at once, fitted to the page.
  if (!fit_drawing_area(e) || e.error != 0) return;
  execute_plot(e, e.drawing.plot_mode == kStereoSorted);
}

constexpr CommandRow kRows[] = {
    {"GNZL", 5301, gnzl, {"2IE", "n1,n2?$", "cell corners and the rules of its edges"}},
};

}  // namespace

std::vector<std::array<float, 2>> edge_windows(const Vec3& edges,
                                               const std::vector<float>& diagonals) {
  Vec3 e = edges;
  std::sort(e.begin(), e.end());
  const float smallest = e[0], middle = e[1], largest = e[2];
  bool flag1 = false, flag2 = false;
  for (float d : diagonals) {
    for (float edge : e)
      if (std::fabs(d - edge) <= kEdgeTolerance) return {};
    if (smallest <= d && d < middle) flag1 = true;
    if (middle <= d && d <= largest) flag2 = true;
  }
  std::vector<std::array<float, 2>> w;
  if (flag1) w.push_back({smallest - kEdgeTolerance, smallest + kEdgeTolerance});
  w.push_back(
      {(flag1 ? middle : smallest) - kEdgeTolerance, (flag2 ? middle : largest) + kEdgeTolerance});
  if (flag2) w.push_back({largest - kEdgeTolerance, largest + kEdgeTolerance});
  return w;
}

bool outline_cell(Engine& e, int32_t n1, int32_t n2) {
  Structure& s = e.current();
  const int32_t a1 = negated(std::min(n1, 0)) + std::max(n1, 0);
  const int32_t a2 = negated(std::min(n2, 0)) + std::max(n2, 0);
  remove_atoms_from_codes(s, a1, a2);
  // Without corners (n1 negative) the diagonals are still measured on the corner positions.
  if (a1 < 1 || a1 > s.atom_count || a2 < 1 || a2 > s.atom_count) {
    e.fail(Routine::GNZL, 38, kMsgAtomRange);
    return false;
  }
  if (n1 >= 0) {
    if (static_cast<int32_t>(s.codes.size()) + 8 > kMaxCodes) {
      e.fail(Routine::GNZL, 44, kMsgParamsFull);
      return false;
    }
    for (int k = 1; k <= 8; ++k) s.codes.push_back(corner_code(corner_atom(k, a1, a2), k));
  }
  if (n2 < 0) return write_chain(e, a1);
  std::array<Vec3, 8> at;
  for (int k = 1; k <= 8; ++k)
    at[static_cast<size_t>(k - 1)] = code_position(s, corner_code(corner_atom(k, a1, a2), k));
  std::vector<float> diagonals;
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = i + 1; j < 8; ++j) {
      int differ = 0;
      for (size_t c = 0; c < 3; ++c) differ += at[i][c] != at[j][c];
      if (differ == 3 || (differ == 2 && a1 == a2))
        diagonals.push_back(length(s.basis * difference(at[j], at[i])));
    }
  const auto windows = edge_windows({s.cell.a, s.cell.b, s.cell.c}, diagonals);
  if (windows.empty()) return write_chain(e, a1);
  GroupList& list = e.current_drawing().group_list;
  const BondRule base{a1, a1, a2, a2, 0, 0, kEdgeRadius, kEdgeBlock, 0, 0, 0};
  if (!list.has_room(static_cast<int32_t>(windows.size()) * rule_words(base))) {
    remove_atoms_from_codes(s, a1, a2);  // the corners are all their entries
    e.fail(Routine::GNZL, 139, kMsgPlotFull);
    return false;
  }
  for (const auto& w : windows) {
    BondRule r = base;
    r.dmin = w[0];
    r.dmax = w[1];
    list.add({2, r});
  }
  return true;
}

extern const ModuleRows kCellOutlineModule{53, kRows};

}  // namespace latix
