/*
 * Turns menu entries, tool buttons, dialogs and typed text into command lines for the engine, and
 * routes the engine's output back to the window. A slot either puts its command in the command
 * line field or queues lines, then ends the wait that read_line() sits in; read_line() hands the
 * text to the engine. Text comes back through write_line() and write_prompt(), pictures through
 * graphics(), which sends them to the 2D canvas or the 3D view by the last view switch. Quitting
 * is a flag that read_line() and poll() report, and unsaved work is asked about before it is set.
 */
#include "frontend/qt/latix_app.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>
#include <algorithm>
#include <array>
#include <cmath>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "engine/load_by_kind.h"
#include "frontend/qt/latix_2d.h"
#include "frontend/qt/latix_3d.h"
#include "frontend/qt/output_list.h"
#include "frontend/qt/pictures.h"
#include "frontend/qt/view3d.h"

namespace latix::qt {

namespace {

// Used by the menu bar's QShortcut and by KeyFilter. The filter has to test it separately because
// the shortcut is not a QAction and so cannot turn up among the window's actions.
const QKeySequence kMenuBarKey(Qt::CTRL | Qt::Key_M);

// Cuts a command line to the engine's 80 characters (bytes of UTF-8, not splitting one).
std::string to_engine_line(const QString& text) {
  // This first cut counts UTF-16 units and only bounds the conversion. The result can still be too
  // long in bytes: 80 umlauts pass here but make 160 bytes.
  QByteArray bytes = text.left(kCommandLineLength).toUtf8();
  if (bytes.size() > kCommandLineLength) {
    // Byte n is the first one dropped. While it is a continuation byte the cut would split a
    // character, so n steps back to the lead byte. With 79 ASCII letters and one umlaut there are
    // 81 bytes: byte 80 is a continuation byte, byte 79 the lead, and 79 bytes are kept.
    qsizetype n = kCommandLineLength;
    while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
    bytes.truncate(n);
  }
  return bytes.toStdString();
}

// The command loop's prompt: the number of the current structure and ">".
bool command_prompt(const QString& prompt) {
  // At least one digit is required: "12>" is a command prompt, ">" and "name>" are not.
  // read_line() relies on this to tell the command loop from a question asked inside a command.
  if (prompt.size() < 2 || !prompt.endsWith('>')) return false;
  return std::all_of(prompt.begin(), prompt.end() - 1, [](QChar c) { return c.isDigit(); });
}

// A file name as short as it can be written: relative to the working directory when inside it.
QString short_name(const QString& name) {
  // The result goes into a queued command, and to_engine_line() cuts such a line at the command
  // length, so a shorter name leaves more room. A path that climbs out with ".." or gains nothing
  // in length is left as it was.
  const QString relative = QDir::current().relativeFilePath(name);
  return relative.startsWith("..") || relative.size() >= name.size() ? name : relative;
}

// The application's event filter: Escape anywhere asks for an interrupt and is
// consumed, except while a modal dialog or a popup menu is open (there it closes them). Up and
// Down in the command line walk the history; text typed while the output list has the focus
// goes to the command line. The
// command line does not claim the menus' keys (Ctrl+X, Ctrl+H ...): each key listed in the
// key table triggers its entry wherever the focus is.
class KeyFilter : public QObject {
 public:
  // The window is the parent, so the filter is deleted with it, and Qt drops a deleted event
  // filter from the application by itself.
  explicit KeyFilter(CLatixApp* app) : QObject(app), app_(app) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && QApplication::activeModalWidget() == nullptr &&
          QApplication::activePopupWidget() == nullptr) {
        app_->interrupt();
        return true;
      }
      if (watched == app_->command_line() && key->modifiers() == Qt::NoModifier &&
          (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
        // The step is -1 for older and 1 for newer entries. Up and Down with a modifier held do
        // not get here and stay with the line edit.
        app_->history_key(key->key() == Qt::Key_Up ? -1 : 1);
        return true;
      }
      // The output list scrolls its content in a viewport, which is a widget of its own, so both
      // have to be compared.
      const bool in_output = watched == app_->output() || watched == app_->output()->viewport();
      // Shift and the keypad flag do not count as modifiers, so capitals and keypad digits are
      // forwarded, while Ctrl+C and the like stay with the list.
      const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                          (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
      if (in_output && typing) {
        app_->command_line()->setFocus();
        // sendEvent() delivers at once and does not take ownership, so an event on the stack is
        // enough. The copy passes through this filter again, now watched on the command line,
        // where printable text falls through to the line edit.
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
        QApplication::sendEvent(app_->command_line(), &copy);
        return true;
      }
    } else if (event->type() == QEvent::ShortcutOverride && watched == app_->command_line()) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Before a key press Qt asks the focused widget whether it wants the key for itself.
      // Swallowing that question keeps the line edit from accepting it, so Ctrl+X reaches the menu
      // shortcut instead of cutting text.
      const QKeySequence seq(key->keyCombination());
      if (seq == kMenuBarKey) return true;
      for (QAction* a : app_->all_actions()) {
        if (!a->shortcut().isEmpty() && a->shortcut() == seq) return true;
      }
    }
    return false;
  }

 private:
  CLatixApp* app_;
};

}  // namespace

// The build order matters: the buttons need the tool bars and canvas_, the menus also pass the
// settings to view3d_, and disable_3d() writes to the status text, the output list and the menu
// actions. The event filter comes late because it asks the window for its command line and output
// list on key events.
CLatixApp::CLatixApp(AppOptions options, QWidget* parent) : QMainWindow(parent), options_(options) {
  setObjectName("example application main window");
  setWindowTitle("Latix");

  build_tool_bars();
  build_central();
  build_tool_buttons();
  build_menus();
  build_status_bar();

  timer_ = new QTimer(this);
  timer_->start(1000);

  resize(800, 600);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 1);
  splitter_->setStretchFactor(2, 1);

  connect(command_line_, &QLineEdit::returnPressed, this, &CLatixApp::input);
  connect(canvas_, &CLatix2D::interrupt, this, &CLatixApp::interrupt);
  connect(timer_, &QTimer::timeout, this, &CLatixApp::timeout);

  // The sizes belong to the 2D container, the 3D container and the output list, in the order
  // build_central() adds them. switch_view() uses the same indices 0 and 1.
  splitter_->setSizes({400, 400, 200});

  // Without a working OpenGL context the program starts anyway, with the 2D canvas only.
  QString why;
  // A negative option probes for OpenGL, zero turns 3D off, and a positive one counts as available
  // without a probe. Only the probing case installs the OpenGL widget here; with a positive option
  // the placeholder stays in its place.
  opengl_ok_ = options_.opengl < 0 ? opengl_available(&why) : options_.opengl > 0;
  if (!opengl_ok_) {
    // Zero skips the probe, so no reason was filled in and this text stands in for it.
    if (why.isEmpty()) why = QStringLiteral("no OpenGL context");
    disable_3d(why);
  } else if (options_.opengl < 0) {
    install_opengl_view();
  }

  // set_style() also sets the check marks in the style menu, so the menus must exist by now.
  if (options_.install_style) set_style(WindowStyle::kWindows);
  load_history();
  qApp->installEventFilter(new KeyFilter(this));
  command_line_->setFocus();
}

CLatixApp::~CLatixApp() = default;

// ---- construction ----

void CLatixApp::build_tool_bars() {
  // The untranslated label is kept in the kUiSource property, because retranslate_ui() needs the
  // source text to look up the title again after a language change.
  auto make = [this](const char* label) {
    auto* bar = new QToolBar(ui_text(label), this);
    bar->setObjectName(label);
    bar->setProperty(kUiSource, QByteArray(label));
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    addToolBar(Qt::TopToolBarArea, bar);
    return bar;
  };
  file_bar_ = make(QT_TRANSLATE_NOOP("latix", "file operations"));
  options_bar_ = make(QT_TRANSLATE_NOOP("latix", "3D Options"));
  tools_bar_ = make(QT_TRANSLATE_NOOP("latix", "Tools"));
}

// Lays out three panes in a vertical splitter (2D, 3D, output) with the prompt and command line
// below. The 3D pane starts with a placeholder, so calls through view3d_ have an object to go to
// before, or without, an OpenGL widget.
void CLatixApp::build_central() {
  central_ = new QWidget(this);
  auto* grid = new QGridLayout(central_);
  grid->setContentsMargins(0, 0, 0, 0);
  // Gives the spare height to the splitter's row; the command line's row has no stretch and keeps
  // its natural height.
  grid->setRowStretch(0, 10);

  splitter_ = new QSplitter(Qt::Vertical, central_);
  grid->addWidget(splitter_, 0, 0);

  container_2d_ = new QWidget(splitter_);
  container_2d_->setObjectName("2D container");
  auto* grid2 = new QGridLayout(container_2d_);
  grid2->setContentsMargins(0, 0, 0, 0);
  canvas_ = new CLatix2D(container_2d_);
  canvas_->set_host(this);
  grid2->addWidget(canvas_, 0, 0);

  container_3d_ = new QWidget(splitter_);
  container_3d_->setObjectName("3D container");
  auto* grid3 = new QGridLayout(container_3d_);
  grid3->setContentsMargins(0, 0, 0, 0);
  auto* placeholder = new View3DPlaceholder(container_3d_);
  view3d_ = placeholder;
  grid3->addWidget(placeholder, 0, 0);
  // The program starts in 2D; switch_view() shows this container later.
  container_3d_->hide();

  output_ = new OutputList(splitter_);

  // The pending question stands left of the command line.
  prompt_ = new QLabel(central_);
  prompt_->setObjectName("prompt");
  // The font is taken from the output list, which therefore has to be created first.
  prompt_->setFont(output_->font());
  grid->addWidget(prompt_, 1, 0);
  command_line_ = new QLineEdit(central_);
  command_line_->setObjectName("command line");
  // This limit counts characters, not bytes, so to_engine_line() still has to cut text with
  // non-ASCII letters.
  command_line_->setMaxLength(kCommandLineLength);
  command_line_->setMinimumHeight(command_line_->sizeHint().height());
  grid->addWidget(command_line_, 1, 1);
  // Placed again with a span of two columns, so that the panes lie above both the prompt and the
  // command line.
  grid->removeWidget(splitter_);
  grid->addWidget(splitter_, 0, 0, 1, 2);
  // The command line takes the spare width. The prompt gets only what its text needs and gives the
  // room back when read_line() clears it.
  grid->setColumnStretch(1, 1);

  setCentralWidget(central_);
}

// The text is the untranslated source: shown in the current language now, and stored for
// retranslate_ui(). The name is the key under which action() finds the entry later, so it has to
// be unique among menu entries and tool buttons.
QAction* CLatixApp::make_action(const QString& name, const char* text, const QKeySequence& key,
                                bool checkable, bool checked) {
  auto* a = new QAction(ui_text(text), this);
  a->setProperty(kUiSource, QByteArray(text));
  a->setObjectName(name);
  if (!key.isEmpty()) a->setShortcut(key);
  a->setCheckable(checkable);
  if (checkable) a->setChecked(checked);
  addAction(a);  // keys work while the menu bar is hidden
  actions_.insert(name, a);
  return a;
}

// Creates the buttons from a table. New rows need a distinct name and a label marked for
// translation; the order of the rows is the order within each bar.
void CLatixApp::build_tool_buttons() {
  struct Button {
    QToolBar* bar;
    const char* name;
    const char* label;
    Picture picture;
    void (CLatixApp::*slot)();
  };
  const Button buttons[] = {
      {file_bar_, "buttonNew", QT_TRANSLATE_NOOP("latix", "New"), Picture::kNew,
       &CLatixApp::restart},
      {file_bar_, "buttonLoad", QT_TRANSLATE_NOOP("latix", "Load"), Picture::kOpen,
       &CLatixApp::load},
      {file_bar_, "buttonSave", QT_TRANSLATE_NOOP("latix", "Save"), Picture::kSave,
       &CLatixApp::save},
      {file_bar_, "buttonPrint", QT_TRANSLATE_NOOP("latix", "Print"), Picture::kPrint, nullptr},
      {file_bar_, "buttonEpu", QT_TRANSLATE_NOOP("latix", "EPU"), Picture::kEpu,
       &CLatixApp::epuCommand},
      {file_bar_, "buttonStpu", QT_TRANSLATE_NOOP("latix", "STPU"), Picture::kStpu,
       &CLatixApp::stpuCommand},
      {file_bar_, "buttonBestFit", QT_TRANSLATE_NOOP("latix", "Best fit"), Picture::kZoomBest,
       &CLatixApp::zoomBest},
      {file_bar_, "buttonDoubleField", QT_TRANSLATE_NOOP("latix", "Double field"),
       Picture::kDoubleField, &CLatixApp::zoomPlus},
      {file_bar_, "buttonHalfField", QT_TRANSLATE_NOOP("latix", "Half field"), Picture::kHalfField,
       &CLatixApp::zoomMinus},
      {options_bar_, "button2D", QT_TRANSLATE_NOOP("latix", "2D view"), Picture::k2D,
       &CLatixApp::opt2D},
      {options_bar_, "button3D", QT_TRANSLATE_NOOP("latix", "3D view"), Picture::k3D,
       &CLatixApp::opt3D},
      {tools_bar_, "buttonFM", QT_TRANSLATE_NOOP("latix", "Find molecule (FM)"), Picture::kMolecule,
       &CLatixApp::FMKommando},
      {tools_bar_, "buttonFZ", QT_TRANSLATE_NOOP("latix", "Find cell (FZ)"), Picture::kCell,
       &CLatixApp::FZKommando},
      {tools_bar_, "buttonGNZL", QT_TRANSLATE_NOOP("latix", "Generate cell (GNZL)"),
       Picture::kGenerateCell, &CLatixApp::GNZLKommando},
      {tools_bar_, "buttonLCFF", QT_TRANSLATE_NOOP("latix", "Next entry (LCFF)"),
       Picture::kNextEntry, &CLatixApp::LCFFKommando},
  };
  for (const Button& b : buttons) {
    auto* a = new QAction(QIcon(picture(b.picture)), ui_text(b.label), this);
    a->setObjectName(b.name);
    a->setProperty(kUiSource, QByteArray(b.label));
    a->setToolTip(a->text());
    actions_.insert(b.name, a);
    // A row without a slot is the print button: printing is done by the canvas, whose method does
    // not fit the table's pointer to a CLatixApp method.
    if (b.slot != nullptr) {
      connect(a, &QAction::triggered, this, b.slot);
    } else {
      connect(a, &QAction::triggered, canvas_, &CLatix2D::print);
    }
    b.bar->addAction(a);
  }
  // Has to follow the loop, since it looks up the load button's action and its widget in the tool
  // bar.
  retranslate_ui();  // the what's-this text of the load button

  QAction* whats_this = QWhatsThis::createAction(this);
  whats_this->setObjectName("buttonWhatsThis");
  actions_.insert("buttonWhatsThis", whats_this);
  file_bar_->addAction(whats_this);

  // The two view buttons act as a pair without an action group. A click flips the mark of the
  // clicked button by itself, so switch_view() sets both marks on each of its paths. setChecked()
  // does not emit triggered, so setting marks does not call the slots again.
  QAction* b2 = action("button2D");
  QAction* b3 = action("button3D");
  b2->setCheckable(true);
  b3->setCheckable(true);
  b2->setChecked(true);
  b3->setChecked(false);
}

void CLatixApp::build_menus() {
  QMenuBar* bar = menuBar();
  const auto ctrl = [](Qt::Key k) { return QKeySequence(Qt::CTRL | k); };
  const auto ctrl_shift = [](Qt::Key k) { return QKeySequence(Qt::CTRL | Qt::SHIFT | k); };
  // The title is stored on the menu's own action, because retranslate_ui() walks actions, not
  // menus.
  const auto menu = [](QMenu* m, const char* name, const char* title) {
    m->setObjectName(name);
    m->menuAction()->setProperty(kUiSource, QByteArray(title));
    return m;
  };
  const auto top = [&](const char* name, const char* title) {
    return menu(bar->addMenu(ui_text(title)), name, title);
  };
  const auto sub = [&](QMenu* parent, const char* name, const char* title) {
    return menu(parent->addMenu(ui_text(title)), name, title);
  };

  QMenu* datei = top("menuDatei", QT_TRANSLATE_NOOP("latix", "&File"));
  datei->addAction(make_action("actionLoad", QT_TRANSLATE_NOOP("latix", "Load ..."),
                               ctrl(Qt::Key_L), false, false));
  datei->addAction(make_action("actionSave", QT_TRANSLATE_NOOP("latix", "Save ..."),
                               ctrl(Qt::Key_S), false, false));
  QMenu* export_menu = sub(datei, "menuExport", QT_TRANSLATE_NOOP("latix", "&Export"));
  export_menu->addAction(make_action("actionExportBMP", QT_TRANSLATE_NOOP("latix", "BMP"),
                                     ctrl(Qt::Key_B), false, false));
  export_menu->addAction(make_action("actionExportXPM", QT_TRANSLATE_NOOP("latix", "XPM"),
                                     ctrl(Qt::Key_X), false, false));
  export_menu->addAction(make_action("actionExportPNG", QT_TRANSLATE_NOOP("latix", "PNG"),
                                     QKeySequence(), false, false));
  export_menu->addAction(make_action("actionExportSVG", QT_TRANSLATE_NOOP("latix", "SVG"),
                                     QKeySequence(), false, false));
  export_menu->addAction(make_action("actionExportPDF", QT_TRANSLATE_NOOP("latix", "PDF"),
                                     QKeySequence(), false, false));
  datei->addSeparator();
  datei->addAction(make_action("actionPrint", QT_TRANSLATE_NOOP("latix", "Print ..."),
                               ctrl(Qt::Key_P), false, false));
  datei->addAction(
      make_action("actionQuit", QT_TRANSLATE_NOOP("latix", "Quit"), ctrl(Qt::Key_Q), false, false));

  QMenu* optionen = top("menuOptionen", QT_TRANSLATE_NOOP("latix", "&Options"));
  // The starting marks of the toggles must match the starting values of members such as buffered_
  // and rotate_: a toggle flips the member and then sets the mark from it, so a mismatch would
  // show until the first click.
  optionen->addAction(make_action("actionBuffered", QT_TRANSLATE_NOOP("latix", "Buffered drawing"),
                                  ctrl(Qt::Key_G), true, true));
  optionen->addAction(make_action("actionBackground",
                                  QT_TRANSLATE_NOOP("latix", "Black background"), ctrl(Qt::Key_H),
                                  true, true));
  QMenu* opt3d = sub(optionen, "menu3DOptionen", QT_TRANSLATE_NOOP("latix", "&3D Options"));
  opt3d->addAction(make_action("actionRotate", QT_TRANSLATE_NOOP("latix", "Rotation 3D"),
                               ctrl(Qt::Key_R), true, false));
  opt3d->addAction(make_action("actionSolid", QT_TRANSLATE_NOOP("latix", "Solid Mode"),
                               ctrl_shift(Qt::Key_S), true, true));
  opt3d->addAction(make_action("actionBetterRendering",
                               QT_TRANSLATE_NOOP("latix", "Better Rendering"),
                               ctrl_shift(Qt::Key_B), true, false));
  // These two entries exclude each other only through their slots, which write both marks. The
  // language and style menus work the same way, with show_language() and set_style() doing it.
  QMenu* render = sub(opt3d, "menuRenderPixmap", QT_TRANSLATE_NOOP("latix", "Render pixmap"));
  render->addAction(
      make_action("actionPixmapNone", QT_TRANSLATE_NOOP("latix", "None"), {}, true, true));
  render->addAction(
      make_action("actionPixmapMarmor", QT_TRANSLATE_NOOP("latix", "Marble"), {}, true, false));
  opt3d->addAction(make_action("actionResetPositions",
                               QT_TRANSLATE_NOOP("latix", "Reset positions"), {}, false, false));
  opt3d->addAction(make_action("actionSavePostscript",
                               QT_TRANSLATE_NOOP("latix", "Save as Postscript ..."),
                               ctrl_shift(Qt::Key_P), false, false));
  opt3d->addAction(make_action("actionSavePng", QT_TRANSLATE_NOOP("latix", "Save as PNG ..."), {},
                               false, false));
  QMenu* language = sub(optionen, "menuLanguage", QT_TRANSLATE_NOOP("latix", "&Language"));
  language->addAction(make_action("actionEnglish", QT_TRANSLATE_NOOP("latix", "English"), {}, true,
                                  current_language() == Language::kEnglish));
  language->addAction(make_action("actionGerman", QT_TRANSLATE_NOOP("latix", "Deutsch"), {}, true,
                                  current_language() == Language::kGerman));

  QMenu* controls = top("menuControls", QT_TRANSLATE_NOOP("latix", "&Controls"));
  controls->addAction(make_action("actionToolBar", QT_TRANSLATE_NOOP("latix", "Tool bar"),
                                  ctrl(Qt::Key_T), true, true));
  controls->addAction(make_action("actionStatusBar", QT_TRANSLATE_NOOP("latix", "Status bar"),
                                  ctrl_shift(Qt::Key_T), true, true));

  QMenu* styles = top("menuWindowStyles", QT_TRANSLATE_NOOP("latix", "&Window Styles"));
  styles->addAction(make_action("actionWindowsStyle", QT_TRANSLATE_NOOP("latix", "Windows Style"),
                                ctrl(Qt::Key_W), true, true));
  styles->addAction(make_action("actionMotifStyle", QT_TRANSLATE_NOOP("latix", "Motif Style"),
                                ctrl_shift(Qt::Key_M), true, false));
  styles->addAction(make_action("actionPlatinumStyle", QT_TRANSLATE_NOOP("latix", "Platinum Style"),
                                ctrl_shift(Qt::Key_L), true, false));
  styles->addAction(make_action("actionWoodStyle", QT_TRANSLATE_NOOP("latix", "Wood Style"),
                                ctrl_shift(Qt::Key_W), true, false));
  styles->addAction(make_action("actionMetalStyle", QT_TRANSLATE_NOOP("latix", "Metal Style"),
                                ctrl(Qt::Key_E), true, false));

  QMenu* hilfe = top("menuHilfe", QT_TRANSLATE_NOOP("latix", "&Help"));
  hilfe->addAction(make_action("actionInfo", QT_TRANSLATE_NOOP("latix", "&Info ..."),
                               ctrl(Qt::Key_I), false, false));

  // Pairs entry names with window slots. Each name has to match one given to make_action() above.
  // Exports and printing are connected separately below because they belong to the canvas.
  const struct {
    const char* name;
    void (CLatixApp::*slot)();
  } links[] = {
      {"actionLoad", &CLatixApp::load},
      {"actionSave", &CLatixApp::save},
      {"actionQuit", &CLatixApp::quit_asking},
      {"actionBuffered", &CLatixApp::toggleBufferedDraw},
      {"actionBackground", &CLatixApp::toggleBackgroundColor},
      {"actionRotate", &CLatixApp::toggleRotate3D},
      {"actionSolid", &CLatixApp::toggleSolid3D},
      {"actionBetterRendering", &CLatixApp::toggleRenderMode},
      {"actionPixmapNone", &CLatixApp::toggleRenderNonePixmap},
      {"actionPixmapMarmor", &CLatixApp::toggleRenderMarmorPixmap},
      {"actionResetPositions", &CLatixApp::resetPos3D},
      {"actionSavePostscript", &CLatixApp::print3D},
      {"actionSavePng", &CLatixApp::savePng3D},
      {"actionToolBar", &CLatixApp::toggleToolBar},
      {"actionStatusBar", &CLatixApp::toggleStatusBar},
      {"actionWindowsStyle", &CLatixApp::toggleWindowsStyle},
      {"actionMotifStyle", &CLatixApp::toggleMotifStyle},
      {"actionPlatinumStyle", &CLatixApp::togglePlatinumStyle},
      {"actionWoodStyle", &CLatixApp::toggleWoodStyle},
      {"actionMetalStyle", &CLatixApp::toggleMetalStyle},
      {"actionInfo", &CLatixApp::about},
      {"actionEnglish", &CLatixApp::chooseEnglish},
      {"actionGerman", &CLatixApp::chooseGerman},
  };
  for (const auto& l : links) connect(action(l.name), &QAction::triggered, this, l.slot);
  connect(action("actionExportBMP"), &QAction::triggered, canvas_, &CLatix2D::exportBMP);
  connect(action("actionExportXPM"), &QAction::triggered, canvas_, &CLatix2D::exportXPM);
  connect(action("actionExportPNG"), &QAction::triggered, canvas_, &CLatix2D::exportPNG);
  connect(action("actionExportSVG"), &QAction::triggered, canvas_, &CLatix2D::exportSVG);
  connect(action("actionExportPDF"), &QAction::triggered, canvas_, &CLatix2D::exportPDF);
  // The file name replaces %1 after translation, so a translated text must keep that marker. The
  // message goes away after 10 seconds.
  connect(canvas_, &CLatix2D::exportFailed, this, [this](const QString& file) {
    statusBar()->showMessage(ui_text(QT_TRANSLATE_NOOP("latix", "Export failed: %1")).arg(file),
                             10000);
  });
  connect(action("actionPrint"), &QAction::triggered, canvas_, &CLatix2D::print);

  // The menu bar's own key (a QAccel in the described program).
  menu_bar_key_ = new QShortcut(kMenuBarKey, this);
  menu_bar_key_->setObjectName("menuBarKey");
  connect(menu_bar_key_, &QShortcut::activated, this, &CLatixApp::toggleMenuBar);

  // Defaults applied: buffered drawing on, rotation off, solid on, better rendering off,
  // texture "None".
  canvas_->set_buffered(buffered_);
  view3d_->set_double_buffer(buffered_);
  view3d_->set_rotation(rotate_);
  view3d_->set_solid(solid_);
  view3d_->set_better_rendering(better_rendering_);
  view3d_->set_texture(texture_);
}

// Sets the texts again from the stored source strings. Actions without one, such as the
// what's-this button, are skipped. It runs once before the menus exist, so it may look up only
// tool bar items by name.
void CLatixApp::retranslate_ui() {
  for (QAction* a : findChildren<QAction*>()) {
    const QByteArray source = a->property(kUiSource).toByteArray();
    if (source.isEmpty()) continue;
    a->setText(ui_text(source.constData()));
    // The tool tip is a separate copy of the text and would stay in the old language otherwise.
    if (a->objectName().startsWith(QLatin1String("button"))) a->setToolTip(a->text());
  }
  for (QToolBar* bar : {file_bar_, options_bar_, tools_bar_})
    bar->setWindowTitle(ui_text(bar->property(kUiSource).toByteArray().constData()));
  const QString load_help =
      ui_text(QT_TRANSLATE_NOOP("latix",
                                "Press this button to load a new Latix file.\n\n"
                                "You can also run this command from the menu."));
  QAction* load_button = action("buttonLoad");
  load_button->setWhatsThis(load_help);
  if (QWidget* w = file_bar_->widgetForAction(load_button)) w->setWhatsThis(load_help);
}

void CLatixApp::changeEvent(QEvent* event) {
  // A language change can arrive while the window is still being built. The German entry belongs
  // to the menus, so finding it shows that the buttons and language entries used here exist.
  if (event->type() == QEvent::LanguageChange && action("actionGerman") != nullptr) {
    retranslate_ui();
    show_language();
  }
  QMainWindow::changeEvent(event);
}

void CLatixApp::choose_language(Language language) {
  if (!set_language(language)) write_line("The German translation could not be loaded.");
  // Stores the language in effect, not the one asked for, so a translation that failed to load is
  // not remembered as the choice.
  remember_language(current_language());
  show_language();  // a checkable action toggles itself when chosen
}

void CLatixApp::show_language() {
  // Both marks come from the current language, so choosing the active entry again, which would
  // untick itself, leaves it ticked.
  action("actionEnglish")->setChecked(current_language() == Language::kEnglish);
  action("actionGerman")->setChecked(current_language() == Language::kGerman);
}

void CLatixApp::chooseEnglish() {
  choose_language(Language::kEnglish);
}

void CLatixApp::chooseGerman() {
  choose_language(Language::kGerman);
}

void CLatixApp::build_status_bar() {
  status_text_ = new QLabel(QString(), this);
  status_text_->setObjectName("zeit");
  clock_ = new QLabel("12:09:1998", this);
  clock_->setObjectName("zeit");
  // The stretch factors 40 and 10 give the status text four fifths of the width shared with the
  // clock. Permanent widgets stay visible while a temporary message is shown.
  statusBar()->addPermanentWidget(status_text_, 40);
  statusBar()->addPermanentWidget(clock_, 10);
  statusBar()->showMessage(ui_text(QT_TRANSLATE_NOOP("latix", "Ready")), 2000);
}

// Replaces the placeholder by the OpenGL widget and brings it to the window's current settings. A
// setting added to the toggles has to be passed on here too, or a new view would start without it.
void CLatixApp::install_opengl_view() {
  auto* view = new CLatix3D(container_3d_);
  QWidget* old = view3d_->widget();
  // replaceWidget() hands back the old layout item, which the caller has to delete. The widget
  // itself is not part of it and is deleted on the next line.
  delete container_3d_->layout()->replaceWidget(old, view);
  delete old;
  view3d_ = view;
  view->set_double_buffer(buffered_);
  view->set_rotation(rotate_);
  view->set_solid(solid_);
  view->set_better_rendering(better_rendering_);
  view->set_texture(texture_);
  // The views offer only a swap, no way to set a colour, so it is called just when the window has
  // left the black background.
  if (!black_background_) view->swap_background();
}

// Puts a fresh OpenGL widget in the place of the current one. With the placeholder installed the
// cast gives null and nothing happens.
void CLatixApp::renew_opengl_view() {
  auto* old = dynamic_cast<CLatix3D*>(view3d_);
  if (old == nullptr) return;
  auto* view = new CLatix3D(container_3d_);
  // Copies the state out of the old view, so it must run before that view is deleted below.
  view->take_over(*old);
  delete container_3d_->layout()->replaceWidget(old, view);
  delete old;
  view3d_ = view;
}

// Clearing opengl_ok_ is what makes switch_view() and opt3D() refuse later on. The disabled
// entries keep the user from asking, but the engine can still send a view switch of its own.
void CLatixApp::disable_3d(const QString& why) {
  opengl_ok_ = false;
  action("button3D")->setEnabled(false);
  for (const char* name :
       {"actionRotate", "actionSolid", "actionBetterRendering", "actionPixmapNone",
        "actionPixmapMarmor", "actionResetPositions", "actionSavePostscript", "actionSavePng"}) {
    action(name)->setEnabled(false);
  }
  if (auto* m = menuBar()->findChild<QMenu*>("menu3DOptionen")) m->menuAction()->setEnabled(false);
  status_text_->setText(ui_text(QT_TRANSLATE_NOOP("latix", "3D view disabled: %1")).arg(why));
  write_line(("3D view not available (" + why + "); the 2D canvas is used.").toStdString());
}

// ---- bridge ----

void CLatixApp::write_line(std::string_view text) {
  // Any output after a question withdraws it, so read_line() shows a prompt only if it was the
  // last thing written.
  pending_prompt_.clear();
  // A structure file ends in the line that names its plot mode ("... epu", "... stpu"): the
  // picture is drawn once the file is read.
  if (engine_ != nullptr && engine_->settings.unit_numbers.input != 5 &&
      (text == "... epu" || text == "... stpu"))
    plot_after_load_ = QString::fromLatin1(text.substr(4));
  // The length is passed along because a string_view need not end in a null byte.
  output_->append_line(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void CLatixApp::write_prompt(std::string_view text) {
  // The order matters: write_line() clears the pending prompt, so it has to be set afterwards.
  write_line(text);
  pending_prompt_ = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives the engine its next input. Queued lines come first; with none left it waits in wait_.run()
// until a slot calls end_wait(), and the code passed there decides the result. With kWaitLine the
// text is in line, which is empty if Enter was pressed in an empty field.
int CLatixApp::read_line(std::string& line) {
  line.clear();
  note_plot_mode();
  output_->flush();
  canvas_->finish_output();  // a print or export the engine's redraw left unfinished
  // A pending quit goes before queued lines, which are then not read any more.
  if (quit_requested_) return kWaitQuit;
  // Lines queued by the window (answers to its questions) are read as if typed, one by one.
  const auto take_queued = [this, &line] {
    // Takes the front entry without a test, so both callers check that the queue is not empty. The
    // line is echoed to the output like typed text.
    const QString text = queued_.takeFirst();
    output_->append_line(text);
    output_->flush();
    line = to_engine_line(text);
    return kWaitLine;
  };
  if (!plot_after_load_.isEmpty() && command_prompt(pending_prompt_)) {
    // Holds "epu" or "stpu", taken from a "... epu" or "... stpu" line. It goes in front of lines
    // already queued, and only at the command prompt: at another prompt it would be taken as the
    // answer to a question.
    queued_.prepend(plot_after_load_);  // the engine asks for its next command
    plot_after_load_.clear();
  }
  if (!queued_.isEmpty()) return take_queued();
  prompt_->setText(pending_prompt_);
  int code = wait_.run();
  prompt_->clear();
  // The flag outranks the code, so a quit requested during the wait counts even if something else
  // ended it.
  if (quit_requested_) code = kWaitQuit;
  switch (code) {
    case kWaitLine: {
      // post_lines() ends the wait with the same code as Enter, so the queue is looked at again
      // before the field. Text the user has half typed stays in the field meanwhile.
      if (!queued_.isEmpty()) return take_queued();
      const QString text = command_line_->text();
      if (!text.isEmpty()) {
        output_->append_line(text);
        output_->flush();
        line = to_engine_line(text);
        command_line_->clear();
      }
      return kWaitLine;
    }
    // A redraw request is turned into a command, but not echoed to the output.
    case kWaitRedraw: line = "rdrw"; return kWaitLine;
    case kWaitCancel:
    case kWaitClick: return code;
    default: return kWaitQuit;
  }
}

// The engine polls between every two commands of a command file. A full turn of the event
// loop costs far more than a short command, so the window's events are processed at most every
// kPollInterval ms; in between only keys posted to the program are delivered (an Escape sent
// meanwhile still interrupts at once).
int CLatixApp::poll() {
  // Cleared first, so an Escape from an earlier wait at the prompt does not stop the next command
  // file. Only one that arrives during this poll counts.
  interrupt_flag_ = false;
  note_plot_mode();
  // The timer is invalid before its first start, so the first poll processes events in full. It
  // restarts after the processing, so the interval does not include the time the events took.
  if (!since_events_.isValid() || since_events_.elapsed() >= kPollInterval) {
    output_->flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    since_events_.start();
  } else {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::KeyPress);
  }
  return interrupt_flag_ || quit_requested_ ? 27 : 0;
}

// A view switch is remembered and then passed on to the view it selects; the primitives after it
// go to the same view until the next switch. A negative mode means 3D, which is why opt3D() sends
// "ortp -1".
int CLatixApp::graphics(PrimitiveCall& primitive) {
  if (const ViewSwitch* v = primitive.get<ViewSwitch>()) {
    view_mode_ = v->mode;
    switch_view(view_mode_ < 0);
  }
  if (view_mode_ < 0) {
    view3d_->primitive(primitive);
  } else {
    canvas_->primitive(primitive);
  }
  return 1;
}

void CLatixApp::end_wait(int code) {
  wait_.end(code);
}

// True lets the engine end now. If the user chose to save, the save command and a new "end" are
// queued and this END is turned down, so that read_line() can feed them in that order.
bool CLatixApp::end_from_file() {
  if (quit_requested_) return true;
  QStringList lines;
  if (!confirm_discard(lines)) {
    write_line(" END of the command file not carried out: the changes are kept.");
    return false;
  }
  if (lines.isEmpty()) return true;
  queued_ += lines << "end";  // the engine saves, then ends
  return false;
}

// Only puts the file's name in the window title; no command is posted here.
void CLatixApp::open_at_start(const QString& file) {
  if (!file.isEmpty()) show_file(file);
}

void CLatixApp::note_plot_mode() {
  // Negative values stand for the 3D view and are skipped, so plot_mode_2d_ keeps the last 2D mode
  // for opt2D(). It is read again before each input and at each poll, since a typed command or a
  // command file can change it.
  if (engine_ != nullptr && engine_->settings.ortp >= 0) plot_mode_2d_ = engine_->settings.ortp;
}

void CLatixApp::interrupt() {
  // Only raises a flag; the engine learns of it from the return value of poll().
  interrupt_flag_ = true;
}

// Covers both places the engine can be in: the flags stop a running command file at its next poll,
// and ending the wait wakes read_line(). The flags are set first, so they are in place when the
// wait ends.
void CLatixApp::request_quit() {
  quit_requested_ = true;
  interrupt_flag_ = true;
  end_wait(kWaitQuit);
}

// Follows the three outcomes of confirm_discard(): cancelled means stay, no lines means quit at
// once, and lines mean the save has to run as a command before the engine ends.
void CLatixApp::quit_asking() {
  QStringList lines;
  if (!confirm_discard(lines)) return;
  if (lines.isEmpty()) {
    request_quit();
  } else {
    post_lines(lines << "end");  // the engine saves, then ends
  }
}

// Same three outcomes as quit_asking(). Accepting the event while a save is still queued would
// close the window before the engine had carried it out.
void CLatixApp::closeEvent(QCloseEvent* event) {
  QStringList lines;
  if (!confirm_discard(lines)) {
    event->ignore();
    return;
  }
  if (lines.isEmpty()) {
    request_quit();
    event->accept();
  } else {
    post_lines(lines << "end");
    event->ignore();  // the window closes when the engine has saved and ended
  }
}

// ---- command posting ----

void CLatixApp::post(const QString& command) {
  // Goes through the field, so read_line() echoes and clears it like typed text. It replaces
  // whatever stood there and is not added to the history, which only input() fills.
  command_line_->setText(command);
  end_wait(kWaitLine);
}

void CLatixApp::post_lines(const QStringList& lines) {
  // Unlike post(), this can carry several lines and leaves the text in the command line alone.
  queued_ += lines;
  end_wait(kWaitLine);
}

void CLatixApp::input() {
  // Runs before the wait ends, because read_line() clears the field once it has taken the text.
  remember(command_line_->text());
  end_wait(kWaitLine);
}
void CLatixApp::zoomPlus() {
  // Both commands go in one line on purpose: a second post() would overwrite the field before the
  // engine had read the first.
  post("df;rdrw");
}
void CLatixApp::zoomMinus() {
  post("hf;rdrw");
}
void CLatixApp::zoomBest() {
  post("bf;rdrw");
}
void CLatixApp::restart() {
  QStringList lines;
  if (!confirm_discard(lines)) return;
  // Comes after the question, so a cancelled restart leaves the pictures. A save command, if there
  // is one, stands before "rstr," in the queue and so runs while the data are still in memory.
  clear_pictures();
  post_lines(lines << "rstr,");
}
void CLatixApp::FMKommando() {
  post("fm;");
}
void CLatixApp::FZKommando() {
  post("fz;");
}
void CLatixApp::GNZLKommando() {
  post("gnzl;");
}
void CLatixApp::LCFFKommando() {
  post("lcff;");
}
void CLatixApp::epuCommand() {
  post("epu");
}
void CLatixApp::stpuCommand() {
  post("stpu");
}

// ---- questions before work is lost, file dialogs ----

bool CLatixApp::confirm_discard(QStringList& lines) {
  // Returns false when the user cancels. True with lines unchanged means nothing has to be saved;
  // true with a "putc" line added means the caller must post that line ahead of its own commands.
  // The file is not yet written when this returns.
  if (engine_ == nullptr || !engine_->changed_since_saved()) return true;
  QMessageBox box(QMessageBox::Question, "Latix",
                  ui_text(QT_TRANSLATE_NOOP("latix", "Save the changes?")),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  box.setObjectName("save question");
  box.setDefaultButton(QMessageBox::Save);
  const int answer = box.exec();
  if (answer == QMessageBox::Discard) return true;
  // Closing the box without a choice counts as Cancel and ends here as well.
  if (answer != QMessageBox::Save) return false;
  const QString name = ask_save_name();
  if (name.isEmpty()) return false;
  lines << "putc '" + short_name(name) + "'";
  show_file(name);
  return true;
}

QString CLatixApp::ask_save_name() {
  QString name = QFileDialog::getSaveFileName(
      this, ui_text(QT_TRANSLATE_NOOP("latix", "Save")), QString(),
      ui_text(QT_TRANSLATE_NOOP("latix", "Latix files (*.lxf);;All files (*)")));
  // The suffix is added only if there is none: "quartz" becomes "quartz.lxf", while "quartz.txt"
  // stays. An empty name means the dialog was cancelled.
  if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += ".lxf";
  return name;
}

void CLatixApp::show_file(const QString& name) {
  setWindowTitle("Latix - " + QFileInfo(name).fileName());
}

void CLatixApp::clear_pictures() {
  // Both are emptied, whichever is shown, so that switching views does not bring back a structure
  // that has been dropped.
  canvas_->clear_picture();
  view3d_->clear_scene();
}

// Collects commands and posts them only at the end, so cancelling any of the dialogs leaves memory
// and pictures as they were. Replacing after a save gives, in this order, "putc 'a.lxf'", "rstr
// -1", "get 'b.cif'". Adding asks nothing about unsaved changes, as nothing is dropped.
void CLatixApp::load() {
  QStringList lines;
  if (engine_ != nullptr && engine_->holds_data()) {
    QMessageBox box(QMessageBox::Question, "Latix",
                    ui_text(QT_TRANSLATE_NOOP("latix", "Replace the structures in memory?")),
                    QMessageBox::NoButton, this);
    box.setObjectName("replace question");
    // Replace and Add share the accept role, so the code below compares the clicked button itself
    // rather than a result value.
    QPushButton* replace =
        box.addButton(ui_text(QT_TRANSLATE_NOOP("latix", "Replace")), QMessageBox::AcceptRole);
    QPushButton* add =
        box.addButton(ui_text(QT_TRANSLATE_NOOP("latix", "Add")), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(replace);
    box.exec();
    if (box.clickedButton() == replace) {
      if (!confirm_discard(lines)) return;
      lines << "rstr -1";
    } else if (box.clickedButton() != add) {
      return;
    }
  }
  // Every kind the program reads is shown at first.
  const QString name = QFileDialog::getOpenFileName(
      this, ui_text(QT_TRANSLATE_NOOP("latix", "Load")), QString(),
      ui_text(QT_TRANSLATE_NOOP("latix",
                                "Structure files (*.cif *.ins *.res *.lxf);;CIF files (*.cif);;"
                                "SHELX files (*.ins *.res);;Latix files (*.lxf);;All files (*)")));
  if (name.isEmpty()) return;
  show_file(name);
  // GET loads the file by its kind: commands, CIF, SHELX. A file it refuses replaces nothing.
  if (refused(judge_file(name.toStdString(), all_commands()))) lines.removeAll("rstr -1");
  // The "rstr -1" line is gone by now if the file was refused, so the pictures are cleared only
  // when the data really are to be replaced.
  if (lines.contains("rstr -1")) clear_pictures();
  post_lines(lines << "get '" + short_name(name) + "'");
}

void CLatixApp::save() {
  const QString name = ask_save_name();
  if (name.isEmpty()) return;
  show_file(name);
  post_lines({"putc '" + short_name(name) + "'"});
}

// ---- history ----

QString CLatixApp::history_file() {
  // The folder depends on the organization and application names, which therefore have to be set
  // before the window is created.
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/history";
}

void CLatixApp::load_history() {
  QFile f(history_file());
  // A missing or unreadable file is no error and just leaves the history empty.
  if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    const QString text = QString::fromUtf8(f.readAll());
    history_ = text.split('\n', Qt::SkipEmptyParts);
    // Keeps the newest lines, which stand at the end of the file.
    if (history_.size() > kHistoryLines) history_ = history_.mid(history_.size() - kHistoryLines);
  }
  // A position equal to the size lies one past the last entry and stands for the line being typed.
  history_pos_ = history_.size();
}

void CLatixApp::save_history() const {
  // QSaveFile does not create folders, so the path is made first.
  QDir().mkpath(QFileInfo(history_file()).path());
  QSaveFile f(history_file());
  if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return;
  f.write(history_.join('\n').toUtf8());
  f.write("\n");
  // QSaveFile writes to a temporary file and puts it in place only here, so a failure before this
  // point leaves the old history intact. The final newline gives an empty part on reading, which
  // load_history() skips.
  f.commit();
}

void CLatixApp::remember(const QString& line) {
  // Comes before the early return, so Enter on a blank or repeated line also ends the walk through
  // the history and drops the draft.
  history_pos_ = history_.size();
  history_draft_.clear();
  if (line.trimmed().isEmpty() || (!history_.isEmpty() && history_.last() == line)) return;
  history_ << line;
  if (history_.size() > kHistoryLines) history_.removeFirst();
  // Set again because the list may have grown; the position has to point past the new last entry.
  history_pos_ = history_.size();
  save_history();
}

// With three entries the position starts at 3. Up saves the typed text as draft and shows entry 2;
// Down goes back to 3 and restores the draft; another Down would give 4 and is ignored. In an
// empty history both keys do nothing.
void CLatixApp::step_history(int step) {
  const qsizetype next = history_pos_ + step;
  if (next < 0 || next > history_.size()) return;
  // Only the text at the end position is kept. Changes made to a recalled entry are lost on the
  // next step.
  if (history_pos_ == history_.size()) history_draft_ = command_line_->text();
  history_pos_ = next;
  command_line_->setText(next == history_.size() ? history_draft_ : history_[next]);
}

// ---- view switch ----

void CLatixApp::switch_view(bool to_3d) {
  if (to_3d && !opengl_ok_) {
    // The click has already flipped a button's mark, so both are set back to 2D.
    action("button2D")->setChecked(true);
    action("button3D")->setChecked(false);
    return;
  }
  // The shown surface keeps its height: the one coming in takes the height of the one leaving.
  QList<int> sizes = splitter_->sizes();
  // A hidden pane reports size 0, so the larger value is the height of the one in view. Sizes of
  // 400, 0, 200 become 0, 400, 200 when going to 3D, and the output list keeps its 200.
  const int height = std::max(sizes.value(0), sizes.value(1));
  if (to_3d) {
    // An OpenGL view shown again after being hidden stays black on the display: a fresh view
    // takes over the camera and the scene.
    if (container_3d_->isHidden() && shown_3d_) renew_opengl_view();
    // Set after the test above, so the first showing uses the view made at start and only later
    // ones renew it. A switch to 3D while 3D is already shown keeps its view.
    shown_3d_ = true;
    container_2d_->hide();
    container_3d_->show();
  } else {
    container_3d_->hide();
    container_2d_->show();
  }
  if (sizes.size() > 2) {
    sizes[0] = to_3d ? 0 : height;
    sizes[1] = to_3d ? height : 0;
    splitter_->setSizes(sizes);
  }
  // Lays out at once instead of with the next event, since graphics() passes primitives to the
  // view right after the switch.
  central_->layout()->activate();
  action("button2D")->setChecked(!to_3d);
  action("button3D")->setChecked(to_3d);
}

// Back to 2D in the plot mode the 2D view had (ORTEP ellipsoids stay), and with the turn given
// to the model in 3D handed to the engine's view as turns about the screen axes.
void CLatixApp::opt2D() {
  // Has to be read before switch_view() hides the container.
  const bool from_3d = container_3d_->isVisible();
  switch_view(false);
  QString line;
  if (from_3d) {
    const std::array<double, 3> angles = screen_angles(view3d_->hand_over_turn());
    for (int axis = 1; axis <= 3; ++axis) {
      // The command numbers the axes from 1, the array from 0.
      const double a = angles[static_cast<size_t>(axis - 1)];
      // Angles are printed with four decimals, so anything below half of the last digit would come
      // out as zero and is left out. A turn of 12.5 about axis 2 gives "dk 2,12.5000;".
      if (std::fabs(a) >= 0.00005) line += QString("dk %1,%2;").arg(axis).arg(a, 0, 'f', 4);
    }
  }
  // All in one line, which must fit the command length. Three turns like "dk 1,-179.9999;" take 45
  // characters and "ortp 1;rdrw" another 11, so 56 in all.
  post(line + QString("ortp %1;rdrw").arg(plot_mode_2d_));
}

void CLatixApp::opt3D() {
  if (!opengl_ok_) {
    switch_view(false);
    return;
  }
  // The view is shown before the command is posted, so it is in place when the redraw arrives. The
  // engine's own view switch then finds it visible and does not renew it.
  switch_view(true);
  post("ortp -1;rdrw");
}

// ---- toggles ----

void CLatixApp::toggleBufferedDraw() {
  // The member is the state that counts: it is flipped, passed to both views, and the mark is then
  // set from it. The other toggles that flip a member follow the same steps.
  buffered_ = !buffered_;
  canvas_->set_buffered(buffered_);
  view3d_->set_double_buffer(buffered_);
  action("actionBuffered")->setChecked(buffered_);
}

void CLatixApp::toggleBackgroundColor() {
  black_background_ = !black_background_;
  // Both calls are flips rather than settings, so the canvas, the 3D view and black_background_
  // stay in step only if they are changed together.
  canvas_->toggle_background();  // shown at once
  view3d_->swap_background();
  action("actionBackground")->setChecked(black_background_);
}

void CLatixApp::toggleRotate3D() {
  rotate_ = !rotate_;
  view3d_->set_rotation(rotate_);
  action("actionRotate")->setChecked(rotate_);
}

void CLatixApp::toggleSolid3D() {
  solid_ = !solid_;
  view3d_->set_solid(solid_);
  action("actionSolid")->setChecked(solid_);
}

void CLatixApp::toggleRenderMode() {
  better_rendering_ = !better_rendering_;
  view3d_->set_better_rendering(better_rendering_);
  action("actionBetterRendering")->setChecked(better_rendering_);
}

void CLatixApp::toggleRenderNonePixmap() {
  // This slot and the next set a fixed value instead of flipping, so choosing the active entry
  // twice changes nothing. Both marks are written because the chosen entry has just flipped its
  // own.
  texture_ = false;
  view3d_->set_texture(false);
  action("actionPixmapNone")->setChecked(true);
  action("actionPixmapMarmor")->setChecked(false);
}

void CLatixApp::toggleRenderMarmorPixmap() {
  texture_ = true;
  view3d_->set_texture(true);
  action("actionPixmapNone")->setChecked(false);
  action("actionPixmapMarmor")->setChecked(true);
}

void CLatixApp::toggleToolBar() {
  // The file bar's state decides for both bars, so they end up alike even if one was hidden on its
  // own. isHidden() asks about the bar itself and does not depend on whether the window is on
  // screen.
  const bool show = file_bar_->isHidden();
  file_bar_->setVisible(show);
  options_bar_->setVisible(show);
  action("actionToolBar")->setChecked(show);
}

void CLatixApp::toggleStatusBar() {
  const bool show = statusBar()->isHidden();
  statusBar()->setVisible(show);
  action("actionStatusBar")->setChecked(show);
}

void CLatixApp::toggleMenuBar() {
  // The shortcut that calls this belongs to the window, so it can also bring a hidden menu bar
  // back. The menu keys keep working meanwhile, because make_action() adds the actions to the
  // window.
  menuBar()->setVisible(menuBar()->isHidden());
}

void CLatixApp::resetPos3D() {
  view3d_->reset_positions();
}

void CLatixApp::print3D() {
  const QString name = QFileDialog::getSaveFileName(
      this, ui_text(QT_TRANSLATE_NOOP("latix", "Save as Postscript")), QString(), "*.eps");
  if (name.isEmpty()) return;
  report_export(view3d_->write_eps(with_default_suffix(name, "eps")), "EPS");
}

void CLatixApp::savePng3D() {
  const QString title = ui_text(QT_TRANSLATE_NOOP("latix", "Save as PNG"));
  const QString name = QFileDialog::getSaveFileName(this, title, QString(), "*.png");
  if (name.isEmpty()) return;
  // The size on screen is offered as the default. Width and height are asked separately and not
  // tied to each other, and cancelling either question writes nothing.
  const QSize shown = view3d_->widget()->size();
  bool ok = false;
  const int width =
      QInputDialog::getInt(this, title, ui_text(QT_TRANSLATE_NOOP("latix", "Width (pixels):")),
                           shown.width(), 1, kMaxPictureSide, 1, &ok);
  if (!ok) return;
  const int height =
      QInputDialog::getInt(this, title, ui_text(QT_TRANSLATE_NOOP("latix", "Height (pixels):")),
                           shown.height(), 1, kMaxPictureSide, 1, &ok);
  if (!ok) return;
  report_export(view3d_->write_png(with_default_suffix(name, "png"), QSize(width, height)), "PNG");
}

void CLatixApp::report_export(const ExportReport& report, const char* kind) {
  for (const QString& line : report.messages) write_line(line.toStdString());
  // Covers a report with neither a file nor a message, so a failed export does not pass in
  // silence. If there are messages, they are taken as explanation enough.
  if (!report.written && report.messages.isEmpty()) {
    write_line(std::string("No 3D view: no ") + kind + " file written.");
  }
}

// ---- window styles ----

void CLatixApp::set_style(WindowStyle style) {
  // QApplication::setStyle() takes ownership of the style, so it is not deleted here.
  if (QStyle* s = create_style(style)) QApplication::setStyle(s);
  style_ = style;
  // The order has to follow the values of WindowStyle from 0 to 4, since the loop compares the
  // index with the style to tick exactly one entry.
  const char* names[] = {"actionWindowsStyle", "actionMotifStyle", "actionPlatinumStyle",
                         "actionWoodStyle", "actionMetalStyle"};
  for (int i = 0; i < 5; ++i) action(names[i])->setChecked(i == static_cast<int>(style));
}

void CLatixApp::toggleWindowsStyle() {
  set_style(WindowStyle::kWindows);
}
void CLatixApp::toggleMotifStyle() {
  set_style(WindowStyle::kMotif);
}
void CLatixApp::togglePlatinumStyle() {
  set_style(WindowStyle::kPlatinum);
}
void CLatixApp::toggleWoodStyle() {
  set_style(WindowStyle::kWood);
}
void CLatixApp::toggleMetalStyle() {
  set_style(WindowStyle::kMetal);
}

// ---- clock, About ----

void CLatixApp::timeout() {
  clock_->setText(QTime::currentTime().toString());
}

void CLatixApp::about() {
  QMessageBox box(this);
  box.setObjectName("about box");
  box.setWindowTitle(ui_text(QT_TRANSLATE_NOOP("latix", "About LATIX")));
  box.setText("   LATIX\n");
  box.setIconPixmap(about_picture());
  box.exec();
}

}  // namespace latix::qt
