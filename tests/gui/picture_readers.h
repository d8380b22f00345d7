// Picture files opened by the programs that read them: Ghostscript for PostScript, rsvg-convert
// for SVG, pdftoppm for PDF, hp2xx for HP-GL. Each renders the file into a PNG, which Qt reads
// back; the test then looks at where the drawing landed.
//
// A reader that is not on PATH skips the test with a message, or fails it when
// LATIX_REQUIRE_PICTURE_READERS=1 (as scripts/test sets it).
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>

#define REQUIRE_PICTURE_READER(program)                                                            \
  do {                                                                                             \
    if (QStandardPaths::findExecutable(program).isEmpty()) {                                       \
      const QString missing =                                                                      \
          QString("%1 is not on PATH: the picture check is skipped").arg(program);                 \
      if (qEnvironmentVariable("LATIX_REQUIRE_PICTURE_READERS") == "1")                            \
        QFAIL(qPrintable(QString(program) + " is not on PATH (LATIX_REQUIRE_PICTURE_READERS=1)")); \
      QSKIP(qPrintable(missing));                                                                  \
    }                                                                                              \
  } while (false)

namespace picture_readers {

// LATIX_KEEP_PICTURES=1 keeps the files and their renderings for a look (the folder is logged).
inline void keep_if_asked(QTemporaryDir& dir) {
  if (qEnvironmentVariable("LATIX_KEEP_PICTURES") != "1") return;
  dir.setAutoRemove(false);
  qInfo("pictures kept in %s", qPrintable(dir.path()));
}

struct Run {
  int exit_code = -1;
  QString output;  // standard output and error together
};

// Runs a reader to its end (at most a minute).
inline Run run(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, arguments);
  Run r;
  if (!p.waitForStarted(10000)) {
    r.output = program + " did not start";
    return r;
  }
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    r.output = program + " did not finish within a minute";
    return r;
  }
  r.output = QString::fromLocal8Bit(p.readAll());
  r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

// The pages of `file` rendered as PNG files beside it by the reader of its kind, read back by
// Qt. A reader that fails leaves no page and its messages in `why`.
enum class Reader { kGhostscriptEps, kGhostscriptPages, kRsvg, kPdftoppm, kHp2xx };

inline QList<QImage> render(Reader reader, const QString& file, QString* why) {
  const QString stem = file + "-page";
  Run r;
  switch (reader) {
    case Reader::kGhostscriptEps:  // an embedded EPS: the page is its bounding box
    case Reader::kGhostscriptPages: {
      QStringList args{"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r72"};
      if (reader == Reader::kGhostscriptEps) args << "-dEPSCrop";
      r = run("gs", args << "-sOutputFile=" + stem + "-%d.png" << file);
      // Ghostscript may report a PostScript error and still exit with 0.
      if (r.exit_code == 0 && (r.output.contains("Error") || r.output.contains("Unrecoverable")))
        r.exit_code = 1;
      break;
    }
    case Reader::kRsvg: r = run("rsvg-convert", {"-o", stem + "-1.png", file}); break;
    case Reader::kPdftoppm: r = run("pdftoppm", {"-png", "-r", "50", file, stem}); break;
    case Reader::kHp2xx:
      r = run("hp2xx", {"-q", "-m", "png", "-f", stem + "-1.png", file});
      // hp2xx replaces what it cannot take (a pen number, a command) and goes on.
      if (r.exit_code == 0 && (r.output.contains("Illegal") || r.output.contains("nknown")))
        r.exit_code = 1;
      break;
  }
  if (why != nullptr)
    *why =
        QString("%1 (exit %2): %3").arg(QFileInfo(file).fileName()).arg(r.exit_code).arg(r.output);
  QList<QImage> pages;
  if (r.exit_code != 0) return pages;
  // Page files: stem-1.png, stem-2.png ... (pdftoppm pads the number to the page count's width).
  QDir dir = QFileInfo(file).dir();
  QStringList names =
      dir.entryList({QFileInfo(stem).fileName() + "-*.png"}, QDir::Files, QDir::Name);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  for (const QString& name : names) pages << QImage(dir.filePath(name), "PNG");
  return pages;
}

// Where the drawing is: the pixels that differ from the background colour (the colour of the
// image's corner unless given).
struct Drawn {
  qint64 pixels = 0;  // pixels that differ from the background
  QRect box;          // their bounding box
};

inline Drawn drawn(const QImage& image, QRgb background) {
  Drawn d;
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  int left = img.width(), top = img.height(), right = -1, bottom = -1;
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = row[x] | 0xff000000u;
      if (c == (background | 0xff000000u)) continue;
      ++d.pixels;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right >= 0) d.box = QRect(QPoint(left, top), QPoint(right, bottom));
  return d;
}

inline Drawn drawn(const QImage& image) {
  return drawn(image, image.isNull() ? 0 : image.pixel(0, 0));
}

// True when the box's centre lies in the middle half of `area` both ways.
inline bool centred(const QRect& box, const QRect& area) {
  const QPointF c = QRectF(box).center(), m = QRectF(area).center();
  return std::abs(c.x() - m.x()) < area.width() / 4.0 &&
         std::abs(c.y() - m.y()) < area.height() / 4.0;
}

inline QString describe(const Drawn& d, const QSize& size) {
  return QString("%1 drawn pixels in %2x%3+%4+%5 of %6x%7")
      .arg(d.pixels)
      .arg(d.box.width())
      .arg(d.box.height())
      .arg(d.box.x())
      .arg(d.box.y())
      .arg(size.width())
      .arg(size.height());
}

// What is wrong with a print into a PDF file of a picture on the screen's colours, or an empty
// text: it must be one page whose drawing area (black) is a square across the page's width in
// its middle, holding a drawing in its middle, drawn as vectors (no image in the file).
inline QString printed_page_fault(const QString& pdf) {
  QString why;
  const QList<QImage> pages = render(Reader::kPdftoppm, pdf, &why);
  if (pages.size() != 1) return why;
  const QImage& page = pages.first();
  const Drawn area = drawn(page, qRgb(255, 255, 255));
  if (!centred(area.box, page.rect()) || area.box.width() <= page.width() * 8 / 10)
    return "drawing area: " + describe(area, page.size());
  const Drawn drawing = drawn(page.copy(area.box), qRgb(0, 0, 0));
  if (drawing.pixels <= 1000 || !centred(drawing.box, QRect(QPoint(), area.box.size())))
    return "drawing: " + describe(drawing, area.box.size());
  // pdfimages lists two header lines and a line per image.
  const QStringList images =
      run("pdfimages", {"-list", pdf}).output.split('\n', Qt::SkipEmptyParts);
  if (images.size() != 2) return "images: " + images.join('\n');
  return {};
}

}  // namespace picture_readers
