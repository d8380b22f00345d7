// The engine with the main window as its front end ("a button click that makes the
// engine run df;rdrw"): the engine runs in the GUI thread and waits in the window's event loop.
#include <QAbstractButton>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/qt/latix_2d.h"
#include "frontend/qt/latix_app.h"
#include "frontend/qt/output_list.h"
#include "frontend/qt/qt_frontend.h"
#include "frontend/qt/view3d.h"
#include "gui_test_main.h"
#include "picture_readers.h"

using latix::qt::CLatixApp;

namespace {

// Runs each step once the engine waits for its next line (one step at a time: a step that opens
// a modal dialog is not interrupted by the next one).
class Steps : public QObject {
 public:
  Steps(CLatixApp& w, std::vector<std::function<void()>> steps) : w_(w), steps_(std::move(steps)) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (busy_ || !w_.waiting()) return;
      if (next_ >= steps_.size()) {
        w_.request_quit();  // the end of the script
        return;
      }
      busy_ = true;
      steps_[next_++]();
      busy_ = false;
    });
    timer_.start();
  }
  size_t done() const { return next_; }

 private:
  CLatixApp& w_;
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
  bool busy_ = false;
  QTimer timer_;
};

// Answers the next message boxes, one button each (by text); keeps their questions.
void answer(const QStringList& buttons, QStringList* questions) {
  if (buttons.isEmpty()) return;
  when_modal<QMessageBox>([buttons, questions](QMessageBox* box) {
    *questions << box->text();
    QAbstractButton* chosen = nullptr;
    for (QAbstractButton* b : box->buttons())
      if (b->text().remove('&') == buttons.first()) chosen = b;
    if (chosen != nullptr) {
      chosen->click();
    } else {
      box->reject();
    }
    answer(buttons.mid(1), questions);
  });
}

// Gives the open file dialog `file` and accepts it (the dialog fills its view asynchronously).
void choose_file(const QString& file) {
  when_modal<QFileDialog>([file](QFileDialog* dialog) {
    auto attempt = std::make_shared<std::function<void(int)>>();
    QPointer<QFileDialog> guard(dialog);
    *attempt = [guard, file, attempt](int tries) {
      if (!guard || !guard->isVisible()) return;
      if (auto* edit = guard->findChild<QLineEdit*>("fileNameEdit")) edit->setText(file);
      if (!guard->selectedFiles().isEmpty()) static_cast<QDialog*>(guard.data())->accept();
      if (guard && guard->isVisible() && tries > 0)
        QTimer::singleShot(20, [attempt, tries] { (*attempt)(tries - 1); });
    };
    (*attempt)(100);
  });
}

// "Drucken ..." with the print dialog's file set to `pdf` and accepted.
void print_into(CLatixApp& w, const QString& pdf) {
  when_modal<QPrintDialog>([pdf](QPrintDialog* d) {
    if (auto* e = d->findChild<QLineEdit*>("filename")) e->setText(pdf);
    d->printer()->setOutputFileName(pdf);
    d->accept();
  });
  w.action("actionPrint")->trigger();
}

struct Session {
  // `opengl` as in AppOptions (1: the placeholder stands for the 3D view); `argument`: the file
  // named on the program's command line.
  explicit Session(int opengl = 0, const QString& argument = {}) {
    latix::qt::AppOptions options;
    options.opengl = opengl;
    w = std::make_unique<CLatixApp>(options);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTest::qWait(30);
    front_end = std::make_unique<latix::qt::QtFrontEnd>(*w);
    w->open_at_start(argument);
    engine =
        std::make_unique<latix::Engine>(*front_end, latix::all_commands(), argument.toStdString());
    w->attach_engine(engine.get());
  }
  // Runs the engine through the steps; true when it ended within the time.
  bool run(std::vector<std::function<void()>> steps) {
    Steps runner(*w, std::move(steps));
    QTimer::singleShot(20000, w.get(), [this] { w->request_quit(); });  // safety net
    engine->run();
    return true;
  }
  void type(const QString& line) {
    w->command_line()->setText(line);
    QTest::keyClick(w->command_line(), Qt::Key_Return);
  }
  std::unique_ptr<CLatixApp> w;
  std::unique_ptr<latix::qt::QtFrontEnd> front_end;
  std::unique_ptr<latix::Engine> engine;
};

// Counts the message boxes that open, refusing each.
struct BoxWatch {
  int boxes = 0;
  QTimer timer;
  BoxWatch() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        ++boxes;
        b->reject();
      }
    });
    timer.start(10);
  }
};

void write_file(const QString& name, const QByteArray& text) {
  QFile f(name);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QVERIFY(f.write(text) == text.size());
}

// Typed lines that draw three atoms as large filled circles.
const QStringList kPicture = {"z 10 10 10 90 90 90",
                              "sy x,y,z",
                              "at 0 0 0 .5 A 1",
                              "at .1 0 0 .5 B 1",
                              "at 0 .2 0 .5 C 1",
                              "aci 1 3",
                              "pk 1 3 24",
                              "bf",
                              "epu"};

// Steps that type `lines`, one a step.
std::vector<std::function<void()>> typing(Session& s, const QStringList& lines) {
  std::vector<std::function<void()>> steps;
  for (const QString& l : lines) steps.push_back([&s, l] { s.type(l); });
  return steps;
}

// Pixels of the canvas's picture that differ from the background.
int drawn_pixels(const CLatixApp& w) {
  const QImage& image = w.canvas()->shown_image();
  const QRgb background = w.canvas()->colour(0).rgb();
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) | 0xff000000u) != background;
  return n;
}

}  // namespace

class EngineWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The questions are compared in the source language, whatever the machine's locale.
  void initTestCase() { QVERIFY(latix::qt::set_language(latix::qt::Language::kEnglish)); }

  void buttonMakesTheEngineRunDfRdrw() {
    latix::qt::AppOptions options;
    options.opengl = 0;
    CLatixApp w(options);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(30);
    latix::qt::QtFrontEnd front_end(w);
    QStringList before_click;
    // Each step runs once the engine waits for its next line.
    QTimer::singleShot(200, &w, [&] {
      QVERIFY(w.waiting());
      before_click = w.output()->lines();
      QTest::mouseClick(w.file_tool_bar()->widgetForAction(w.action("buttonDoubleField")),
                        Qt::LeftButton);
    });
    QTimer::singleShot(600, &w, [&] {
      QVERIFY(w.waiting());
      w.action("actionQuit")->trigger();
    });
    latix::Engine engine(front_end, latix::all_commands());
    QCOMPARE(engine.run(), 0);
    const QStringList lines = w.output()->lines();
    const int echo = lines.indexOf("df;rdrw");
    QVERIFY2(echo >= 0, qPrintable(lines.join('\n')));
    QVERIFY(!before_click.isEmpty());
    QVERIFY2(before_click.last().endsWith(">"), qPrintable(before_click.last()));  // the prompt
    QVERIFY(lines.last().endsWith(">"));  // prompted again after running the line
    qInfo("%s", qPrintable(lines.mid(echo - 1).join('\n')));
  }

  void typedLineReachesTheEngine() {
    latix::qt::AppOptions options;
    options.opengl = 0;
    CLatixApp w(options);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(30);
    latix::qt::QtFrontEnd front_end(w);
    QTimer::singleShot(200, &w, [&] {
      w.command_line()->setText("end");
      QTest::keyClick(w.command_line(), Qt::Key_Return);
    });
    QTimer::singleShot(3000, &w, [&] { w.request_quit(); });  // safety net
    latix::Engine engine(front_end, latix::all_commands());
    QCOMPARE(engine.run(), 0);
    QVERIFY(w.output()->lines().contains("end"));
    QVERIFY(!w.quit_requested());
  }

  // Quitting (menu entry, closing the window) and "New" ask before changed structures are lost;
  // Cancel keeps the program running, Discard goes on, Save writes the file first.
  void changedStructuresAreNotLostSilently() {
    QTemporaryDir dir;
    const QString file = dir.filePath("kept");
    Session s;
    QStringList questions;
    bool still_running = false;
    s.run({
        [&] { s.w->action("actionQuit")->trigger(); },  // nothing changed: no question
    });
    QVERIFY(s.w->quit_requested());

    Session t;
    t.run({
        [&] { t.type("z 5.43 5.43 5.43 90 90 90"); },
        [&] {
          answer({"Cancel"}, &questions);
          t.w->action("actionQuit")->trigger();
        },
        [&] {
          answer({"Cancel"}, &questions);
          t.w->close();
        },
        [&] {
          answer({"Cancel"}, &questions);
          t.w->action("buttonNew")->trigger();
          still_running = t.w->isVisible() && !t.w->quit_requested();
        },
        [&] {
          answer({"Save"}, &questions);
          choose_file(file);
          t.w->action("actionQuit")->trigger();
        },
        [&] { t.w->request_quit(); },  // not reached when the saved program ended
    });
    QCOMPARE(questions, QStringList({"Save the changes?", "Save the changes?", "Save the changes?",
                                     "Save the changes?"}));
    QVERIFY(still_running);
    QVERIFY(!t.w->quit_requested());  // ended by the posted "end" after the save
    QFile saved(file + ".lxf");
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("5.43"));
  }

  // The tool bar's next-entry button loads the entries of the record file one after the other.
  void nextEntryButtonLoadsTheRecordFile() {
    QTemporaryDir dir;
    const QString file = dir.filePath("entries.cff");
    {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(
          " 000    FIRST\n  80      5.00000          5.00000          5.00000         90.000\n"
          "  81     90.000         90.000\n"
          " 120    C 1             0.10000         0.20000         0.30000\n 9900\n"
          " 000    SECOND\n 9900\n");
    }
    Session s;
    auto click = [&s] {
      QTest::mouseClick(s.w->tools_tool_bar()->widgetForAction(s.w->action("buttonLCFF")),
                        Qt::LeftButton);
    };
    int32_t atoms_of_first = 0;
    std::string title_of_first;
    s.run({
        [&] { s.type("open 1 '" + file + "'"); },
        click,
        [&] {
          atoms_of_first = s.engine->current().atom_count;
          title_of_first = s.engine->current().title.substr(0, 9);
        },
        click,
    });
    QCOMPARE(title_of_first, std::string("COL=FIRST"));
    QCOMPARE(atoms_of_first, 3);
    QCOMPARE(s.engine->current().title.substr(0, 10), std::string("COL=SECOND"));
    QCOMPARE(s.engine->current().atom_count, 2);
  }

  // Saved or loaded work is not asked about; typed commands never ask.
  void savedWorkQuitsWithoutQuestion() {
    QTemporaryDir dir;
    Session s;
    BoxWatch watch;
    s.run({
        [&] { s.type("z 4 4 4 90 90 90"); },
        [&] { s.type("putc '" + dir.filePath("a.lxf") + "'"); },
        [&] { s.w->action("actionQuit")->trigger(); },
    });
    QCOMPARE(watch.boxes, 0);
    QVERIFY(s.w->quit_requested());
  }

  // "Laden ..." with data in memory asks whether to replace it: Replace starts both
  // structures afresh before loading, Add loads into them as they are, Cancel does nothing.
  void loadingAskReplaceOrAdd() {
    QTemporaryDir dir;
    const QString file = dir.filePath("second.lxf");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("z 4 4 4 90 90 90\n");
    f.close();
    for (const QString& choice : {QString("Replace"), QString("Add"), QString("Cancel")}) {
      Session s;
      QStringList questions;
      s.run({
          [&] { s.type("ns 2;z 7 7 7 90 90 90;ns 1"); },
          [&] {
            answer(choice == "Replace" ? QStringList{choice, "Discard"} : QStringList{choice},
                   &questions);
            if (choice != "Cancel") choose_file(file);
            s.w->action("actionLoad")->trigger();
          },
      });
      QCOMPARE(questions.value(0), QString("Replace the structures in memory?"));
      const float a1 = s.engine->structures[0].cell.a, a2 = s.engine->structures[1].cell.a;
      if (choice == "Replace") {
        QCOMPARE(questions.value(1), QString("Save the changes?"));
        QCOMPARE(a1, 4.0f);
        QCOMPARE(a2, 1.0f);
      } else if (choice == "Add") {
        QCOMPARE(a1, 4.0f);
        QCOMPARE(a2, 7.0f);
      } else {
        QCOMPARE(a1, 1.0f);
        QCOMPARE(a2, 7.0f);
      }
    }
  }

  // A PDB file chosen with "Laden ..." is refused with one line: none of its records runs (its
  // END ended the program without the save question), Replace does not empty the structures,
  // and the work stays unsaved.
  void loadingAPdbFileIsRefused() {
    QTemporaryDir dir;
    const QString file = dir.filePath("3al1.pdb");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        "HEADER    HYDROLASE\n"
        "CRYST1   42.000   42.000   42.000  90.00  90.00  90.00 P 1           1\n"
        "END\n");
    f.close();
    for (const QString& choice : {QString("Add"), QString("Replace")}) {
      Session s;
      QStringList questions;
      bool running_after_load = false;
      s.run({
          [&] { s.type("z 7 7 7 90 90 90"); },
          [&] {
            answer(choice == "Replace" ? QStringList{choice, "Discard"} : QStringList{choice},
                   &questions);
            choose_file(file);
            s.w->action("actionLoad")->trigger();
          },
          [&] {
            running_after_load = true;
            answer({"Cancel"}, &questions);
            s.w->action("actionQuit")->trigger();
          },
      });
      QVERIFY(running_after_load);
      QCOMPARE(questions.first(), QString("Replace the structures in memory?"));
      QCOMPARE(questions.last(), QString("Save the changes?"));
      QCOMPARE(s.engine->structures[0].cell.a, 7.0f);
    }
  }

  // "New" and "Laden ..." with Replace take the old picture away with the structures.
  void newAndReplaceTakeThePictureAway() {
    QTemporaryDir dir;
    const QString file = dir.filePath("cell.lxf");
    write_file(file, "z 4 4 4 90 90 90\n");
    Session s;
    QStringList questions;
    std::vector<int> pixels;
    auto steps = typing(s, kPicture);
    steps.push_back([&] {
      pixels.push_back(drawn_pixels(*s.w));
      answer({"Discard"}, &questions);
      s.w->action("buttonNew")->trigger();
      pixels.push_back(drawn_pixels(*s.w));
    });
    for (auto& step : typing(s, kPicture)) steps.push_back(step);
    steps.push_back([&] {
      pixels.push_back(drawn_pixels(*s.w));
      answer({"Replace", "Discard"}, &questions);
      choose_file(file);
      s.w->action("actionLoad")->trigger();
    });
    steps.push_back([&] { pixels.push_back(drawn_pixels(*s.w)); });
    s.run(steps);
    QCOMPARE(questions, QStringList({"Save the changes?", "Replace the structures in memory?",
                                     "Save the changes?"}));
    QCOMPARE(pixels.size(), 4u);
    QVERIFY2(pixels[0] > 100 && pixels[2] > 100,
             qPrintable(QString("%1 %2\n").arg(pixels[0]).arg(pixels[2]) +
                        s.w->output()->lines().join('\n')));
    QCOMPARE(pixels[1], 0);
    QCOMPARE(pixels[3], 0);
    QCOMPARE(s.engine->current().cell.a, 4.0f);
  }

  // A structure file that ends in its plot mode is drawn once loaded, from the dialog (which
  // shows every readable kind at first) and from the command line (whose name is the title).
  void loadedStructureFileIsDrawn() {
    QTemporaryDir dir;
    const QString file = dir.filePath("drawn.lxf");
    {
      Session s;
      auto steps = typing(s, kPicture);
      steps.push_back([&] { s.type("putc '" + file + "'"); });
      s.run(steps);
    }
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("BF;ECHO '... epu'"));
    Session s;
    QString filter;
    int pixels = -1;
    s.run({
        [&] {
          when_modal<QFileDialog>([&](QFileDialog* d) { filter = d->selectedNameFilter(); });
          choose_file(file);
          s.w->action("actionLoad")->trigger();
        },
        [&] { pixels = drawn_pixels(*s.w); },
    });
    for (const char* kind : {"*.cif", "*.res", "*.ins", "*.lxf"})
      QVERIFY2(filter.contains(kind), qPrintable(filter));
    QVERIFY2(pixels > 100, qPrintable(QString::number(pixels)));
    QCOMPARE(s.w->windowTitle(), QString("Latix - drawn.lxf"));

    Session started(0, file);
    int at_start = -1;
    QString title;
    started.run({[&] {
      at_start = drawn_pixels(*started.w);
      title = started.w->windowTitle();
    }});
    QVERIFY2(at_start > 100, qPrintable(QString::number(at_start)));
    QCOMPARE(title, QString("Latix - drawn.lxf"));
  }

  // 3D and back keeps the ORTEP mode, and the turn given to the model in 3D turns the view the
  // 2D picture is drawn in.
  void twoDimensionsAgainKeepModeAndTurn() {
    Session s(1);
    auto* placeholder = dynamic_cast<latix::qt::View3DPlaceholder*>(s.w->view3d());
    QVERIFY(placeholder != nullptr);
    latix::qt::Turn turn{};
    std::vector<int> modes;
    latix::Mat3 straight;
    auto steps = typing(s, QStringList(kPicture) << "ortp 1");
    steps.push_back([&] { s.w->action("button3D")->trigger(); });
    steps.push_back([&] {
      modes.push_back(s.engine->settings.ortp);
      placeholder->camera().orbit(0.5, 0.3, false);
      turn = placeholder->camera().turn();
      s.w->action("button2D")->trigger();
    });
    steps.push_back([&] {
      modes.push_back(s.engine->settings.ortp);
      straight = s.engine->model.orientation;
      s.w->action("button3D")->trigger();
    });
    steps.push_back([&] { s.w->action("button2D")->trigger(); });
    steps.push_back([&] { modes.push_back(s.engine->settings.ortp); });
    s.run(steps);
    QCOMPARE(modes, std::vector<int>({-1, 1, 1}));
    // The orientation started as the identity: now it is the turn.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        QVERIFY(qAbs(straight(r, c) - turn[static_cast<size_t>(3 * r + c)]) < 1e-4);
    QVERIFY(qAbs(straight(0, 0) - 1) > 0.1);
    // Nothing turned the second time: the view stayed.
    const latix::Mat3& o = s.engine->model.orientation;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) QVERIFY(qAbs(o(r, c) - straight(r, c)) < 1e-6);
    QVERIFY(s.w->output()->lines().filter(QRegularExpression("^dk 1,.*ortp 1;rdrw$")).size() == 1);
  }

  // END in a command file with unsaved changes asks as "Beenden" does: Cancel goes on at the
  // command line, Save saves and ends, Discard ends.
  void endInACommandFileAsksBeforeChangesAreLost() {
    QTemporaryDir dir;
    const QString script = dir.filePath("ends.lxf"), kept = dir.filePath("kept");
    write_file(script, "echo 'in the file'\nend\necho 'after the end'\n");
    for (const QString& choice : {QString("Cancel"), QString("Save"), QString("Discard")}) {
      Session s;
      QStringList questions;
      bool went_on = false;
      s.run({
          [&] { s.type("z 5.43 5.43 5.43 90 90 90"); },
          [&] {
            answer({choice}, &questions);
            if (choice == "Save") choose_file(kept);
            s.type("get '" + script + "'");
          },
          [&] { went_on = true; },
      });
      QCOMPARE(questions, QStringList({"Save the changes?"}));
      QCOMPARE(went_on, choice == "Cancel");
      QVERIFY(!s.w->output()->lines().contains("after the end"));
      if (choice == "Save") {
        QFile saved(kept + ".lxf");
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("5.43"));
      }
    }
    // Nothing to lose: the file ends the program without a question.
    Session s;
    bool went_on = false;
    BoxWatch watch;
    s.run({[&] { s.type("get '" + script + "'"); }, [&] { went_on = true; }});
    QCOMPARE(watch.boxes, 0);
    QVERIFY(!went_on);
  }

  // The question the engine waits on stands left of the command line.
  void promptStandsBesideTheCommandLine() {
    Session s;
    QStringList prompts;
    s.run({
        [&] {
          prompts << s.w->prompt_label()->text();
          s.type("ns 2");
        },
        [&] { prompts << s.w->prompt_label()->text(); },
    });
    QCOMPARE(prompts, QStringList({"1>", "2>"}));
  }

  // A print to a PDF file and a BMP export write their files even when the redraw draws no
  // picture, and the canvas draws again afterwards.
  void printAndExportFinishAndTheCanvasGoesOn() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf"), bmp = dir.filePath("out.bmp");
    Session s;
    s.run({
        [&] { print_into(*s.w, pdf); },
        [&] {
          choose_file(bmp);
          s.w->action("actionExportBMP")->trigger();
        },
        [&] {},
    });
    QVERIFY(!s.w->canvas()->printing());
    QVERIFY(!s.w->canvas()->exporting());
    QFile p(pdf);
    QVERIFY(p.open(QIODevice::ReadOnly));
    QVERIFY(p.read(5) == "%PDF-");
    QVERIFY(QImage(bmp).width() == latix::qt::kExportSize);
  }

  // A molecule read from a CIF and drawn, then printed through the dialog into a PDF file: the
  // engine's redraw fills the page, centred, with lines; the PNG export of a name typed without
  // suffix gets ".png".
  void moleculePrintedAndExported() {
    REQUIRE_PICTURE_READER("pdftoppm");
    REQUIRE_PICTURE_READER("pdfimages");
    QTemporaryDir dir;
    picture_readers::keep_if_asked(dir);
    const QString pdf = dir.filePath("molecule.pdf");
    Session s;
    s.run({
        [&] { s.type("lcif '" LATIX_SHARED_DATA_DIR "/cif/thpp.cif'"); },
        [&] { s.type("fm;"); },
        [&] { s.type("ortp 1"); },
        [&] { s.type("epu"); },
        [&] { print_into(*s.w, pdf); },
        [&] {
          choose_file(dir.filePath("molecule"));
          s.w->action("actionExportPNG")->trigger();
        },
        [&] {},
    });
    const QString fault = picture_readers::printed_page_fault(pdf);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(QImageReader(dir.filePath("molecule.png")).canRead());
  }
};

LATIX_GUI_TEST_MAIN(EngineWindowTest)
#include "test_engine_window.moc"
