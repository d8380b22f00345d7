/*
 * Writes drawing settings and rules as command text that can be executed again to restore them.
 * LineBuilder joins the items of one command and breaks it into continuation lines, while
 * real_text picks a number form the reader can take back. plot_rule_lines keeps the stored order
 * of the rules and chooses each command by the rule's body and kind. The other functions write
 * numbered styles, the exclusion list and the drawing area, mostly leaving out what is unset or
 * still at its start value.
 */
#include "drawing/plot_file_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/format.h"
#include "model/atom_code.h"

namespace latix {

namespace {

// A real as the reader takes it back unchanged: five decimals without trailing zeros, or the
// exponent form for values that fixed notation cannot hold.
std::string real_text(float v) {
  char buf[48];
  // Infinity and NaN would print as words instead of digits, so they are written as zero.
  if (!std::isfinite(v)) return "0.0";
  std::snprintf(buf, sizeof buf, "%.5f", static_cast<double>(v));
  // The loop below keeps one digit after the point: "1.50000" becomes "1.5" and "2.00000" becomes
  // "2.0".
  std::string s = buf;
  while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
  // The reader keeps the digits of a number only up to a mantissa of 16777215: more digits
  // go in the exponent form, whose seven digits it reads back exactly.
  uint64_t mantissa = 0;
  // Digits on both sides of the point count. The cap of 2^40 stops long numbers from overflowing
  // and is still far above the limit tested below.
  for (char c : s)
    if (c >= '0' && c <= '9')
      mantissa = std::min<uint64_t>(mantissa * 10 + static_cast<uint64_t>(c - '0'), 1ull << 40);
  // 1234.56789 is held as a float that prints as "1234.56787"; its digits give 123456787, over the
  // limit, so it is written as "1.234568E+03".
  if (mantissa > 16777215) {
    std::snprintf(buf, sizeof buf, "%.6E", static_cast<double>(v));
    s = buf;
  }
  return s;
}

// Builds a command of items, continuing on further lines (a trailing "=") before column 80.
class LineBuilder {
 public:
  explicit LineBuilder(std::string command) : line_(std::move(command)) {}
  LineBuilder& add(const std::string& item) {
    // The limit of 76 leaves room for the " =" that a later item may force, so a line filled to
    // the limit ends at column 78. An item is not split but moves whole to the next line.
    if (line_.size() + 1 + item.size() > 76) {
      lines_.push_back(line_ + " =");
      line_ = "    ";
    }
    line_ += ' ';
    line_ += item;
    return *this;
  }
  LineBuilder& add(int32_t v) { return add(std::to_string(v)); }
  LineBuilder& add(float v) { return add(real_text(v)); }
  LineBuilder& code(int32_t c) { return add(code_text(c)); }
  // Moves the text out, so the builder is used up afterwards. At least one line is added, even for
  // a command without items.
  void finish(std::vector<std::string>& out) {
    for (std::string& l : lines_) out.push_back(std::move(l));
    out.push_back(std::move(line_));
  }

 private:
  std::string line_;
  std::vector<std::string> lines_;
};

// Kinds 2, 3 and 4 map to entries 0, 1 and 2; the clamp keeps other numbers inside the table.
const char* bond_command(int32_t kind) {
  static const char* kNames[] = {"VB", "VBS", "VBR"};
  return kNames[std::clamp(kind - 2, 0, 2)];
}
// Of the kinds a well-formed polyhedron rule can have, only 10 is left for the default.
const char* polyhedron_command(int32_t kind) {
  switch (kind) {
    case 8: return "VEH";
    case 9: return "VEU";
    case 15: return "PFU";
    case 16: return "PF";
    default: return "VE";
  }
}
const char* chain_command(int32_t kind) {
  static const char* kNames[] = {"VD", "VDS", "VDR"};
  return kNames[std::clamp(kind - 12, 0, 2)];
}

}  // namespace

// The values fill the format by position: the number and six values in I3, ns and octant_pattern
// in I5, six more in I3, a0 and a1 in F8.4, start_angle in F7.2. Moving a field means changing the
// format too.
std::string style_block_line(const StyleBlock& k, int number) {
  return fmt_readable("(A,I3,A,6I3,2I5,6I3,2F8.4,F7.2)", {"ATF",
                                                          number,
                                                          "   ",
                                                          k.outline_colour,
                                                          k.outline_thickness,
                                                          k.fill_colour,
                                                          k.fill_pattern,
                                                          k.label_colour,
                                                          k.label_thickness,
                                                          k.ns,
                                                          k.octant_pattern,
                                                          k.inner_colour,
                                                          k.inner_thickness,
                                                          k.n1,
                                                          k.n2,
                                                          k.n3,
                                                          k.n4,
                                                          k.a0,
                                                          k.a1,
                                                          k.start_angle});
}

std::string line_style_line(const LineStyle& l, int number) {
  std::vector<std::string> out;
  LineBuilder b("SKG");
  b.add(number).add(l.colour).add(l.thickness).add(l.iflag).add(l.d).add(l.wst).add(l.winc);
  b.add(l.irep).add(l.l1).add(l.l2).finish(out);
  return out.front();
}

std::string polyhedron_style_line(const PolyhedronStyle& p, int number) {
  std::vector<std::string> out;
  LineBuilder b("SF");
  b.add(number).add(p.cr).add(p.sr).add(p.cs).add(p.ss).add(p.cf).add(p.nf).add(p.dist);
  b.add(p.v1).add(p.v2).add(p.v3).add(p.w).add(p.nz).add(p.ns).finish(out);
  return out.front();
}

// A negative colour stands for one not given; 0 stays as it is. The style comes in by value, so
// the stored one keeps its negative colours.
PolyhedronStyle effective_polyhedron_style(PolyhedronStyle p, int32_t pen) {
  for (int32_t* c : {&p.cr, &p.cs, &p.cf})
    if (*c < 0) *c = pen;
  return p;
}

std::vector<std::string> polyhedron_style_lines(
    const std::array<PolyhedronStyle, kPolyhedronStyles>& styles, int32_t pen) {
  std::vector<std::string> out;
  for (int i = 1; i <= kPolyhedronStyles; ++i) {
    const PolyhedronStyle& p = styles[static_cast<size_t>(i - 1)];
    if (p.draws()) out.push_back(polyhedron_style_line(effective_polyhedron_style(p, pen), i));
  }
  return out;
}

std::vector<std::string> plot_rule_lines(const GroupList& rules) {
  std::vector<std::string> out;
  for (const PlotRule& rule : rules) {
    // This must come before the kind is used: disabled rules have a negative kind, and a body that
    // does not fit its kind would get the wrong command, e.g. a BondRule under kind 7 would come
    // out as VBR.
    if (rule.disabled() || !rule.well_formed()) continue;
    if (const auto* outline = rule.as<OutlineRule>()) {
      LineBuilder("PK")
          .add(outline->from)
          .add(outline->to)
          .add(outline->points)
          .add(outline->line_style.value_or(0))
          .finish(out);
    } else if (const auto* bond = rule.as<BondRule>()) {
      LineBuilder(bond_command(rule.kind))
          .add(bond->u1)
          .add(bond->u2)
          .add(bond->z1)
          .add(bond->z2)
          .add(bond->dmin)
          .add(bond->dmax)
          .add(bond->r)
          .add(bond->colp)
          .finish(out);
    } else if (const auto* label = rule.as<LabelRule>()) {
      LineBuilder b("BA");
      b.add(label->colour).add(label->thickness).add(label->size);
      for (const Label& l : label->labels) b.code(l.code).add(l.xoff).add(l.yoff);
      // The labels are read until an empty answer: ";" gives it.
      b.add(std::string(";")).finish(out);
    } else if (const auto* text = rule.as<TextRule>()) {
      LineBuilder("BT")
          .code(text->c1)
          .code(text->c2)
          .add(text->xoff)
          .add(text->yoff)
          .add(text->height)
          .add(quote_text(text->text))
          .add(text->colour)
          .add(text->thickness)
          .finish(out);
    } else if (const auto* ppfl = rule.as<PpflRule>()) {
      LineBuilder("PPFL")
          .code(ppfl->c1)
          .code(ppfl->c2)
          .code(ppfl->c3)
          .add(ppfl->ra)
          .add(ppfl->w1)
          .add(ppfl->w2)
          .add(ppfl->w3)
          .add(ppfl->r1)
          .add(ppfl->r2)
          .add(ppfl->ns)
          .add(ppfl->colp)
          .finish(out);
    } else if (const auto* polyhedron = rule.as<PolyhedronRule>()) {
      LineBuilder(polyhedron_command(rule.kind))
          .add(polyhedron->u1)
          .add(polyhedron->u2)
          .add(polyhedron->z1)
          .add(polyhedron->z2)
          .add(polyhedron->dmin)
          .add(polyhedron->dmax)
          .add(polyhedron->c1)
          .add(polyhedron->c2)
          .add(polyhedron->dn)
          .add(polyhedron->dx)
          .add(polyhedron->tol)
          .add(polyhedron->ndcb)
          .add(polyhedron->opt)
          .finish(out);
    } else if (const auto* chain = rule.as<ChainRule>()) {
      LineBuilder b(chain_command(rule.kind));
      b.add(chain->r).add(chain->colp).add(chain->x1).add(chain->x2).add(chain->x3);
      // The stored chain ends with 0, which VD appends itself.
      const size_t n = chain->codes.empty() ? 0 : chain->codes.size() - 1;
      // Only the closing 0 is dropped. A 0 inside the chain is a break and is still written: a, b,
      // 0, c, d, 0 gives five items.
      for (size_t i = 0; i < n; ++i) b.code(chain->codes[i]);
      b.finish(out);
    } else if (const auto* polyhedron_codes = rule.as<PolyhedronCodesRule>()) {
      LineBuilder b("PFD");
      b.add(polyhedron_codes->ndcb);
      for (int32_t c : polyhedron_codes->codes) b.code(c);
      b.finish(out);
    }
  }
  return out;
}

// Without line_styles both the SKG and the SF lines are left out; the exclusion list is written
// either way.
std::vector<std::string> plot_list_settings_lines(const DrawingState& d, int32_t pen,
                                                  const StructureDrawing& structure,
                                                  bool line_styles) {
  std::vector<std::string> out;
  for (int i = 0; line_styles && i < kLineStyles; ++i) {
    const LineStyle& l = d.line_styles[static_cast<size_t>(i)];
    if (l.set()) out.push_back(line_style_line(l, i + 1));
  }
  if (line_styles)
    for (std::string& line : polyhedron_style_lines(d.polyhedron_styles, pen))
      out.push_back(std::move(line));
  if (!structure.exclusions.empty()) {
    LineBuilder b("LNP; NP");
    // The list is written flat, zeros included, because its entries belong together in pairs:
    // dropping the 0 of (code, 0) would shift the pairs after it.
    for (int32_t c : structure.exclusions) b.code(c);
    b.finish(out);
  }
  return out;
}

std::vector<std::string> drawing_area_lines(const AreaLines& s) {
  std::vector<std::string> out;
  if (s.field_width != 24.0f || s.field_height != 24.0f || s.border != 1.0f)
    LineBuilder("ZF").add(s.field_width).add(s.field_height).add(s.border).finish(out);
  // The origin is compared with the centre of the field, not with 12: a field 30 wide and 24 high
  // with centre and origin both at 15, 12 gives a ZF line but no UR line.
  if (s.origin_x != s.field_centre_x || s.origin_y != s.field_centre_y)
    LineBuilder("UR").add(s.origin_x).add(s.origin_y).finish(out);
  if (s.f_factor != 1.0f) LineBuilder("F").add(s.f_factor).finish(out);
  if (s.viewing_distance != 60.0f) LineBuilder("H").add(s.viewing_distance).finish(out);
  return out;
}

}  // namespace latix
