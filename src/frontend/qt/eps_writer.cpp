/*
 * Turns an OpenGL feedback buffer into the text of an EPS picture. collect walks the buffer once
 * and notes where each point, line and polygon starts and how deep it lies; write_eps sorts these
 * notes farthest first, so that nearer shapes paint over farther ones, then writes prologue,
 * background and shapes. The notes are indexes, not copies, so the writers read the buffer a
 * second time and depend on the bounds that collect has checked. Smooth triangles are left to the
 * PostScript interpreter, while colour steps of lines are worked out here.
 */
#include "frontend/qt/eps_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace latix::qt {

namespace {

constexpr double kThreshold = 0.1;        // colour difference that splits a gouraud triangle
constexpr double kLineStepFactor = 0.06;  // colour steps per pixel and unit colour change

// The procedures: bd, triangle, computediff1, computediff3, middlecolor and gouraudtriangle.
// Recursive ones keep their values in a dictionary of their own.
constexpr const char* kProcedures[] = {
    "/bd { bind def } bind def",
    "/triangle { aload pop setrgbcolor /tc exch def newpath tc 0 get tc 3 get moveto",
    "  tc 1 get tc 4 get lineto tc 2 get tc 5 get lineto closepath fill } bd",
    "/computediff1 { 3 dict begin /c exch def /b exch def /a exch def",
    "  a b sub abs threshold ge a c sub abs threshold ge or b c sub abs threshold ge or end } bd",
    "/computediff3 { 3 dict begin /z exch def /y exch def /x exch def",
    "  x 0 get y 0 get z 0 get computediff1 { true } {",
    "  x 1 get y 1 get z 1 get computediff1 { true } {",
    "  x 2 get y 2 get z 2 get computediff1 } ifelse } ifelse end } bd",
    "/middlecolor { 2 dict begin /q exch def /p exch def [ p 0 get q 0 get add 2 div",
    "  p 1 get q 1 get add 2 div p 2 get q 2 get add 2 div ] end } bd",
    "/gouraudtriangle { 16 dict begin /c3 exch def /c2 exch def /c1 exch def /t exch def",
    "  c1 c2 c3 computediff3 {",
    "    /c12 c1 c2 middlecolor def /c23 c2 c3 middlecolor def /c31 c3 c1 middlecolor def",
    "    /x12 t 0 get t 1 get add 2 div def /y12 t 3 get t 4 get add 2 div def",
    "    /x23 t 1 get t 2 get add 2 div def /y23 t 4 get t 5 get add 2 div def",
    "    /x31 t 2 get t 0 get add 2 div def /y31 t 5 get t 3 get add 2 div def",
    "    [ t 0 get x12 x31 t 3 get y12 y31 ] c1 c12 c31 gouraudtriangle",
    "    [ x12 t 1 get x23 y12 t 4 get y23 ] c12 c2 c23 gouraudtriangle",
    "    [ x31 x23 t 2 get y31 y23 t 5 get ] c31 c23 c3 gouraudtriangle",
    "    [ x12 x23 x31 y12 y23 y31 ] c12 c23 c31 gouraudtriangle",
    "  } {",
    "    t [ c1 0 get c2 0 get add c3 0 get add 3 div c1 1 get c2 1 get add c3 1 get add 3 div",
    "    c1 2 get c2 2 get add c3 2 get add 3 div ] triangle",
    "  } ifelse end } bd",
};
// A lost comma would join two neighbouring literals into one entry; the count then falls short and
// the build stops.
static_assert(std::size(kProcedures) == 25);

// Appends to a string it does not own, which must outlive it. line() copies text as it is, so a
// single % stays; f() needs %% for each % in the output.
class Out {
 public:
  explicit Out(std::string& s) : s_(s) {}
  void line(const char* text) {
    s_ += text;
    s_ += '\n';
  }
  __attribute__((format(printf, 2, 3))) void f(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the full length even when it cut the text, so the count is capped at the
    // 511 characters the buffer holds; an error (negative) appends nothing.
    if (n > 0) s_.append(buffer, static_cast<size_t>(std::min<int>(n, sizeof buffer - 1)));
  }

 private:
  std::string& s_;
};

struct Vertex {
  double x, y, z, r, g, b;
};

Vertex vertex(const float* v) {
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

struct Item {
  size_t at;     // index of the token in the buffer
  double depth;  // z of the point, mean z of the line or polygon
};

void write_point(Out& out, const float* data, double radius) {
  const Vertex v = vertex(data);
  out.f("%g %g %g setrgbcolor\n", v.r, v.g, v.b);
  out.f("%g %g %g 0 360 arc fill\n\n", v.x, v.y, radius);
}

// A line of one colour is a single stroke. Otherwise the colour changes in steps, the first and
// last half a step in from the ends: black to white over 100 pixels gives 1 * 100 * 0.06 = 6
// steps, with breaks at 8.3, 25 and so on to 91.7, hence seven strokes.
void write_line(Out& out, const float* data) {
  const Vertex a = vertex(data), b = vertex(data + kFeedbackVertex);
  const double dr = b.r - a.r, dg = b.g - a.g, db = b.b - a.b;
  const double dx = b.x - a.x, dy = b.y - a.y;
  long steps = 0;
  double x = 0, y = 0, r = 0, g = 0, bl = 0, sx = 0, sy = 0, sr = 0, sg = 0, sb = 0;
  if (dr != 0 || dg != 0 || db != 0) {
    const double colour = std::max({std::fabs(dr), std::fabs(dg), std::fabs(db)});
    const double n = std::max(1.0, colour * std::sqrt(dx * dx + dy * dy) * kLineStepFactor);
    // An infinite n falls back to one step, and the cap bounds both the cast and the output. steps
    // is at least 1 here, so the divisions below are defined.
    steps = std::isfinite(n) ? static_cast<long>(std::min(n, 1e6)) : 1;
    sx = dx / steps, sy = dy / steps, sr = dr / steps, sg = dg / steps, sb = db / steps;
    x = a.x - sx / 2, y = a.y - sy / 2;
    r = a.r - sr / 2, g = a.g - sg / 2, bl = a.b - sb / 2;
  }
  out.f("%g %g %g setrgbcolor\n", a.r, a.g, a.b);
  out.f("%g %g moveto\n", a.x, a.y);
  for (long i = 0; i < steps; ++i) {
    x += sx, y += sy, r += sr, g += sg, bl += sb;
    out.f("%g %g lineto stroke\n", x, y);
    out.f("%g %g %g setrgbcolor\n", r, g, bl);
    out.f("%g %g moveto\n", x, y);
  }
  out.f("%g %g lineto stroke\n", b.x, b.y);
}

// Exactly equal colours give one filled path. Otherwise the polygon becomes a fan around its first
// vertex, which covers it only if it is convex: four vertices give the triangles 0 1 2 and 0 2 3,
// and fewer than three give nothing.
void write_polygon(Out& out, const float* data, size_t n) {
  if (n == 0) return;
  const Vertex first = vertex(data);
  bool flat = true;
  for (size_t i = 1; i < n && flat; ++i) {
    const Vertex v = vertex(data + i * kFeedbackVertex);
    flat = v.r == first.r && v.g == first.g && v.b == first.b;
  }
  if (flat) {
    out.line("newpath");
    out.f("%g %g %g setrgbcolor\n", first.r, first.g, first.b);
    out.f("%g %g moveto\n", first.x, first.y);
    for (size_t i = 1; i < n; ++i) {
      const Vertex v = vertex(data + i * kFeedbackVertex);
      out.f("%g %g lineto\n", v.x, v.y);
    }
    out.line("closepath fill\n");
    return;
  }
  for (size_t i = 1; i + 1 < n; ++i) {
    const Vertex b = vertex(data + i * kFeedbackVertex);
    const Vertex c = vertex(data + (i + 1) * kFeedbackVertex);
    // The three x come before the three y, since the procedures read x at indexes 0 to 2 and y at
    // 3 to 5.
    out.f("[%g %g %g %g %g %g]", first.x, b.x, c.x, first.y, b.y, c.y);
    out.f(" [%g %g %g] [%g %g %g] [%g %g %g] gouraudtriangle\n", first.r, first.g, first.b, b.r,
          b.g, b.b, c.r, c.g, c.b);
  }
}

double mean_depth(const float* data, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += data[i * kFeedbackVertex + 2];
  return n == 0 ? 0 : sum / static_cast<double>(n);
}

// One walk over the buffer: the drawable primitives with their depths, the skipped tokens.
void collect(std::span<const float> buffer, std::vector<Item>& items, EpsResult& result) {
  const size_t size = buffer.size();
  size_t i = 0;
  // i is below size whenever this is called, so the subtraction cannot wrap.
  auto fits = [&](size_t floats) { return floats <= size - i; };
  while (i < size) {
    const float token = buffer[i];
    if (token == kPointToken) {
      // Leaving the loop with i still on this token is what marks the result as truncated below.
      if (!fits(1 + kFeedbackVertex)) break;
      items.push_back({i, buffer[i + 3]});
      i += 1 + kFeedbackVertex;
    } else if (token == kLineToken || token == kLineResetToken) {
      if (!fits(1 + 2 * kFeedbackVertex)) break;
      items.push_back({i, (double{buffer[i + 3]} + buffer[i + 3 + kFeedbackVertex]) / 2});
      i += 1 + 2 * kFeedbackVertex;
    } else if (token == kPolygonToken) {
      if (!fits(2)) break;
      const float count = buffer[i + 1];
      // The negated test also rejects NaN. Bounding the count before the cast keeps the conversion
      // defined.
      if (!(count >= 0) || count > static_cast<float>(size)) break;
      const auto n = static_cast<size_t>(count);
      if (!fits(2 + n * kFeedbackVertex)) break;
      items.push_back({i, mean_depth(&buffer[i + 2], n)});
      i += 2 + n * kFeedbackVertex;
    } else if (token == kBitmapToken || token == kDrawPixelToken || token == kCopyPixelToken) {
      result.skipped.push_back(static_cast<int>(token));
      if (!fits(1 + kFeedbackVertex)) break;
      i += 1 + kFeedbackVertex;
    } else if (token == kPassThroughToken) {
      result.skipped.push_back(static_cast<int>(token));
      i += 2;
    } else {
      // An unknown value: its length is unknown, so nothing after it can be read.
      result.skipped.push_back(
          std::isfinite(token) && std::fabs(token) < 2e9f ? static_cast<int>(token) : -1);
      result.truncated = true;
      return;
    }
  }
  if (i < size) result.truncated = true;
}

}  // namespace

EpsResult write_eps(std::span<const float> feedback, const EpsFrame& frame) {
  EpsResult result;
  std::vector<Item> items;
  collect(feedback, items, result);
  // Stable, so primitives of equal depth keep their buffer order and the later one paints over the
  // earlier.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.depth > b.depth; });

  std::string& text = result.text;
  text.reserve(items.size() * 120 + 4096);
  Out out(text);
  const auto& vp = frame.viewport;
  out.line("%!PS-Adobe-2.0 EPSF-2.0");
  out.line("%%Creator: rendereps (using OpenGL feedback)");
  out.f("%%%%BoundingBox: %g %g %g %g\n", vp[0], vp[1], vp[2], vp[3]);
  out.line("%%EndComments");
  out.line("");
  out.line("gsave");
  out.line("");
  out.line("% the gouraudtriangle PostScript fragement below is free");
  // Must be defined before the first gouraudtriangle call, as computediff1 looks it up when it
  // runs.
  out.f("/threshold %g def\n", kThreshold);
  for (const char* line : kProcedures) out.line(line);
  out.line("");
  out.f("%g setlinewidth\n", frame.line_width);
  out.f("%g %g %g setrgbcolor\n", frame.clear[0], frame.clear[1], frame.clear[2]);
  out.f("%g %g %g %g rectfill\n\n", vp[0], vp[1], vp[2], vp[3]);

  const double radius = frame.point_size / 2.0;
  for (const Item& item : items) {
    const float* at = &feedback[item.at];
    if (*at == kPointToken) {
      write_point(out, at + 1, radius);
    } else if (*at == kPolygonToken) {
      write_polygon(out, at + 2, static_cast<size_t>(at[1]));
    } else {
      // collect stores only points, lines and polygons, so this is one of the two line tokens.
      write_line(out, at + 1);
    }
  }
  result.primitives = static_cast<int>(items.size());
  out.line("grestore\n");
  out.line("%Add `showpage' to the end of this file to be able to print to a printer.");
  return result;
}

}  // namespace latix::qt
