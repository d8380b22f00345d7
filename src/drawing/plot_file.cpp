/*
 * Turns a stream of drawing calls into the text of an SVG, EPS, PostScript or HP-GL plot. start()
 * picks the format and empties the buffers, take() receives the calls, and finish() wraps what was
 * collected in a header and trailer. Line segments gather in path_ while pen and thickness stay
 * the same, polygon corners gather in polygon_, and both end up in page_ in drawing order.
 * PostScript and HP-GL move each finished page_ to pages_text_, while SVG and EPS keep only the
 * last picture. A point is converted when it is written, so the origin and height in force at that
 * moment count.
 */
#include "drawing/plot_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "drawing/palette.h"

namespace latix {

namespace {

constexpr float kPointsPerCm = 72.0f / 2.54f;
constexpr float kPlotterUnitsPerCm = 400.0f;  // HP-GL: 0.025 mm

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The size test comes first because the subtraction would wrap for a short s, and substr throws on
// a start beyond the end.
bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

void append_int(std::string& out, long v) {
  // A 64-bit long needs at most 20 characters with its sign, so to_chars cannot run out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A real with at most three decimals, without trailing zeros (rounded in thousandths: this is
// where a large picture spends its time). A float times 1000 is exact in a double, with far
// fewer bits than a double holds, so adding a half cannot round across a whole number: the
// truncation rounds halves away from zero as llround does.
void append_real(std::string& out, float v) {
  // NaN passes through clamp unchanged and has no defined conversion to an integer, so it is
  // replaced first. The clamp then keeps the thousandths near 1e10 at most, which fits both the
  // integer and the buffer.
  if (!std::isfinite(v)) v = 0.0f;
  v = std::clamp(v, -1.0e7f, 1.0e7f);
  const double x = static_cast<double>(v) * 1000.0;
  const auto thousandths = static_cast<uint64_t>(std::fabs(x) + 0.5);
  uint64_t m = thousandths;
  char buf[24];
  char* end = buf + sizeof buf;
  // The text is built backwards from the end of the buffer. For -1.25, thousandths is 1250 and
  // frac 250, which is trimmed to "25"; then come the point, the 1 and the sign.
  char* p = end;
  const auto frac = static_cast<unsigned>(m % 1000);
  m /= 1000;
  if (frac != 0) {
    char digits[3] = {static_cast<char>('0' + frac / 100), static_cast<char>('0' + frac / 10 % 10),
                      static_cast<char>('0' + frac % 10)};
    // frac is not 0 here, so one of the three digits stops the loop before n reaches 0.
    int n = 3;
    while (digits[n - 1] == '0') --n;
    p -= n;
    std::copy(digits, digits + n, p);
    *--p = '.';
  }
  // A do loop, so that a value below 1 still gets its leading 0.
  do {
    *--p = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  // A value that rounds to nothing, such as -0.0004, is written as 0 and not as -0.
  if (x < 0 && thousandths != 0) *--p = '-';
  out.append(p, static_cast<size_t>(end - p));
}

void append_hex_colour(std::string& out, int pen) {
  static constexpr char kHex[] = "0123456789abcdef";
  const uint32_t rgb = kPenRgb[static_cast<size_t>(pen_index(pen))];
  out += '#';
  for (int shift = 20; shift >= 0; shift -= 4) out += kHex[(rgb >> shift) & 15];
}

// The end of an SVG element's attributes: its stroke in a pen and a width in cm (0: the
// thinnest line the viewer draws).
void append_svg_stroke(std::string& out, int pen, float width_cm) {
  // The leading quote closes the attribute value the caller left open, so a caller must end its
  // text inside a quoted value.
  out += "\" stroke=\"";
  append_hex_colour(out, pen);
  if (width_cm > 0) {
    out += "\" stroke-width=\"";
    append_real(out, width_cm);
    out += "\"/>\n";
  } else {
    out += "\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"/>\n";
  }
}

// A page's width and height in whole points.
void append_page_size(std::string& out, float w_cm, float h_cm) {
  // Rounded up so that the box never cuts the picture: 10 cm is 283.46 points and becomes 284.
  append_int(out, static_cast<long>(std::ceil(w_cm * kPointsPerCm)));
  out += ' ';
  append_int(out, static_cast<long>(std::ceil(h_cm * kPointsPerCm)));
}

// HP-GL/2 pens 1..15 in the colours of the palette, declared on every page. The paper is the
// background: the foreground colour 15 (white on the screen's black) draws in black, as on the
// canvas with its background swapped; pen 0 does not draw.
void append_hpgl_pens(std::string& out) {
  out += "NP16;";
  for (int pen = 1; pen < 16; ++pen) {
    const uint32_t rgb = pen == 15 ? kPenRgb[0] : kPenRgb[static_cast<size_t>(pen)];
    out += "PC";
    append_int(out, pen);
    for (int shift = 16; shift >= 0; shift -= 8) {
      out += ',';
      append_int(out, static_cast<long>((rgb >> shift) & 255));
    }
    out += ';';
  }
  out += '\n';
}

// PostScript colour of a pen, mixed with the background by `coverage`.
void append_ps_colour(std::string& out, int pen, float coverage = 1.0f) {
  const uint32_t rgb = kPenRgb[static_cast<size_t>(pen_index(pen))];
  const uint32_t bg = kPenRgb[0];
  for (int shift = 16; shift >= 0; shift -= 8) {
    // Each channel is a weighted mean: 0 over a background of 1 with coverage 0.25 gives 0.75. The
    // result is an opaque colour, so nothing drawn earlier shows through it.
    const float c = static_cast<float>((rgb >> shift) & 255) / 255.0f;
    const float b = static_cast<float>((bg >> shift) & 255) / 255.0f;
    append_real(out, c * coverage + b * (1.0f - coverage));
    out += ' ';
  }
  out += "c ";
}

}  // namespace

// The extension decides, whatever its case, and `plotter` matters only when none is recognised.
// The tails include the dot, so "a.eps" does not match ".ps" and the order of those two tests is
// free.
PlotFormat plot_format_for(std::string_view file_name, bool plotter) {
  const std::string n = lower(file_name);
  if (ends_with(n, ".svg")) return PlotFormat::kSvg;
  if (ends_with(n, ".eps")) return PlotFormat::kEps;
  if (ends_with(n, ".ps")) return PlotFormat::kPostScript;
  if (ends_with(n, ".plt") || ends_with(n, ".hpgl") || ends_with(n, ".hpg"))
    return PlotFormat::kHpgl;
  return plotter ? PlotFormat::kHpgl : PlotFormat::kSvg;
}

// Drops whatever an unfinished file had collected. Origin, extent, pen, thickness and outline flag
// are not reset, so they carry over from earlier calls.
void PlotFileWriter::start(PlotFormat format) {
  format_ = format;
  active_ = true;
  picture_ = false;
  pages_ = 0;
  path_open_ = false;
  path_.clear();
  page_.clear();
  pages_text_.clear();
  polygon_.clear();
  polygon_points_ = 0;
}

void PlotFileWriter::num(std::string& out, float v) const {
  append_real(out, v);
}

// Appends one point in page coordinates. PostScript gets a trailing space because an operator
// follows its operands; for SVG and HP-GL the caller writes whatever separates the points.
void PlotFileWriter::point(std::string& out, float x, float y) {
  const float px = x - origin_x_, py = y - origin_y_;
  switch (format_) {
    case PlotFormat::kSvg:
      num(out, px);
      out += ' ';
      num(out, height() - py);  // y grows downwards in SVG
      break;
    case PlotFormat::kEps:
    case PlotFormat::kPostScript:
      num(out, px);
      out += ' ';
      num(out, py);
      out += ' ';
      break;
    case PlotFormat::kHpgl:
      // 2.5 cm becomes 1000 units. The clamp keeps far-off points within a 32-bit long before
      // rounding.
      append_int(out, std::lround(std::clamp(px * kPlotterUnitsPerCm, -1.0e9f, 1.0e9f)));
      out += ',';
      append_int(out, std::lround(std::clamp(py * kPlotterUnitsPerCm, -1.0e9f, 1.0e9f)));
      break;
  }
}

// Extent and origin are followed even while no file is being written, so a file started later
// finds them in force. Other calls, moves and colours included, are ignored until start(). A call
// without the expected payload changes nothing.
void PlotFileWriter::take(const PrimitiveCall& call) {
  const Point2* p = call.get<Point2>();
  switch (call.kind) {
    case Primitive::kUserExtent:
      if (const Extent* e = call.get<Extent>()) {
        extent_w_ = e->cm_x;
        extent_h_ = e->cm_y;
      }
      return;
    case Primitive::kSetOrigin:
      if (p) {
        // The origin is stored negated because point() subtracts it: after setting (2, 3), the
        // point (1, 1) lands at (3, 4) on the page, and a further shift by (1, 0) moves it to (4,
        // 4).
        origin_x_ = -p->x;
        origin_y_ = -p->y;
      }
      return;
    case Primitive::kShiftOrigin:
      if (p) {
        origin_x_ -= p->x;
        origin_y_ -= p->y;
      }
      return;
    default: break;
  }
  if (!active_) return;
  switch (call.kind) {
    case Primitive::kBeginPicture: begin_picture(); break;
    case Primitive::kEndPicture: flush_path(); break;
    case Primitive::kMoveTo:
      if (p) {
        last_x_ = p->x;
        last_y_ = p->y;
        // A move writes nothing itself; line_to() writes it when a segment follows. Moves without
        // a line leave no trace, and separate strokes of one style can share a path.
        path_at_last_ = false;
      }
      break;
    case Primitive::kDrawTo:
      if (p) line_to(p->x, p->y);
      break;
    case Primitive::kColour:
      // colour_ is what polygons use, pen_colour_ what lines use. A colour call sets both, but a
      // polygon or a new picture changes only the second.
      if (const PenColour* c = call.get<PenColour>()) colour_ = pen_colour_ = pen_index(c->pen);
      break;
    case Primitive::kLineThickness:
      if (const LineThickness* t = call.get<LineThickness>()) thickness_ = t->thickness;
      break;
    case Primitive::kOutlineFlag:
      if (const OutlineFlag* f = call.get<OutlineFlag>()) outline_flag_ = f->flag;
      break;
    case Primitive::kStartPolygon:
      if (p) {
        polygon_.clear();
        polygon_points_ = 0;
        point(polygon_, p->x, p->y);
        polygon_points_ = 1;
        // Copied before the PostScript operator is added, because HP-GL needs the bare first point
        // again to start and close the polygon.
        polygon_first_ = polygon_;
        if (format_ == PlotFormat::kEps || format_ == PlotFormat::kPostScript) polygon_ += "m ";
      }
      break;
    case Primitive::kAddPolygonPoint:
      if (p) {
        // SVG and HP-GL separate the points; PostScript takes the operator after its operands.
        if (format_ == PlotFormat::kSvg) polygon_ += 'L';
        if (format_ == PlotFormat::kHpgl) polygon_ += ',';
        point(polygon_, p->x, p->y);
        if (format_ == PlotFormat::kEps || format_ == PlotFormat::kPostScript) polygon_ += "l ";
        ++polygon_points_;
      }
      break;
    case Primitive::kFillPolygon:
      if (const FillPolygon* f = call.get<FillPolygon>()) fill_polygon(f->pattern);
      break;
    default: break;
  }
}

void PlotFileWriter::begin_picture() {
  // The open path belongs to the previous picture and must reach page_ before end_page() files it.
  flush_path();
  if (picture_) end_page();
  picture_ = true;
  // A new painter draws with the default (black) pen until the next colour.
  pen_colour_ = 0;
  if (format_ == PlotFormat::kSvg || format_ == PlotFormat::kEps) page_.clear();
  page_.reserve(1 << 16);
}

// A finished picture: the multi-page formats keep it, the others drop it (the next begin
// picture erases the page).
void PlotFileWriter::end_page() {
  if (format_ == PlotFormat::kPostScript) {
    pages_text_ += "%%Page: ";
    append_int(pages_text_, pages_ + 1);
    pages_text_ += ' ';
    append_int(pages_text_, pages_ + 1);
    pages_text_ += "\ngsave page\n";
    pages_text_ += page_;
    pages_text_ += "grestore\nshowpage\n";
  } else if (format_ == PlotFormat::kHpgl) {
    // The page advance goes between pages only, so the first page has none before it.
    if (pages_ > 0) pages_text_ += "PG;\n";
    append_hpgl_pens(pages_text_);  // a new page may start with the plotter's own pens
    pages_text_ += page_;
  }
  ++pages_;
  page_.clear();
}

// Adds a segment from the last point to (x, y), opening a path if none is open. The start point is
// written only after a move or in a new path; otherwise the segment continues from the end of the
// one before.
void PlotFileWriter::line_to(float x, float y) {
  if (picture_) {
    const Style style{pen_colour_, thickness_};
    // A path has a single colour and width, so a change of either closes it first.
    if (path_open_ && !(style == path_style_)) flush_path();
    if (!(format_ == PlotFormat::kHpgl && pen_colour_ == 0)) {
      if (!path_open_) {
        path_open_ = true;
        path_at_last_ = false;
        path_style_ = style;
      }
      switch (format_) {
        case PlotFormat::kSvg:
          if (!path_at_last_) {
            path_ += 'M';
            point(path_, last_x_, last_y_);
          }
          path_ += 'L';
          point(path_, x, y);
          break;
        case PlotFormat::kEps:
        case PlotFormat::kPostScript:
          if (!path_at_last_) {
            point(path_, last_x_, last_y_);
            path_ += "m ";
          }
          point(path_, x, y);
          path_ += "l\n";
          break;
        case PlotFormat::kHpgl:
          if (!path_at_last_) {
            path_ += "PU";
            point(path_, last_x_, last_y_);
            path_ += ";\n";
          }
          path_ += "PD";
          point(path_, x, y);
          path_ += ";\n";
          break;
      }
      path_at_last_ = true;
    }
  }
  // The position advances even when nothing was written, outside a picture or with HP-GL pen 0, so
  // the next visible segment starts in the right place.
  last_x_ = x;
  last_y_ = y;
}

void PlotFileWriter::flush_path() {
  if (!path_open_) return;
  path_open_ = false;
  path_at_last_ = false;
  // The width and colour come from the style the path was opened with, as the current pen may
  // already have changed.
  const float w = line_width_cm(path_style_.thickness);
  switch (format_) {
    case PlotFormat::kSvg:
      page_ += "<path d=\"";
      page_ += path_;
      append_svg_stroke(page_, path_style_.colour, w);
      break;
    case PlotFormat::kEps:
    case PlotFormat::kPostScript:
      append_ps_colour(page_, path_style_.colour);
      num(page_, w);
      page_ += " w newpath\n";
      page_ += path_;
      page_ += "stroke\n";
      break;
    case PlotFormat::kHpgl:
      page_ += "SP";
      append_int(page_, path_style_.colour);
      page_ += ";PW";
      num(page_, w * 10.0f);  // millimetres
      page_ += ";\n";
      page_ += path_;
      break;
  }
  path_.clear();
}

// Fill colour: the current colour, or the background for pattern 0 (an erasing polygon);
// outline: the current colour with the outline flag, else the fill colour.
void PlotFileWriter::fill_polygon(int32_t pattern) {
  const int fill = pattern == 0 ? 0 : colour_;
  const int outline = outline_flag_ != 0 ? colour_ : fill;
  // Set before the early return, so lines after a polygon take its outline colour until the next
  // colour call, even if the polygon itself is not written.
  pen_colour_ = outline;
  if (!picture_ || polygon_points_ == 0) return;
  // Lines drawn earlier must come before the polygon in the page, so that it covers them.
  flush_path();
  const float coverage = fill_coverage(pattern);
  const float w = line_width_cm(thickness_);
  switch (format_) {
    case PlotFormat::kSvg:
      page_ += "<path d=\"M";
      page_ += polygon_;
      // Each attribute is left unclosed for the next piece to close, and append_svg_stroke()
      // closes the last one. Partial coverage is real opacity here, so what lies beneath shows
      // through, unlike the mixed colour in PostScript.
      page_ += "Z\" fill=\"";
      if (coverage > 0) {
        append_hex_colour(page_, fill);
        if (coverage < 1) {
          page_ += "\" fill-opacity=\"";
          num(page_, coverage);
        }
        page_ += "\" fill-rule=\"evenodd";
      } else {
        page_ += "none";
      }
      append_svg_stroke(page_, outline, w);
      break;
    case PlotFormat::kEps:
    case PlotFormat::kPostScript:
      page_ += "newpath ";
      page_ += polygon_;
      page_ += "closepath\n";
      if (coverage > 0) {
        // Filling consumes the current path, so it is done inside gsave and grestore; the path is
        // then still there for the stroke.
        page_ += "gsave ";
        append_ps_colour(page_, fill, coverage);
        page_ += "eofill grestore\n";
      }
      append_ps_colour(page_, outline);
      num(page_, w);
      page_ += " w stroke\n";
      break;
    case PlotFormat::kHpgl:
      // Paper cannot be erased: an erasing polygon leaves only its outline (if any).
      if (fill != 0 && coverage > 0) {
        page_ += "SP";
        append_int(page_, fill);
        page_ += ";PU";
        page_ += polygon_first_;
        page_ += ";PM0;PD";
        page_ += polygon_;
        page_ += ";PM2;FT1;FP;\n";
      }
      if (outline != 0) {
        page_ += "SP";
        append_int(page_, outline);
        page_ += ";PU";
        page_ += polygon_first_;
        page_ += ";PD";
        page_ += polygon_;
        // Repeating the first point closes the outline, since the pen would otherwise stop at the
        // last corner.
        page_ += ',';
        page_ += polygon_first_;
        page_ += ";\n";
      }
      break;
  }
}

// Returns the whole document, or an empty string when no file was started or no picture begun.
// Writing stops here, so a second call returns an empty string until start() is called again.
std::string PlotFileWriter::finish() {
  std::string doc;
  if (!active_) return doc;
  active_ = false;
  if (!picture_) return doc;
  flush_path();
  const float w = width(), h = height();
  switch (format_) {
    case PlotFormat::kSvg:
      doc.reserve(page_.size() + 512);
      doc += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
      doc += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
      num(doc, w);
      doc += "cm\" height=\"";
      num(doc, h);
      doc += "cm\" viewBox=\"0 0 ";
      num(doc, w);
      doc += ' ';
      num(doc, h);
      doc += "\">\n<rect width=\"";
      num(doc, w);
      doc += "\" height=\"";
      num(doc, h);
      doc += "\" fill=\"";
      append_hex_colour(doc, 0);
      // The group's fill of none is inherited by line paths, which would otherwise be filled
      // black; polygons state their own fill.
      doc += "\"/>\n<g fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
      doc += page_;
      doc += "</g>\n</svg>\n";
      break;
    case PlotFormat::kEps:
    case PlotFormat::kPostScript: {
      const bool eps = format_ == PlotFormat::kEps;
      // The last picture has no successor to file it, so it is filed here, before the page count
      // is written into the header.
      if (!eps) end_page();
      doc += eps ? "%!PS-Adobe-3.0 EPSF-3.0\n" : "%!PS-Adobe-3.0\n";
      doc += "%%BoundingBox: 0 0 ";
      append_page_size(doc, w, h);
      doc += "\n%%Creator: latix\n%%Pages: ";
      append_int(doc, eps ? 1 : pages_);
      if (!eps) {
        // Pages of the drawing area's size (a printer that cannot take it keeps its own).
        doc += "\n%%DocumentMedia: plot ";
        append_page_size(doc, w, h);
        doc += " 0 () ()";
      }
      doc += "\n%%EndComments\n%%BeginProlog\n";
      doc += "/m {moveto} bind def /l {lineto} bind def /c {setrgbcolor} bind def\n";
      doc += "/w {setlinewidth} bind def\n";
      // Page cm; the background in colour 0.
      doc += "/page {28.3465 28.3465 scale 1 setlinecap 1 setlinejoin ";
      append_ps_colour(doc, 0);
      doc += "0 0 ";
      num(doc, w);
      doc += ' ';
      num(doc, h);
      doc += " rectfill} bind def\n%%EndProlog\n";
      if (eps) {
        doc += "gsave page\n";
        doc += page_;
        doc += "grestore\nshowpage\n";
      } else {
        // A device that does not accept the page size raises an error, which stopped catches;
        // cleartomark then clears the operands left behind. EPS leaves this out, as an embedded
        // picture must not change the page device.
        doc += "%%BeginSetup\nmark { << /PageSize [";
        append_page_size(doc, w, h);
        doc += "] >> setpagedevice } stopped cleartomark\n%%EndSetup\n";
        doc += pages_text_;
        doc += "%%Trailer\n";
      }
      doc += "%%EOF\n";
      break;
    }
    case PlotFormat::kHpgl:
      // Files the last page, so pages_text_ is complete before it is copied.
      end_page();
      doc += "IN;\n";
      doc += pages_text_;
      // Lifts the pen and puts it away after the last page.
      doc += "PU;SP0;\n";
      break;
  }
  page_.clear();
  pages_text_.clear();
  picture_ = false;
  return doc;
}

}  // namespace latix
