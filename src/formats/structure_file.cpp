#include "formats/structure_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "chemistry/geometry_tools.h"
#include "core/format.h"
#include "drawing/plot_file_lines.h"
#include "drawing/view.h"
#include "model/atom_code.h"
#include "model/atom_index.h"
#include "model/symmetry_text.h"
#include "spacegroup/symbols.h"
#include "spacegroup/tables.h"

namespace latix {

namespace {

// A four-character word quoted in six columns; a word holding an apostrophe loses its trailing
// blanks so that the field stays as narrow as it can.
std::string quoted_word(const Text4& t) {
  std::string q = quote_text(std::string_view(t.data(), 4));
  if (q.size() > 6) q = quote_text(rtrim(std::string_view(t.data(), 4)));
  if (q.size() < 6) q.resize(6, ' ');
  return q;
}

bool empty_structure(const Structure& s) {
  return s.op_count == 0 && s.atom_count == 0;
}

// A line is read as 80 columns: a longer one is cut at blanks outside quotes and comments and
// goes on in continuation lines ("=" at the end of a line joins the next one).
void add_line(std::vector<std::string>& lines, std::string line) {
  while (line.size() > 80) {
    size_t cut = 0;
    bool quoted = false;
    int depth = 0;
    for (size_t i = 0; i < line.size() && i <= 77; ++i) {
      const char c = line[i];
      if (c == '\'') quoted = !quoted;
      if (quoted) continue;
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c == ' ' && depth == 0 && i > 0 && line[i - 1] != ' ') cut = i;
    }
    if (cut == 0) break;  // nowhere to cut: the line is written as it is
    lines.push_back(line.substr(0, cut) + " =");
    const size_t rest = line.find_first_not_of(' ', cut);
    line = "     " + (rest == std::string::npos ? std::string() : line.substr(rest));
  }
  lines.push_back(std::move(line));
}

// The six U components of a TF or TL line in fields of `width` columns.
//
// The axes an atom holds carry its tensor to a few units in the seventh digit of the largest
// component, and reading a line back rebuilds the axes: a component written to more digits than
// that would change at the next save. So every component is written to one step, chosen by the
// largest value: 10^(k-5) for a largest value in decade k (up to about 10^k), except that
// ordinary tensors, largest value from 10^-3 to 1 Å² (10^-1 for TL), keep their layout of
// `decimals` decimals. Where that step is finer than the layout's field holds, the values, rounded
// to the step, are written in exponent form.
//
// The bounds between two steps lie between printable values: a bound is 0.3 of the finer step
// beyond one of its multiples and more than half of the coarser step beyond one of its
// multiples. A largest value written on either side is then read back (to within the axes'
// error) on the same side, and the line read back writes the same line again.
std::string tensor_fields(const std::array<float, 6>& u, int width, int decimals) {
  double largest = 0;
  for (float v : u) largest = std::max(largest, std::fabs(static_cast<double>(v)));
  constexpr int kOrdinaryFrom = -3;      // ordinary tensors: largest value above 10^-3 ...
  const int ordinary_to = 5 - decimals;  // ... up to 10^ordinary_to
  // 10^k for k = -50 .. 45, each as std::pow gives it
  static const std::array<double, 96> kPowers = [] {
    std::array<double, 96> p{};
    for (int k = -50; k <= 45; ++k) p[static_cast<size_t>(k + 50)] = std::pow(10.0, k);
    return p;
  }();
  auto power = [](int k) { return kPowers[static_cast<size_t>(k + 50)]; };
  auto step = [&](int k) {
    const bool ordinary = k > kOrdinaryFrom && k <= ordinary_to;
    return power(ordinary ? -decimals : k - 5);
  };
  int k = -45;
  for (; k < 40; ++k) {
    const double fine = step(k), coarse = step(k + 1);
    if (fine == coarse) continue;  // no bound inside the ordinary range
    const double ratio = std::round(coarse / fine);
    const double g = (std::floor(0.7 * ratio) + 0.3) / ratio;
    if (largest <= power(k) + g * coarse) break;
  }
  const double s = step(k);
  const int d = static_cast<int>(std::lround(-std::log10(s)));
  if (d >= 0 && d <= decimals) {
    const std::string format = "(6F" + std::to_string(width) + "." + std::to_string(d) + ")";
    return fmt_readable(format, {u[0], u[1], u[2], u[3], u[4], u[5]});
  }
  std::string text;
  for (float v : u) {
    char field[32];
    // (+ 0.0: a value that rounds to zero has no sign)
    const double rounded = std::round(static_cast<double>(v) / s) * s + 0.0;
    std::snprintf(field, sizeof field, " %.5E", rounded);
    text += field;
  }
  return text;
}

}  // namespace

std::array<bool, kStyleBlocks + 1> style_blocks_in_use(std::span<const Structure> structures,
                                                       std::span<const StructureDrawing> drawings) {
  std::array<bool, kStyleBlocks + 1> used{};
  auto mark = [&used](int32_t block) {
    if (block >= 1 && block <= kStyleBlocks) used[static_cast<size_t>(block)] = true;
  };
  for (size_t k = 0; k < structures.size(); ++k) {
    const Structure& s = structures[k];
    for (int32_t n = 1; n <= s.atom_count; ++n) mark(s.atom(n).colour);
    for (const PlotRule& rule : drawings[k].group_list) {
      if (rule.disabled()) continue;
      if (const BondRule* bond = rule.as<BondRule>()) mark(bond->colp);
      if (const ChainRule* chain = rule.as<ChainRule>()) mark(chain->colp);
    }
  }
  return used;
}

std::vector<std::string> displacement_section(const Structure& s, int32_t spst) {
  std::vector<std::string> lines;
  std::unordered_set<uint64_t> written;  // Name and ext of the lines so far
  for (int32_t n = std::max(spst, 1); n <= s.atom_count; ++n) {
    const Atom& a = s.atom(n);
    if (a.displacement.kind != 8) continue;
    if (!written.insert(name_key(a)).second) continue;
    const auto u = displacement_components(s, n);
    add_line(lines, "TF " + name_field(a) + tensor_fields(u, 8, 5) + " 8.");
  }
  return lines;
}

std::string name_field(const Atom& a) {
  return quoted_word(a.name) + std::string(5, ' ') + quoted_word(a.ext) + std::string(4, ' ');
}

std::vector<std::string> title_section(const Structure& s) {
  // A line is read as 80 columns; a longer quoted title goes on in the next line, which the
  // reader joins to the text (never between the two apostrophes of a doubled one).
  std::string line = "T " + quote_text(rtrim(s.title));
  std::vector<std::string> lines;
  while (line.size() > 80) {
    size_t cut = 80;
    size_t run = 0;
    for (size_t i = 3; i < cut; ++i) run = line[i] == '\'' ? run + 1 : 0;
    if (run % 2 == 1) --cut;
    lines.push_back(line.substr(0, cut));
    line.erase(0, cut);
  }
  lines.push_back(line);
  return lines;
}

std::vector<std::string> cell_section(const Structure& s, const Structure& other) {
  const Mat3& m = s.basis;
  const Cell& c = s.cell;
  const std::string cell =
      fmt_readable("(3F10.5,3F10.4)", {c.a, c.b, c.c, c.alpha, c.beta, c.gamma});
  const std::string first = fmt_readable("(3F10.5)", {m(0, 0), m(1, 0), m(2, 0)});
  const std::string rest =
      fmt_readable("(6F10.5)", {m(0, 1), m(1, 1), m(2, 1), m(0, 2), m(1, 2), m(2, 2)});
  const bool standard = m(1, 0) == 0 && m(2, 0) == 0 && m(2, 1) == 0;
  if (empty_structure(other) || standard)
    return {"Z " + cell, "!ZBAS " + first + " =", "!     " + rest};
  return {"!Z " + cell, "ZBAS " + first + " =", "     " + rest};
}

std::vector<std::string> symmetry_section(const Structure& s) {
  if (s.space_group_number > 0) {
    // The symbol, when it names this group and setting whatever the reader's setting option;
    // otherwise (a setting chosen by the option) the group is loaded by its number.
    const spacegroup::SymbolEntry* entry =
        spacegroup::find_symbol(normalise_symbol(s.space_group_symbol));
    if (entry && entry->code == s.space_group_number)
      return {"HMS '" + s.space_group_symbol.substr(0, 8) + "' (" +
              format_int(s.space_group_number, 5) + ")"};
    return {"RG " + std::to_string(s.space_group_number) + " ('" +
            std::string(rtrim(s.space_group_symbol.substr(0, 8))) + "')"};
  }
  return operation_lines(s);
}

std::vector<std::string> operation_lines(const Structure& s) {
  std::vector<std::string> lines;
  for (int k = 1; k <= s.op_count; ++k) {
    std::string line = symmetry_file_line(s.op(k));
    if (line.empty()) {
      // No symbolic form: the twelve numbers, as S reads them.
      const auto& v = s.op(k).v;
      add_line(lines, fmt_readable("(A,6F10.6,A)", {"S ", v[0], v[1], v[2], v[3], v[4], v[5]}));
      lines.back() += " =";
      line = fmt_readable("(A,6F10.6)", {"  ", v[6], v[7], v[8], v[9], v[10], v[11]});
    }
    add_line(lines, line);
  }
  // Without operations the codes of the code list (all of operation 1) could not be read back:
  // the identity, which slot 1 always holds, is written for them.
  if (s.op_count == 0 && !s.codes.empty()) lines.push_back(symmetry_file_line(s.op(1)));
  return lines;
}

std::vector<std::string> atom_section(const Structure& s, bool tensor_lines) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(s.atom_count) + 20);
  // Atoms at coordinates of 3 or more are taken with the plausibility check off; a structure
  // file gives the check back as it was when the file was opened (see read_unit_line).
  for (int32_t n = 1; n <= s.atom_count; ++n) {
    const Atom& a = s.atom(n);
    if (std::fabs(a.x) >= 3 || std::fabs(a.y) >= 3 || std::fabs(a.z) >= 3) {
      lines.emplace_back("NPCK");
      break;
    }
  }
  for (int32_t n = 1; n <= s.atom_count; ++n) {
    const Atom& a = s.atom(n);
    add_line(lines, "ATOM (" + format_int(n, 4) + ") " + name_field(a) +
                        fmt_readable("(3F10.6,F10.4,I5)", {a.x, a.y, a.z, a.r, a.colour}));
    // A partly filled site: its occupancy (BES sets it for the atom just entered).
    if (a.occupancy < 1) lines.push_back(fmt_readable("(A,F10.6)", {"BES", a.occupancy}));
    if (tensor_lines && a.displacement.kind == 8) {
      const auto u = displacement_components(s, n);
      add_line(lines, "TL " + tensor_fields(u, 10, 6) + " 8.");
    }
  }
  return lines;
}

std::vector<std::string> style_block_section(std::span<const Structure> structures,
                                             std::span<const StructureDrawing> drawings,
                                             std::span<const StyleBlock> blocks) {
  std::vector<std::string> lines;
  const auto used = style_blocks_in_use(structures, drawings);
  for (int b = 1; b <= kStyleBlocks; ++b) {
    if (!used[static_cast<size_t>(b)]) continue;
    add_line(lines, style_block_line(blocks[static_cast<size_t>(b - 1)], b));
  }
  return lines;
}

std::vector<std::string> code_section(const Structure& s) {
  std::vector<std::string> lines;
  std::string line;
  size_t written = 0;
  for (const int32_t code : s.codes) {
    if (code == 0) continue;  // an entry naming no atom (ACIM could not read it back)
    if (written % 7 == 0) {
      if (!line.empty()) lines.push_back(line);
      line = "ACIM";
    }
    line += format_code(code, written % 7 == 0 ? 11 : 10);
    ++written;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> view_centre_section(const Structure& s, float tol) {
  const Vec3& c = s.view_centre;
  auto near = [tol](const Vec3& a, const Vec3& b) {
    for (size_t i = 0; i < 3; ++i)
      if (std::fabs(a[i] - b[i]) > tol) return false;
    return true;
  };
  if (near(c, {0, 0, 0})) return {};
  if (near(c, s.atom(1).position())) return {"K  1"};
  return {fmt_readable("(A,3F10.5,A)", {"PT ", c[0], c[1], c[2], " ; KUP"})};
}

std::vector<std::string> structure_file_lines(const StructureFileContent& c,
                                              std::string_view last) {
  std::vector<std::string> lines;
  size_t expected = 64;  // an ATOM and a TF line per atom, seven codes to a line
  for (const Structure& s : c.structures)
    expected += 2 * static_cast<size_t>(std::max(s.atom_count, 0)) + s.codes.size() / 7;
  lines.reserve(expected);
  auto add = [&lines](std::vector<std::string> part) {
    for (std::string& l : part) lines.push_back(std::move(l));
  };
  auto copy = [&lines](const std::vector<std::string>& part) {
    lines.insert(lines.end(), part.begin(), part.end());
  };
  for (int k = 0; k < 2; ++k) {
    const Structure& s = c.structures[static_cast<size_t>(k)];
    const Structure& other = c.structures[static_cast<size_t>(1 - k)];
    if (k == 1 && empty_structure(s)) break;
    lines.push_back(k == 0 ? "NDLG" : "NS;");
    add(title_section(s));
    add(cell_section(s, other));
    add(symmetry_section(s));
    add(atom_section(s, c.tensor_lines));
    if (k == 0) add(style_block_section(c.structures, c.drawings, c.style_blocks));
    if (!c.tensor_lines) {
      std::vector<std::string> by_name = displacement_section(s, c.spst);
      // TF lines reach the atoms from the first atom number on, and the file's own SPST line
      // comes only with the settings at its end: the number is set before them.
      if (!by_name.empty()) lines.push_back(fmt_readable("(A,I5)", {"SPST", c.spst}));
      add(std::move(by_name));
    }
    add(code_section(s));
    if (k == 0) copy(c.drawing_area);
    add(view_centre_section(s, c.view_tolerance));
    if (k == 0) add(orientation_section(c.orientation));
    const StructureDrawing& drawing = c.drawings[static_cast<size_t>(k)];
    add(plot_rule_lines(drawing.group_list));
    add(plot_list_settings_lines(c.drawing, c.pen, drawing, k == 0));
    add(attachment_lines(c.geometry));
    if (k == 0) copy(c.settings);
  }
  lines.emplace_back(last);
  return lines;
}

}  // namespace latix
