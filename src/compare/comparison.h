// Structure comparison: finds the lattice transformation and origin displacement that map one
// of the two structures onto the other. The structure to be moved (X) has its cell reproduced
// by vectors between atoms of the other (Y) that carry the reference atom's name; each triple
// of such vectors is a candidate basis, accepted when every atom of X's cell lands on exactly
// one atom of Y within the distance tolerance. Partners are found through a periodic grid of
// Y's atoms, so a test costs what lies near each atom. No prompts; the lines it writes go
// through a hook.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/structure.h"

namespace latix {

// The eight options of CMPO (see kComparisonOptionHelp), kept between runs.
struct ComparisonOptions {
  std::array<int32_t, 8> v{0, 1, 1, 0, 0, 0, 1, 0};
  // 1, 2: that structure sets the density; 3: both to 0.045 atoms per A^3
  int32_t adjust_cells() const { return v[0]; }
  int32_t names() const { return v[1]; }     // 0 any, 1 names, 2 names with permutations
  bool refine() const { return v[2] == 1; }  // average the displacement afterwards
  bool several_partners() const { return v[3] == 1; }
  bool try_inverted() const { return v[4] == 1; }
  bool restore_cells() const { return v[5] == 1; }
  int32_t solutions() const { return v[6]; }
  int32_t moved() const { return v[7]; }  // 0: the structure with the larger primitive cell
};
inline constexpr std::array<const char*, 8> kComparisonOptionHelp = {
    "1: 0-3 Adjust cells to have the same number of atoms per volume.",
    "2: 0-2 Test unspecifically / acc. working names / plus permutations.",
    "3: 0/1 After a successful comparison do a post optimization.",
    "4: 0/1 Allow more than one atom in the search area.",
    "5: 0/1 Non centrosymmetric structures should also be inverted.",
    "6: 0/1 Restore lattice parameters after a run.",
    "7: n   Number of solution to be kept.",
    "8: 0-2 No / specific structure to be transformed."};
// The lowest and highest value each option takes (option 7 has no upper bound).
inline constexpr std::array<int32_t, 8> kComparisonOptionMin = {0, 0, 0, 0, 0, 0, 1, 0};
inline constexpr std::array<int32_t, 8> kComparisonOptionMax = {3, 2, 1, 1, 1, 1, 2147483647, 2};

struct ComparisonTolerances {
  float tols = 0.5f;                // distance (A) within which an atom finds its partner
  float tolg = 0.1f;                // relative tolerance of axis lengths
  float tolw = 4.0f;                // tolerance of angles (degrees)
  float tolv = 0.5f;                // relative tolerance of the cell volume
  Text4 reference = text4("    ");  // blank: the default atom of the searched structure
  // The first atom number: below it, slots that still hold the origin and null records (as a
  // CIF or SHELX file leaves them) take no part; atoms entered over them do.
  int32_t first_atom = 1;
};
// The largest distance tolerance taken (A): beyond it every atom has many partners anyway.
inline constexpr float kMaxPartnerDistance = 5.0f;
// Capacity of the list of triples; one more starts the search again with tolg halved.
inline constexpr int kMaxTriples = 200;

// One accepted solution: the moved structure's fractional coordinates x land at t x + d in the
// target's fractional coordinates; its basis became M_target t (left-handed when inverted).
struct ComparisonSolution {
  int moved = 1, target = 2;
  Mat3 t;
  Vec3 displacement{0, 0, 0};  // refined when option 3 is set
  bool inverted = false;
};

struct ComparisonState {
  ComparisonOptions options;
  ComparisonTolerances tolerances;
  std::optional<ComparisonSolution> last;  // the solution left applied by the last CMPZ
};

struct ComparisonHooks {
  std::function<void(const std::string&)> line;
  std::function<bool()> interrupted;   // polled between triples
  bool print_transformations = false;  // "Transformation used:" before each test
};

enum class ComparisonOutcome {
  kSolved,       // at least one solution; the last one is applied
  kFailed,       // its message is written, the command ends with an error
  kInterrupted,  // ends silently
};

struct ComparisonResult {
  ComparisonOutcome outcome = ComparisonOutcome::kFailed;
  std::optional<ComparisonSolution> solution;
  bool cells_changed = false;  // a cell was scaled, restored or given a new basis
};

// CMPZ on the two structures (index 0 is structure 1).
ComparisonResult compare_structures(std::array<Structure, 2>& s, const ComparisonOptions& options,
                                    const ComparisonTolerances& tolerances,
                                    const ComparisonHooks& hooks);

// The symmetry copies of atoms 1..atom count in the unit cell: each operation's image brought
// into [0, 1), copies of one atom within 0.01 of an earlier one on every axis left out.
struct CellImage {
  Vec3 position{0, 0, 0};          // in [0, 1)
  int32_t atom = 0, op = 1;        // atom and operation number
  std::array<int32_t, 3> shift{};  // lattice translation that brought the image into the cell
};
std::vector<CellImage> cell_images(const Structure& s, int32_t first_atom = 1);
// Whether atom n takes part in a comparison: not the origin record in slot 1 nor the null record
// in slot 2 while they lie below the first atom number.
bool takes_part(const Structure& s, int32_t n, int32_t first_atom);

// Whether a space-group number (a code above 230 divided by 100) has improper operations.
bool has_improper_operations(int32_t space_group);

}  // namespace latix
