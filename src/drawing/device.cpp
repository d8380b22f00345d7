// The primitive router: every plotting primitive leaves the engine here and goes to the
// screen (the front end), to the plot-file device, to both, or nowhere, by its code.
#include <vector>

#include "engine/engine.h"

namespace latix {

namespace {

bool is_pxlg(const Word& w) { return w.bits == Word::of_text("PXLG").bits; }

// The plot-file device writes nothing; it accepts every primitive.
void plot_file_device(std::span<Word> /*data*/, int /*code*/) {}

}  // namespace

int Engine::device(int code, std::span<Word> data) {
  // Callers may pass fewer than four words; the screen always sees at least four.
  std::vector<Word> buffer(data.begin(), data.end());
  if (buffer.size() < 8) buffer.resize(8, Word::of_int(0));
  auto screen = [&]() {
    fe.graphics(reinterpret_cast<int32_t*>(buffer.data()), code);
    std::copy(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(data.size()), data.begin());
  };
  auto to_plot_file = [&](bool always) {
    if (always || plot_file) plot_file_device(buffer, code);
  };
  if (code < 0) {
    if (is_pxlg(buffer[0])) {
      this->plot_file = false;
      plot_file_device(buffer, code);
    } else {
      to_plot_file(false);
    }
    return 0;
  }
  switch (code) {
    case 1:
      if (is_pxlg(buffer[0])) {
        this->plot_file = true;
        plot_file_device(buffer, code);
      } else {
        screen();
        to_plot_file(false);
      }
      break;
    case 4: case 5: case 19:
      screen();
      to_plot_file(true);
      break;
    case 8:
      for (int i = 0; i < 4; ++i) buffer[static_cast<size_t>(i)] = Word::of_int(0);
      screen();
      to_plot_file(false);
      break;
    case 12:
      break;
    case 13: case 15: case 16:
      to_plot_file(true);
      break;
    case 17: case 30:
      buffer[0] = Word::of_int(1);
      if (!data.empty()) data[0] = buffer[0];
      to_plot_file(false);
      break;
    case 18: case 20: case 29:
      to_plot_file(false);
      break;
    default:
      if (code > 37) break;
      screen();  // 0, 2, 3, 6, 7, 9, 10, 11, 14, 21-28, 31-37
      to_plot_file(false);
      break;
  }
  return 0;
}

int Engine::device(int code, std::initializer_list<Word> data) {
  std::vector<Word> words(data);
  return device(code, std::span<Word>(words));
}

}  // namespace latix
