// Plot-file writer: a picture of 10000 atoms (30-corner outline polygons) and 20000 bond lines
// written as SVG, EPS and HP-GL documents from a prepared primitive stream (target: SVG well
// under 100 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "drawing/plot_file.h"

namespace latix {
namespace {

// The fixed seed gives the same stream on every call, so the three formats are timed on identical
// input. Bonds go in before atoms, and a writer that keeps this order puts the atoms on top.
std::vector<PrimitiveCall> picture_stream(int atoms, int bonds) {
  std::vector<PrimitiveCall> s;
  std::mt19937 rng(7);
  // The margin keeps everything inside the 0 to 24 extent: a bond starting at 23.5 ends at 23.9 in
  // x, and an atom there reaches 23.65.
  std::uniform_real_distribution<float> u(0.5f, 23.5f);
  s.emplace_back(Primitive::kUserExtent, Extent{0, 24, 0, 24});
  s.emplace_back(Primitive::kBeginPicture);
  for (int b = 0; b < bonds; ++b) {
    s.emplace_back(Primitive::kColour, PenColour{b % 15 + 1});
    s.emplace_back(Primitive::kLineThickness, LineThickness{3});
    // Separate declarators draw x before y; two calls inside one argument list would have no fixed
    // order.
    const float x = u(rng), y = u(rng);
    s.emplace_back(Primitive::kMoveTo, Point2{x, y});
    s.emplace_back(Primitive::kDrawTo, Point2{x + 0.4f, y + 0.3f});
  }
  for (int a = 0; a < atoms; ++a) {
    const float x = u(rng), y = u(rng), r = 0.15f;
    s.emplace_back(Primitive::kColour, PenColour{a % 15 + 1});
    s.emplace_back(Primitive::kLineThickness, LineThickness{2});
    s.emplace_back(Primitive::kOutlineFlag, OutlineFlag{1});
    s.emplace_back(Primitive::kStartPolygon, Point2{x + r, y});
    // The start point is the corner at angle 0, so 29 more make 30; k = 30 would repeat it.
    for (int k = 1; k < 30; ++k) {
      const float t = static_cast<float>(k) * 6.2831853f / 30.0f;
      s.emplace_back(Primitive::kAddPolygonPoint, Point2{x + r * std::cos(t), y + r * std::sin(t)});
    }
    s.emplace_back(Primitive::kFillPolygon, FillPolygon{1});
  }
  s.emplace_back(Primitive::kEndPicture);
  return s;
}

void BM_WritePicture(benchmark::State& state) {
  const auto format = static_cast<PlotFormat>(state.range(0));
  const std::vector<PrimitiveCall> stream = picture_stream(10000, 20000);
  size_t bytes = 0;
  for (auto _ : state) {
    // A fresh writer per pass carries nothing over from the last document; its construction is
    // timed too.
    PlotFileWriter w;
    w.start(format);
    for (const PrimitiveCall& c : stream) w.take(c);
    std::string doc = w.finish();
    bytes = doc.size();
    benchmark::DoNotOptimize(doc.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WritePicture)
    ->Arg(static_cast<int>(PlotFormat::kSvg))
    ->Arg(static_cast<int>(PlotFormat::kEps))
    ->Arg(static_cast<int>(PlotFormat::kHpgl))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace latix
