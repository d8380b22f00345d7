// The 3D view with 2 000 atoms and 3 000 bonds at the default tessellation in an 800 x 600
// window: one rotation step (a frame drawn and finished), and the EPS export of the scene; with
// 5 000 atoms the first frame and a rotation step at both tessellations.
// Targets on Mesa's software renderer: a frame under 50 ms, the export under 3 s.
// Needs an X display: QT_QPA_PLATFORM=xcb xvfb-run -a build/bench/gui/bench_view3d
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <random>

#include "bench_gui_main.h"
#include "frontend/qt/latix_3d.h"

namespace {

using latix::Primitive;
using latix::PrimitiveCall;
using latix::qt::CLatix3D;

void send(CLatix3D& v, Primitive kind, latix::Payload payload = latix::NoData{}) {
  PrimitiveCall call(kind, std::move(payload));
  v.primitive(call);
}

// A structure-like scene filling the view: atoms on a jittered grid of `side` atoms a row (the
// first `atoms` of it), bonds to neighbours along x, y and z until there are `bonds`.
void send_scene(CLatix3D& v, int atoms = 2000, int bonds_wanted = 3000, int side = 13,
                float spacing = 0.36f) {
  const int kAtoms = atoms, kBonds = bonds_wanted, kSide = side;
  const float kSpacing = spacing, kOrigin = -2.2f;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> jitter(-0.04f, 0.04f);
  send(v, Primitive::kBeginPicture);
  send(v, Primitive::kSceneSize, latix::SceneSize{20});
  auto key_of = [kSide](int x, int y, int z) { return 1 + x + kSide * (y + kSide * z); };
  for (int key = 1; key <= kAtoms; ++key) {
    const int i = key - 1, x = i % kSide, y = i / kSide % kSide, z = i / (kSide * kSide);
    send(v, Primitive::kScenePoint,
         latix::ScenePoint{kOrigin + x * kSpacing + jitter(rng),
                           kOrigin + y * kSpacing + jitter(rng),
                           kOrigin + z * kSpacing + jitter(rng), key});
    latix::Sphere s;
    s.key = key;
    s.radius = 0.08f;
    s.colour = 1 + key % 14;
    send(v, Primitive::kSphere, s);
  }
  int bonds = 0;
  for (int i = 0; i < kAtoms && bonds < kBonds; ++i) {
    const int x = i % kSide, y = i / kSide % kSide, z = i / (kSide * kSide);
    const int next[3] = {x + 1 < kSide ? key_of(x + 1, y, z) : 0,
                         y + 1 < kSide ? key_of(x, y + 1, z) : 0, key_of(x, y, z + 1)};
    for (int n : next) {
      if (n == 0 || n > kAtoms || bonds >= kBonds) continue;
      latix::Stick s;
      s.key1 = i + 1;
      s.key2 = n;
      s.radius = 0.02f;
      s.colour = 7;
      send(v, Primitive::kStick, s);
      ++bonds;
    }
  }
  send(v, Primitive::kEndPicture);
}

std::unique_ptr<CLatix3D> make_view(benchmark::State& state, bool scene = true) {
  auto view = std::make_unique<CLatix3D>();
  view->resize(800, 600);
  view->show();
  for (int i = 0; i < 50 && !view->isValid(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  if (!view->isValid()) {
    state.SkipWithError("no OpenGL context (no X display?)");
    return nullptr;
  }
  if (!scene) return view;
  send_scene(*view);
  view->draw_now();  // builds the display lists
  return view;
}

// 5 000 atoms and 7 500 bonds at the coarse (0) or fine (1) tessellation: the first frame after
// the scene arrived (the mesh built and drawn), then turning (one rotation step). Targets on
// Mesa's software renderer: the first frame within 1 s, a step within 100 ms (10 frames/s).
void BM_FirstFrame5000(benchmark::State& state) {
  auto view = make_view(state, false);
  if (!view) return;
  view->set_better_rendering(state.range(0) != 0);
  for (auto _ : state) {
    send_scene(*view, 5000, 7500, 18, 0.26f);
    view->draw_now();
  }
}
BENCHMARK(BM_FirstFrame5000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RotationStep5000(benchmark::State& state) {
  auto view = make_view(state, false);
  if (!view) return;
  view->set_better_rendering(state.range(0) != 0);
  send_scene(*view, 5000, 7500, 18, 0.26f);
  view->draw_now();
  view->set_rotation(true);
  for (auto _ : state) view->draw_now();
  view->set_rotation(false);
}
BENCHMARK(BM_RotationStep5000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RotationStep(benchmark::State& state) {
  auto view = make_view(state);
  if (!view) return;
  view->set_rotation(true);
  for (auto _ : state) view->draw_now();
  view->set_rotation(false);
}
BENCHMARK(BM_RotationStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EpsExport(benchmark::State& state) {
  auto view = make_view(state);
  if (!view) return;
  QTemporaryDir dir;
  const QString file = dir.filePath("scene.eps");
  for (auto _ : state) {
    const latix::qt::ExportReport r = view->write_eps(file);
    if (!r.written) state.SkipWithError(qPrintable(r.messages.join(' ')));
  }
  state.counters["bytes"] = static_cast<double>(QFileInfo(file).size());
}
BENCHMARK(BM_EpsExport)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

LATIX_GUI_BENCHMARK_MAIN()
