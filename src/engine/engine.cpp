// Start-up, the structure reset and the command loop: prompt, read a command name, look it
// up, run its handler, check the end of the command, report errors, repeat.
#include "engine/engine.h"

#include <sys/stat.h>

#include <cmath>

#include "engine/command_table.h"
#include "engine/handlers.h"

namespace latix {

Engine::Engine(FrontEnd& front_end, std::string argument) : fe(front_end) {
  units.argument = std::move(argument);
}

Engine::~Engine() { close_all_units(); }

int Engine::poll_interrupt() {
  int v = fe.poll();
  if (v == kInterruptCode) error = -1;
  return v;
}

bool Engine::call_module(int m, int sub) {
  Handler h = module_handler(m);
  if (!h) return false;
  subcommand = sub;
  h(*this);
  return true;
}

void not_available(Engine& e) {
  e.display(" Command '" + std::string(rtrim(e.command_name)) + "' not available in this version.");
  e.abort_silently();
}

// Program-wide values, set once.
void Engine::startup() {
  Settings& s = settings;
  units.log_unit = 0;
  s.pi = 3.141593f;
  s.twopi = 6.283185f;
  s.degrad = 0.01745329f;
  s.raddeg = 57.29578f;
  s.tol = 0.0001f;
  s.field_width = 24.0f;
  s.field_height = 24.0f;
  s.area_factor = 1.0f;
  device(14, {Word::of_real(0.0f), Word::of_real(24.0f), Word::of_real(0.0f), Word::of_real(24.0f)});
  s.field_centre_x = s.field_width / 2;
  s.field_centre_y = s.field_height / 2;
  s.h_d = 6.3f;
  s.wavelength_companion = 1.0f;
  s.wavelength = 0.71073f;
  for (int b = 1; b <= kStyleBlocks; ++b)
    style_blocks[static_cast<size_t>(b - 1)] = default_style_block(b);
  s.ntin = 5;
  s.ntout = 6;
  cur = 0;
  s.atg_grid = {100.0f, 100.0f, 100.0f};
  for (int i = 1; i <= 5; ++i) {
    float c = std::cos(s.pi / static_cast<float>(1 << i));
    s.circle_factors[static_cast<size_t>(i - 1)] = std::sqrt(1.0f / (2.0f * (1.0f + c)));
  }
}

void Engine::structure_reset() {
  current().reset();
  group_codes.clear();
  Settings& s = settings;
  s.ntpch = 7;
  s.ntscr = 8;
  s.ntxr1 = 1;
  s.ntxr2 = 2;
  s.ntbilf = 12;
  s.ntdtei = 4;
  s.ntdisp = 6;
  s.dlg = 1;
  options[3] = 1;
  s.plt = 1;
  s.oi = 1;
  s.stpo = 0;
  s.npen = 15;
  s.last_pen = -1;
  s.veo_option = 1;
  s.veo_tol = 0.1f;
  s.pck = 1;
  s.strd = 3;
  error_budget = 100;
  s.spst = 3;
  s.sns = 1;
  s.bsn = 2;
  s.igfa = 0;
  s.bsf = 0;
  location_word = 0;
  s.sh = 0.2f;
  s.sw = 6.0f;
  s.glp_tol = 0.01f;
  s.udst_u0 = 0.0f;
  s.udst_u1 = 0.08f;
  s.udst_type = 0;
  s.bst = 0;
  s.gopt = "R   ";
  s.tapr = 0.3f;
  s.facf = 10.0f;
  s.wfkt = 1.54f;
  s.f_factor = 1.0f;
  s.draw_factor = s.wfkt * s.f_factor;
  s.kf = 1.0f;
  s.low_byte_position = 1;
  s.misc_reals = {2.7f, 100.0f, 45.0f, 0.4f, 0.25f, 4.0f, 0.7f};
  s.misc_ints = {30, 4, 100};
  s.misc_words = {"    ", "    "};
  s.origin_x = s.field_centre_x;
  s.origin_y = s.field_centre_y;
}

// One structure: the reset, then the set-up passes of the handlers that keep
// per-structure tables.
void Engine::set_up_structure() {
  structure_reset();
  call_module(16, -5);
  call_module(7, 13);
  call_module(20, 13);
  call_module(62, 4);
  call_module(71, 0);
  call_module(35, 9);
  call_module(6, 11);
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
  close_all_units();
  return 0;
}

void Engine::end_program() {
  device(-1, {Word::of_text("SCRE"), Word::of_text("HPGL"), Word::of_text("PXLG")});
  unit_routine(-1);
  close_all_units();
}

// The set-up part of the main routine, run at start and on restart. `option` is the restart
// option (0 at start).
void Engine::main_loop() {
  options[0] = settings.ntin;
  options[1] = settings.ntout;
  settings.ntdisp = settings.ntout;
  device(1, {Word::of_text("SCRE"), Word::of_text("HPGL"), Word::of_text("PXLG")});
  unit_routine(-5);
  if (settings.ntin != 5) reader_options(options);
  restart_option_ = 0;
  while (true) {
    // structure set-up
    if (cur == 0) {
      cur = 1;
      set_up_structure();
      cur = 2;
      set_up_structure();
      cur = 1;
    } else {
      set_up_structure();
    }
    device(10, {Word::of_int(settings.npen)});
    settings.last_pen = settings.npen;
    struct stat st {};
    if ((first_start || restart_option_ <= 0) && ::stat("LATIX.STP", &st) == 0) {
      scratch_name = "LATIX.STP";
      open_command_file(-6);
      error = 0;
    }
    first_start = false;
    if (!command_loop()) return;  // false: program end
  }
}

}  // namespace latix
