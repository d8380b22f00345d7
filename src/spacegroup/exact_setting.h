// The last step of the space-group determination: the space-group type and the transformation
// to its standard setting found by exact arithmetic on the operations (conventional basis from
// the rotation parts, origin from the translations), for the operation sets that the step-wise
// rules cannot take to a standard setting.
#pragma once

#include <array>
#include <optional>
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

}  // namespace latix
