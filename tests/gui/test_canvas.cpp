// The 2D plot canvas driven with primitives; results checked on the pixels of the
// painted images, pointer input answered by simulated clicks, export and print files.
#include <QImageReader>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <initializer_list>
#include <vector>

#include "drawing/palette.h"
#include "frontend/qt/event_wait.h"
#include "frontend/qt/latix_2d.h"
#include "gui_test_main.h"

using latix::Point2;
using latix::PointerAnswer;
using latix::Primitive;
using latix::PrimitiveCall;
using latix::qt::CanvasHost;
using latix::qt::CLatix2D;
using latix::qt::WaitLoop;

namespace {

// The 400 x 400 drawing area of the 600 x 400 test canvas starts this far from the left.
constexpr int kLeft = 100;

// The host of a canvas outside a main window: the wait loop, code 2 reported as a line.
class TestHost : public CanvasHost {
 public:
  void end_wait(int code) override { loop.end(code); }
  // Runs the loop until end_wait() is called. Code 2 becomes the line "rdrw" with result 1, while
  // any other code is returned as it is with an empty line. An ordinary end with code 1 therefore
  // also returns 1, and only last_code or the line tells the two apart.
  int read_line(std::string& line) override {
    line.clear();
    last_code = loop.run();
    ++waits;
    if (last_code == 2) {
      line = "rdrw";
      return 1;
    }
    return last_code;
  }
  WaitLoop loop;
  int last_code = -1;
  // Counts finished waits over the whole run, since the host outlives the single tests; a test
  // compares the difference.
  int waits = 0;
};

// Sends one primitive: with its record's defaults, or with the record given.
void send(CLatix2D& c, Primitive kind) {
  PrimitiveCall call(kind);
  c.primitive(call);
}

void send(CLatix2D& c, Primitive kind, latix::Payload payload) {
  PrimitiveCall call(kind, std::move(payload));
  c.primitive(call);
}

// The painter takes a new colour only with a second call (see colourAppliedRule), so tests that
// look at pixels call this twice at the start.
void pen(CLatix2D& c, int n) {
  send(c, Primitive::kColour, latix::PenColour{n});
}

// Sends the first point as the start, the others as added points, then the fill with n. The list
// must not be empty, because its first point is read unconditionally.
void polygon(CLatix2D& c, std::initializer_list<QPointF> points, int n) {
  auto it = points.begin();
  send(c, Primitive::kStartPolygon,
       Point2{static_cast<float>(it->x()), static_cast<float>(it->y())});
  for (++it; it != points.end(); ++it)
    send(c, Primitive::kAddPolygonPoint,
         Point2{static_cast<float>(it->x()), static_cast<float>(it->y())});
  send(c, Primitive::kFillPolygon, latix::FillPolygon{n});
}

// Pointer input as the router sends it: the answer cleared.
PointerAnswer ask_pointer(CLatix2D& c) {
  // The call blocks in the host's wait loop, so whatever ends the wait must be scheduled on a
  // timer beforehand. The answer is written into the call itself and copied out at the end.
  PrimitiveCall call(Primitive::kPointerInput);
  c.primitive(call);
  return *call.get<PointerAnswer>();
}

}  // namespace

// Each test builds its own canvas with make(), sends primitives and compares pixels or state.
// Tests of waiting start timers first and then block in the loop of the shared host.
class CanvasTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<CLatix2D> canvas;
  TestHost host;

  // A shown 600 x 400 canvas with user extent 30 x 20 and a begun picture.
  void make(bool buffered = true) {
    canvas = std::make_unique<CLatix2D>();
    canvas->set_host(&host);
    canvas->set_buffered(buffered);
    canvas->resize(600, 400);
    canvas->show();
    // Showing the canvas brings events of its own; they are handled here so that they do not fall
    // into a wait the test starts later.
    QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
    QCoreApplication::processEvents();
    // On the 400 x 400 area this extent gives 400 / 30 = 13.333 pixels per unit across and 400 /
    // 20 = 20 down.
    send(*canvas, Primitive::kUserExtent, latix::Extent{0, 30, 0, 20});
    send(*canvas, Primitive::kBeginPicture);
  }

 private slots:
  // The canvas holds a pointer to the host, and members are destroyed in reverse order, host
  // first. Dropping the canvas after each test keeps it from outliving its host, and also cancels
  // timers that use it as their context.
  void cleanup() { canvas.reset(); }

  // The drawing area is a square of the shorter side, centred on the canvas: on 600 x 400
  // pixels it starts 100 pixels from the left.
  void pixelMapping() {
    make();
    QCOMPARE(canvas->back_buffer().size(), QSize(600, 400));
    QCOMPARE(canvas->pixel_extent(), QSize(400, 400));
    QCOMPARE(canvas->area_offset(), QPoint(kLeft, 0));
    QVERIFY(qAbs(canvas->scale().x() - 13.333) < 0.001);
    QCOMPARE(canvas->scale().y(), 20.0);
    // Pixel rows count downwards, so the user origin is at the bottom left of the area.
    QCOMPARE(canvas->map(0, 0), QPoint(kLeft, 400));
    QCOMPARE(canvas->map(1, 10), QPoint(kLeft + 13, 200));  // 13.333 cut to 13
    // A tall canvas centres the area vertically.
    canvas->resize(300, 500);
    // Delivers the resize before the next picture begins, so that the picture uses the new size.
    QCoreApplication::processEvents();
    send(*canvas, Primitive::kBeginPicture);
    QCOMPARE(canvas->pixel_extent(), QSize(300, 300));
    // The area is 300 x 300 and (500 - 300) / 2 = 100 rows stay free above it, which puts user y =
    // 0 at row 100 + 300 = 400.
    QCOMPARE(canvas->area_offset(), QPoint(0, 100));
    QCOMPARE(canvas->map(0, 0), QPoint(0, 400));
  }

  void originMapping() {
    make();
    send(*canvas, Primitive::kUserExtent, latix::Extent{0, 40, 0, 40});
    send(*canvas, Primitive::kBeginPicture);
    QCOMPARE(canvas->scale(), QPointF(10, 10));
    send(*canvas, Primitive::kSetOrigin, Point2{-1, -1});
    // Setting (-1, -1) moves points by that much: (2 - 1) * 10 = 10 pixels across and 400 - (3 -
    // 1) * 10 = 380 down.
    QCOMPARE(canvas->map(2, 3), QPoint(kLeft + 10, 380));
    send(*canvas, Primitive::kShiftOrigin, Point2{1, 1});  // origin (1,1) - (1,1) = (0,0)
    QCOMPARE(canvas->map(2, 3), QPoint(kLeft + 20, 370));
  }

  // The shared pen table gives the colours the pens were chosen by.
  void penTableMatchesColourNames() {
    make();
    for (int i = 0; i < latix::kPens; ++i) {
      // A name unknown to Qt would give an invalid colour and fail here too.
      QCOMPARE(canvas->colour(i), QColor(latix::kPenNames[static_cast<size_t>(i)]));
    }
  }

  void colourAppliedRule() {
    make();
    // The first colour primitive after start changes pen and brush, not the painter.
    pen(*canvas, 4);
    QCOMPARE(canvas->pen().color(), QColor("red"));
    // The painter lags one call behind the canvas's own pen; repeating the same colour brings it
    // up to date.
    QCOMPARE(canvas->painter_pen().color(), QColor(Qt::black));
    pen(*canvas, 4);
    QCOMPARE(canvas->painter_pen().color(), QColor("red"));
    // Colours are taken modulo 16.
    pen(*canvas, 18);
    QCOMPARE(canvas->current_colour(), 2);
  }

  void linesOnTheBackBuffer() {
    make();
    pen(*canvas, 4);
    pen(*canvas, 4);
    send(*canvas, Primitive::kMoveTo, Point2{3, 10});
    send(*canvas, Primitive::kDrawTo, Point2{27, 10});  // y = 10 -> pixel row 200
    const QImage& img = canvas->back_buffer();
    // The line runs from 3 * 13.333 = 40 to 27 * 13.333 = 360 pixels into the area, so 200 lies on
    // it and 20 does not.
    QCOMPARE(img.pixelColor(kLeft + 200, 200), QColor("red"));
    QCOMPARE(img.pixelColor(kLeft + 200, 190), QColor("black"));
    QCOMPARE(img.pixelColor(kLeft + 20, 200), QColor("black"));  // before the line's start
    // Buffered: the screen image is not drawn on.
    QVERIFY(canvas->screen_image().pixelColor(kLeft + 200, 200) != QColor("red"));
    send(*canvas, Primitive::kEndPicture);
  }

  void unbufferedDrawing() {
    make(false);
    pen(*canvas, 14);
    pen(*canvas, 14);
    send(*canvas, Primitive::kMoveTo, Point2{0, 5});
    send(*canvas, Primitive::kDrawTo, Point2{30, 5});
    // User y = 5 is row 400 - 5 * 20 = 300. Without buffering the line must be on the screen image
    // at once, with no end of picture sent.
    QCOMPARE(canvas->screen_image().pixelColor(kLeft + 100, 300), QColor("yellow"));
  }

  void polygonFillAndErase() {
    make();
    pen(*canvas, 2);
    pen(*canvas, 2);
    // Square 5..15 x 5..15 -> pixels x 66..199 of the area, y 100..300.
    polygon(*canvas, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}, 1);
    const QColor green("green");
    // One pixel is tested inside the square and one on its left edge, 5 * 13.333 cut to 66, so
    // that fill and outline are told apart in the erasing steps below.
    QCOMPARE(canvas->back_buffer().pixelColor(kLeft + 130, 200), green);
    QCOMPARE(canvas->back_buffer().pixelColor(kLeft + 66, 200), green);  // outline
    // n = 0, outline flag 0: erased completely (fill and outline in colour 0).
    send(*canvas, Primitive::kOutlineFlag, latix::OutlineFlag{0});
    polygon(*canvas, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}, 0);
    QCOMPARE(canvas->back_buffer().pixelColor(kLeft + 130, 200), QColor("black"));
    QCOMPARE(canvas->back_buffer().pixelColor(kLeft + 66, 200), QColor("black"));
    // Again filled, then erased with outline flag 1: the outline stays in the current colour.
    pen(*canvas, 2);
    polygon(*canvas, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}, 1);
    send(*canvas, Primitive::kOutlineFlag, latix::OutlineFlag{1});
    polygon(*canvas, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}, 0);
    QCOMPARE(canvas->back_buffer().pixelColor(kLeft + 130, 200), QColor("black"));
    QCOMPARE(canvas->back_buffer().pixelColor(kLeft + 66, 200), green);
  }

  void brushStyles() {
    make();
    pen(*canvas, 15);
    pen(*canvas, 15);
    // n = 17 -> style 1 (solid): every interior pixel set.
    polygon(*canvas, {{1, 1}, {9, 1}, {9, 9}, {1, 9}}, 17);
    QCOMPARE(canvas->brush().style(), Qt::SolidPattern);
    int white = 0;
    // The square covers about 13 to 120 pixels across the area, so these 60 pixels of row 300 are
    // all interior and none belongs to the outline.
    for (int x = kLeft + 40; x < kLeft + 100; ++x)
      if (canvas->back_buffer().pixelColor(x, 300) == QColor("white")) ++white;
    QCOMPARE(white, 60);
    // n = 9: horizontal lines; some rows filled, some not.
    polygon(*canvas, {{11, 1}, {19, 1}, {19, 9}, {11, 9}}, 9);
    QCOMPARE(canvas->brush().style(), Qt::HorPattern);
    int rows = 0;
    // Column 200 and rows 260 to 339 lie inside the second square, x 146 to 253 and y 220 to 380,
    // so the outline adds no white rows. Only a mixture is asked for, not a spacing of the lines.
    for (int y = 260; y < 340; ++y)
      if (canvas->back_buffer().pixelColor(kLeft + 200, y) == QColor("white")) ++rows;
    QVERIFY(rows > 0 && rows < 80);
    // The odd-even rule: a self-overlapping star leaves its centre empty.
    polygon(*canvas, {{25, 2}, {27, 8}, {22, 4}, {28, 4}, {23, 8}}, 1);
    QCOMPARE(canvas->back_buffer().pixelColor(canvas->map(25, 5)), QColor("black"));
  }

  void backgroundToggle() {
    make();
    canvas->toggle_background();
    QCOMPARE(canvas->colour(0), QColor("white"));
    QCOMPARE(canvas->colour(15), QColor("black"));
    // This pixel and (590, 390) below lie outside the drawing area, which spans columns 100 to
    // 499: the whole canvas takes the new background, not just the area.
    QCOMPARE(canvas->back_buffer().pixelColor(10, 10), QColor("white"));  // shown at once
    send(*canvas, Primitive::kBeginPicture);
    QCOMPARE(canvas->back_buffer().pixelColor(10, 10), QColor("white"));
    QCOMPARE(canvas->back_buffer().pixelColor(590, 390), QColor("white"));
  }

  void cursors() {
    make();
    QVERIFY(canvas->cross_cursor());
    send(*canvas, Primitive::kCursor, latix::Cursor{1.5f});
    QVERIFY(!canvas->cross_cursor());
    send(*canvas, Primitive::kCursor, latix::Cursor{0.7f});
    QVERIFY(canvas->cross_cursor());
  }

  void pointerLeftClick() {
    make();
    // Started before the blocking call, so the click arrives while the canvas waits.
    QTimer::singleShot(20, canvas.get(), [this] {
      QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, QPoint(kLeft + 100, 200));
    });
    const PointerAnswer answer = ask_pointer(*canvas);
    QCOMPARE(answer.key, 32);
    // The area's left offset is taken off first: 100 pixels / 13.333 = 7.5. The answer keeps its
    // fraction, unlike map(), which cuts to whole pixels.
    QVERIFY(qAbs(answer.x - 100.0f / (400.0f / 30.0f)) < 1e-4);
    QVERIFY(qAbs(answer.y - 10.0f) < 1e-4);  // (400 - 200) / 20
    QVERIFY(!canvas->waiting_for_pointer());
  }

  void pointerRightClickCancels() {
    make();
    QTimer::singleShot(20, canvas.get(), [this] {
      QTest::mouseClick(canvas.get(), Qt::RightButton, {}, QPoint(100, 200));
    });
    QSignalSpy spy(canvas.get(), &CLatix2D::interrupt);
    const PointerAnswer answer = ask_pointer(*canvas);
    QCOMPARE(answer.key, 33);
    // The same button has two meanings: during pointer input it only cancels, with key 33, and
    // sends no interrupt.
    QCOMPARE(spy.count(), 0);
    // Without pointer input a right click asks for an interrupt.
    QTest::mouseClick(canvas.get(), Qt::RightButton, {}, QPoint(10, 10));
    QCOMPARE(spy.count(), 1);
  }

  void pointerTypedLinesAreDropped() {
    make();
    // Ends the wait as a typed line would. The canvas must go back to waiting, so the click at 60
    // ms ends a second wait and gives (400 - 100) / 20 = 15.
    QTimer::singleShot(20, canvas.get(), [this] { host.end_wait(1); });
    QTimer::singleShot(60, canvas.get(), [this] {
      QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, QPoint(300, 100));
    });
    const int before = host.waits;
    const PointerAnswer answer = ask_pointer(*canvas);
    QCOMPARE(host.waits - before, 2);
    QCOMPARE(answer.key, 32);
    QVERIFY(qAbs(answer.y - 15.0f) < 1e-4);
  }

  void pointerCancelledByRepaint() {
    make();
    // A repaint from outside during pointer input counts as a cancel, with the same key 33 as a
    // right click, even on a buffered canvas.
    QTimer::singleShot(20, canvas.get(), [this] { canvas->repaint(); });
    const PointerAnswer answer = ask_pointer(*canvas);
    QCOMPARE(answer.key, 33);
  }

  void ownDrawingDoesNotCancelPointerInput() {
    make(false);
    pen(*canvas, 4);
    pen(*canvas, 4);
    send(*canvas, Primitive::kMoveTo, Point2{0, 0});
    send(*canvas, Primitive::kDrawTo, Point2{10, 10});  // schedules a repaint of the screen image
    // The 100 ms leave time for the repaint scheduled by the drawing to arrive during the wait. If
    // it were taken for one from outside, the answer would be 33 before the click came.
    QTimer::singleShot(100, canvas.get(), [this] {
      QTest::mouseClick(canvas.get(), Qt::LeftButton, {}, QPoint(40, 40));
    });
    const PointerAnswer answer = ask_pointer(*canvas);
    QCOMPARE(answer.key, 32);
  }

  void resizeAsksForRedraw() {
    make();
    QTimer::singleShot(20, canvas.get(), [this] { canvas->resize(500, 300); });
    std::string line;
    QCOMPARE(host.read_line(line), 1);
    // The line is checked as well, because a result of 1 alone would also fit an ordinary end of
    // the wait.
    QCOMPARE(line, std::string("rdrw"));
    QCOMPARE(canvas->back_buffer().size(), QSize(500, 300));
  }

  void exposeWithBufferingAsksForNothing() {
    make();
    QTimer::singleShot(10, canvas.get(), [this] { canvas->update(); });
    // Ends the wait if nothing else does. A redraw request would have ended it earlier with code
    // 2, so last_code 1 shows that none came.
    QTimer::singleShot(150, canvas.get(), [this] { host.end_wait(1); });
    std::string line;
    QCOMPARE(host.read_line(line), 1);
    QCOMPARE(host.last_code, 1);
  }

  void exposeWithoutBufferingAsksForRedraw() {
    make(false);
    QTimer::singleShot(10, canvas.get(), [this] { canvas->update(); });
    // A fallback that makes a missing redraw request fail the test rather than hang it. It is
    // normally still pending when the test ends and goes with the canvas.
    QTimer::singleShot(500, canvas.get(), [this] { host.end_wait(1); });
    std::string line;
    host.read_line(line);
    QCOMPARE(host.last_code, 2);
  }

  void exportFiles_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("BMP") << "BMP";
    QTest::newRow("XPM") << "XPM";
    QTest::newRow("PNG") << "PNG";
  }

  void exportFiles() {
    QFETCH(QString, format);
    make();
    QTemporaryDir dir;
    const QString file = dir.filePath("picture." + format.toLower());
    // Only prepares the export: the next picture is drawn at 2000 x 2000 and its end writes the
    // file.
    canvas->start_export(file, format);
    QVERIFY(canvas->exporting());
    send(*canvas, Primitive::kBeginPicture);
    QCOMPARE(canvas->pixel_extent(), QSize(2000, 2000));
    QVERIFY(qAbs(canvas->scale().x() - 2000.0 / 30) < 1e-3);
    QCOMPARE(canvas->scale().y(), 100.0);
    pen(*canvas, 4);
    pen(*canvas, 4);
    polygon(*canvas, {{3, 3}, {12, 3}, {12, 12}, {3, 12}}, 1);
    send(*canvas, Primitive::kEndPicture);
    QVERIFY(!canvas->exporting());
    QImageReader reader(file);
    QImage img = reader.read();
    QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(img.size(), QSize(2000, 2000));
    // The square covers columns 200 to 800 and rows 2000 - 1200 = 800 to 1700, so this pixel is
    // inside and the next one outside. No left offset is added, as the image holds the area alone.
    QCOMPARE(img.pixelColor(500, 1500), QColor("red"));
    QCOMPARE(img.pixelColor(1500, 500), QColor("black"));
    // The screen picture is not drawn on.
    QVERIFY(canvas->back_buffer().pixelColor(100, 300) != QColor("red"));
  }

  // SVG and PDF are drawn by the redraw itself: lines and polygons stay vectors.
  void exportVectorFiles_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("SVG") << "SVG";
    QTest::newRow("PDF") << "PDF";
  }

  void exportVectorFiles() {
    QFETCH(QString, format);
    make();
    QTemporaryDir dir;
    const QString file = dir.filePath("picture." + format.toLower());
    {
      // An earlier file under the same name lets the test see when it is replaced; the block
      // closes it before the export starts.
      QFile old(file);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old");
    }
    canvas->start_export(file, format);
    QVERIFY(canvas->exporting());
    send(*canvas, Primitive::kBeginPicture);
    QCOMPARE(canvas->pixel_extent(), QSize(2000, 2000));
    pen(*canvas, 4);
    pen(*canvas, 4);
    send(*canvas, Primitive::kMoveTo, Point2{1, 1});
    send(*canvas, Primitive::kDrawTo, Point2{10, 15});
    polygon(*canvas, {{3, 3}, {12, 3}, {12, 12}, {3, 12}}, 1);
    QFile during(file);
    QVERIFY(during.open(QIODevice::ReadOnly));
    QCOMPARE(during.readAll(), QByteArray("old"));  // replaced only when complete
    during.close();
    send(*canvas, Primitive::kEndPicture);
    QVERIFY(!canvas->exporting());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (format == "SVG") {
      QVERIFY(bytes.contains("<svg"));
      // Any of these elements will do for the line, since the choice among them is up to Qt's SVG
      // writer.
      QVERIFY(bytes.contains("<polyline") || bytes.contains("<path") || bytes.contains("<line"));
      QVERIFY(bytes.contains("<polygon") || bytes.contains("<path"));
      QVERIFY(!bytes.contains("<image"));
    } else {
      QVERIFY(bytes.startsWith("%PDF"));
      QVERIFY(bytes.size() < 100000);  // vectors, not a 2000 x 2000 image
    }
    // Only the picture itself may remain, with no temporary file beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"picture." + format.toLower()}));
  }

  void exportIntoAMissingFolderFails() {
    make();
    QSignalSpy failed(canvas.get(), &CLatix2D::exportFailed);
    canvas->start_export("/no/such/folder/picture.png", "PNG");
    send(*canvas, Primitive::kBeginPicture);
    send(*canvas, Primitive::kEndPicture);
    QCOMPARE(failed.count(), 1);
    canvas->start_export("/no/such/folder/picture.svg", "SVG");
    // The vector format fails as soon as the export starts, before any picture is sent, whereas
    // the PNG case above is counted after a whole picture.
    QCOMPARE(failed.count(), 2);
    QVERIFY(!canvas->exporting());
  }

  void printToPdf() {
    make();
    QTemporaryDir dir;
    const QString file = dir.filePath("picture.pdf");
    auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    // Read before the printer is moved into the canvas, as the pointer is empty afterwards.
    const int side = std::min(printer->width(), printer->height());  // the page's shorter side
    canvas->start_print(std::move(printer));
    QVERIFY(canvas->printing());
    send(*canvas, Primitive::kBeginPicture);
    QCOMPARE(canvas->pixel_extent(), QSize(side, side));
    pen(*canvas, 4);
    pen(*canvas, 4);
    send(*canvas, Primitive::kMoveTo, Point2{0, 0});
    send(*canvas, Primitive::kDrawTo, Point2{30, 20});
    send(*canvas, Primitive::kEndPicture);
    QVERIFY(!canvas->printing());
    QCOMPARE(canvas->pixel_extent(), QSize(400, 400));  // the screen's again
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY(pdf.size() > 500);
  }

  void unknownCodesIgnored() {
    make();
    // Sent without a payload and cast straight from the number, -1 included; none may leave a mark
    // in the middle of the picture.
    for (int code : {7, 9, 11, 12, 13, 15, 20, 26, 33, 34, 35, 36, 37, 38, -1})
      send(*canvas, static_cast<Primitive>(code));
    QCOMPARE(canvas->back_buffer().pixelColor(300, 200), QColor("black"));
  }

  void resetSurface() {
    make();
    pen(*canvas, 15);
    pen(*canvas, 15);
    polygon(*canvas, {{1, 1}, {9, 1}, {9, 9}, {1, 9}}, 1);
    QVERIFY(canvas->painter_active());
    send(*canvas, Primitive::kDeviceStart);
    QVERIFY(!canvas->painter_active());
    // This pixel was inside the white square, so device start must clear the buffer as well as end
    // the painter.
    QCOMPARE(canvas->back_buffer().pixelColor(kLeft + 60, 300), QColor("black"));
  }
};

// Expands to main(). The class with Q_OBJECT is defined in a source file, so moc's output has to
// be included after it, below.
LATIX_GUI_TEST_MAIN(CanvasTest)
#include "test_canvas.moc"
