// The engine: all state of one running program (settings, reader, units, structures, drawing
// state) and the command loop. A test may create as many engines as it likes, each with its
// own front end. Handlers of the command modules are free functions taking Engine&.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chemistry/bond_valence_state.h"
#include "chemistry/geometry_state.h"
#include "chemistry/min_overlap.h"
#include "compare/comparison.h"
#include "core/canvas.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/frontend.h"
#include "core/primitive.h"
#include "core/word.h"
#include "drawing/drawing_state.h"
#include "drawing/editing_state.h"
#include "drawing/plot_file.h"
#include "drawing/plot_rules.h"
#include "drawing/stroke_font.h"
#include "drawing/style.h"
#include "engine/command_set.h"
#include "engine/macros.h"
#include "formats/record_file.h"
#include "model/atom_index.h"
#include "model/planes.h"
#include "model/structure.h"
#include "spacegroup/state.h"

namespace latix {

struct WorkCopy;

inline constexpr int kMaxOpenUnits = 10;
inline constexpr int kLineLength = 80;
inline constexpr int kOutputLength = 120;
inline constexpr int kMaxGroupCodes = 120;

// The numbered units the commands read and write by default (EAE edits them all).
struct UnitNumbers {
  int32_t input = 5;     // commands are read from it
  int32_t output = 6;    // listings
  int32_t punch = 7;     // files written for other programs, and structure-file lines
  int32_t scratch = 8;   // the unit RW rewinds by default
  int32_t data = 1;      // data files (a CIF or SHELX file read by GET)
  int32_t record = 2;    // the record file that SCFF writes
  int32_t picture = 12;  // a file opened here becomes the current file name
  int32_t log = 4;       // the log (LOG); kept open across a restart
  int32_t display = 6;   // messages and answers
};

// The run-wide words that the per-structure reset restores: their start values are written
// here once, and the reset assigns a fresh copy.
struct StructureSettings {
  // the unit table; the reset keeps its input and output units
  UnitNumbers unit_numbers;
  int32_t dlg = 1, plt = 1, oi = 1, stpo = 0, npen = 15;
  int32_t veo_option = 1;
  float veo_tol = 0.1f;
  int32_t pck = 1, strd = 3, spst = 3, sns = 1, bsn = 2, igfa = 0, bsf = 0;
  float sh = 0.2f, sw = 6.0f, glp_tol = 0.01f;
  float udst_u0 = 0.0f, udst_u1 = 0.08f;
  int32_t udst_type = 0, bst = 0;
  std::string gopt = "R   ";
  float tapr = 0.3f, facf = 10.0f, wfkt = 1.54f, f_factor = 1.0f, kf = 1.0f;
  float draw_factor = 1.54f;                 // WFKT * F
  float origin_x = 12.0f, origin_y = 12.0f;  // the centre of the drawing field
};

// Run-wide settings: values set once at start, the words the structure reset restores, and the
// switches of the general commands.
struct Settings : StructureSettings {
  float field_width = 24.0f, field_height = 24.0f, field_centre_x = 12.0f, field_centre_y = 12.0f;
  float wavelength = 0.71073f;
  std::array<float, 3> atg_grid{100.0f, 100.0f, 100.0f};
  float h_d = 6.3f;
  int32_t fmop = 31, fmmc = 150;
  int32_t msav = 1;
  float veo_st_code = 0.0f;
  int32_t veo_veu = 0;

  // switches of module 1 (0 at start unless stated)
  int32_t ao = 0, po = 0, zfq = 0, kd = 0, iu = 0, glp_mode = 0, g_mode = 0, iza = 0;
  int32_t expu = 0, slab = 0, pr = 0, more = 0, gsxf = 0, ortp = 0, tfl = 0, rri = 0;
  float disp = 0.0f;
  float viewing_distance = 60.0f;
  std::array<int32_t, 3> buffers{1, 1, 1};  // number, visible, active
  int32_t pixel_format = 0;
};

// Reader state: the current line and its options (kept for the whole run).
struct ReaderState {
  std::string line = std::string(kLineLength, ' ');
  int pos = 0;  // column of the last character consumed (0 = before column 1)
  int first_col = 1, last_col = kLineLength;
  int in_unit = 5, msg_unit = 6, echo_unit = 0, dialog = 1, trace = 0;
  bool new_line = true;
  int32_t lines_read = 0, ends_of_file = 0;
  std::array<int32_t, 64> counts{};  // per-letter counts of the last call
  // A file name is being read: an unquoted name runs to the next blank or ';' and may hold '/'.
  bool file_name = false;
  // A text that may run past its words: no "String too long." error, and the whole text of
  // the last A or B item read is kept in `long_text`.
  bool keep_long_text = false;
  std::string long_text;
};

// What the reader is told by its 'O' call (reader_options): where lines come from, where its
// messages and the copy of the lines read go, and which columns are read.
struct ReaderOptions {
  int32_t input_unit = 5;    // unit the lines are read from (0: unchanged)
  int32_t display_unit = 6;  // unit of the reader's messages (0: unchanged)
  int32_t echo_unit = 0;     // unit every line read is copied to (0: none; negative: unchanged)
  int32_t dialog = 1;        // prompts are written, and a faulty line is discarded
  int32_t trace = 0;         // every line read is shown with its number
  int32_t first_column = 1;  // the columns read (0: unchanged; the last at most kLineLength)
  int32_t last_column = kLineLength;
};

// One numbered text file.
struct UnitFile {
  int unit = 0;
  std::string name;  // path as given (trailing blanks removed)
  std::FILE* fp = nullptr;
  enum class Mode { kClosed, kRead, kWrite } mode = Mode::kClosed;
  bool read_any = false;  // a line has been read from the file
  // A file is read up to the length it had when reading began: lines that this program
  // appends to it meanwhile (the copy of the lines read, the log) are not read again.
  long read_limit = -1;
  long bytes_read = 0;
  long lines_read = 0;
  int32_t check_at_open = -1;  // a structure file: the plausibility check to give back at its end
  bool created_empty = false;  // the open made this file; a failed first write removes it again
};

struct Units {
  std::vector<int> open{5, 6};  // open-unit table
  std::vector<int> stack{5};    // input stack; back() is the current input unit
  std::vector<UnitFile> files;  // files of the open units (not 5, 6, 20)
  std::string current_name = "DUMMY.DMY";
  std::string pending_prompt;
  int32_t log_unit = 0;
  std::string argument;  // program argument (command file run at start)
};

// Thrown only to end the program from deep inside a command (END on input, error limits,
// end of input on the command line). Caught by Engine::run.
struct ProgramExit {
  bool quit_from_front_end = false;
};

// A CIF reading in progress (src/formats/import_session.h).
struct CifSession;

// What every plot-file device answers: a fill pattern is acknowledged with 0.
void plot_file_hook(PrimitiveCall& call);

// The engine is the canvas of its drawing code: the primitives go to the router
// (src/engine/device.cpp), the lines to the display unit.
class Engine final : public Canvas {
 public:
  // `commands` is the command table and the command modules' passes (all_commands() of
  // src/commands); it must outlive the engine.
  Engine(FrontEnd& front_end, const CommandSet& commands, std::string argument = {});
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // Runs the start-up, the command loop and the end; returns the exit status (always 0).
  int run();

  // ---- parameter reader ----
  // Reads items by type string into `values` (callers pre-load defaults). Returns the count of
  // the first letter (-1 on failure or end of file); all counts are in reader.counts.
  int read(std::span<Word> values, std::string_view type, std::string_view prompt);
  int read(Word& value, std::string_view type, std::string_view prompt) {
    return read(std::span<Word>(&value, 1), type, prompt);
  }
  // Sees the type string and prompt of every reader call (the help table's check uses it).
  std::function<void(std::string_view type, std::string_view prompt)> read_observer;
  void reader_options(const ReaderOptions& options);  // the 'O' call
  void show_error_marker();       // the 'K' call: line display, then (dialog) discard the line
  void show_error_marker_only();  // the line display with the error marker
  bool end_of_command() { return read(std::span<Word>(), "E", "$") >= 0; }
  // Discards the rest of the current line.
  void discard_line() { reader.pos = reader.last_col; }
  // The command files being read are abandoned (closed) and the rest of the line discarded;
  // input returns to the command line.
  void leave_command_files();
  // One whole line as typed, an empty line included (the prompt first in dialog mode); the
  // line is used up. False at end of input.
  bool read_answer_line(std::string& text, std::string_view prompt);
  // Command injection: the next command read is `text`.
  void inject_line(std::string_view text);
  // The next line of the input unit as it stands, without a prompt and without touching the
  // reader's line (macro definitions, WAIT). False at the end of a command file.
  bool read_input_line(std::string& line) { return read_line(line); }

  // ---- output ----
  // Writes one line through the output routine (unit <= 0: prompt). Text beyond 120
  // characters is cut.
  void output_line(int unit, std::string_view text);
  void display(std::string_view text) override { output_line(settings.unit_numbers.display, text); }
  void out(std::string_view text) { output_line(settings.unit_numbers.output, text); }
  // Formats and displays (format of the system's edit descriptors).
  void displayf(std::string_view format, std::initializer_list<FmtArg> args = {});

  // ---- errors ----
  void fail(int32_t code) { error = code; }
  void fail(Routine r, int line, int message) { error = error_code(r, line, message); }
  void abort_silently() { error = -1; }

  // ---- front end ----
  int poll_interrupt() override;  // 27 when an interrupt is pending (error := -1)
  // Routes one plotting primitive to the screen, the plot-file device, both or neither, by its
  // kind (src/engine/device.cpp); answers are left in its record. Returns 0.
  int draw(PrimitiveCall& call) override;
  using Canvas::draw;  // a kind without data (or its record's defaults), a kind and its data
  // Pointer input: the page position of a click (key kPointerClick) or a cancel.
  PointerAnswer pointer_input();
  // The plot-file device (src/engine/device.cpp): writes the pictures that follow HPGL or PXLG
  // into the graphic file. finish_plot_file ends the document and closes the file (HEND, PXLE,
  // a new graphic file, the end of the program); nothing happens when none is open.
  void write_plot_file(PrimitiveCall& call);
  void finish_plot_file();

  // ---- units ----
  bool unit_is_open(int unit) const;
  UnitFile* find_unit_file(int unit);
  // Reads one line of a unit file; false at end of file or on a read error.
  bool read_unit_line(int unit, std::string& line);
  void close_all_units();
  enum class OpenKind { kPlain, kCommandFile, kDataFile };
  // Opens unit u; `name` empty means: ask for it. Returns false when the command must stop.
  bool open_unit(int u, OpenKind kind, std::string name, bool remember);
  // Opens unit u as a plain unit (the data-file unit as a data file).
  bool open_unit_number(int u);
  // Closes unit u; returns the unit to read from next (0 = unchanged).
  int close_unit(int u);
  // OPEN (close = false) and CLSE, and the end of a command file: input may move to another unit.
  void unit_switch(int u, bool close);
  // GET asks for (or takes) a name and remembers it; the program argument likewise; IMP and the
  // settings file do not.
  enum class CommandFile { kGet, kArgument, kImport };
  void open_command_file(CommandFile kind, std::string name = {});
  void edit_units();  // EAE: the unit table, changing the input unit
  static constexpr Params kUnitNumbersParams{
      "9JR", "NTIN,NTOUT,NTPCH,NTSCR,NTXR1,NTXR2,NTBILF,NTDTEI,NTDISP?$"};
  void close_units_for_restart();  // every unit but the log; input from the command line
  void list_open_units();          // OOPN
  void show_current_name();        // OFN
  void rewind_unit(int u);         // RW: the next use opens the file from its start
  // A sub-program's own file on a unit, outside the open-unit table and the input stack:
  // attach_unit_file opens `name` at once for reading or (emptied) for writing and puts it in
  // place of the unit's file, which is closed; false, and the unit unchanged, when it cannot be
  // opened. detach_unit_file closes the unit's file and forgets it.
  bool attach_unit_file(int unit, const std::string& name, UnitFile::Mode mode);
  void detach_unit_file(int unit);
  // Writes `lines` (shaped as output_line shapes them) as the whole new content of unit u's
  // file. A regular file is written to a temporary file in its folder, which replaces it only
  // once completely written and closed; a device or a pipe is written directly. A failure is
  // reported once and leaves the old file as it was. With `stay_open` the unit goes on
  // appending to the new file. False when anything failed.
  bool write_unit_file(int unit, const std::vector<std::string>& lines, bool stay_open);
  // Closes the unit's stream (if any); a write stream whose close fails is reported.
  void close_unit_stream(UnitFile& f);
  // The reader takes the current line again from its first column, with `text` written over
  // it from column `column` (1-based) on: a command hands its line over to another.
  void reread_line(int column, std::string_view text);

  // ---- structures ----
  Structure& current() { return structures[static_cast<size_t>(cur - 1)]; }
  const Structure& current() const { return structures[static_cast<size_t>(cur - 1)]; }
  Structure& other() { return structures[static_cast<size_t>(2 - cur)]; }
  // The drawing rules and exclusion list of the current and of the other structure.
  StructureDrawing& current_drawing() { return structure_drawings[static_cast<size_t>(cur - 1)]; }
  StructureDrawing& other_drawing() { return structure_drawings[static_cast<size_t>(2 - cur)]; }
  void structure_reset();
  void set_up_structure();

  // ---- work since the last save or load ----
  // The work is compared as the structure-file writer would write it for both structures
  // (PUTC's text); the work as saved is kept as a copy and written out only when compared.
  // The structures differ from what was last saved or loaded and from a fresh start.
  bool changed_since_saved() const;
  // The structures differ from a fresh start.
  bool holds_data() const;
  // Taken after a structure file is written and when input returns from a command file.
  void mark_saved();

  // ---- indexes kept from one command to the next (model/atom_index.h) ----
  // Commands the command loop has run (counted before each runs).
  uint64_t commands_run = 0;
  // The stamp of an index over `extent` items from `first` of the current structure, as the
  // current command leaves it (`previous`: as the command before must have left it).
  IndexStamp index_stamp(int64_t extent, int64_t first, bool previous) const {
    return {commands_run - (previous ? 1 : 0), cur, extent, first};
  }
  NameIndex name_index;     // TF: atoms by Name and ext
  CodeSetIndex code_index;  // ACIM: the codes of the current set

  // ---- state (plain records, read and written by every handler) ----
  FrontEnd& fe;
  const CommandSet& commands;
  Settings settings;
  ReaderState reader;
  Units units;
  std::array<Structure, 2> structures;
  std::array<StructureDrawing, 2> structure_drawings;  // beside structures[0] and [1]
  ModelState model;  // engine-wide state of the cell and symmetry commands
  int cur = 0;       // current structure (0 before set-up)
  std::array<StyleBlock, kStyleBlocks> style_blocks{};
  StrokeTextState stroke_text;       // origin and last move of the stroke-font text routine
  std::vector<int32_t> group_codes;  // group of codes (up to 120)
  SpaceGroupState spacegroup;        // space-group commands and the detection program
  DrawingState drawing;              // drawing area, plot mode, line styles
  EditingState editing;  // last distance, reference cells, last turn of the group commands
  PlaneState planes;     // the run-wide word of the vertex search
  // options, tolerances and the last solution of CMPZ
  ComparisonState comparison;
  BondValenceState bond_valence;  // ox-numbers and bond parameters of the valence sums
  GeometryState geometry;         // attachment table, framing, idealisation
  OverlapSettings overlap;        // the saved parameters of MINO

  // dispatcher state
  Text4 command_name = text4("");
  int32_t command_code = 0;
  int32_t error = 0;
  int32_t blank_budget = 100, error_budget = 100;
  int32_t pending_record_load = -1;
  RecordFileState record_file;  // the record file being loaded (LCFF, Y)
  int32_t location_word = 0;
  ReaderOptions options;  // what the command loop gives the reader before each command
  int32_t macro_depth = 0, macro_level = 0, saved_macro_depth = 0;
  MacroState macros;       // the numbered macros, their parameters and the running levels
  bool plot_file = false;  // a plot file (HPGL or PXLG) is open
  // The router's second output (tests watch it); write_plot_file unless replaced.
  std::function<void(PrimitiveCall&)> plot_file_device;
  PlotFileOutput plot_output;  // the graphic file (unit 20) and its writer
  bool first_start = true;
  int restart_option = 0;                   // option of the last RSTR (0 at start)
  std::shared_ptr<CifSession> cif_session;  // LCIF and V between their generated lines

 private:
  friend class ReaderImpl;
  std::string fresh_text_;                 // the work of a fresh start (empty before the set-up)
  std::shared_ptr<const WorkCopy> saved_;  // the work when last saved; null: the fresh start
  mutable std::shared_ptr<const std::string> saved_text_;  // its text, once asked for
  void startup();
  void main_loop();
  bool command_loop();  // true: restart (RSTR), false: end of the program
  void report_error();
  bool read_line(std::string& line);  // from the reader's input unit; false at end of file
  void close_unit_file(int u);        // closes a unit's file and drops it from the table
  void input_changed(int from, int to);
  void write_unit_line(int unit, std::string_view text, bool newline);
  void log_write(std::string_view text, bool newline);
  void end_program();  // close devices and units (label EXIT)
};

}  // namespace latix
