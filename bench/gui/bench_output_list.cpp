// 100000 lines written through fe_write_line into the shown main window, including the final
// repaint of the output list. Target: under 1 s in all.
#include <QCoreApplication>
#include <string>
#include <vector>

#include "bench_gui_main.h"
#include "frontend/qt/latix_app.h"
#include "frontend/qt/output_list.h"

static void BM_WriteLines100000(benchmark::State& state) {
  latix::qt::AppOptions options;
  options.opengl = 0;
  latix::qt::CLatixApp window(options);
  window.show();
  QCoreApplication::processEvents();
  std::vector<std::string> lines;
  for (int i = 0; i < 100000; ++i) {
    lines.push_back(" ZVZZZZ0123 - line " + std::to_string(i) + "   x =  1.23456  y = -0.98765");
  }
  for (auto _ : state) {
    for (const std::string& l : lines) window.write_line(l);
    window.output()->flush(true);
    QCoreApplication::processEvents();
  }
  state.counters["lines_shown"] = window.output()->count();
}
BENCHMARK(BM_WriteLines100000)->Unit(benchmark::kMillisecond);

LATIX_GUI_BENCHMARK_MAIN();
