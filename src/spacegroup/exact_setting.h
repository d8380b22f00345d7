// The last step of the space-group determination: the space-group type and the transformation
// to its standard setting found by exact arithmetic on the operations (conventional basis from
// the rotation parts, origin from the translations), for the operation sets that the step-wise
// rules cannot take to a standard setting.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/numeric.h"

namespace latix {

struct ExactSetting {
  int number = 0;
  Mat3 transformation;         // new axes in terms of the given ones (as TZ takes it)
  Vec3 origin_shift{0, 0, 0};  // the new origin in the given axes (as TZUR takes it)
};

// The standard setting the determination leads to (unique axis b and cell choice 1, origin
// choice 2, rhombohedral axes) for the group the operations (W, t) generate together with the
// lattice of the given axes, in a cell of these constants. Translations may carry noise of
// about 1e-4. The result is verified (operations_in_standard_setting); nothing when the
// operations form no space group in this cell or no verified setting is found.
std::optional<ExactSetting> exact_setting(const std::array<float, 6>& cell,
                                          const std::vector<std::pair<Mat3, Vec3>>& ops);

// The space group of a crystal of atoms (positions in the cell's axes, kinds telling the elements
// apart) within a tolerance in Angstrom, and the transformation to the standard setting the
// determination reports in. Nothing when no verified setting is found.
struct AtomSymmetry {
  ExactSetting setting;
  int operations = 0;       // operations per lattice point of the given cell
  std::string full_symbol;  // the standard setting's full symbol (International Tables)
};
std::optional<AtomSymmetry> atom_symmetry(const std::array<float, 6>& cell,
                                          const std::vector<std::array<double, 3>>& positions,
                                          const std::vector<int>& kinds, double tolerance);

}  // namespace latix
