/*
 * Looks up the bonding limit for a pair of names and builds sorted neighbour lists around a
 * centre. A search uses the structure's code list as scratch space: the generator appends the
 * copies it accepts behind the existing codes, these are read out as neighbours, and the list is
 * then cut back to its old length. The structure is therefore changed while a search runs.
 */
#include "model/distances.h"

#include <algorithm>
#include <cmath>

namespace latix {

std::array<char, 2> element_symbol(const Text4& name) {
  Text4 u = upper(name);
  return {u[0], u[1]};
}

float pair_distance(const ModelState& m, const Text4& a, const Text4& b) {
  const auto sa = element_symbol(a), sb = element_symbol(b);
  for (const BondPair& p : m.bond_pairs)
    if ((p.a == sa && p.b == sb) || (p.a == sb && p.b == sa)) return p.distance;
  const std::array<char, 2> hydrogen{'H', ' '};
  if (sa == hydrogen || sb == hydrogen) return m.hydrogen_distance;
  return m.default_distance;
}

std::vector<Neighbour> neighbours_of(Structure& s, const Vec3& centre, int32_t n1, int32_t n2,
                                     float dmin, float dmax, const GenerateRequest& settings,
                                     const GeneratorHooks& hooks, GenerateResult& result) {
  Generator g(s);
  return neighbours_of(g, s, centre, n1, n2, dmin, dmax, settings, hooks, result);
}

std::vector<Neighbour> neighbours_of(Generator& g, Structure& s, const Vec3& centre, int32_t n1,
                                     int32_t n2, float dmin, float dmax,
                                     const GenerateRequest& settings, const GeneratorHooks& hooks,
                                     GenerateResult& result) {
  const size_t count = s.codes.size();
  const int32_t first = s.first_code_of_set;
  const int32_t valid = s.positions_valid;
  refresh_positions(s);
  // Moving the start of the set behind the last code limits the duplicate test to the copies of
  // this run, so an atom that is already listed still turns up as a neighbour.
  s.first_code_of_set = static_cast<int32_t>(count) + 1;
  GenerateRequest r = sphere_around(settings, s, centre, n1, n2, dmin, dmax);
  r.announce = false;
  result = g.run(r, hooks);
  std::vector<Neighbour> found;
  const Vec3 c = cartesian(s, centre);
  for (size_t i = count; i < s.codes.size(); ++i) {
    Neighbour n;
    n.code = s.codes[i];
    n.position = s.code_positions[i];
    Vec3 d = cartesian(s, n.position);
    for (size_t j = 0; j < 3; ++j) d[j] -= c[j];
    // The square is enough for sorting; the root is taken after the sort.
    n.distance = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    found.push_back(n);
  }
  // by distance; equal distances keep the order in which they were found
  std::stable_sort(found.begin(), found.end(),
                   [](const Neighbour& x, const Neighbour& y) { return x.distance < y.distance; });
  for (Neighbour& n : found) n.distance = std::sqrt(n.distance);
  // After a run that appended copies, the shorter list makes a shared generator rebuild its
  // duplicate grid next time, because its covered count then exceeds the list.
  s.codes.resize(count);
  s.first_code_of_set = first;
  s.positions_valid = valid < static_cast<int32_t>(count) ? valid : static_cast<int32_t>(count);
  return found;
}

}  // namespace latix
