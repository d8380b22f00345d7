// The picture the drawing benchmarks share: a P1 cell of 9999 atoms, each listed once, with one
// outline rule and one bond rule over every atom, drawn by an engine whose front end keeps
// what it is sent (or only counts it).
#pragma once

#include <functional>
#include <random>
#include <vector>

#include "commands/calls.h"
#include "commands/command_table.h"
#include "commands/view_calls.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/atom_code.h"
#include "model/cell.h"
#include "model/displacement.h"

namespace latix {

class DiscardingFrontEnd : public ScriptFrontEnd {
 public:
  void graphics(PrimitiveCall& call) override {
    ++received;
    if (keep) kept.push_back(call);
    if (forward) forward(call);
  }
  long received = 0;
  bool keep = false;
  std::vector<PrimitiveCall> kept;
  std::function<void(PrimitiveCall&)> forward;  // e.g. a desktop canvas
};

// A P1 cell of 9999 atoms at about 11 cubic angstrom per atom, each listed once; with
// `ellipsoids` every atom holds a random anisotropic ellipsoid and the ORTEP mode is on.
struct Picture {
  DiscardingFrontEnd fe;
  Engine e{fe, all_commands()};
  explicit Picture(bool scene, bool ellipsoids = false) {
    e.run();
    Structure& s = e.current();
    set_cell(s, {48, 48, 48, 90, 90, 90});
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    s.atom_count = kMaxAtoms;
    for (int n = 1; n <= kMaxAtoms; ++n) {
      s.atom(n).set_position({u(rng), u(rng), u(rng)});
      s.atom(n).set_name("C");
      s.atom(n).r = 0.3f;
      s.codes.push_back(identity_code(n));
    }
    s.invalidate_positions();
    GroupList& rules = e.current_drawing().group_list;
    rules.add({1, OutlineRule{1, kMaxAtoms, 30, std::nullopt}});
    rules.add({2, BondRule{1, kMaxAtoms, 1, kMaxAtoms, 0.0f, 1.7f, 0.06f, 11, 0, 0, 0}});
    std::uniform_real_distribution<double> diagonal(0.01, 0.05), cross(-0.004, 0.004);
    if (ellipsoids)
      for (int n = 1; n <= kMaxAtoms; ++n)
        set_displacement_from_parameters(
            s, n, {diagonal(rng), diagonal(rng), diagonal(rng), cross(rng), cross(rng), cross(rng)},
            8, e.model.last_displacement_axes);
    e.settings.ortp = scene ? -1 : (ellipsoids ? 1 : 0);
    e.settings.viewing_distance = 0;
    update_views(e);
    fit_drawing_area(e);
  }
};

}  // namespace latix
