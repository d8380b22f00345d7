/*
 * Answers two questions about the current set: which atom's circle lies under a page point, and
 * which codes hang together with a given bond. The bond search first sorts the enabled rules into
 * distance rules and a table of chain neighbours, then files the entries of the set in a grid.
 * From there the group grows as a queue: a code that is joined gets expanded in its turn, until
 * nothing new turns up or the capacity is reached.
 */
#include "drawing/group_of_codes.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "drawing/entry_grid.h"
#include "drawing/plot_executor.h"
#include "drawing/plot_rules.h"
#include "model/atom_code.h"
#include "model/structure.h"

namespace latix {

namespace {

// Orders the two codes first, so that a bond has one key in both directions. The casts to 32 bits
// keep the sign of a negative code out of the upper half.
uint64_t pair_of(int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// A start of 0 or below counts as 1, so the subtraction cannot wrap round.
size_t first_of_set(const Structure& s) {
  return static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1);
}

}  // namespace

std::optional<size_t> pick_entry(const Structure& s, const std::vector<Vec3>& view,
                                 const PickPoint& at) {
  const size_t first = first_of_set(s);
  const size_t n = std::min(s.codes.size(), view.size());
  for (size_t i = n; i-- > first;) {
    const Vec3& v = view[i];
    float q = 1;
    if (at.distance > 0) {
      const float den = at.distance - v[2];
      if (!(den > 0)) continue;  // behind the eye: not drawn
      q = at.distance / den;
    }
    // The radius grows with the same factor as the position: at distance 60 an atom at z = 20 has
    // q = 60 / 40 = 1.5.
    const float rho = q * s.atom(code_atom(s.codes[i])).r * at.kf;
    const float dx = std::fabs(q * v[0] - at.x0), dy = std::fabs(q * v[1] - at.y0);
    if (dx <= rho && dy <= rho && dx * dx + dy * dy <= rho * rho) return i;
  }
  return std::nullopt;
}

FollowedBonds follow_bonds(const Structure& s, const StructureDrawing& d, int32_t c1, int32_t c2,
                           size_t capacity) {
  FollowedBonds out;
  out.group = {c1, c2};
  if (capacity < 2) out.group.resize(capacity);
  const size_t first = first_of_set(s);
  const size_t n = s.codes.size();

  // The rules that join atoms, the chains as neighbour lists of codes, the excluded bonds.
  std::vector<const BondRule*> bonds;
  float reach = 0;
  std::unordered_map<int32_t, std::vector<int32_t>> chain_neighbours;
  for (const PlotRule& rule : d.group_list) {
    if (rule.disabled()) continue;
    if (const auto* b = rule.as<BondRule>()) {
      if (b->dmax >= 0 && std::isfinite(b->dmax)) {
        bonds.push_back(b);
        reach = std::max(reach, b->dmax);
      }
    } else if (const auto* c = rule.as<ChainRule>()) {
      for (size_t q = 0; q + 1 < c->codes.size(); ++q) {
        const int32_t x = c->codes[q], y = c->codes[q + 1];
        // A 0 interrupts the chain: 5, 7, 0, 9 joins only 5 with 7.
        if (x == 0 || y == 0) continue;
        chain_neighbours[x].push_back(y);
        chain_neighbours[y].push_back(x);
      }
    }
  }
  std::unordered_set<uint64_t> excluded;
  for (size_t k = 0; k + 1 < d.exclusions.size(); k += 2)
    if (d.exclusions[k + 1] != 0) excluded.insert(pair_of(d.exclusions[k], d.exclusions[k + 1]));

  std::vector<Vec3> view(n);
  EntryGrid grid(reach, n - std::min(first, n));
  std::unordered_map<int32_t, std::vector<int32_t>> entries_of_code;
  for (size_t i = first; i < n; ++i) {
    view[i] = view_frame(s, code_position(s, s.codes[i]));
    grid.add(static_cast<int32_t>(i), view[i]);
    if (!chain_neighbours.empty()) entries_of_code[s.codes[i]].push_back(static_cast<int32_t>(i));
  }

  // c1 is left out here on purpose: were it held from the start, meeting it again would go
  // unnoticed.
  std::unordered_set<int32_t> held{c2};
  std::vector<int32_t> candidates;
  // The size is read anew in each round because the loop appends to the group. Starting at 1
  // leaves c1 unexpanded, so the walk does not pass through it.
  for (size_t m = 1; m < out.group.size(); ++m) {
    const int32_t g = out.group[m];
    const int32_t ng = code_atom(g);
    const Vec3 vg = view_frame(s, code_position(s, g));
    candidates.clear();
    grid.near(vg, [&](int32_t j) { candidates.push_back(j); });
    std::unordered_set<int32_t> chained;
    if (auto it = chain_neighbours.find(g); it != chain_neighbours.end())
      for (int32_t other : it->second) {
        chained.insert(other);
        if (auto e = entries_of_code.find(other); e != entries_of_code.end())
          candidates.insert(candidates.end(), e->second.begin(), e->second.end());
      }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (int32_t j : candidates) {
      const int32_t ce = s.codes[static_cast<size_t>(j)];
      if (excluded.count(pair_of(g, ce)) != 0) continue;
      bool joined = chained.count(ce) != 0;
      for (size_t k = 0; !joined && k < bonds.size(); ++k)
        joined = bond_matches(*bonds[k], ng, code_atom(ce), vg, view[static_cast<size_t>(j)]);
      if (!joined || held.count(ce) != 0) continue;
      if (ce == c1) {
        // Member 1 is c2, whose bond to c1 is the one given.
        if (m != 1) {
          out.met_start = true;
          held.insert(c1);
        }
        continue;
      }
      // The walk ends at once, so met_start then covers only what was seen so far.
      if (out.group.size() >= capacity) return out;
      out.group.push_back(ce);
      held.insert(ce);
    }
  }
  return out;
}

}  // namespace latix
