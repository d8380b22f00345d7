// The state of the bond-valence commands that the engine holds: the user's tables of
// ox-numbers and bond parameters, in thousandths, and the saved option of VSUM.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace latix {

using Symbol2 = std::array<char, 2>;

inline constexpr int kMaxOxRows = 20;
inline constexpr int kMaxRijRows = 20;
inline constexpr float kBondSoftness = 0.37f;  // b of s = exp((Rij - d) / b), Angstrom

// One row of the oxidation-number table: it applies to atoms from..to whose type begins with
// the symbol.
struct OxRow {
  Symbol2 symbol{' ', ' '};
  int16_t ox = 0, occupation = 1000;
  int16_t from = 1, to = 9999;
  bool operator==(const OxRow&) const = default;
};

// One row of the user's bond-parameter table.
struct RijRow {
  Symbol2 cation{' ', ' '};
  int16_t cation_ox = 0;
  Symbol2 anion{' ', ' '};
  int16_t anion_ox = 0;
  int16_t rij = 0;
};

// The tables of module 82 and the saved option of VSUM (one for the program).
struct BondValenceState {
  std::vector<OxRow> ox;
  std::vector<RijRow> rij;
  int32_t vsum_option = 0;
};

}  // namespace latix
