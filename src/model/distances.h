// Distance tables around atom codes, and the table of maximum bonding distances per pair of
// element symbols.
#pragma once

#include <string>
#include <vector>

#include "model/atom_code.h"
#include "model/generator.h"
#include "model/structure.h"

namespace latix {

// Element symbol of a name: its first two characters, upper-cased.
std::array<char, 2> element_symbol(const Text4& name);

// Maximum bonding distance of two names: the first pair entry in either order, else the
// hydrogen distance when one symbol is "H ", else the default distance.
float pair_distance(const ModelState& m, const Text4& a, const Text4& b);

struct Neighbour {
  int32_t code = 0;
  Vec3 position{0, 0, 0};  // fractional
  float distance = 0;
};

// All copies of atoms n1..n2 within [dmin, dmax] of the centre, sorted by distance (ties in the
// order the generator found them). The code list is left as it was. `error` receives a
// generator error (engine message number, or -1 on interrupt). A table passes the same
// generator (of `s`) for all its centres, so that the atoms' images are sorted once.
std::vector<Neighbour> neighbours_of(Generator& g, Structure& s, const Vec3& centre, int32_t n1,
                                     int32_t n2, float dmin, float dmax,
                                     const GenerateRequest& settings, const GeneratorHooks& hooks,
                                     GenerateResult& error);
std::vector<Neighbour> neighbours_of(Structure& s, const Vec3& centre, int32_t n1, int32_t n2,
                                     float dmin, float dmax, const GenerateRequest& settings,
                                     const GeneratorHooks& hooks, GenerateResult& error);

}  // namespace latix
