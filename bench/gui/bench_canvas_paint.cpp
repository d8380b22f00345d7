// A picture of 10000 line primitives and 2000 filled polygons painted into an 800 x 800 back
// buffer, from begin picture to end of picture (target: under 50 ms), and the redraw of a full
// code list in the desktop.
#include <QCoreApplication>
#include <cmath>
#include <random>
#include <vector>

#include "../code_list_picture.h"
#include "bench_gui_main.h"
#include "frontend/qt/latix_2d.h"

namespace {

using latix::Primitive;
using latix::PrimitiveCall;

PrimitiveCall point(Primitive kind, float x, float y) {
  return {kind, latix::Point2{x, y}};
}
PrimitiveCall pen(int n) {
  return {Primitive::kColour, latix::PenColour{n}};
}

// A structure-like picture on a 24 x 24 cm page: bonds as lines, atoms as 12-cornered
// filled circles with outlines.
std::vector<PrimitiveCall> picture() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(1.0f, 23.0f), dir(0.0f, 6.2831853f), len(0.5f, 1.8f);
  std::vector<PrimitiveCall> p;
  p.emplace_back(Primitive::kUserExtent, latix::Extent{800, 24, 800, 24});
  p.emplace_back(Primitive::kBeginPicture);
  for (int i = 0; i < 10000; ++i) {
    if (i % 10 == 0) p.push_back(pen(1 + i % 14));
    const float x = pos(rng), y = pos(rng), a = dir(rng), l = len(rng);
    p.push_back(point(Primitive::kMoveTo, x, y));
    p.push_back(point(Primitive::kDrawTo, x + l * std::cos(a), y + l * std::sin(a)));
  }
  for (int i = 0; i < 2000; ++i) {
    p.push_back(pen(1 + i % 14));
    p.emplace_back(Primitive::kOutlineFlag, latix::OutlineFlag{i % 2});
    const float x = pos(rng), y = pos(rng), r = 0.3f;
    for (int k = 0; k < 12; ++k) {
      const float a = static_cast<float>(k) * 6.2831853f / 12.0f;
      p.push_back(point(k == 0 ? Primitive::kStartPolygon : Primitive::kAddPolygonPoint,
                        x + r * std::cos(a), y + r * std::sin(a)));
    }
    p.emplace_back(Primitive::kFillPolygon, latix::FillPolygon{i % 5 == 0 ? 0 : 1});
  }
  p.emplace_back(Primitive::kEndPicture);
  return p;
}

}  // namespace

static void BM_PaintPicture(benchmark::State& state) {
  latix::qt::CLatix2D canvas;
  canvas.resize(800, 800);
  canvas.show();
  QCoreApplication::processEvents();  // sizes the back buffer to 800 x 800
  std::vector<PrimitiveCall> prims = picture();
  for (auto _ : state) {
    for (PrimitiveCall& p : prims) canvas.primitive(p);
    benchmark::DoNotOptimize(canvas.back_buffer().constBits());
  }
  state.counters["width"] = canvas.back_buffer().width();
  state.counters["primitives"] = static_cast<double>(prims.size());
}
BENCHMARK(BM_PaintPicture)->Unit(benchmark::kMillisecond);

// The desktop's redraw of a full code list (bench/code_list_picture.h: 9999 atoms with outlines
// and bonds): the engine draws the picture and the canvas paints it into a 800 x 800 back
// buffer. Goal: 33 ms (two frames).
static void BM_RedrawFullCodeListOnCanvas(benchmark::State& state) {
  latix::qt::CLatix2D canvas;
  canvas.resize(800, 800);
  canvas.show();
  QCoreApplication::processEvents();
  latix::Picture p(false);
  p.fe.forward = [&canvas](PrimitiveCall& call) { canvas.primitive(call); };
  for (auto _ : state) {
    latix::execute_plot(p.e, false);
    benchmark::DoNotOptimize(canvas.back_buffer().constBits());
  }
  state.counters["primitives"] =
      static_cast<double>(p.fe.received) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RedrawFullCodeListOnCanvas)->Unit(benchmark::kMillisecond);

LATIX_GUI_BENCHMARK_MAIN();
