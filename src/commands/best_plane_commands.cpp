// Module 40: the view turned onto the best plane through atoms (EFTP), through entries of the
// code list by atom range (EFTC) or by type (EFTS), or through the group of codes (EFTG).
#include "commands/best_plane_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "commands/calls.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "commands/view_calls.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "model/atom_code.h"
#include "model/best_plane.h"

namespace latix {

namespace {

constexpr Params kAtomRange{"2IE", "from,to?$"};
constexpr Params kTypes{"A2IA2IA2IE", "s1,v1,b1, s2,v2,b2, ... ?$"};
constexpr Params kEndOfCommand{"E", "?$"};

bool valid_range(Engine& e, int32_t from, int32_t to) {
  if (from > 0 && to <= e.current().atom_count && from <= to) return true;
  e.fail(Routine::EFIT, 50, kMsgParams);
  return false;
}

// Cartesian position and weight of a fractional point of atom n.
void add_point(const Structure& s, PlaneSums& sums, const Vec3& frac, int32_t atom) {
  sums.add(cartesian(s, frac), s.atom(atom).r);
}

// Steps 4 to 8 of every fit: the matrix, its eigenvectors, the view centre and the orientation.
bool turn_onto_plane(Engine& e, const PlaneSums& sums) {
  if (sums.points < 3) {
    e.fail(Routine::EFIT, 134, kMsgParams);
    return false;
  }
  // All radii 0: the centroid is undefined.
  if (sums.w == 0 || !std::isfinite(sums.w)) {
    e.fail(Routine::EFIT, 136, kMsgParams);
    return false;
  }
  const std::optional<PlaneView> view = plane_view(sums, jacobi_eigen(reversed_scatter(sums)));
  if (!view) {
    e.fail(Routine::EFIT, 169, kMsgCoplanar);
    return false;
  }
  Structure& s = e.current();
  const Vec3 point{view->distance * view->normal[0], view->distance * view->normal[1],
                   view->distance * view->normal[2]};
  s.view_centre = transpose(s.reciprocal_basis) * point;
  if (!view->orientation) {
    update_views(e);
    e.fail(Routine::EFIT, 169, kMsgCoplanar);
    return false;
  }
  e.model.orientation = *view->orientation;
  update_views(e);
  return true;
}

// The entries of the current set that `take` accepts (by atom number), at their positions.
template <typename Take>
PlaneSums set_sums(Structure& s, Take&& take) {
  refresh_positions(s);
  PlaneSums sums;
  for (size_t i = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1); i < s.codes.size();
       ++i) {
    const int32_t atom = code_atom(s.codes[i]);
    if (atom >= 1 && atom <= s.atom_count && take(atom))
      add_point(s, sums, s.code_positions[i], atom);
  }
  return sums;
}

// EFTP: atoms from..to at their own positions.
void fit_atoms(Engine& e) {
  int32_t from = e.settings.spst, to = e.current().atom_count;
  if (!read_or_stop(e, kAtomRange, from, to) || !valid_range(e, from, to)) return;
  const Structure& s = e.current();
  PlaneSums sums;
  for (int32_t n = from; n <= to; ++n) add_point(s, sums, s.atom(n).position(), n);
  turn_onto_plane(e, sums);
}

// EFTC: entries of the current set whose atom lies in from..to.
void fit_set(Engine& e) {
  int32_t from = e.settings.spst, to = e.current().atom_count;
  if (!read_or_stop(e, kAtomRange, from, to)) return;
  fit_plane_to_set(e, from, to);
}

// EFTS: entries of the current set by up to three (symbol, from, to) triples.
void fit_types(Engine& e) {
  Structure& s = e.current();
  struct Triple {
    Text4 type;
    int32_t from, to;
  };
  std::array<Triple, 3> typed;
  typed.fill({text4(""), e.settings.spst, s.atom_count});
  if (!read_or_stop(e, kTypes, typed[0].type, typed[0].from, typed[0].to, typed[1].type,
                    typed[1].from, typed[1].to, typed[2].type, typed[2].from, typed[2].to))
    return;
  std::vector<Triple> triples;
  for (const Triple& t : typed) {
    const Text4 type = upper(t.type);
    if (type == text4("")) break;
    triples.push_back({type, t.from, t.to});
  }
  if (triples.empty()) {
    e.fail(Routine::EFIT, 69, kMsgParams);
    return;
  }
  turn_onto_plane(e, set_sums(s, [&](int32_t atom) {
                    for (const Triple& t : triples)
                      if (s.atom(atom).type == t.type && atom >= t.from && atom <= t.to)
                        return true;
                    return false;
                  }));
}

// EFTG: the codes of the group of codes, in order.
void fit_group(Engine& e) {
  if (!read_or_stop(e, kEndOfCommand)) return;
  fit_plane_to_group(e);
}

constexpr CommandRow kRows[] = {
    {"EFTP", 4001, fit_atoms, {kAtomRange, "view onto the best plane through atoms"}},
    {"EFTC", 4002, fit_set, {kAtomRange, "view onto the best plane through the codes of atoms"}},
    {"EFTS", 4003, fit_types, {kTypes, "view onto the best plane through the codes of types"}},
    {"EFTG", 4004, fit_group, {"", "", "view onto the best plane through the group of codes"}},
};

}  // namespace

bool fit_plane_to_set(Engine& e, int32_t from, int32_t to) {
  if (!valid_range(e, from, to)) return false;
  return turn_onto_plane(
      e, set_sums(e.current(), [from, to](int32_t atom) { return atom >= from && atom <= to; }));
}

bool fit_plane_to_group(Engine& e) {
  const Structure& s = e.current();
  PlaneSums sums;
  for (int i = 1;; ++i) {
    const int32_t code = group_code(e, i);
    if (code == 0) break;
    ResolvedCode r;
    if (!decode_code(e, code, r)) return false;
    add_point(s, sums, code_position(s, r.parts), r.parts.atom);
  }
  return turn_onto_plane(e, sums);
}

extern const ModuleRows kBestPlaneModule{40, kRows};

}  // namespace latix
