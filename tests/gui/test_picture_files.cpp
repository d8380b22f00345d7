// Every picture file the programs write, opened by a program that reads it: the plot files of
// PXLG / HPGL (EPS, PostScript, SVG, HP-GL), the canvas's exports (PNG, BMP, XPM, SVG, PDF) and
// a print into a PDF file. The picture is of a real crystal: its molecule grown whole (FM), drawn
// with displacement ellipsoids (ORTP 1), labels and the cell outline, bonds hidden by the atoms.
#include <QFileDialog>
#include <QImageReader>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/qt/latix_2d.h"
#include "frontend/script/script_frontend.h"
#include "gui_test_main.h"
#include "picture_readers.h"

using latix::Primitive;
using latix::PrimitiveCall;
using latix::qt::CLatix2D;
using picture_readers::centred;
using picture_readers::describe;
using picture_readers::drawn;
using picture_readers::Reader;
using picture_readers::render;

Q_DECLARE_METATYPE(Reader)

namespace {

// 16 of its 18 atoms carry anisotropic displacements.
const std::string kMolecule = std::string(LATIX_SHARED_DATA_DIR) + "/cif/thpp.cif";

// Runs the engine over `lines` after loading the molecule and preparing its picture; returns
// the primitives it sent to the screen.
std::vector<PrimitiveCall> run_engine(const std::vector<std::string>& lines) {
  std::vector<std::string> all = {"lcif '" + kMolecule + "'", "fm;", "gnzl;", "ortp 1", "bsf 1"};
  all.insert(all.end(), lines.begin(), lines.end());
  latix::ScriptFrontEnd fe(all);
  latix::Engine engine(fe, latix::all_commands());
  engine.run();
  return fe.primitives;
}

// The last picture the engine sends (EPU's), from its begin to its end, after the extent and
// origin it is drawn in.
const std::vector<PrimitiveCall>& molecule_picture() {
  static const std::vector<PrimitiveCall> kPicture = [] {
    std::vector<PrimitiveCall> frame, picture;
    for (const PrimitiveCall& c : run_engine({"epu"})) {
      if (c.kind == Primitive::kUserExtent || c.kind == Primitive::kSetOrigin ||
          c.kind == Primitive::kShiftOrigin)
        frame.push_back(c);
      if (c.kind == Primitive::kBeginPicture) picture = frame;
      if (!picture.empty()) picture.push_back(c);
    }
    return picture;
  }();
  return kPicture;
}

void draw(CLatix2D& canvas, const std::vector<PrimitiveCall>& picture) {
  for (PrimitiveCall c : picture) canvas.primitive(c);
}

// A shown canvas, wider than high (its drawing area a square of its height).
std::unique_ptr<CLatix2D> shown_canvas() {
  auto canvas = std::make_unique<CLatix2D>();
  canvas->set_buffered(true);
  canvas->resize(600, 400);
  canvas->show();
  if (!QTest::qWaitForWindowExposed(canvas.get())) return nullptr;
  QCoreApplication::processEvents();
  return canvas;
}

}  // namespace

class PictureFilesTest : public QObject {
  Q_OBJECT

 private slots:
  // PXLG and HPGL write the molecule; each file's reader draws it, in the middle of the page.
  void plotFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<int>("pages");
    QTest::newRow("EPS") << "mol.eps"
                         << "pxlg"
                         << "pxle" << Reader::kGhostscriptEps << 1;
    QTest::newRow("PostScript") << "mol.ps"
                                << "pxlg"
                                << "pxle" << Reader::kGhostscriptPages << 2;
    QTest::newRow("SVG") << "mol.svg"
                         << "pxlg"
                         << "pxle" << Reader::kRsvg << 1;
    QTest::newRow("HP-GL") << "mol.plt"
                           << "hpgl"
                           << "hend" << Reader::kHp2xx << 2;
  }

  void plotFiles() {
    QFETCH(QString, name);
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(Reader, reader);
    QFETCH(int, pages);
    const char* program = reader == Reader::kRsvg    ? "rsvg-convert"
                          : reader == Reader::kHp2xx ? "hp2xx"
                                                     : "gs";
    REQUIRE_PICTURE_READER(program);
    QTemporaryDir dir;
    picture_readers::keep_if_asked(dir);
    const QString file = dir.filePath(name);
    // Two pictures: the multi-page formats keep both, the others the last.
    run_engine({(open + " '" + file + "'").toStdString(), "epu", "epu", close.toStdString()});
    QString why;
    const QList<QImage> images = render(reader, file, &why);
    QVERIFY2(images.size() == pages, qPrintable(why));
    for (const QImage& image : images) {
      // The background is the corner's colour: black on the screen's colours, paper for HP-GL.
      const picture_readers::Drawn d = drawn(image);
      const QString what = describe(d, image.size()) + "\n" + why;
      QVERIFY2(!image.isNull() && d.pixels > image.width() * image.height() / 200,
               qPrintable(what));
      QVERIFY2(centred(d.box, image.rect()), qPrintable(what));
      QVERIFY2(d.box.width() > image.width() / 3, qPrintable(what));
    }
  }

  // The canvas's exports: images read by Qt, SVG by rsvg-convert, PDF by pdftoppm.
  void canvasExports_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("program");
    for (const char* f : {"PNG", "BMP", "XPM"}) QTest::newRow(f) << f << "";
    QTest::newRow("SVG") << "SVG"
                         << "rsvg-convert";
    QTest::newRow("PDF") << "PDF"
                         << "pdftoppm";
  }

  void canvasExports() {
    QFETCH(QString, format);
    QFETCH(QString, program);
    if (!program.isEmpty()) REQUIRE_PICTURE_READER(program);
    auto canvas = shown_canvas();
    QVERIFY(canvas);
    QTemporaryDir dir;
    picture_readers::keep_if_asked(dir);
    const QString file = dir.filePath("mol." + format.toLower());
    canvas->start_export(file, format);
    draw(*canvas, molecule_picture());
    QVERIFY(!canvas->exporting());
    QImage image;
    QString why;
    if (program.isEmpty()) {
      QImageReader r(file);
      image = r.read();
      why = r.errorString();
    } else {
      const QList<QImage> pages =
          render(format == "SVG" ? Reader::kRsvg : Reader::kPdftoppm, file, &why);
      if (pages.size() == 1) image = pages.first();
    }
    QVERIFY2(!image.isNull(), qPrintable(why));
    const picture_readers::Drawn d = drawn(image, qRgb(0, 0, 0));
    const QString what = describe(d, image.size());
    QVERIFY2(d.pixels > image.width() * image.height() / 200, qPrintable(what));
    QVERIFY2(centred(d.box, image.rect()), qPrintable(what));
  }

  // "Datei > Export > PNG" adds the suffix to a name typed without one.
  void exportedPngNameGetsItsSuffix() {
    auto canvas = shown_canvas();
    QVERIFY(canvas);
    QTemporaryDir dir;
    when_modal<QFileDialog>([&](QFileDialog* d) {
      d->selectFile(dir.filePath("molecule"));
      static_cast<QDialog*>(d)->accept();
    });
    canvas->exportPNG();
    QVERIFY(canvas->exporting());
    draw(*canvas, molecule_picture());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"molecule.png"});
    QVERIFY(!QImageReader(dir.filePath("molecule.png")).read().isNull());
    QCOMPARE(latix::qt::with_default_suffix("a.b/molecule", "png"), QString("a.b/molecule.png"));
    QCOMPARE(latix::qt::with_default_suffix("mol.PNG", "png"), QString("mol.PNG"));
  }

  // A print into a PDF file: the picture fills the page's width, centred, as vector drawing -
  // whether the engine's redraw draws it or (no redraw came) the canvas draws its last picture.
  void printToPdf_data() {
    QTest::addColumn<bool>("redraw");
    QTest::newRow("redraw") << true;
    QTest::newRow("last picture") << false;
  }

  void printToPdf() {
    QFETCH(bool, redraw);
    REQUIRE_PICTURE_READER("pdftoppm");
    REQUIRE_PICTURE_READER("pdfimages");
    auto canvas = shown_canvas();
    QVERIFY(canvas);
    draw(*canvas, molecule_picture());
    const QSize screen_extent = canvas->pixel_extent();
    QTemporaryDir dir;
    picture_readers::keep_if_asked(dir);
    const QString file = dir.filePath("print.pdf");
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    canvas->start_print(std::move(printer));
    if (redraw) {
      draw(*canvas, molecule_picture());
    } else {
      canvas->finish_output();
    }
    QVERIFY(!canvas->printing());
    // The screen keeps its own extent for what comes next.
    QCOMPARE(canvas->pixel_extent(), screen_extent);

    const QString fault = picture_readers::printed_page_fault(file);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(QFileInfo(file).size() < 400000);
  }
};

LATIX_GUI_TEST_MAIN(PictureFilesTest)
#include "test_picture_files.moc"
