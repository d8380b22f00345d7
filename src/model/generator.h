// The generator of symmetry copies: every copy of a range of atoms, under every operation and
// lattice translation, that lies in a box, a Cartesian box or a sphere, appended to the code
// list unless it duplicates an entry. Duplicates are found through a grid on the cached
// positions, so a run stays linear in the length of the code list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/structure.h"

namespace latix {

enum class GenerateShape { kBox, kCartesianBox, kSphere };

struct GenerateRequest {
  int32_t from = 1, to = 0;     // atom range
  Vec3 centre{0, 0, 0};         // fractional
  Vec3 half{0.5f, 0.5f, 0.5f};  // fractional half-widths of the search box
  GenerateShape shape = GenerateShape::kBox;
  Vec3 cartesian_half{0, 0, 0};  // kCartesianBox: view-frame half sizes (Angstrom)
  float dmin = 0, dmax = 0;      // kSphere: distance range (Angstrom)
  bool second_sphere = false;    // kSphere: candidates within `second_radius` of
  Vec3 second_centre{0, 0, 0};   //   `second_centre` (fractional) only
  float second_radius = 0;
  // Neighbour condition: a candidate must lie within `neighbour_distance` of each of these
  // positions (fractional).
  std::vector<Vec3> neighbours;
  float neighbour_distance = 0;
  int32_t glp_mode = 0;
  float glp_tolerance = 0.01f;
  bool announce = false;  // AO: one line per appended code
  bool quiet = false;     // no overflow lines
};

struct GenerateResult {
  int32_t appended = 0;
  int error = 0;            // engine message number (1, 4, 5) or -1 after an interrupt
  int error_line = 0;       // source line of the error for the ADD tag
  float last_distance = 0;  // distance of the last code appended (sphere mode)
};

struct GeneratorHooks {
  std::function<void(const std::string&)> line;  // output lines (AO, overflow)
  std::function<bool()> interrupted;             // polled after each atom
};

// Keeps the duplicate grid of one structure's code list across several runs of one command.
// It is valid while the code list only grows by the runs it sees; `reset` forgets it.
class Generator {
 public:
  explicit Generator(Structure& s) : s_(s) {}
  GenerateResult run(const GenerateRequest& r, const GeneratorHooks& hooks);
  void reset() { built_ = false; }

 private:
  Structure& s_;
  bool built_ = false;
  int32_t first_ = 0;    // first entry covered (index from 0)
  int32_t covered_ = 0;  // entries covered so far
  float cell_ = 0;       // grid spacing
  std::unordered_map<int64_t, std::vector<int32_t>> grid_;
  std::unordered_set<int32_t> code_set_;
  void sync(float tolerance);
  void add_entry(int32_t index);
  int64_t key(int64_t i, int64_t j, int64_t k) const {
    return (i & 0x1FFFFF) | ((j & 0x1FFFFF) << 21) | ((k & 0x1FFFFF) << 42);
  }
  bool duplicate(const Vec3& p, int32_t atom, bool same_atom_only, float tolerance) const;
};

// One run with a fresh grid.
// The request `base` turned into a sphere of radii dmin..dmax around `centre` (fractional), with
// the search box that holds the sphere.
GenerateRequest sphere_around(GenerateRequest base, const Structure& s, const Vec3& centre,
                              int32_t from, int32_t to, float dmin, float dmax);

GenerateResult generate(Structure& s, const GenerateRequest& r, const GeneratorHooks& hooks);

}  // namespace latix
