// The primitive router: every plotting primitive leaves the engine here and goes to the
// screen (the front end), to the plot-file device, to both, or nowhere, by its code.
#include <algorithm>
#include <vector>

#include "engine/engine.h"

namespace latix {

namespace {

bool is_pxlg(const Word& w) { return w.bits == Word::of_text("PXLG").bits; }

// The plot-file device writes nothing; it accepts every primitive (a fill pattern, code 15,
// is acknowledged with 0 in the first word).
void plot_file_device(std::vector<Word>& data, int code) {
  if (code == 15) data[0] = Word::of_int(0);
}

enum class PlotFile { kNever, kIfOpen, kAlways };

}  // namespace

int Engine::device(int code, std::span<Word> data) {
  // The screen always sees at least eight words.
  std::vector<Word> buffer(data.begin(), data.end());
  if (buffer.size() < 8) buffer.resize(8, Word::of_int(0));
  bool to_screen = false;
  PlotFile to_plot = PlotFile::kIfOpen;
  if (code < 0) {
    if (is_pxlg(buffer[0])) {
      plot_file = false;
      to_plot = PlotFile::kAlways;
    }
  } else if (code == 1) {
    if (is_pxlg(buffer[0])) {
      plot_file = true;
      to_plot = PlotFile::kAlways;
    } else {
      to_screen = true;
    }
  } else if (code == 4 || code == 5 || code == 19) {
    to_screen = true;
    to_plot = PlotFile::kAlways;
  } else if (code == 8) {
    std::fill(buffer.begin(), buffer.begin() + 4, Word::of_int(0));
    to_screen = true;
  } else if (code == 12 || code > 37) {
    to_plot = PlotFile::kNever;
  } else if (code == 13 || code == 15 || code == 16) {
    to_plot = PlotFile::kAlways;
  } else if (code == 17 || code == 30) {
    buffer[0] = Word::of_int(1);
  } else if (code == 18 || code == 20 || code == 29) {
    // plot-file device only
  } else {
    to_screen = true;  // 0, 2, 3, 6, 7, 9, 10, 11, 14, 21-28, 31-37
  }
  if (to_screen) fe.graphics(reinterpret_cast<int32_t*>(buffer.data()), code);
  if (to_plot == PlotFile::kAlways || (to_plot == PlotFile::kIfOpen && plot_file)) {
    plot_file_device(buffer, code);
  }
  std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(data.size()), data.begin());
  return 0;
}

int Engine::device(int code, std::initializer_list<Word> data) {
  std::vector<Word> words(data);
  return device(code, std::span<Word>(words));
}

}  // namespace latix
