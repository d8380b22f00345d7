// Start-up, the structure reset and the command loop: prompt, read a command name, look it
// up, run its handler, check the end of the command, report errors, repeat.
#include "engine/engine.h"

#include <sys/stat.h>

#include <cmath>

#include "engine/session_file.h"

namespace latix {

Engine::Engine(FrontEnd& front_end, const CommandSet& command_set, std::string argument)
    : fe(front_end), commands(command_set) {
  units.argument = std::move(argument);
  plot_file_device = [this](PrimitiveCall& call) { write_plot_file(call); };
}

Engine::~Engine() {
  finish_plot_file();
  close_all_units();
}

int Engine::poll_interrupt() {
  int v = fe.poll();
  if (v == kInterruptCode) error = -1;
  return v;
}

// Program-wide values, set once.
void Engine::startup() {
  Settings& s = settings;
  draw(Primitive::kUserExtent, Extent{0.0f, s.field_width, 0.0f, s.field_height});
  for (int b = 1; b <= kStyleBlocks; ++b)
    style_blocks[static_cast<size_t>(b - 1)] = default_style_block(b);
  cur = 0;
}

void Engine::structure_reset() {
  current().reset();
  current_drawing().reset();
  group_codes.clear();
  Settings& s = settings;
  const UnitNumbers kept = s.unit_numbers;
  static_cast<StructureSettings&>(s) = StructureSettings{};
  s.unit_numbers.input = kept.input;
  s.unit_numbers.output = kept.output;
  s.origin_x = s.field_centre_x;
  s.origin_y = s.field_centre_y;
  options.dialog = s.dlg;
  error_budget = 100;
  location_word = 0;
}

// One structure: the reset, then the set-up passes of the handlers that keep
// per-structure tables.
void Engine::set_up_structure() {
  structure_reset();
  commands.set_up_structure(*this);
  error = 0;
}

void Engine::report_error() {
  if (--error_budget <= 0) {
    display("ZVERR0119 - Too many errors. Exit.");
    return;
  }
  show_error_marker();
  display(error_line(error, location_word));
  error = 0;
}

int Engine::run() {
  try {
    startup();
    main_loop();
  } catch (const ProgramExit&) {
    // Units (log, echo, structure files being written) are flushed and closed below.
  }
  finish_plot_file();  // a graphic file still open gets its pictures
  close_all_units();
  return 0;
}

void Engine::end_program() {
  draw(Primitive::kDeviceEnd, DeviceNames{{text4("SCRE"), text4("HPGL"), text4("PXLG")}, 0});
  close_units_for_restart();
  close_all_units();
}

// The set-up part of the main routine, run at start and on restart. `option` is the restart
// option (0 at start).
void Engine::main_loop() {
  options.input_unit = settings.unit_numbers.input;
  options.display_unit = settings.unit_numbers.output;
  settings.unit_numbers.display = settings.unit_numbers.output;
  draw(Primitive::kDeviceStart, DeviceNames{{text4("SCRE"), text4("HPGL"), text4("PXLG")}, 0});
  // A file named on the program's command line is loaded by its kind, as GET loads it.
  if (!rtrim(units.argument).empty()) open_command_file(CommandFile::kArgument);
  if (settings.unit_numbers.input != 5) reader_options(options);
  restart_option = 0;
  while (true) {
    // structure set-up
    if (cur == 0) {
      cur = 1;
      set_up_structure();
      cur = 2;
      set_up_structure();
      cur = 1;
      fresh_text_ = work_text(*this);
      saved_.reset();
      saved_text_.reset();
    } else {
      set_up_structure();
    }
    draw(Primitive::kColour, PenColour{settings.npen});
    struct stat st {};
    if ((first_start || restart_option <= 0) && ::stat("LATIX.STP", &st) == 0) {
      open_command_file(CommandFile::kImport, "LATIX.STP");
      error = 0;
    }
    first_start = false;
    if (!command_loop()) return;  // false: program end
  }
}

bool Engine::holds_data() const {
  return cur != 0 && work_text(*this) != fresh_text_;
}

void Engine::mark_saved() {
  if (cur == 0) return;
  saved_ = std::make_shared<const WorkCopy>(copy_work(*this));
  saved_text_.reset();
}

bool Engine::changed_since_saved() const {
  if (cur == 0) return false;
  const std::string now = work_text(*this);
  if (now == fresh_text_) return false;
  if (!saved_) return true;
  if (!saved_text_) saved_text_ = std::make_shared<const std::string>(work_text(*saved_));
  return now != *saved_text_;
}

}  // namespace latix
