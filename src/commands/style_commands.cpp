// The plot-list module: the atom style blocks (ATF, OATF), the line styles (SKG, OSKG) and the
// exclusion list (LNP, NP, NPN, NPM). The plot executor of the module is in plot_executor.cpp.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "commands/calls.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "drawing/plot_file_lines.h"
#include "engine/engine.h"
#include "model/atom_code.h"

namespace latix {

namespace {

constexpr Params kStyleBlockNumber{"IR",
                                   "No, fr,sr, fm,nm, fs,ss, ns,nl, fi,si, n1,n2,n3,n4, a0,a1,z?$"};
// The values of the block, read after its number with the same prompt.
constexpr Params kStyleBlockValues{"14I3FE", kStyleBlockNumber.prompt};
constexpr Params kBlockRange{"2IE", "from,to?$"};
constexpr Params kCodes{"72CE", "c1,c2,...?$"};
constexpr Params kLineStyleNumber{"IR", "No?$"};
constexpr Params kLineStyleValues{"3I3FI2FE", "Color,thickness,Iflag,D,Wst,Winc,Irep,L1,L2?$"};

// ATF: block No with its current values as defaults.
void set_style_block(Engine& e) {
  int32_t number = 1;
  if (!read_or_stop(e, kStyleBlockNumber, number)) return;
  if (number < 1 || number > kStyleBlocks) {
    e.fail(Routine::LPK, 1010, kMsgRange);
    return;
  }
  StyleBlock& block = e.style_blocks[static_cast<size_t>(number - 1)];
  StyleBlock b = block;
  if (!read_or_stop(e, kStyleBlockValues, b.fr, b.sr, b.fm, b.nm, b.fs, b.ss, b.ns, b.nl, b.fi,
                    b.si, b.n1, b.n2, b.n3, b.n4, b.a0, b.a1, b.z))
    return;
  block = b;
}

// OATF: blocks from..to as ATF lines.
void list_style_blocks(Engine& e) {
  int32_t first = 1, last = kStyleBlocks;
  if (!read_or_stop(e, kBlockRange, first, last)) return;
  const int32_t from = std::max(first, 1);
  const int32_t to = std::min(last, kStyleBlocks);
  for (int32_t b = from; b <= to; ++b)
    e.display(style_block_line(e.style_blocks[static_cast<size_t>(b - 1)], b));
}

// LNP: the exclusion list of the current structure is emptied.
void clear_exclusions(Engine& e) {
  e.current_drawing().exclusions.clear();
}

// Appends values to the exclusion list; false (with the message) when it is full.
bool exclude(Engine& e, std::initializer_list<int32_t> values) {
  std::vector<int32_t>& list = e.current_drawing().exclusions;
  if (list.size() + values.size() > static_cast<size_t>(kMaxExclusions)) {
    e.display(" LXEXPU0593 - Table NPLST full.");
    e.abort_silently();
    return false;
  }
  list.insert(list.end(), values.begin(), values.end());
  return true;
}

// NP (values are codes or atom numbers) and NPN (values are code-list entries): appended to the
// exclusion list up to the first negative value.
void exclude_values(Engine& e, int32_t entries) {
  std::array<int32_t, 72> v{};
  const int n = read_params(e, kCodes, v);
  if (read_failed(e, n)) return;
  const Structure& s = e.current();
  for (int i = 0; i < n; ++i) {
    int32_t c = v[static_cast<size_t>(i)];
    if (c < 0) break;
    if (entries != 0) {
      if (c < 1 || c > static_cast<int32_t>(s.codes.size())) {
        e.fail(Routine::EXPU, 400, kMsgParams);
        return;
      }
      c = s.codes[static_cast<size_t>(c - 1)];
    } else if (c > 0 && c <= s.atom_count) {
      c = identity_code(c);
    }
    if (!exclude(e, {c})) return;
  }
}

// NPM: pairs of codes (a 0 takes the next code of the group of codes); a pair of equal codes
// excludes the atom.
void exclude_pairs(Engine& e) {
  std::array<int32_t, 72> v{};
  const int n = read_params(e, kCodes, v);
  if (read_failed(e, n)) return;
  const Structure& s = e.current();
  int next_group = 1;
  std::vector<int32_t> codes;
  for (int i = 0; i < n; ++i) {
    int32_t c = v[static_cast<size_t>(i)];
    if (c == 0) c = group_code(e, next_group++);
    if (c > 0 && c <= s.atom_count) c = identity_code(c);
    if (c != 0) codes.push_back(c);
  }
  if (codes.empty())
    for (int32_t c; (c = group_code(e, next_group)) != 0; ++next_group) codes.push_back(c);
  for (size_t i = 0; i + 1 < codes.size(); i += 2) {
    const int32_t a = codes[i], b = codes[i + 1];
    if (!exclude(e, {a, a == b ? 0 : b})) return;
  }
}

// SKG: one of the six line styles.
void set_line_style(Engine& e) {
  int32_t number = 1;
  if (!read_or_stop(e, kLineStyleNumber, number)) return;
  if (number < 1 || number > kLineStyles) {
    e.fail(Routine::EXPU, 500, kMsgRange);
    return;
  }
  LineStyle& l = e.drawing.line_styles[static_cast<size_t>(number - 1)];
  LineStyle t = l.set() ? l : LineStyle{e.settings.npen, e.settings.strd};
  if (!read_or_stop(e, kLineStyleValues, t.colour, t.thickness, t.iflag, t.d, t.wst, t.winc, t.irep,
                    t.l1, t.l2))
    return;
  l = {std::max(t.colour, 0), t.thickness, t.iflag,         t.d, t.wst,
       std::fabs(t.winc),     t.irep,      std::fabs(t.l1), t.l2};
  if (l.d <= 0) l.d = 0.1f;
}

// OSKG: the line styles that are set.
void list_line_styles(Engine& e) {
  for (int i = 0; i < kLineStyles; ++i) {
    const LineStyle& l = e.drawing.line_styles[static_cast<size_t>(i)];
    if (!l.set()) continue;
    e.display(line_style_line(l, i + 1));
  }
}

}  // namespace

namespace {

constexpr CommandRow kRows[] = {
    {"LNP", 702, clear_exclusions, {"", "", "empty the exclusion list"}},
    {"NP", 703, exclude_values, 0, {kCodes, "exclude codes from drawing"}},
    {"NPN", 704, exclude_values, 1, {kCodes, "exclude code-list entries"}},
    {"SKG", 705, set_line_style, {kLineStyleNumber, "set a line style"}},
    {"OSKG", 706, list_line_styles, {"", "", "list the line styles"}},
    {"NPM", 708, exclude_pairs, {kCodes, "exclude pairs of codes"}},
    {"ATF", 710, set_style_block, {kStyleBlockNumber, "set an atom style block"}},
    {"OATF", 711, list_style_blocks, {kBlockRange, "list atom style blocks"}},
};

}  // namespace

extern const ModuleRows kPlotListModule{7, kRows};

}  // namespace latix
