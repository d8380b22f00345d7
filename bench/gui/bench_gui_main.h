// main() for the GUI benchmarks: a QApplication on the offscreen platform (unless the caller
// chose another), then Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

// The order of the steps matters. The platform variable is set first because the QApplication
// constructor reads it, and widgets can only be built once that object exists. QApplication takes
// the Qt options out of argc and argv, Initialize takes the benchmark ones, and whatever is left
// ends the program with 1 before any benchmark runs.
#define LATIX_GUI_BENCHMARK_MAIN()                                                               \
  int main(int argc, char** argv) {                                                              \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication app(argc, argv);                                                                \
    benchmark::Initialize(&argc, argv);                                                          \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;                            \
    benchmark::RunSpecifiedBenchmarks();                                                         \
    benchmark::Shutdown();                                                                       \
    return 0;                                                                                    \
  }
