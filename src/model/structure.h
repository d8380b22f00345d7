// The two structures in memory: cell, symmetry operations, atoms and the code list, and the
// engine-wide state of the cell and symmetry commands.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/numeric.h"
#include "core/text4.h"

namespace latix {

inline constexpr int kMaxAtoms = 9999;
inline constexpr int kMaxCodes = 9999;
inline constexpr int kMaxSymOps = 192;
inline constexpr int kTitleLength = 72;
// Exact symmetry counts translations in twelfths of the cell edges (the symbolic form reads them
// so, and the space-group tables store them so).
inline constexpr int kTranslationDenominator = 12;

// Cell constants a, b, c (or a*, b*, c*), alpha, beta, gamma (degrees) and the volume.
struct Cell {
  float a = 1, b = 1, c = 1, alpha = 90, beta = 90, gamma = 90, volume = 1;
  std::array<float, 7> words() const { return {a, b, c, alpha, beta, gamma, volume}; }
  bool operator==(const Cell&) const = default;
};

// One operation x' = W x + t on fractional coordinates, stored as twelve reals
// t1, s11, s12, s13, t2, s21, s22, s23, t3, s31, s32, s33.
struct SymOp {
  std::array<float, 12> v{0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& t(int i) { return v[static_cast<size_t>(4 * i)]; }
  float t(int i) const { return v[static_cast<size_t>(4 * i)]; }
  float& w(int r, int c) { return v[static_cast<size_t>(4 * r + 1 + c)]; }
  float w(int r, int c) const { return v[static_cast<size_t>(4 * r + 1 + c)]; }
  Mat3 rotation() const;
  Vec3 translation() const { return {t(0), t(1), t(2)}; }
  void set(const Mat3& w_new, const Vec3& t_new);
  Vec3 apply(const Vec3& x) const;
  static SymOp identity() { return SymOp{}; }
  bool operator==(const SymOp&) const = default;
};

// The displacement ellipsoid of an atom: its three principal semi-axes, each as fractional
// components scaled to the root-mean-square displacement along it, one after the other.
struct Displacement {
  int32_t kind = 0;  // 0 none, 8 axes held
  std::array<float, 9> axes{};
};

// One atom slot: the eight words x, y, z, r, Name, ext, type and aux, then the colour number
// and the displacement ellipsoid.
struct Atom {
  float x = 0, y = 0, z = 0;
  float r = 0.3f;
  Text4 name = text4("UNDE");
  Text4 ext = text4("FINI");
  Text4 type = text4("UNDE");
  float aux = 0;
  int32_t colour = 0;  // colour number: the atom's style block 1..20, 0 none
  Displacement displacement;
  Vec3 position() const { return {x, y, z}; }
  void set_position(const Vec3& p) {
    x = p[0];
    y = p[1];
    z = p[2];
  }
  // Sets Name and its upper-cased type.
  void set_name(std::string_view n);
};

struct Structure {
  Structure();

  std::string title = std::string(kTitleLength, ' ');
  Cell cell;
  Cell reciprocal;
  Mat3 basis;             // M: columns a, b, c in Cartesian coordinates
  Mat3 reciprocal_basis;  // B = (M^-1)^T
  Mat3 metric;            // G = M^T M
  Mat3 metric_inverse;    // G* = G^-1
  Mat3 view;              // V = O M
  Mat3 view_inverse;      // W = O B
  Vec3 view_centre{0, 0, 0};
  std::string space_group_symbol = "        ";
  int32_t space_group_number = 0;

  int32_t op_count = 0;
  std::array<SymOp, kMaxSymOps> ops;  // slot k (1..192) is ops[k-1]

  int32_t atom_count = 0;
  // Slot n (1..kMaxAtoms) is atoms[n-1]. The storage grows to the highest slot written; a slot
  // beyond it reads as a default record. A deque, so that growing moves no other slot: a
  // reference to one slot stays valid while another is written.
  std::deque<Atom> atoms;

  std::vector<int32_t> codes;        // code list (at most kMaxCodes entries)
  std::vector<Vec3> code_positions;  // cache beside the code list, grown with it
  int32_t first_code_of_set = 1;
  int32_t positions_valid = 0;        // code-list entries whose positions are cached
  int32_t frame_positions_valid = 0;  // entries whose view-frame positions are cached

  SymOp& op(int k) { return ops[static_cast<size_t>(k - 1)]; }
  const SymOp& op(int k) const { return ops[static_cast<size_t>(k - 1)]; }
  Atom& atom(int n) {
    const size_t i = static_cast<size_t>(n - 1);
    if (i >= atoms.size() && i < static_cast<size_t>(kMaxAtoms)) atoms.resize(i + 1);
    return atoms[i];
  }
  const Atom& atom(int n) const {
    static const Atom kUnwritten{};
    const size_t i = static_cast<size_t>(n - 1);
    return i < atoms.size() ? atoms[i] : kUnwritten;
  }

  // The cached positions of the code list (fractional and view frame) are stale.
  void invalidate_positions() {
    positions_valid = 0;
    frame_positions_valid = 0;
  }
  // Only the view-frame positions are stale (the view or the viewing distance changed).
  void invalidate_frame_positions() { frame_positions_valid = 0; }

  void clear_space_group() {
    space_group_symbol = "        ";
    space_group_number = 0;
  }

  // Restores the initial contents (cell 1,1,1,90,90,90, identity only, reserved atoms).
  void reset();
  // Before a structure is read from a file into an empty structure: slots 1 and 2 hold the
  // origin and null atoms again and the atom count is 2, so that the atoms read begin at the
  // first atom number and every default atom range takes them all. A structure that holds
  // atoms is left as it is (the new atoms are appended).
  void reserve_reference_slots();
  // Whether slot n still holds the origin (1) or null (2) record, not an atom entered over it.
  bool holds_reference_atom(int n) const;

 private:
  void set_reference_atoms();  // slot 1 "ORGN" at the cell centre, slot 2 "NULL" at 0
};

// The last atom entered: defaults of the next AT, ATG, ATOM or AKRT.
struct StagedAtom {
  float x = 0, y = 0, z = 0, r = 0.3f;
  Text4 name = text4("UNDE");
  Text4 ext = text4("FINI");
  int32_t colour = 0;
};

// One entry of the table of maximum bonding distances: two element symbols (two characters,
// upper case) and the distance; `user` marks entries set by FMDP.
struct BondPair {
  std::array<char, 2> a{' ', ' '}, b{' ', ' '};
  float distance = 0;
  bool user = false;
};
inline constexpr int kMaxBondPairs = 30;
inline constexpr int kBuiltInBondPairs = 17;
std::vector<BondPair> built_in_bond_pairs();
inline constexpr int kMaxOrderingPairs = 20;

// Engine-wide state of the cell, transformation and symmetry commands (one copy for the
// program, not per structure).
struct ModelState {
  Mat3 orientation;     // O: rows are the screen axes in the Cartesian frame, for both structures
  Vec3 point{0, 0, 0};  // point register: fractional position p
  Vec3 point_view{0, 0, 0};                               // and its view coordinates v
  Cell previous_cell;                                     // restored by RZ
  Mat3 accumulated;                                       // P
  Vec3 accumulated_shift{0, 0, 0};                        // s, in the current basis
  std::array<float, 6> target_cell{1, 1, 1, 90, 90, 90};  // SZA
  std::array<float, 6> search_tolerances{1, 1, 1, 4, 4, 4};
  // Lattice code record: last lattice type applied, whichever structure was current.
  int32_t lattice_code = 0;
  int32_t primitive_op_count = 0;
  int32_t acentric_op_count = 0;
  char last_lattice_letter = ' ';  // GTY with an empty answer repeats it
  int32_t st_append = 0;           // STA

  // the last angle: the default of the angle prompts (DK, DP, DG, ...)
  float last_angle = 0;
  // the axes of the last conversion of displacement parameters (repeated by type 10)
  std::array<float, 9> last_displacement_axes{};

  // atom entry
  StagedAtom staged;
  Text4 rename_name = text4("UNDE"), rename_ext = text4("FINI");  // N
  int32_t rename_number = 0;
  // distance tables
  std::vector<BondPair> bond_pairs = built_in_bond_pairs();
  float default_distance = 2.7f, hydrogen_distance = 1.2f;
  float shortest_distance = 1000.0f;  // of the last ATAB or WTAB, for macro comparisons
  std::array<float, 4> table_limits{3.0f, 0.0001f, 0.0f, 181.0f};  // dmax, dmin, amin, amax
  int32_t file_unit = 12;  // output unit of the structure-file writer (QAE changes it)
  // ordering pairs of US
  std::vector<std::array<int32_t, 2>> ordering_pairs;

  // The initialisation of the cell handler (not the lattice code record).
  void init_cell_state();
  void reset_accumulated() {
    accumulated = Mat3::identity();
    accumulated_shift = {0, 0, 0};
  }
};

}  // namespace latix
