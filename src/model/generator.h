// The generator of symmetry copies: every copy of a range of atoms, under every operation and
// lattice translation, that lies in a box, a Cartesian box or a sphere, appended to the code
// list unless it duplicates an entry. Duplicates are found through a grid on the cached
// positions, so a run stays linear in the length of the code list. Spheres (distance tables,
// the neighbourhood commands) search a grid of the atoms' images over the unit cell, built
// once per generator, so a run costs what lies near its centre instead of atoms x operations.
#pragma once

#include <array>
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
  // kSphere: when set, atom n of from..to has the largest distance
  // class_dmax[(*atom_class)[n - from]], each within dmax.
  const std::vector<uint16_t>* atom_class = nullptr;
  std::vector<float> class_dmax;
  bool second_sphere = false;   // kSphere: candidates within `second_radius` of
  Vec3 second_centre{0, 0, 0};  //   `second_centre` (fractional) only
  float second_radius = 0;
  // Neighbour condition: a candidate must lie within `neighbour_distance` of each of these
  // positions (fractional).
  std::vector<Vec3> neighbours;
  float neighbour_distance = 0;
  int32_t glp_mode = 0;
  float glp_tolerance = 0.01f;
  bool announce = false;  // AO: one line per appended code
  bool quiet = false;     // no overflow lines
  // kSphere: when not empty, the largest distance for atom from + i (at most dmax); a negative
  // value leaves that atom out.
  std::vector<float> atom_dmax;
  // When positive: the run stops after the atom whose copies take the code list beyond this
  // many entries (`limited` tells).
  int32_t stop_beyond = 0;
};

struct GenerateResult {
  int32_t appended = 0;
  int error = 0;            // engine message number (1, 4, 5) or -1 after an interrupt
  int error_line = 0;       // source line of the error for the ADD tag
  float last_distance = 0;  // distance of the last code appended (sphere mode)
  bool limited = false;     // stopped by `stop_beyond`
};

struct GeneratorHooks {
  std::function<void(const std::string&)> line;  // output lines (AO, overflow)
  std::function<bool()> interrupted;             // polled after each atom
};

// The images of atoms from..to under every operation, reduced into the unit cell and sorted into
// a grid of cells, so that the images with a lattice translate in a box are found by visiting
// the cells the box covers. Image i is atom from + i / ops under operation 1 + i % ops.
class ImageGrid {
 public:
  ImageGrid() = default;
  ImageGrid(const Structure& s, int32_t from, int32_t to, const Vec3& half);
  bool covers(int32_t from, int32_t to, const Vec3& half) const;
  // False when some image could need a translation digit outside 0..9 for this box: the
  // caller then loops over every image, which reports the overflow.
  bool safe_for(const Vec3& lo, const Vec3& hi) const;
  // Appends, in increasing order, the images with a translate within [lo, hi] (widened by a
  // margin that covers rounding); may name a few more, never fewer.
  void images_in(const Vec3& lo, const Vec3& hi, std::vector<int32_t>& out);
  const Vec3& image(int32_t i) const { return images_[static_cast<size_t>(i)]; }
  int32_t ops() const { return ops_; }

 private:
  int32_t from_ = 1, to_ = 0, ops_ = 1;
  Vec3 half_{0, 0, 0};
  std::array<int32_t, 3> cells_{1, 1, 1};
  Vec3 low_{0, 0, 0}, high_{0, 0, 0};  // extent of the images before reduction
  std::vector<Vec3> images_;           // images before reduction, in generator order
  std::vector<int32_t> start_;         // cell c holds order_[start_[c] .. start_[c + 1])
  std::vector<int32_t> order_;         // image numbers by cell, increasing within a cell
  std::vector<uint32_t> seen_;         // per image: the query that last named it
  uint32_t query_ = 0;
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
  bool have_images_ = false;
  int32_t spheres_ = 0;  // sphere runs so far
  ImageGrid images_;
  std::vector<int32_t> hits_;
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
  struct Bounds {
    Vec3 lo, hi, centre_cart, second_cart;
    float min2, max2, second2, neighbour2;
    std::vector<Vec3> neighbour_cart;
  };
  // Appends the copies of image p (atom n, operation k); false when the code list is full.
  bool beyond_limit(const GenerateRequest& r, GenerateResult& result) const;
  bool place_image(const GenerateRequest& r, const Bounds& b, const GeneratorHooks& hooks,
                   int32_t n, int32_t k, const Vec3& p, GenerateResult& result);
};

// One run with a fresh grid.
// The request `base` turned into a sphere of radii dmin..dmax around `centre` (fractional), with
// the search box that holds the sphere.
GenerateRequest sphere_around(GenerateRequest base, const Structure& s, const Vec3& centre,
                              int32_t from, int32_t to, float dmin, float dmax);

GenerateResult generate(Structure& s, const GenerateRequest& r, const GeneratorHooks& hooks);

}  // namespace latix
