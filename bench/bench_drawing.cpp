// Drawing benchmarks: a picture of 9999 codes with one outline rule and one bond rule over
// every atom, sent to a front end that discards it, as a 2D picture (goal: one frame, 16 ms),
// as a 3D scene and as thermal ellipsoids (ORTEP mode); the 2D picture as an SVG file.
#include <benchmark/benchmark.h>

#include "code_list_picture.h"
#include "drawing/plot_executor.h"
#include "drawing/plot_file.h"

namespace latix {
namespace {

void BM_RedrawFullCodeList2D(benchmark::State& state) {
  Picture p(false);
  for (auto _ : state) execute_plot(p.e, false);
  state.counters["primitives"] =
      static_cast<double>(p.fe.received) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RedrawFullCodeList2D)->Unit(benchmark::kMillisecond);

// The same picture written as an SVG document (the picture's primitives taken once, then the
// writer timed). Goal: 40 ms.
void BM_SvgOfFullCodeList(benchmark::State& state) {
  Picture p(false);
  p.fe.keep = true;
  execute_plot(p.e, false);
  size_t bytes = 0;
  for (auto _ : state) {
    PlotFileWriter w;
    w.start(PlotFormat::kSvg);
    for (const PrimitiveCall& c : p.fe.kept) w.take(c);
    const std::string doc = w.finish();
    bytes = doc.size();
    benchmark::DoNotOptimize(doc.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["primitives"] = static_cast<double>(p.fe.kept.size());
}
BENCHMARK(BM_SvgOfFullCodeList)->Unit(benchmark::kMillisecond);

void BM_RedrawFullCodeList3D(benchmark::State& state) {
  Picture p(true);
  for (auto _ : state) execute_plot(p.e, false);
  state.counters["primitives"] =
      static_cast<double>(p.fe.received) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RedrawFullCodeList3D)->Unit(benchmark::kMillisecond);

void BM_RedrawFullCodeListEllipsoids(benchmark::State& state) {
  Picture p(false, true);
  for (auto _ : state) execute_plot(p.e, false);
  state.counters["primitives"] =
      static_cast<double>(p.fe.received) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RedrawFullCodeListEllipsoids)->Unit(benchmark::kMillisecond);

void BM_FindSticksFullCodeList(benchmark::State& state) {
  Picture p(false);
  const Structure& s = p.e.current();
  const std::vector<Vec3> v = entry_view_positions(s);
  size_t n = 0;
  for (auto _ : state) n = find_sticks(s, p.e.current_drawing(), v).size();
  state.counters["sticks"] = static_cast<double>(n);
}
BENCHMARK(BM_FindSticksFullCodeList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
