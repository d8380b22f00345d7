/*
 * Draws the program's small pictures and surface textures in code instead of loading them from
 * image files. The icons are painted with QPainter onto a transparent 16 by 16 pixmap, while the
 * cube picture and the textures are computed pixel by pixel in a QImage. The textures build on a
 * chain of noise helpers: hashed grid values are interpolated, summed over octaves and turned into
 * a blend between two colours. Nothing is cached or random, so each call computes its result anew
 * and equal arguments give the same texture. The functions that return a QPixmap need a running
 * QGuiApplication.
 */
#include "frontend/qt/pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace latix::qt {

namespace {

// Deterministic value noise in [0, 1), periodic with `period` cells so textures tile.
float lattice(int x, int y, int period, uint32_t seed) {
  // The second modulo handles negative coordinates, for which C++ leaves a negative remainder:
  // with period 4, -1 gives -1, then 3.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // 24 bits fit a float's mantissa exactly, so the largest result stays below 1 instead of
  // rounding up to it.
  return static_cast<float>(h & 0xffffff) / 16777216.0f;
}

// Blends the four lattice values around (x, y). The weights 3f²-2f³ are flat at both ends, so no
// creases show along cell borders; a fraction of 0.25 becomes 0.15625.
float smooth_noise(float x, float y, int period, uint32_t seed) {
  // floor, not a plain cast, keeps the fractions in [0, 1) for negative coordinates too.
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
  const float c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Turbulence over octaves; (u, v) in [0, 1) tile.
float turbulence(float u, float v, int base_period, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f;
  // The period doubles together with the frequency, so every octave wraps exactly at u = 1 or v =
  // 1; scaling only one of them would leave a seam. Base 4 with three octaves uses periods 4, 8
  // and 16, and the halving amplitudes keep the sum below 0.5 + 0.25 + 0.125 = 0.875.
  int period = base_period;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * smooth_noise(u * static_cast<float>(period), v * static_cast<float>(period),
                              period, seed + static_cast<uint32_t>(o));
    amp *= 0.5f;
    period *= 2;
  }
  return sum;
}

QColor mix(const QColor& a, const QColor& b, float t) {
  // Callers may overshoot: the wood's sum can reach 0.5 + 0.45 + 0.12 = 1.07, which would push
  // channels past the darker colour. Alpha is not blended; the result is opaque.
  t = std::clamp(t, 0.0f, 1.0f);
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                          a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t);
}

QPixmap blank16() {
  QPixmap p(16, 16);
  // A new QPixmap has undefined content, so it must be filled before anything is painted on it.
  p.fill(Qt::transparent);
  return p;
}

void letters(QPainter& p, const QString& text, const QColor& colour) {
  QFont f("helvetica");
  // A size in pixels keeps two letters inside the 16-pixel square whatever the screen's
  // resolution; points would scale with it.
  f.setPixelSize(10);
  f.setBold(true);
  p.setFont(f);
  p.setPen(colour);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
}

// Leaves its own pen and brush set in the painter, so a caller that draws on top must choose its
// colours afterwards.
void folder(QPainter& p) {
  p.setPen(QColor(120, 90, 0));
  p.setBrush(QColor(240, 200, 60));
  p.drawRect(1, 4, 12, 9);
  p.drawRect(1, 3, 5, 1);
  p.setBrush(QColor(255, 230, 120));
  p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
}

void strokes(QPainter& p, bool pair) {
  // Covers the whole square, so these icons are opaque, with no transparent border.
  p.fillRect(0, 0, 16, 16, Qt::black);
  p.setPen(QPen(Qt::red, 1));
  if (pair) {
    p.drawPolyline(QPolygon({QPoint(1, 12), QPoint(4, 4), QPoint(7, 12)}));
    p.drawPolyline(QPolygon({QPoint(9, 12), QPoint(12, 4), QPoint(15, 12)}));
  } else {
    p.drawPolyline(QPolygon({QPoint(2, 13), QPoint(6, 3), QPoint(10, 11), QPoint(14, 2)}));
  }
}

}  // namespace

QPixmap picture(Picture which) {
  QPixmap pm = blank16();
  QPainter p(&pm);
  switch (which) {
    case Picture::kNew:
      p.setPen(Qt::black);
      p.setBrush(Qt::white);
      p.drawPolygon(
          QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
      p.drawPolyline(QPolygon({QPoint(10, 1), QPoint(10, 4), QPoint(13, 4)}));
      break;
    case Picture::kOpen: folder(p); break;
    case Picture::kSave:
      p.setPen(Qt::black);
      p.setBrush(QColor(40, 60, 160));
      p.drawRect(1, 1, 13, 13);
      p.fillRect(4, 2, 8, 5, Qt::white);
      p.fillRect(5, 10, 6, 4, QColor(180, 180, 180));
      break;
    case Picture::kPrint:
      p.setPen(Qt::black);
      p.setBrush(Qt::white);
      p.drawRect(4, 1, 8, 6);
      p.setBrush(QColor(160, 160, 160));
      // Overlaps the lower edge of the sheet drawn before it, and the second sheet then covers
      // part of this body, so the order makes the paper pass through.
      p.drawRect(1, 6, 14, 6);
      p.setBrush(Qt::white);
      p.drawRect(4, 10, 8, 5);
      break;
    case Picture::kEpu: strokes(p, false); break;
    case Picture::kStpu: strokes(p, true); break;
    case Picture::kZoomBest:
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(Qt::black, 1.5));
      p.setBrush(QColor(200, 230, 255));
      p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
      p.setPen(QPen(QColor(90, 60, 20), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(10, 10), QPointF(14, 14));
      break;
    case Picture::kDoubleField: letters(p, "DF", Qt::black); break;
    case Picture::kHalfField: letters(p, "HF", Qt::black); break;
    case Picture::k2D: letters(p, "2D", Qt::black); break;
    case Picture::k3D: letters(p, "3D", Qt::black); break;
    case Picture::kMolecule:
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(Qt::black, 1.5));
      p.drawLine(4, 4, 12, 6);
      p.drawLine(4, 4, 6, 12);
      p.drawLine(12, 6, 6, 12);
      // The discs come after the lines to hide their ends, and without a pen they get no outline.
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::red);
      for (QPointF c : {QPointF(4, 4), QPointF(12, 6), QPointF(6, 12)}) p.drawEllipse(c, 2.5, 2.5);
      break;
    case Picture::kCell:
    case Picture::kGenerateCell:
      p.setPen(Qt::black);
      // An outlined drawRect reaches one pixel past its width and height, so this square spans 1
      // to 10 across and 5 to 14 down. The joining lines below rely on those corners.
      p.drawRect(1, 5, 9, 9);
      p.drawRect(5, 1, 9, 9);
      p.drawLine(1, 5, 5, 1);
      p.drawLine(10, 5, 14, 1);
      p.drawLine(1, 14, 5, 10);
      p.drawLine(10, 14, 14, 10);
      // Both cell icons share the cube; only this one adds the dots, drawn last so they lie over
      // the edges.
      if (which == Picture::kGenerateCell) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::red);
        p.drawEllipse(QPoint(1, 14), 2, 2);
        p.drawEllipse(QPoint(14, 1), 2, 2);
        p.drawEllipse(QPoint(8, 8), 2, 2);
      }
      break;
    case Picture::kNextEntry:
      folder(p);
      p.setPen(Qt::red);
      p.drawLine(5, 9, 5, 12);
      p.drawLine(5, 12, 7, 12);
      p.drawLine(9, 9, 11, 9);
      p.drawLine(9, 9, 9, 12);
      p.drawLine(9, 12, 11, 12);
      break;
  }
  return pm;
}

QPixmap about_picture() {
  // Four colours: background, cell edges, atoms, bonds.
  QImage img(100, 100, QImage::Format_Indexed8);
  // Pixels of an indexed image hold palette numbers, so the table has to be filled before setPixel
  // uses an index.
  img.setColorCount(4);
  img.setColor(0, qRgb(255, 255, 255));
  img.setColor(1, qRgb(0, 0, 0));
  img.setColor(2, qRgb(200, 0, 0));
  img.setColor(3, qRgb(0, 0, 160));
  img.fill(0);
  auto dot = [&img](int cx, int cy, int r, uint idx) {
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if (x >= 0 && y >= 0 && x < 100 && y < 100 &&
            (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
          img.setPixel(x, y, idx);
  };
  auto line = [&img](int x0, int y0, int x1, int y1, uint idx) {
    // Steps along the longer axis, so the line has no gaps: from (15, 35) to (50, 50) n is 35, and
    // step 7 sets (22, 38). The max(n, 1) below avoids dividing by zero when both ends coincide.
    // Unlike dot, it checks no bounds, so the ends must lie inside the image.
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i) {
      const int x = x0 + (x1 - x0) * i / std::max(n, 1), y = y0 + (y1 - y0) * i / std::max(n, 1);
      img.setPixel(x, y, idx);
    }
  };
  // A cube (the cell) with atoms on its corners and one in the centre.
  const int f[4][2] = {{15, 35}, {65, 35}, {65, 85}, {15, 85}};
  const int b[4][2] = {{35, 15}, {85, 15}, {85, 65}, {35, 65}};
  for (int i = 0; i < 4; ++i) {
    line(f[i][0], f[i][1], f[(i + 1) % 4][0], f[(i + 1) % 4][1], 1);
    line(b[i][0], b[i][1], b[(i + 1) % 4][0], b[(i + 1) % 4][1], 1);
    line(f[i][0], f[i][1], b[i][0], b[i][1], 1);
  }
  for (int i = 0; i < 4; ++i) {
    line(f[i][0], f[i][1], 50, 50, 3);
    line(b[i][0], b[i][1], 50, 50, 3);
  }
  // Atoms are drawn last, over the ends of edges and bonds.
  for (int i = 0; i < 4; ++i) {
    dot(f[i][0], f[i][1], 5, 2);
    dot(b[i][0], b[i][1], 5, 2);
  }
  dot(50, 50, 8, 2);
  return QPixmap::fromImage(img);
}

QImage wood_texture(int variant) {
  QImage img(96, 96, QImage::Format_RGB32);
  const QColor light = variant == 0 ? QColor(214, 170, 110) : QColor(160, 104, 52);
  const QColor dark = variant == 0 ? QColor(168, 118, 62) : QColor(104, 60, 24);
  const uint32_t seed = variant == 0 ? 11u : 29u;
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 96; ++x) {
      const float u = static_cast<float>(x) / 96.0f, v = static_cast<float>(y) / 96.0f;
      // Grain along x: rings in y distorted by noise; periodic in both directions.
      const float distortion = turbulence(u, v, 4, seed, 3);
      // Six whole turns over the height make the top and bottom edges meet; a fractional ring
      // count would show a seam when tiled. The distortion shifts a ring by up to 0.875 * 1.6 =
      // 1.4 turns.
      const float rings = std::sin((v * 6.0f + distortion * 1.6f) * 6.2831853f);
      // One value per column and three rows. The seed offset keeps it apart from the octaves,
      // which use seed to seed + 2.
      const float fibre = lattice(x, y / 3, 96, seed + 7) * 0.12f;
      img.setPixelColor(x, y, mix(light, dark, 0.5f + 0.45f * rings + fibre));
    }
  }
  return img;
}

QImage stone_texture(int variant) {
  QImage img(96, 96, QImage::Format_RGB32);
  const uint32_t seed = 101u + static_cast<uint32_t>(variant) * 17u;
  const QColor base[3] = {QColor(200, 200, 200), QColor(170, 170, 176), QColor(225, 225, 222)};
  const QColor vein[3] = {QColor(120, 120, 120), QColor(90, 90, 100), QColor(150, 150, 150)};
  // Only the colours and the pattern choice use the clamped number; the seed takes the raw one, so
  // variant 5 looks like 2 in colour but has different veins.
  const int v3 = std::clamp(variant, 0, 2);
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 96; ++x) {
      const float u = static_cast<float>(x) / 96.0f, v = static_cast<float>(y) / 96.0f;
      const float t = turbulence(u, v, 4, seed, 4);
      float value;
      if (v3 == 1) {
        value = t;  // granite-like stone
      } else {
        // marble veins
        value = 0.5f + 0.5f * std::sin((u + v + t * 2.0f) * 6.2831853f * 2.0f);
        // The power narrows the sine's broad crests to thin veins: 1 stays 1, but 0.5 falls to
        // about 0.016, almost pure base colour.
        value = std::pow(value, 6.0f);
      }
      img.setPixelColor(x, y, mix(base[v3], vein[v3], value));
    }
  }
  return img;
}

QImage metal_picture() {
  QImage img(154, 77, QImage::Format_RGB32);
  for (int y = 0; y < 77; ++y) {
    // Vertical shading with a highlight band; horizontal brush streaks.
    const float fy = static_cast<float>(y) / 76.0f;
    // Brightest at 0.94 where fy is 0.3, about row 23, falling to roughly 0.59 at the bottom row.
    const float shade = 0.72f + 0.22f * std::cos((fy - 0.3f) * 3.1415926f);
    for (int x = 0; x < 154; ++x) {
      // Dividing only x stretches each noise value into a dash 9 or 3 pixels long and one row
      // high. Subtracting 0.5 centres the streaks, so they brighten and darken alike.
      const float streak =
          (lattice(x / 9, y, 77, 5) - 0.5f) * 0.10f + (lattice(x / 3, y, 77, 9) - 0.5f) * 0.05f;
      // Shade plus streaks can reach 0.94 + 0.075 = 1.015, hence the clamp; the blue channel's
      // extra 6 needs its own limit.
      const int g = std::clamp(static_cast<int>((shade + streak) * 255.0f), 0, 255);
      img.setPixel(x, y, qRgb(g, g, std::min(255, g + 6)));
    }
  }
  return img;
}

}  // namespace latix::qt
