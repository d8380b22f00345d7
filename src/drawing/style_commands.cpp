// The atom style blocks of the plot-list module: ATF sets a block as a whole. The plot lists
// themselves come with the drawing rules.
#include <array>

#include "engine/calls.h"
#include "engine/engine.h"
#include "engine/module_rows.h"
#include "engine/read_helpers.h"

namespace latix {

namespace {

void set_style_block(Engine& e) {
  static constexpr const char* kPrompt =
      "No, fr,sr, fm,nm, fs,ss, ns,nl, fi,si, n1,n2,n3,n4, a0,a1,z?$";
  int32_t number = 1;
  if (read_failed(e, e.read_int(number, "IR", kPrompt))) return;
  if (number < 1 || number > kStyleBlocks) {
    e.fail(Routine::LPK, 1010, kMsgRange);
    return;
  }
  StyleBlock& block = e.style_blocks[static_cast<size_t>(number - 1)];
  StyleWords v = to_words(block);
  if (read_failed(e, e.read(v, "14I3FE", kPrompt))) return;
  block = from_words(v);
}

}  // namespace

// The plot lists hold nothing to expand yet: EXPU and EXP go on to check their end.
bool expand_plot_lists(Engine&) {
  return true;
}

namespace {

constexpr CommandRow kRows[] = {
    {"LNP", 702},
    {"NP", 703},
    {"NPN", 704},
    {"SKG", 705},
    {"OSKG", 706},
    {"NPM", 708},
    {"ATF",
     710,
     set_style_block,
     {"IR", "No, fr,sr, fm,nm, fs,ss, ns,nl, fi,si, n1,n2,n3,n4, a0,a1,z?$",
      "set an atom style block"}},
    {"OATF", 711},
};

}  // namespace

extern const ModuleRows kPlotListModule{7, kRows};

}  // namespace latix
