// The main window and the Qt side of the bridge, driven through the real
// widgets on the offscreen platform.
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>
#include <functional>
#include <memory>
#include <set>

#include "frontend/qt/latix_2d.h"
#include "frontend/qt/latix_app.h"
#include "frontend/qt/output_list.h"
#include "frontend/qt/view3d.h"
#include "gui_test_main.h"

using latix::Primitive;
using latix::PrimitiveCall;
using latix::qt::AppOptions;
using latix::qt::CLatixApp;
using latix::qt::Language;
using latix::qt::set_language;

namespace {

// One primitive through the window's routing; returns what the bridge call returns.
int send(CLatixApp& w, Primitive kind, latix::Payload payload = latix::NoData{}) {
  // The payload is taken by value and moved into the call, so a test can pass a temporary such as
  // latix::Extent{0, 30, 0, 20}, or nothing at all for a primitive without operands such as
  // kBeginPicture.
  PrimitiveCall call(kind, std::move(payload));
  return w.graphics(call);
}

// Gives the entries in menu order with "-" for a separator, so one list comparison checks texts,
// order and grouping together. A submenu counts as one entry under its own title and is not
// descended into.
QStringList entry_texts(QMenu* menu) {
  QStringList l;
  for (QAction* a : menu->actions()) l << (a->isSeparator() ? QString("-") : a->text());
  return l;
}

// Matches the full text including the ampersand, in the language set at the moment. Callers hand
// the result straight to entry_texts, which dereferences it, so the title has to exist exactly as
// written.
QMenu* top_menu(CLatixApp& w, const QString& title) {
  for (QAction* a : w.menuBar()->actions())
    if (a->text() == title) return a->menu();
  return nullptr;
}

// Runs read_line while `action` runs in the wait; returns the line.
std::string line_after(CLatixApp& w, const std::function<void()>& action, int* result = nullptr) {
  // A zero timer fires only when an event loop runs, and the next one to run is the one inside
  // read_line. That places the action in the middle of the wait. With the window as context object
  // the timer is dropped if the window goes first.
  QTimer::singleShot(0, &w, action);
  std::string line;
  const int r = w.read_line(line);
  // The tests expect 1 when a line was delivered and 0 once the program is quitting; callers
  // interested only in the text leave the pointer out.
  if (result != nullptr) *result = r;
  return line;
}

// Selects `file` in an open file dialog and accepts it; the dialog fills its view
// asynchronously, so this is repeated until the dialog has taken the name.
void choose_file(QFileDialog* dialog, const QString& file, int tries = 100) {
  // "fileNameEdit" is the object name of the name field in Qt's own file dialog. The text is set
  // again on each try, because the dialog may not yet have matched it to a file.
  if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(file);
  if (!dialog->selectedFiles().isEmpty()) {
    // QFileDialog declares accept() protected while QDialog has it public, so the call goes
    // through the base class and still reaches the override. The dialog may refuse and stay open,
    // hence the visibility check before returning.
    static_cast<QDialog*>(dialog)->accept();
    if (!dialog->isVisible()) return;
  }
  // With 100 tries spaced 20 ms apart the dialog gets about two seconds to take the name; after
  // that no further try is scheduled.
  if (tries > 0) {
    // The timer fires after this call has returned, and the dialog may have been closed or deleted
    // by then. The guard turns null on deletion, and file and tries are captured by value for the
    // same reason.
    QPointer<QFileDialog> guard(dialog);
    QTimer::singleShot(20, [guard, file, tries] {
      if (guard && guard->isVisible()) choose_file(guard, file, tries - 1);
    });
  }
}

}  // namespace

// Each test builds its own window with make() and cleanup() destroys it, but language, widget
// style and history file belong to the whole process. Tests that change the language or style end
// on German and the Windows style again, because the later ones expect them.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Empty until make() runs and again after cleanup(), so a test must call make() before it
  // touches the window.
  std::unique_ptr<CLatixApp> w;

  // With 1 the 3D view is taken as available without asking the platform, which lets the 3D tests
  // run offscreen. 0 switches it off and -1 performs the real check.
  void make(int opengl = 1) {
    AppOptions o;
    o.opengl = opengl;
    // In a test that calls make() repeatedly, the new window is constructed before the assignment
    // destroys the old one. A test that needs the old window gone first has to reset w itself, as
    // commandLineHistory does.
    w = std::make_unique<CLatixApp>(o);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Let the first layout and paint (which size the canvas's back buffer) happen now.
    QTest::qWait(30);
  }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);  // the history goes to a test directory
    // This has to follow the switch to test mode, otherwise the path could be the user's own
    // history file. Removing it keeps lines of an earlier run out of this one.
    QFile::remove(CLatixApp::history_file());
    QVERIFY(set_language(Language::kGerman));  // the texts below are the German ones
  }
  // Qt Test calls this after each test function and each data row, also after a failed one, so no
  // window is left over for the next test.
  void cleanup() { w.reset(); }

  void widgetTree() {
    make();
    QCOMPARE(w->objectName(), QString("example application main window"));
    QCOMPARE(w->windowTitle(), QString("Latix"));
    QCOMPARE(w->size(), QSize(800, 600));
    QCOMPARE(w->canvas()->objectName(), QString("Latix Graphics"));
    QCOMPARE(w->view3d()->widget()->objectName(), QString("OpenGl"));
    QCOMPARE(w->output()->objectName(), QString("Output List"));
    // The three splitter positions are fixed: 0 is the 2D container, 1 the 3D container, 2 the
    // output list. viewSwitch reads the sizes by these same indices.
    QCOMPARE(w->splitter()->orientation(), Qt::Vertical);
    QCOMPARE(w->splitter()->widget(0), w->container_2d());
    QCOMPARE(w->splitter()->widget(1), w->container_3d());
    QCOMPARE(w->splitter()->widget(2), static_cast<QWidget*>(w->output()));
    QVERIFY(w->container_2d()->isVisible());
    QVERIFY(!w->container_3d()->isVisible());
    QVERIFY(w->action("button2D")->isChecked());
    QVERIFY(!w->action("button3D")->isChecked());
    QVERIFY(w->canvas()->buffered());
    // View mode 0 stands for 2D and -1 for 3D, the same numbers the view buttons put into their
    // "ortp" commands.
    QCOMPARE(w->view_mode(), 0);
  }

  void menusAndCheckMarksAtStart() {
    make();
    QStringList titles;
    for (QAction* a : w->menuBar()->actions()) titles << a->text();
    QCOMPARE(titles, QStringList({"&Datei", "&Optionen", "&Controls", "&Window Styles", "&Hilfe"}));
    QCOMPARE(entry_texts(top_menu(*w, "&Datei")),
             QStringList({"Laden ...", "Speichern ...", "&Export", "-", "Drucken ...", "Beenden"}));
    // Submenus are looked up by object name, because top_menu searches only the entries of the
    // menu bar itself.
    QCOMPARE(entry_texts(w->findChild<QMenu*>("menuExport")),
             QStringList({"BMP", "XPM", "PNG", "SVG", "PDF"}));
    QCOMPARE(entry_texts(top_menu(*w, "&Optionen")),
             QStringList({"gepuffertes Malen", "Hintergrund schwarz", "&3D Optionen", "&Sprache"}));
    QCOMPARE(entry_texts(w->findChild<QMenu*>("menuLanguage")),
             QStringList({"English", "Deutsch"}));
    QCOMPARE(entry_texts(w->findChild<QMenu*>("menu3DOptionen")),
             QStringList({"Rotation 3D", "Solid Mode", "Better Rendering", "Render pixmap",
                          "Reset positions", "Save as Postscript ...", "Save as PNG ..."}));
    QCOMPARE(entry_texts(w->findChild<QMenu*>("menuRenderPixmap")),
             QStringList({"None", "Marmor"}));
    QCOMPARE(entry_texts(top_menu(*w, "&Controls")), QStringList({"Tool bar", "Status bar"}));
    QCOMPARE(entry_texts(top_menu(*w, "&Window Styles")),
             QStringList(
                 {"Windows Style", "Motif Style", "Platinum Style", "Wood Style", "Metal Style"}));
    QCOMPARE(entry_texts(top_menu(*w, "&Hilfe")), QStringList({"&Info ..."}));

    const QStringList checked = {"actionBuffered",    "actionBackground", "actionSolid",
                                 "actionPixmapNone",  "actionToolBar",    "actionStatusBar",
                                 "actionWindowsStyle"};
    const QStringList unchecked = {
        "actionRotate",        "actionBetterRendering", "actionPixmapMarmor", "actionMotifStyle",
        "actionPlatinumStyle", "actionWoodStyle",       "actionMetalStyle"};
    for (const QString& n : checked) {
      // The name is passed as the failure message, since the line number alone would not tell
      // which action of the loop failed.
      QVERIFY2(w->action(n)->isCheckable() && w->action(n)->isChecked(), qPrintable(n));
    }
    for (const QString& n : unchecked) {
      // isChecked() is false for an action that cannot be checked at all, so isCheckable() is
      // tested too; otherwise a plain entry would pass here unnoticed.
      QVERIFY2(w->action(n)->isCheckable() && !w->action(n)->isChecked(), qPrintable(n));
    }
    QCOMPARE(QApplication::style()->objectName(), QString("Windows"));
  }

  void eachKeyBelongsToOneEntry() {
    make();
    // An empty string means the entry has no key. Listing these entries as well makes the test
    // fail if one of them gains a key.
    const QMap<QString, QString> keys = {{"actionLoad", "Ctrl+L"},
                                         {"actionSave", "Ctrl+S"},
                                         {"actionExportBMP", "Ctrl+B"},
                                         {"actionExportXPM", "Ctrl+X"},
                                         {"actionPrint", "Ctrl+P"},
                                         {"actionQuit", "Ctrl+Q"},
                                         {"actionBuffered", "Ctrl+G"},
                                         {"actionBackground", "Ctrl+H"},
                                         {"actionRotate", "Ctrl+R"},
                                         {"actionSolid", "Ctrl+Shift+S"},
                                         {"actionBetterRendering", "Ctrl+Shift+B"},
                                         {"actionPixmapNone", ""},
                                         {"actionPixmapMarmor", ""},
                                         {"actionResetPositions", ""},
                                         {"actionSavePostscript", "Ctrl+Shift+P"},
                                         {"actionToolBar", "Ctrl+T"},
                                         {"actionStatusBar", "Ctrl+Shift+T"},
                                         {"actionWindowsStyle", "Ctrl+W"},
                                         {"actionMotifStyle", "Ctrl+Shift+M"},
                                         {"actionPlatinumStyle", "Ctrl+Shift+L"},
                                         {"actionWoodStyle", "Ctrl+Shift+W"},
                                         {"actionMetalStyle", "Ctrl+E"},
                                         {"actionInfo", "Ctrl+I"}};
    for (auto it = keys.begin(); it != keys.end(); ++it) {
      QCOMPARE(w->action(it.key())->shortcut().toString(), it.value());
    }
    // The menu bar toggle is a QShortcut and not an action, so all_actions() would not bring up
    // its key. Seeding the set makes an entry that also uses Ctrl+M count as a duplicate.
    std::set<QString> seen = {"Ctrl+M"};  // the menu-bar toggle
    for (QAction* a : w->all_actions()) {
      const QString k = a->shortcut().toString();
      if (k.isEmpty()) continue;
      // insert() returns false in second when the key is already present. Qt treats a key shared
      // by two active shortcuts as ambiguous and triggers neither, so a duplicate would disable
      // both entries.
      QVERIFY2(seen.insert(k).second, qPrintable("key used twice: " + k));
    }
    auto* menu_key = w->findChild<QShortcut*>("menuBarKey");
    QVERIFY(menu_key != nullptr);
    QCOMPARE(menu_key->key().toString(), QString("Ctrl+M"));
  }

  void keysWorkFromTheCommandLine() {
    make();
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    // Shortcuts are delivered only to the active window. Where the platform cannot activate one,
    // the keys prove nothing, so the test is skipped and not failed.
    if (!QTest::qWaitForWindowActive(w.get())) QSKIP("the window cannot be activated here");
    w->command_line()->setFocus();
    w->command_line()->setText("abc");
    // With the whole text selected, a key that reached the line edit as "cut" or as typed input
    // would remove or replace "abc". The comparisons with "abc" further down would then fail.
    w->command_line()->selectAll();
    // Buffered painting and the black background both start switched on, so a single press of
    // their key has to leave them off.
    QTest::keyClick(w->command_line(), Qt::Key_G, Qt::ControlModifier);
    QVERIFY(!w->action("actionBuffered")->isChecked());
    QVERIFY(!w->canvas()->buffered());
    QTest::keyClick(w->command_line(), Qt::Key_H, Qt::ControlModifier);
    QVERIFY(!w->action("actionBackground")->isChecked());
    QTest::keyClick(w->command_line(), Qt::Key_M, Qt::ControlModifier);
    QVERIFY(w->menuBar()->isHidden());
    // With the menu bar hidden the entries' keys still work.
    QTest::keyClick(w->command_line(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(w->file_tool_bar()->isHidden());
    QTest::keyClick(w->command_line(), Qt::Key_M, Qt::ControlModifier);
    QVERIFY(!w->menuBar()->isHidden());
    QCOMPARE(w->command_line()->text(), QString("abc"));
    // Ctrl+S opens the save dialog and Ctrl+X the XPM export dialog, also from the command
    // line (which would otherwise take Ctrl+X as "cut").
    for (Qt::Key key : {Qt::Key_X, Qt::Key_S}) {
      // The dialog of the previous round took the activation away, so window and focus are
      // restored before each key.
      QApplication::setActiveWindow(w.get());
      QVERIFY(QTest::qWaitForWindowActive(w.get()));
      w->command_line()->setFocus();
      QString title;
      // The handler has to be in place before the key is sent, because the key is what opens the
      // dialog. It records the title and rejects the dialog, so nothing is saved.
      when_modal<QFileDialog>([&title](QFileDialog* d) {
        title = d->windowTitle();
        d->reject();
      });
      QTest::keyClick(w->command_line(), key, Qt::ControlModifier);
      QTRY_VERIFY2(!title.isEmpty(), key == Qt::Key_S ? "Ctrl+S" : "Ctrl+X");
      QCOMPARE(title, QString(key == Qt::Key_S ? "Speichern" : "Export XPM"));
    }
    QCOMPARE(w->command_line()->text(), QString("abc"));
  }

  // Every text of the menus, tool bars and buttons comes from the translation: in English it is
  // its source, in German the source's German translation, which every source has.
  void everyTextIsTranslated() {
    // A second translator is loaded from the resource only to look up the expected German texts,
    // so they do not come from the widgets under test.
    QTranslator german;
    QVERIFY(german.load(":/i18n/latix_de.qm"));
    // German comes last on purpose: the language applies to the whole process, and the tests after
    // this one compare German texts.
    for (Language language : {Language::kEnglish, Language::kGerman}) {
      QVERIFY(set_language(language));
      make();
      QList<QAction*> shown;
      // The walk calls itself for submenus, which a lambda held in auto could not do by name,
      // hence std::function. It records each menu's own title through menuAction() and leaves
      // separators out, as they have no text.
      std::function<void(QMenu*)> walk = [&](QMenu* m) {
        shown << m->menuAction();
        for (QAction* a : m->actions())
          if (a->menu() != nullptr)
            walk(a->menu());
          else if (!a->isSeparator())
            shown << a;
      };
      for (QAction* a : w->menuBar()->actions()) walk(a->menu());
      // The What's-this button is left out, so it is not required to carry a source text. Actions
      // found in both a menu and a tool bar are simply checked twice.
      for (QToolBar* bar : {w->file_tool_bar(), w->options_tool_bar(), w->tools_tool_bar()})
        for (QAction* a : bar->actions())
          if (a != w->action("buttonWhatsThis")) shown << a;
      // Guards against an empty pass: if the walk found hardly any actions, the loop below would
      // succeed without checking much.
      QVERIFY(shown.size() > 50);
      for (QAction* a : shown) {
        // Each action carries its untranslated text as a property, and that text is the lookup key
        // in the "latix" context. An empty property means that the text was set without going
        // through the translation.
        const QByteArray source = a->property(latix::qt::kUiSource).toByteArray();
        QVERIFY2(!source.isEmpty(), qPrintable(a->text()));
        // QTranslator returns an empty string for a source it does not know, so a missing German
        // entry shows up here with its source as the message.
        const QString de = german.translate("latix", source.constData());
        QVERIFY2(!de.isEmpty(), source.constData());
        QCOMPARE(a->text(), language == Language::kGerman ? de : QString::fromUtf8(source));
      }
      // The tool bar's window title is expected to stay English in both languages.
      QCOMPARE(w->file_tool_bar()->windowTitle(), QString("file operations"));
      w.reset();
    }
  }

  // The language menu switches at once and the choice is kept for the next start.
  void languageMenuSwitchesAndRemembers() {
    make();
    w->action("actionEnglish")->trigger();
    QCOMPARE(w->menuBar()->actions().first()->text(), QString("&File"));
    // A tool tip is compared along with a menu title, so the test notices if only one kind of text
    // were refreshed.
    QCOMPARE(w->action("buttonFM")->toolTip(), QString("Find molecule (FM)"));
    QVERIFY(w->action("actionEnglish")->isChecked() && !w->action("actionGerman")->isChecked());
    QCOMPARE(latix::qt::preferred_language(), Language::kEnglish);
    // Switching back does more than test the other direction: it leaves both the active and the
    // remembered language German for the following tests.
    w->action("actionGerman")->trigger();
    QCOMPARE(w->menuBar()->actions().first()->text(), QString("&Datei"));
    QCOMPARE(w->action("buttonFM")->toolTip(), QString::fromUtf8("Finde Molekül (FM)"));
    QVERIFY(!w->action("actionEnglish")->isChecked() && w->action("actionGerman")->isChecked());
    QCOMPARE(latix::qt::preferred_language(), Language::kGerman);
  }

  void toolBarsAndButtons() {
    make();
    QCOMPARE(w->file_tool_bar()->windowTitle(), QString("file operations"));
    QCOMPARE(w->options_tool_bar()->windowTitle(), QString("3D Options"));
    QCOMPARE(w->tools_tool_bar()->windowTitle(), QString("Tools"));
    QCOMPARE(w->toolBarArea(w->file_tool_bar()), Qt::TopToolBarArea);
    auto tips = [](QToolBar* bar) {
      QStringList l;
      for (QAction* a : bar->actions()) {
        // qobject_cast gives null for widgets that are not tool buttons, such as separators, so
        // only real buttons add to the list.
        auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        if (b != nullptr) l << b->toolTip();
      }
      return l;
    };
    QStringList file = tips(w->file_tool_bar());
    file.removeLast();  // the What's-this button
    QCOMPARE(file, QStringList({"New", "Laden", "Speichern", "Drucken", "EPU", "STPU", "Best fit",
                                "Double field", "Half field"}));
    QCOMPARE(w->file_tool_bar()->actions().last(), w->action("buttonWhatsThis"));
    QCOMPARE(tips(w->options_tool_bar()), QStringList({"2D view", "3D view"}));
    QCOMPARE(tips(w->tools_tool_bar()),
             QStringList({QString::fromUtf8("Finde Molekül (FM)"), "Finde Zelle (FZ)",
                          "Generiere zelle (GNZL)", QString::fromUtf8("Nächster Entry (LCFF)")}));
    QVERIFY(w->file_tool_bar()
                ->widgetForAction(w->action("buttonLoad"))
                ->whatsThis()
                .startsWith(QString::fromUtf8(
                    "Drücke diese Taste um eine neue Latix Datei zu laden.\n\n")));
    for (QAction* a : w->all_actions()) {
      if (a->objectName().startsWith("button") && a->objectName() != "buttonWhatsThis") {
        // An action without an icon yields a null pixmap of size 0x0, so comparing the size shows
        // that each button has an icon that can fill 16x16.
        QCOMPARE(a->icon().pixmap(16, 16).size(), QSize(16, 16));
      }
    }
  }

  void statusBarAndClock() {
    make();
    // Two labels share the object name "zeit", so they are counted here and the clock is reached
    // through clock_label().
    auto labels = w->statusBar()->findChildren<QLabel*>("zeit");
    QCOMPARE(labels.size(), 2);
    QCOMPARE(w->clock_label()->text(), QString("12:09:1998"));
    QCOMPARE(w->statusBar()->currentMessage(), QString("Ready"));
    // The label starts with the fixed text checked above, so any change shows that the clock is
    // running. The macro keeps processing events while it waits, up to 2.5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(w->clock_label()->text() != "12:09:1998", 2500);
    QVERIFY(w->clock_label()->text().contains(':'));
  }

  void buttonClickPostsCommand() {
    make();
    // Starting from -1, which is neither of the results the tests expect, shows that read_line
    // really set the value.
    int result = -1;
    const std::string line = line_after(
        *w,
        [this] {
          QTest::mouseClick(w->file_tool_bar()->widgetForAction(w->action("buttonDoubleField")),
                            Qt::LeftButton);
        },
        &result);
    QCOMPARE(result, 1);
    QCOMPARE(line, std::string("df;rdrw"));
    QCOMPARE(w->output()->lines().last(), QString("df;rdrw"));  // echo
    QVERIFY(w->command_line()->text().isEmpty());
  }

  // Qt Test calls this first and then runs commandsOfButtonsAndEntries once per row. The column
  // names must match the QFETCH names there.
  void commandsOfButtonsAndEntries_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("command");
    QTest::newRow("Half field") << "buttonHalfField"
                                << "hf;rdrw";
    QTest::newRow("Best fit") << "buttonBestFit"
                              << "bf;rdrw";
    QTest::newRow("New") << "buttonNew"
                         << "rstr,";
    QTest::newRow("FM") << "buttonFM"
                        << "fm;";
    QTest::newRow("FZ") << "buttonFZ"
                        << "fz;";
    QTest::newRow("GNZL") << "buttonGNZL"
                          << "gnzl;";
    QTest::newRow("LCFF") << "buttonLCFF"
                          << "lcff;";
    QTest::newRow("EPU") << "buttonEpu"
                         << "epu";
    QTest::newRow("STPU") << "buttonStpu"
                          << "stpu";
    QTest::newRow("3D") << "button3D"
                        << "ortp -1;rdrw";
  }

  void commandsOfButtonsAndEntries() {
    QFETCH(QString, action);
    QFETCH(QString, command);
    make();
    // Capturing by reference is fine, because the action runs inside read_line, before line_after
    // returns.
    const std::string line = line_after(*w, [&] { w->action(action)->trigger(); });
    QCOMPARE(QString::fromStdString(line), command);
  }

  void returnInTheCommandLine() {
    make();
    // Empty line: all blank, nothing echoed.
    const int before = w->output()->count();
    std::string line =
        line_after(*w, [this] { QTest::keyClick(w->command_line(), Qt::Key_Return); });
    QVERIFY(line.empty());
    QCOMPARE(w->output()->count(), before);
    // The command line takes at most 80 characters, the engine's line.
    const QString text = QString("z 5.43 5.43 5.43 90 90 90 ").repeated(4);
    w->command_line()->setText(text);
    QCOMPARE(w->command_line()->text(), text.left(80));
    line = line_after(*w, [this] { QTest::keyClick(w->command_line(), Qt::Key_Return); });
    QCOMPARE(line.size(), size_t{80});
    QCOMPARE(QString::fromStdString(line), text.left(80));
    // The engine receives all 80 characters including the trailing blank, while the echo in the
    // output list drops it and shows 79.
    QCOMPARE(w->output()->lines().last(), text.left(80).trimmed());
  }

  void outputListKeeps600Lines() {
    make();
    for (int i = 1; i <= 601; ++i) w->write_line(("line " + std::to_string(i)).c_str());
    QCOMPARE(w->output()->count(), 600);
    QCOMPARE(w->output()->line(0), QString("line 2"));
    QCOMPARE(w->output()->line(599), QString("line 601"));
    // Blank lines are kept as entries: both 120 blanks and an empty string end up as a single
    // blank. In " text   " only the trailing blanks go, the leading one stays.
    w->write_line(std::string(120, ' '));
    w->write_line("");
    w->write_line(" text   ");
    QCOMPARE(w->output()->count(), 600);
    QCOMPARE(w->output()->line(597), QString(" "));
    QCOMPARE(w->output()->line(598), QString(" "));
    QCOMPARE(w->output()->line(599), QString(" text"));
    // Scrolled to the newest line.
    QCoreApplication::processEvents();
    // The last row counts as visible if its rectangle overlaps the viewport; being scrolled partly
    // into view is enough.
    const QModelIndex last = w->output()->model()->index(599, 0);
    QVERIFY(w->output()->viewport()->rect().intersects(w->output()->visualRect(last)));
  }

  void hundredThousandLinesUnderOneSecond() {
    make();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 100000; ++i) w->write_line(" output line " + std::to_string(i));
    // Flushing and processing events belong to the timed part, so work the list puts off until
    // later is measured as well.
    w->output()->flush(true);
    QCoreApplication::processEvents();
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed()) + " ms"));
    QCOMPARE(w->output()->count(), 600);
    QCOMPARE(w->output()->line(599), QString(" output line 99999"));
  }

  void escapeInterruptsDuringPoll() {
    make();
    QCOMPARE(w->poll(), 0);
    // The key is posted and not sent, so it sits in the queue until poll() itself dispatches it.
    // postEvent takes ownership of the event, which is why it is allocated with new and not
    // deleted here.
    QCoreApplication::postEvent(w->command_line(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCOMPARE(w->poll(), 27);
    // An interrupt is reported once: after 27, the code of Escape, the next poll is back to 0.
    QCOMPARE(w->poll(), 0);
    // Also when the focus is elsewhere (the output list).
    QCoreApplication::postEvent(w->output(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCOMPARE(w->poll(), 27);
  }

  void rightButtonInterruptsDuringPoll() {
    make();
    // The zero timer makes the click happen while poll() processes events, as it would during a
    // long calculation. The right button gives the same 27 as Escape.
    QTimer::singleShot(0, w.get(), [this] {
      QTest::mouseClick(w->canvas(), Qt::RightButton, {}, QPoint(20, 20));
    });
    QCOMPARE(w->poll(), 27);
  }

  void commandPostedWhileBusyWaitsForTheNextRead() {
    make();
    QTimer::singleShot(0, w.get(), [this] { w->action("buttonDoubleField")->trigger(); });
    // A posted command is no interrupt, so poll() returns 0. As no read is waiting, the text stays
    // in the command line until the next read_line, where Return delivers it.
    QCOMPARE(w->poll(), 0);
    QCOMPARE(w->command_line()->text(), QString("df;rdrw"));
    QVERIFY(!w->waiting());
    const std::string line =
        line_after(*w, [this] { QTest::keyClick(w->command_line(), Qt::Key_Return); });
    QCOMPARE(line, std::string("df;rdrw"));
  }

  void quitEndsTheWait() {
    make();
    int result = -1;
    line_after(
        *w, [this] { w->action("actionQuit")->trigger(); }, &result);
    QCOMPARE(result, 0);
    std::string line;
    // Nothing is scheduled for this read, so it would hang if read_line still waited after
    // quitting. The poll after it returns 27, so a calculation in progress is told to stop as
    // well.
    QCOMPARE(w->read_line(line), 0);  // and every later read
    QCOMPARE(w->poll(), 27);
  }

  void closingTheWindowQuits() {
    make();
    int result = -1;
    // Closing the window has to end a pending read with 0, just as the menu entry does, or the
    // engine would keep waiting for a line from a window that is gone.
    line_after(
        *w, [this] { w->close(); }, &result);
    QCOMPARE(result, 0);
  }

  void viewSwitch() {
    make();
    w->splitter()->setSizes({300, 0, 200});
    // QSplitter scales the requested sizes to the space it has, so the real sizes are read back
    // and used for the comparison in place of 300 and 200.
    const QList<int> before = w->splitter()->sizes();
    const std::string line = line_after(*w, [this] { w->action("button3D")->trigger(); });
    QCOMPARE(line, std::string("ortp -1;rdrw"));
    QVERIFY(!w->container_2d()->isVisible());
    QVERIFY(w->container_3d()->isVisible());
    QList<int> after = w->splitter()->sizes();
    // The hidden 2D container drops to 0 and the 3D container takes over exactly its height, so
    // the output list keeps its size.
    QCOMPARE(after[0], 0);
    QCOMPARE(after[1], before[0]);
    QCOMPARE(after[2], before[2]);
    QVERIFY(!w->action("button2D")->isChecked());
    QVERIFY(w->action("button3D")->isChecked());
    const std::string back = line_after(*w, [this] { w->action("button2D")->trigger(); });
    QCOMPARE(back, std::string("ortp 0;rdrw"));
    QVERIFY(w->container_2d()->isVisible());
    QVERIFY(!w->container_3d()->isVisible());
    after = w->splitter()->sizes();
    QCOMPARE(after[0], before[0]);
    QCOMPARE(after[1], 0);
  }

  void primitive32SwitchesWithoutPosting() {
    make();
    // Here the request comes in as a primitive and not from a button. The view changes as with
    // button3D, but no "ortp" command may be posted, hence the checks for an empty command line.
    send(*w, Primitive::kViewSwitch, latix::ViewSwitch{-1});
    QCOMPARE(w->view_mode(), -1);
    QVERIFY(w->container_3d()->isVisible());
    QVERIFY(w->command_line()->text().isEmpty());
    auto* placeholder = dynamic_cast<latix::qt::View3DPlaceholder*>(w->view3d());
    QVERIFY(placeholder != nullptr);
    // The placeholder draws nothing and counts the primitives it receives. A count one higher
    // shows that the sphere was routed to the 3D view; the difference is used because the switch
    // itself may already have been counted.
    const int dropped = placeholder->dropped();
    latix::Sphere sphere;
    sphere.key = 1;
    sphere.colour = 4;
    send(*w, Primitive::kSphere, sphere);
    QCOMPARE(placeholder->dropped(), dropped + 1);
    send(*w, Primitive::kViewSwitch, latix::ViewSwitch{0});
    QVERIFY(w->container_2d()->isVisible());
    QVERIFY(!w->container_3d()->isVisible());
    QVERIFY(w->command_line()->text().isEmpty());
  }

  void withoutOpenGL() {
    make(0);
    QVERIFY(!w->opengl_ok());
    QVERIFY(!w->action("button3D")->isEnabled());
    QVERIFY(!w->findChild<QMenu*>("menu3DOptionen")->menuAction()->isEnabled());
    QVERIFY(!w->action("actionRotate")->isEnabled());
    QVERIFY(!w->action("actionSavePostscript")->isEnabled());
    QVERIFY(w->action("actionBuffered")->isEnabled());
    QVERIFY(w->status_label()->text().startsWith("3D view disabled"));
    // The lines are joined before searching, so the message may stand anywhere in the output list.
    QVERIFY(w->output()->lines().join('\n').contains("3D view not available"));
    // Even a view switch requested by primitive must leave the 2D view in place when 3D is not
    // available.
    send(*w, Primitive::kViewSwitch, latix::ViewSwitch{-1});
    QVERIFY(w->container_2d()->isVisible());
    QVERIFY(!w->container_3d()->isVisible());
  }

  void openglCheckOnTheOffscreenPlatform() {
    make(-1);  // the real check: the offscreen platform cannot show OpenGL widgets
    QVERIFY(!w->opengl_ok());
    QCOMPARE(w->action("button3D")->isEnabled(), w->opengl_ok());
  }

  void toggles() {
    make();
    w->action("actionToolBar")->trigger();
    QVERIFY(w->file_tool_bar()->isHidden());
    QVERIFY(w->options_tool_bar()->isHidden());
    // The "Tool bar" entry governs the file and options bars only; the tools bar stays visible.
    QVERIFY(!w->tools_tool_bar()->isHidden());
    QVERIFY(!w->action("actionToolBar")->isChecked());
    w->action("actionToolBar")->trigger();
    QVERIFY(!w->file_tool_bar()->isHidden());
    QVERIFY(w->action("actionToolBar")->isChecked());
    w->action("actionStatusBar")->trigger();
    QVERIFY(w->statusBar()->isHidden());
    QVERIFY(!w->action("actionStatusBar")->isChecked());
    w->action("actionBuffered")->trigger();
    QVERIFY(!w->canvas()->buffered());
    QVERIFY(!w->action("actionBuffered")->isChecked());
    w->action("actionBackground")->trigger();
    // Colour 0 is the canvas background, so switching off the black background turns it white.
    QCOMPARE(w->canvas()->colour(0), QColor("white"));
    QVERIFY(!w->action("actionBackground")->isChecked());
    // The 3D options are read back from the placeholder, so each check covers both the view's
    // state and the entry's check mark.
    auto* p = dynamic_cast<latix::qt::View3DPlaceholder*>(w->view3d());
    w->action("actionRotate")->trigger();
    QVERIFY(p->rotation() && w->action("actionRotate")->isChecked());
    w->action("actionSolid")->trigger();
    QVERIFY(!p->solid() && !w->action("actionSolid")->isChecked());
    w->action("actionBetterRendering")->trigger();
    QVERIFY(p->better_rendering() && w->action("actionBetterRendering")->isChecked());
    w->action("actionPixmapMarmor")->trigger();
    QVERIFY(p->texture() && w->action("actionPixmapMarmor")->isChecked() &&
            !w->action("actionPixmapNone")->isChecked());
    w->action("actionPixmapMarmor")->trigger();  // stays chosen
    QVERIFY(w->action("actionPixmapMarmor")->isChecked());
    w->action("actionPixmapNone")->trigger();
    QVERIFY(!p->texture() && w->action("actionPixmapNone")->isChecked() &&
            !w->action("actionPixmapMarmor")->isChecked());
  }

  void windowStyles() {
    make();
    const QStringList names = {"Windows", "Motif", "Platinum", "Wood", "Metal"};
    // The order leaves out nothing but starts with Motif, so each trigger is a real change from
    // the Windows style in force at the start. It ends with Windows because the style belongs to
    // the application and outlives this window.
    const QStringList order = {"Motif", "Platinum", "Wood", "Metal", "Windows"};
    for (const QString& name : order) {
      w->action("action" + name + "Style")->trigger();
      QCOMPARE(QApplication::style()->objectName(), name);
      for (const QString& other : names) {
        QCOMPARE(w->action("action" + other + "Style")->isChecked(), other == name);
      }
      // Grabbing renders the whole window through the new style, which exercises its drawing code.
      // The image is in device pixels, so the window size is scaled by the pixel ratio.
      const QImage shot = w->grab().toImage();
      QCOMPARE(shot.size(), w->size() * shot.devicePixelRatio());
    }
  }

  void woodAndMetalUseTextures() {
    make();
    w->action("actionWoodStyle")->trigger();
    QCOMPARE(QApplication::palette().window().style(), Qt::TexturePattern);
    QCOMPARE(QApplication::palette().button().style(), Qt::TexturePattern);
    w->action("actionMetalStyle")->trigger();
    QCOMPARE(QApplication::palette().window().style(), Qt::TexturePattern);
    QVERIFY(w->menuBar()->font().italic() && w->menuBar()->font().bold());
    w->action("actionWindowsStyle")->trigger();
    // The palette is application-wide, so leaving the textured styles has to remove the texture
    // brushes again.
    QVERIFY(QApplication::palette().window().style() != Qt::TexturePattern);
  }

  void loadDialogPostsGet() {
    make();
    QTemporaryDir dir;
    // The blank in the file name shows why the posted command puts the path in quotes.
    const QString file = dir.filePath("my structure.lxf");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Z 5.43 5.43 5.43 90 90 90\n");
    f.close();
    QString filter;
    const std::string line = line_after(*w, [&] {
      // The handler is set up before trigger(), which does not come back until the dialog is
      // closed. The filters are read first, while the dialog is certainly still open.
      when_modal<QFileDialog>([&](QFileDialog* dialog) {
        filter = dialog->nameFilters().join(';');
        choose_file(dialog, file);
      });
      w->action("actionLoad")->trigger();
    });
    QVERIFY(filter.contains("*.lxf"));
    QCOMPARE(QString::fromStdString(line), "get '" + file + "'");
  }

  // CIF and SHELX files are offered too; GET loads them by their kind.
  void loadDialogPostsImport() {
    QTemporaryDir dir;
    for (const char* name : {"quartz.cif", "refined.res"}) {
      make();
      const QString file = dir.filePath(name);
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // An empty file will do: the dialog needs an existing file, and the test looks only at the
      // posted command and never loads it.
      f.close();
      QStringList filters;
      const std::string line = line_after(*w, [&] {
        when_modal<QFileDialog>([&](QFileDialog* dialog) {
          filters = dialog->nameFilters();
          choose_file(dialog, file);
        });
        w->action("actionLoad")->trigger();
      });
      QVERIFY(filters.contains("CIF files (*.cif)"));
      QVERIFY(filters.contains("SHELX files (*.ins *.res)"));
      QCOMPARE(QString::fromStdString(line), "get '" + file + "'");
    }
  }

  void cancelledDialogPostsNothing() {
    make();
    when_modal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // No read is waiting here, so a posted command would remain in the command line; finding it
    // empty shows that cancelling posted nothing.
    w->action("actionSave")->trigger();
    QVERIFY(w->command_line()->text().isEmpty());
  }

  void aboutBox() {
    make();
    QString title, text;
    bool has_icon = false;
    // Title, text and icon are copied while the box is open, and accepting it lets trigger()
    // return.
    when_modal<QMessageBox>([&](QMessageBox* box) {
      title = box->windowTitle();
      text = box->text();
      has_icon = box->iconPixmap().size() == QSize(100, 100);
      box->accept();
    });
    w->action("actionInfo")->trigger();
    QCOMPARE(title, QString("About LATIX"));
    QCOMPARE(text, QString("   LATIX\n"));
    QVERIFY(has_icon);
  }

  void printThroughTheDialogToPdf() {
    make();
    QTemporaryDir dir;
    const QString file = dir.filePath("print.pdf");
    QString printers;
    int result = -1;
    const std::string line = line_after(
        *w,
        [&] {
          when_modal<QPrintDialog>([&](QPrintDialog* d) {
            // "printers" and "filename" are object names inside Qt's print dialog. Both lookups
            // tolerate a missing widget; the printer name serves only as the message if the PDF
            // cannot be opened.
            if (auto* c = d->findChild<QComboBox*>("printers")) printers = c->currentText();
            if (auto* e = d->findChild<QLineEdit*>("filename")) e->setText(file);
            d->printer()->setOutputFileName(file);
            d->accept();
          });
          w->action("actionPrint")->trigger();
        },
        &result);
    QCOMPARE(result, 1);
    QCOMPARE(line, std::string("rdrw"));  // code 2: the engine redraws into the printer
    // The canvas stays in printing state after the dialog. The test then plays the engine's part
    // and sends one picture, and kEndPicture ends the print job, so the file can be read only
    // after that.
    QVERIFY(w->canvas()->printing());
    send(*w, Primitive::kBeginPicture);
    send(*w, Primitive::kMoveTo, latix::Point2{0, 0});
    send(*w, Primitive::kDrawTo, latix::Point2{20, 20});
    send(*w, Primitive::kEndPicture);
    QVERIFY(!w->canvas()->printing());
    QFile pdf(file);
    QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(printers));
    // Every PDF file starts with these five characters, so this tells a real document from an
    // empty or foreign file.
    QVERIFY(pdf.read(5) == "%PDF-");
  }

  // Switching to 3D and back keeps the surface's height both ways.
  void viewSwitchKeepsTheSurfaceHeight() {
    make();
    const int height = w->container_2d()->height();
    // Rules out a collapsed surface, for which the equal heights below would mean little.
    QVERIFY(height > 100);
    w->switch_view(true);
    QTest::qWait(30);
    QCOMPARE(w->container_3d()->height(), height);
    w->switch_view(false);
    QTest::qWait(30);
    QCOMPARE(w->container_2d()->height(), height);
    QVERIFY(w->canvas()->height() > 100);
  }

  // "Hintergrund schwarz" changes the background shown at once, both ways.
  void backgroundChangesAtOnce() {
    make();
    // Nothing has been drawn yet, so the pixel in the middle shows the plain background.
    const QPoint middle(w->canvas()->width() / 2, w->canvas()->height() / 2);
    QCOMPARE(w->canvas()->shown_image().pixelColor(middle), QColor("black"));
    w->action("actionBackground")->trigger();
    QCOMPARE(w->canvas()->shown_image().pixelColor(middle), QColor("white"));
    w->action("actionBackground")->trigger();
    QCOMPARE(w->canvas()->shown_image().pixelColor(middle), QColor("black"));
  }

  // The save dialog adds ".lxf" to a name without extension, keeps a given one; the load
  // dialog offers every file too; the title shows the file.
  void fileDialogsAndTitle() {
    QTemporaryDir dir;
    const struct {
      QString typed, written;
    } cases[] = {{"si test", "si test.lxf"}, {"si.txt", "si.txt"}};
    for (const auto& c : cases) {
      make();
      const std::string line = line_after(*w, [&] {
        when_modal<QFileDialog>([&](QFileDialog* d) { choose_file(d, dir.filePath(c.typed)); });
        w->action("actionSave")->trigger();
      });
      // Typing "si test" gives putc with "si test.lxf" under the temporary directory, while
      // "si.txt" goes through unchanged. The command holds the full path, the title only the file
      // name.
      QCOMPARE(QString::fromStdString(line), "putc '" + dir.filePath(c.written) + "'");
      QCOMPARE(w->windowTitle(), "Latix - " + c.written);
    }
    QStringList filters;
    when_modal<QFileDialog>([&](QFileDialog* d) {
      filters = d->nameFilters();
      d->reject();
    });
    w->action("actionLoad")->trigger();
    QVERIFY(filters.contains("All files (*)"));
  }

  // Up and Down walk the typed lines; the history survives a restart.
  void commandLineHistory() {
    // Earlier tests also sent lines with Return, and these went into the history. The walk below
    // needs exactly two entries, so the file is removed before the window reads it.
    QFile::remove(CLatixApp::history_file());
    make();
    for (const char* typed : {"z 5 5 5 90 90 90", "oz"}) {
      w->command_line()->setText(typed);
      line_after(*w, [this] { QTest::keyClick(w->command_line(), Qt::Key_Return); });
    }
    QStringList seen;
    w->command_line()->setText("draft");
    // From "draft" the first Up gives "oz", the second the older "z" line, and the third stays
    // there because it is the oldest. Down returns to "oz" and then to the unsent "draft", which
    // must not be lost.
    for (Qt::Key k : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down}) {
      QTest::keyClick(w->command_line(), k);
      seen << w->command_line()->text();
    }
    QCOMPARE(seen, QStringList({"oz", "z 5 5 5 90 90 90", "z 5 5 5 90 90 90", "oz", "draft"}));
    // The first window is destroyed before make() builds the next, so the second one can learn the
    // lines only from the file.
    w.reset();
    make();
    QTest::keyClick(w->command_line(), Qt::Key_Up);
    QCOMPARE(w->command_line()->text(), QString("oz"));
    QCOMPARE(w->history().mid(w->history().size() - 2), QStringList({"z 5 5 5 90 90 90", "oz"}));
  }

  // The prompt the engine waits on stands left of the command line while it waits.
  void promptLabel() {
    make();
    w->write_line("some output");
    w->write_prompt("Factor?");
    QString shown;
    line_after(*w, [&] {
      // The label is read inside the wait, because it is cleared once the line has been delivered.
      shown = w->prompt_label()->text();
      QTest::keyClick(w->command_line(), Qt::Key_Return);
    });
    QCOMPARE(shown, QString("Factor?"));
    QCOMPARE(w->output()->lines().last(), QString("Factor?"));
    QVERIFY(w->prompt_label()->text().isEmpty());
    w->write_prompt("1>");
    // Output after a prompt means the engine is no longer asking, so the next read must show an
    // empty label.
    w->write_line("an answer came");  // no longer pending
    line_after(*w, [&] {
      shown = w->prompt_label()->text();
      QTest::keyClick(w->command_line(), Qt::Key_Return);
    });
    QVERIFY(shown.isEmpty());
  }

  // Typing while the output list has the focus goes to the command line.
  void typingInTheOutputListGoesToTheCommandLine() {
    make();
    QApplication::setActiveWindow(w.get());
    w->output()->setFocus();
    // The keys are sent to the list itself. All four characters have to arrive, including the
    // first, which is the one that moves the focus.
    QTest::keyClicks(w->output(), "oz 1");
    QCOMPARE(w->command_line()->text(), QString("oz 1"));
    QVERIFY(w->command_line()->hasFocus());
  }

  // The output list shows a fixed-width font at a readable size and grows with the window.
  void outputListFontAndShare() {
    make();
    const QFontInfo info(w->output()->font());
    QVERIFY(info.fixedPitch());
    QVERIFY(info.pointSizeF() >= 9);
    const int before = w->output()->height();
    // The window grows from 600 to 900 pixels in height, and the output list has to get more than
    // 50 of the 300 gained.
    w->resize(800, 900);
    QTest::qWait(50);
    QVERIFY2(w->output()->height() > before + 50,
             qPrintable(QString("%1 -> %2").arg(before).arg(w->output()->height())));
  }

  void primitivesReachTheCanvas() {
    make();
    // The extent lists the two x limits and then the two y limits, so 0 to 30 and 0 to 20 give a
    // size of 30 by 20. The bridge call answers 1.
    QCOMPARE(send(*w, Primitive::kUserExtent, latix::Extent{0, 30, 0, 20}), 1);
    QCOMPARE(w->canvas()->user_extent(), QSizeF(30, 20));
  }
};

// The .moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header; without it the meta-object code would be missing at link time.
LATIX_GUI_TEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
