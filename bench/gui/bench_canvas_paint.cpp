// A picture of 10000 line primitives and 2000 filled polygons painted into an 800 x 800 back
// buffer, from begin picture (6) to end of picture (0). Target: under 50 ms.
#include <QCoreApplication>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench_gui_main.h"
#include "frontend/qt/latix_2d.h"

namespace {

struct Primitive {
  int code;
  int32_t words[4];
};

int32_t bits(float f) {
  int32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

Primitive reals(int code, float a, float b = 0, float c = 0, float d = 0) {
  return {code, {bits(a), bits(b), bits(c), bits(d)}};
}

// A structure-like picture on a 24 x 24 cm page: bonds as lines, atoms as 12-cornered
// filled circles with outlines.
std::vector<Primitive> picture() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(1.0f, 23.0f), dir(0.0f, 6.2831853f),
      len(0.5f, 1.8f);
  std::vector<Primitive> p;
  p.push_back(reals(14, 800, 24, 800, 24));
  p.push_back({6, {}});
  for (int i = 0; i < 10000; ++i) {
    if (i % 10 == 0) p.push_back({10, {1 + i % 14, 0, 0, 0}});
    const float x = pos(rng), y = pos(rng), a = dir(rng), l = len(rng);
    p.push_back(reals(3, x, y));
    p.push_back(reals(2, x + l * std::cos(a), y + l * std::sin(a)));
  }
  for (int i = 0; i < 2000; ++i) {
    p.push_back({10, {1 + i % 14, 0, 0, 0}});
    p.push_back({24, {i % 2, 0, 0, 0}});
    const float x = pos(rng), y = pos(rng), r = 0.3f;
    for (int k = 0; k < 12; ++k) {
      const float a = static_cast<float>(k) * 6.2831853f / 12.0f;
      p.push_back(reals(k == 0 ? 23 : 22, x + r * std::cos(a), y + r * std::sin(a)));
    }
    p.push_back({21, {i % 5 == 0 ? 0 : 1, 0, 0, 0}});
  }
  p.push_back({0, {}});
  return p;
}

}  // namespace

static void BM_PaintPicture(benchmark::State& state) {
  latix::qt::CLatix2D canvas;
  canvas.resize(800, 800);
  canvas.show();
  QCoreApplication::processEvents();  // sizes the back buffer to 800 x 800
  const std::vector<Primitive> prims = picture();
  for (auto _ : state) {
    for (const Primitive& p : prims) {
      int32_t w[8] = {p.words[0], p.words[1], p.words[2], p.words[3], 0, 0, 0, 0};
      canvas.primitive(w, p.code);
    }
    benchmark::DoNotOptimize(canvas.back_buffer().constBits());
  }
  state.counters["width"] = canvas.back_buffer().width();
  state.counters["primitives"] = static_cast<double>(prims.size());
}
BENCHMARK(BM_PaintPicture)->Unit(benchmark::kMillisecond);

LATIX_GUI_BENCHMARK_MAIN();
