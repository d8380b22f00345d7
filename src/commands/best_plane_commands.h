// The best-plane view as other commands run it, without prompting.
#pragma once

#include <cstdint>

namespace latix {

class Engine;

// EFTC: the plane through the entries of the current set whose atom lies in from..to, weighted
// by the atoms' radii; the view turns onto it. False when the fit was refused (error set).
bool fit_plane_to_set(Engine& e, int32_t from, int32_t to);

}  // namespace latix
