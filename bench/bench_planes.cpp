// The vertex search (GESP) over 40 planes: the faces of a body around the origin whose normals
// are spread evenly over the sphere (a Fibonacci spiral), each 5 A from the origin. One run
// takes the side signs, tries all 9880 triples and appends the corners as new atoms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "commands/calls.h"
#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "model/cell.h"
#include "model/planes.h"

namespace latix {
namespace {

constexpr int kPlanes = 40;

struct Body {
  ScriptFrontEnd fe;
  Engine e{fe, all_commands()};
  Body() {
    e.run();
    Structure& s = e.current();
    set_cell(s, {20, 20, 20, 90, 90, 90});
    s.op_count = 1;
    s.atom(1) = Atom{};
    s.atom(1).set_name("O");
    const float golden = 3.14159265f * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < kPlanes; ++i) {
      const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / kPlanes;
      const float r = std::sqrt(1.0f - z * z), phi = golden * static_cast<float>(i);
      Atom& a = s.atom(2 + i);
      a.set_position({r * std::cos(phi), r * std::sin(phi), z});
      a.r = 5.0f;
      a.set_name("F");
    }
    s.atom_count = 1 + kPlanes;
  }
};

void BM_VertexSearchOver40Planes(benchmark::State& state) {
  Body b;
  Structure& s = b.e.current();
  int corners = 0;
  for (auto _ : state) {
    s.atom_count = 1 + kPlanes;
    if (!find_vertices(b.e, 1, 2, 1 + kPlanes, 0.001f)) state.SkipWithError("search failed");
    corners = s.atom_count - 1 - kPlanes;
  }
  state.counters["corners"] = corners;
}
BENCHMARK(BM_VertexSearchOver40Planes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
