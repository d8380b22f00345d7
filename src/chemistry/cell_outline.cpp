// The eight corners of the cell and the rules that draw its twelve edges (GNZL).
#include "chemistry/cell_outline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/errors.h"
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

int32_t write_chain(GroupList& list, int32_t n1) {
  ChainRule r{kEdgeRadius, kEdgeBlock, 0, 0, 0, {}};
  for (int32_t k : kEdgePath) r.codes.push_back(k == 0 ? 0 : corner_code(n1, k));
  if (!list.add({12, r})) return error_code(Routine::GNZL, 196, kMsgPlotFull);
  return 0;
}

// The atom number a signed parameter names (the most negative integer names the largest).
int32_t atom_of(int32_t n) {
  return n >= 0                                     ? n
         : n == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max()
                                                    : -n;
}

void remove_atoms_from_codes(Structure& s, int32_t a1, int32_t a2) {
  std::erase_if(s.codes, [a1, a2](int32_t c) { return code_atom(c) == a1 || code_atom(c) == a2; });
  s.invalidate_positions();
}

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

int32_t add_cell_outline(Structure& s, GroupList& list, int32_t n1, int32_t n2) {
  const int32_t a1 = atom_of(n1), a2 = atom_of(n2);
  remove_atoms_from_codes(s, a1, a2);
  // Without corners (n1 negative) the diagonals are still measured on the corner positions.
  if (a1 < 1 || a1 > s.atom_count || a2 < 1 || a2 > s.atom_count) {
    return error_code(Routine::GNZL, 38, kMsgAtomRange);
  }
  if (n1 >= 0) {
    if (static_cast<int32_t>(s.codes.size()) + 8 > kMaxCodes)
      return error_code(Routine::GNZL, 44, kMsgParamsFull);
    for (int k = 1; k <= 8; ++k) s.codes.push_back(corner_code(corner_atom(k, a1, a2), k));
  }
  if (n2 < 0) return write_chain(list, a1);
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
  if (windows.empty()) return write_chain(list, a1);
  const BondRule base{a1, a1, a2, a2, 0, 0, kEdgeRadius, kEdgeBlock, 0, 0, 0};
  if (!list.has_room(static_cast<int32_t>(windows.size()) * rule_words(base))) {
    remove_atoms_from_codes(s, a1, a2);  // the corners are all their entries
    return error_code(Routine::GNZL, 139, kMsgPlotFull);
  }
  for (const auto& w : windows) {
    BondRule r = base;
    r.dmin = w[0];
    r.dmax = w[1];
    list.add({2, r});
  }
  return 0;
}

}  // namespace latix
