// The atom style blocks of the plot-list handler (module 7): ATF sets a block as a whole. The
// plot lists themselves come with the drawing rules; their internal passes do nothing yet.
#include <array>

#include "engine/engine.h"
#include "engine/handlers.h"

namespace latix {

namespace {

void set_style_block(Engine& e) {
  static constexpr const char* kPrompt =
      "No, fr,sr, fm,nm, fs,ss, ns,nl, fi,si, n1,n2,n3,n4, a0,a1,z?$";
  int32_t number = 1;
  if (e.read_int(number, "IR", kPrompt) < 0) {
    e.abort_silently();
    return;
  }
  if (number < 1 || number > kStyleBlocks) {
    e.fail(Routine::LPK, 1010, kMsgRange);
    return;
  }
  StyleBlock& block = e.style_blocks[static_cast<size_t>(number - 1)];
  StyleWords v = to_words(block);
  if (e.read(v, "14I3FE", kPrompt) < 0) {
    e.abort_silently();
    return;
  }
  block = from_words(v);
}

}  // namespace

void plot_list_handler(Engine& e) {
  switch (e.subcommand) {
    case 10:
      set_style_block(e);
      break;
    case 1:   // EXPU / EXP
    case 13:  // structure set-up
    case 14:  // XC: colour exchange in the plot lists
      break;
    default:
      not_available(e);
  }
}

}  // namespace latix
