// Drawing rules by name as other commands add them, without prompting.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "drawing/plot_rules.h"

namespace latix {

class Engine;

// The word of an atom that a symbol is compared with: the Name (VS, PKS as typed) or the type,
// the element symbol every reader stores whatever it names the atom (the follow-ups of FM and
// FZ, so that a SHELX atom "C9" is drawn as a carbon atom just as a CIF atom "C" 'C9').
enum class MatchBy { kName, kType };

// VS, VSS, VSR (kind 2, 3, 4): for every run of consecutive atoms of n1..n2 named sur and every
// run named szl, a bond rule with the runs as u1..u2 and z1..z2 and the other fields of r.
// False when the group list is full (message 11).
bool add_bond_rules_by_name(Engine& e, int32_t kind, std::string_view sur, std::string_view szl,
                            BondRule r, int32_t n1, int32_t n2, MatchBy by = MatchBy::kName);
// PKS: an outline rule of |points| corners for every run of atoms of n1..n2 named symbol; a
// positive radius becomes the radius of those atoms. False when the group list is full.
bool add_outlines_by_name(Engine& e, std::string_view symbol, int32_t points, float radius,
                          int32_t n1, int32_t n2, std::optional<int32_t> line_style = std::nullopt,
                          MatchBy by = MatchBy::kName);

}  // namespace latix
