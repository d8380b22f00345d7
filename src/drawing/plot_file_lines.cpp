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
  if (!std::isfinite(v)) return "0.0";
  std::snprintf(buf, sizeof buf, "%.5f", static_cast<double>(v));
  std::string s = buf;
  while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
  // The reader keeps the digits of a number only up to a mantissa of 16777215: more digits
  // go in the exponent form, whose seven digits it reads back exactly.
  uint64_t mantissa = 0;
  for (char c : s)
    if (c >= '0' && c <= '9')
      mantissa = std::min<uint64_t>(mantissa * 10 + static_cast<uint64_t>(c - '0'), 1ull << 40);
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
  void finish(std::vector<std::string>& out) {
    for (std::string& l : lines_) out.push_back(std::move(l));
    out.push_back(std::move(line_));
  }

 private:
  std::string line_;
  std::vector<std::string> lines_;
};

const char* bond_command(int32_t kind) {
  static const char* kNames[] = {"VB", "VBS", "VBR"};
  return kNames[std::clamp(kind - 2, 0, 2)];
}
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

std::string style_block_line(const StyleBlock& k, int number) {
  return fmt_readable("(A,I3,A,6I3,2I5,6I3,2F8.4,F7.2)",
                      {"ATF", number, "   ", k.fr, k.sr, k.fm, k.nm, k.fs, k.ss, k.ns,
                       k.nl,  k.fi,   k.si,  k.n1, k.n2, k.n3, k.n4, k.a0, k.a1, k.z});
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
    if (rule.disabled() || !rule.well_formed()) continue;
    if (const auto* r = rule.as<OutlineRule>()) {
      LineBuilder("PK")
          .add(r->from)
          .add(r->to)
          .add(r->points)
          .add(r->line_style.value_or(0))
          .finish(out);
    } else if (const auto* r = rule.as<BondRule>()) {
      LineBuilder(bond_command(rule.kind))
          .add(r->u1)
          .add(r->u2)
          .add(r->z1)
          .add(r->z2)
          .add(r->dmin)
          .add(r->dmax)
          .add(r->r)
          .add(r->colp)
          .finish(out);
    } else if (const auto* r = rule.as<LabelRule>()) {
      LineBuilder b("BA");
      b.add(r->colour).add(r->thickness).add(r->size);
      for (const Label& l : r->labels) b.code(l.code).add(l.xoff).add(l.yoff);
      // The labels are read until an empty answer: ";" gives it.
      b.add(std::string(";")).finish(out);
    } else if (const auto* r = rule.as<TextRule>()) {
      LineBuilder("BT")
          .code(r->c1)
          .code(r->c2)
          .add(r->xoff)
          .add(r->yoff)
          .add(r->height)
          .add(quote_text(r->text))
          .add(r->colour)
          .add(r->thickness)
          .finish(out);
    } else if (const auto* r = rule.as<PpflRule>()) {
      LineBuilder("PPFL")
          .code(r->c1)
          .code(r->c2)
          .code(r->c3)
          .add(r->ra)
          .add(r->w1)
          .add(r->w2)
          .add(r->w3)
          .add(r->r1)
          .add(r->r2)
          .add(r->ns)
          .add(r->colp)
          .finish(out);
    } else if (const auto* r = rule.as<PolyhedronRule>()) {
      LineBuilder(polyhedron_command(rule.kind))
          .add(r->u1)
          .add(r->u2)
          .add(r->z1)
          .add(r->z2)
          .add(r->dmin)
          .add(r->dmax)
          .add(r->c1)
          .add(r->c2)
          .add(r->dn)
          .add(r->dx)
          .add(r->tol)
          .add(r->ndcb)
          .add(r->opt)
          .finish(out);
    } else if (const auto* r = rule.as<ChainRule>()) {
      LineBuilder b(chain_command(rule.kind));
      b.add(r->r).add(r->colp).add(r->x1).add(r->x2).add(r->x3);
      // The stored chain ends with 0, which VD appends itself.
      const size_t n = r->codes.empty() ? 0 : r->codes.size() - 1;
      for (size_t i = 0; i < n; ++i) b.code(r->codes[i]);
      b.finish(out);
    } else if (const auto* r = rule.as<PolyhedronCodesRule>()) {
      LineBuilder b("PFD");
      b.add(r->ndcb);
      for (int32_t c : r->codes) b.code(c);
      b.finish(out);
    }
  }
  return out;
}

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
    for (int32_t c : structure.exclusions) b.code(c);
    b.finish(out);
  }
  return out;
}

std::vector<std::string> drawing_area_lines(const AreaLines& s) {
  std::vector<std::string> out;
  if (s.field_width != 24.0f || s.field_height != 24.0f || s.border != 1.0f)
    LineBuilder("ZF").add(s.field_width).add(s.field_height).add(s.border).finish(out);
  if (s.origin_x != s.field_centre_x || s.origin_y != s.field_centre_y)
    LineBuilder("UR").add(s.origin_x).add(s.origin_y).finish(out);
  if (s.f_factor != 1.0f) LineBuilder("F").add(s.f_factor).finish(out);
  if (s.viewing_distance != 60.0f) LineBuilder("H").add(s.viewing_distance).finish(out);
  return out;
}

}  // namespace latix
