// CLatixApp: the program's main window and the Qt side of the engine bridge:
// the output list, the command line, the menus, tool bars and status bar, the 2D
// canvas and the 3D container, the wait for the next command line and the routing of the
// engine's plotting primitives.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/primitive.h"
#include "frontend/qt/event_wait.h"
#include "frontend/qt/language.h"
#include "frontend/qt/styles.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QShortcut;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;

namespace latix {
class Engine;
}

namespace latix::qt {

class CLatix2D;
class OutputList;
class View3D;
struct ExportReport;

struct AppOptions {
  // -1: check for a working OpenGL context and use the OpenGL view; 0: behave as if there were
  // none; 1: as if there were one, with the placeholder standing in for the view (tests).
  int opengl = -1;
  // Install the Windows style at start (tests may keep the platform's).
  bool install_style = true;
};

inline constexpr int kCommandLineLength = 80;
// The property that keeps the English source of an action's, menu's or tool bar's text.
inline constexpr const char* kUiSource = "latix_ui_source";
inline constexpr int kHistoryLines = 1000;
inline constexpr int kMaxPictureSide = 16384;  // pixels of an exported 3D picture, each way
inline constexpr int kPollInterval = 20;       // ms between two event-loop turns of poll()

class CLatixApp : public QMainWindow, public CanvasHost {
  Q_OBJECT

 public:
  explicit CLatixApp(AppOptions options = {}, QWidget* parent = nullptr);
  ~CLatixApp() override;

  // ---- bridge ----
  // fe_write_line: one output line (trailing blanks cut, a blank line shown as one blank).
  void write_line(std::string_view text);
  // A prompt: written like a line and shown left of the command line while the engine waits.
  void write_prompt(std::string_view text);
  // The engine whose structures the questions before losing work look at (none: no questions).
  void attach_engine(const Engine* engine) { engine_ = engine; }
  // fe_read_line: runs the wait until a widget ends it; fills `line` (at most 80 characters)
  // for code 1 (the command line, echoed) and 2 ("rdrw"); returns 0 (quit), 1, 3 or 4.
  int read_line(std::string& line) override;
  // fe_poll: processes pending events once; 27 if an interrupt was asked for meanwhile.
  int poll();
  // fe_graphics: primitive routing (the view switch here, the rest to the shown view);
  // returns 1.
  int graphics(PrimitiveCall& primitive);
  // Ends the running wait with `code` (the first code wins; nothing when no wait runs).
  void end_wait(int code) override;
  // A command file reached END or QUIT: asks before unsaved changes are lost, as "Beenden"
  // does. True: end now; false: the program goes on (after a save that the queued lines do,
  // which then end it).
  bool end_from_file();
  // The file named on the program's command line: its name in the title.
  void open_at_start(const QString& file);
  // The plot mode (ORTP value, >= 0) that the 2D button goes back to.
  int plot_mode_2d() const { return plot_mode_2d_; }
  // The engine waits for a line and no code has ended the wait yet.
  bool waiting() const { return wait_.running() && !wait_.ended(); }
  bool quit_requested() const { return quit_requested_; }

  // ---- parts, for the bridge and for tests ----
  CLatix2D* canvas() const { return canvas_; }
  View3D* view3d() const { return view3d_; }
  QWidget* container_2d() const { return container_2d_; }
  QWidget* container_3d() const { return container_3d_; }
  QSplitter* splitter() const { return splitter_; }
  OutputList* output() const { return output_; }
  QLineEdit* command_line() const { return command_line_; }
  QLabel* prompt_label() const { return prompt_; }
  // The command-line history (oldest first) and the file it is kept in.
  const QStringList& history() const { return history_; }
  static QString history_file();
  QToolBar* file_tool_bar() const { return file_bar_; }
  QToolBar* options_tool_bar() const { return options_bar_; }
  QToolBar* tools_tool_bar() const { return tools_bar_; }
  QLabel* clock_label() const { return clock_; }
  QLabel* status_label() const { return status_text_; }
  // Actions by object name ("actionSave", "buttonDoubleField", ...; see latix_app.cpp).
  QAction* action(const QString& name) const { return actions_.value(name, nullptr); }
  QList<QAction*> all_actions() const { return actions_.values(); }
  bool opengl_ok() const { return opengl_ok_; }
  int view_mode() const { return view_mode_; }
  WindowStyle window_style() const { return style_; }
  // The view switch without posting a command (the buttons and the view-switch primitive).
  void switch_view(bool to_3d);

 public slots:
  void interrupt();
  // The "Beenden" action and closing the window: ends the wait with code 0; while the engine
  // is busy, the request is kept and the engine's next read_line returns 0.
  void request_quit();
  // "Beenden" and Ctrl+Q: asks before unsaved changes are lost, then quits.
  void quit_asking();

 private slots:
  void about();
  void input();
  void toggleMenuBar();
  void toggleStatusBar();
  void toggleToolBar();
  void toggleBufferedDraw();
  void toggleBackgroundColor();
  void toggleRotate3D();
  void toggleSolid3D();
  void toggleRenderMode();
  void timeout();
  void load();
  void save();
  void zoomMinus();
  void zoomPlus();
  void zoomBest();
  void epuCommand();
  void stpuCommand();
  void FMKommando();
  void FZKommando();
  void GNZLKommando();
  void LCFFKommando();
  void restart();
  void opt2D();
  void opt3D();
  void resetPos3D();
  void print3D();
  void savePng3D();
  void toggleWindowsStyle();
  void toggleMotifStyle();
  void togglePlatinumStyle();
  void toggleWoodStyle();
  void toggleMetalStyle();
  void toggleRenderMarmorPixmap();
  void toggleRenderNonePixmap();
  void chooseEnglish();
  void chooseGerman();

 public:
  // The key filter's hooks: Up/Down in the command line, typing in the output list.
  void history_key(int step) { step_history(step); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A new language: every text marked with its English source is shown in it again.
  void changeEvent(QEvent* event) override;

 private:
  void build_tool_bars();
  void build_central();
  void build_tool_buttons();
  void build_menus();
  void build_status_bar();
  // `text`: the English source of the action's text (QT_TRANSLATE_NOOP("latix", ...)).
  QAction* make_action(const QString& name, const char* text, const QKeySequence& key,
                       bool checkable, bool checked);
  void retranslate_ui();
  void choose_language(Language language);
  void show_language();  // the check mark at the language in use
  void post(const QString& command);
  // Lines handed to the engine one by one before the next wait.
  void post_lines(const QStringList& lines);
  // Asks "Save the changes?" when the structures changed since saved or loaded; false when the
  // user cancels. A chosen file adds its save command to `lines`.
  bool confirm_discard(QStringList& lines);
  // The save dialog; an empty string when cancelled. Adds ".lxf" to a name without extension.
  QString ask_save_name();
  void show_file(const QString& name);
  // Both views drop the picture of the structures that are about to go.
  void clear_pictures();
  // Remembers the engine's plot mode while it is one of the 2D view.
  void note_plot_mode();
  void step_history(int step);
  void remember(const QString& line);
  void load_history();
  void save_history() const;
  void set_style(WindowStyle style);
  void disable_3d(const QString& why);
  void install_opengl_view();
  void renew_opengl_view();
  void report_export(const ExportReport& report, const char* kind);

  AppOptions options_;
  WaitLoop wait_;
  bool quit_requested_ = false;
  const Engine* engine_ = nullptr;
  QElapsedTimer since_events_;
  QStringList queued_;
  QString pending_prompt_;
  QString plot_after_load_;  // the plot command a structure file being read ended with
  QStringList history_;
  qsizetype history_pos_ = 0;
  QString history_draft_;
  bool interrupt_flag_ = false;
  int view_mode_ = 0;
  int plot_mode_2d_ = 0;
  bool opengl_ok_ = false;
  bool shown_3d_ = false;  // the 3D container has been shown
  WindowStyle style_ = WindowStyle::kWindows;

  // state of the toggles (the check marks follow them)
  bool buffered_ = true, black_background_ = true, rotate_ = false, solid_ = true,
       better_rendering_ = false, texture_ = false;

  QToolBar* file_bar_ = nullptr;
  QToolBar* options_bar_ = nullptr;
  QToolBar* tools_bar_ = nullptr;
  QWidget* central_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QWidget* container_2d_ = nullptr;
  QWidget* container_3d_ = nullptr;
  CLatix2D* canvas_ = nullptr;
  View3D* view3d_ = nullptr;
  OutputList* output_ = nullptr;
  QLineEdit* command_line_ = nullptr;
  QLabel* prompt_ = nullptr;
  QLabel* status_text_ = nullptr;
  QLabel* clock_ = nullptr;
  QTimer* timer_ = nullptr;
  QShortcut* menu_bar_key_ = nullptr;
  QMap<QString, QAction*> actions_;
};

}  // namespace latix::qt
