// The general commands (module 1) and the small modules the command loop carries out itself:
// switches, settings, dialogue, units, device settings, restart and help.
#include <algorithm>
#include <cmath>
#include <vector>

#include "commands/calls.h"
#include "commands/command_table.h"
#include "commands/handlers.h"
#include "commands/module_rows.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"

namespace latix {

namespace {

// ---- settings read with the current value as default ----

void read_setting(Engine& e, int32_t& v, const char* prompt) {
  e.read_int(v, "IE", prompt);
}
void read_setting(Engine& e, float& v, const char* prompt) {
  e.read_real(v, "FE", prompt);
}

template <auto Member>
void set_int(Engine& e, const char* prompt) {
  read_setting(e, e.settings.*Member, prompt);
}

// ---- switches without parameters ----

void ao_on(Engine& e) {
  e.settings.ao = 1;
}
void ao_off(Engine& e) {
  e.settings.ao = 0;
}
void oi_on(Engine& e) {
  e.settings.oi = 1;
}
void oi_off(Engine& e) {
  e.settings.oi = 0;
}
void po_on(Engine& e) {
  e.settings.po = 1;
}
void po_off(Engine& e) {
  e.settings.po = 0;
}
void pck_on(Engine& e) {
  e.settings.pck = 1;
}
void pck_off(Engine& e) {
  e.settings.pck = 0;
}
void zfq_on(Engine& e) {
  e.settings.zfq = 1;
}
void zfq_off(Engine& e) {
  e.settings.zfq = 0;
}
void glp_all(Engine& e) {
  e.settings.glp_mode = -1;
}
void iu_off(Engine& e) {
  e.settings.iu = 0;
}
void no_action(Engine&) {}

// END, QUIT: the program ends. Reached in a command file, the front end may keep it running
// (the desktop program asks before unsaved work is lost); input then returns to the command
// line.
After end_program_command(Engine& e) {
  if (e.settings.unit_numbers.input == 5 || e.fe.end_from_file()) return After::kExit;
  e.leave_command_files();
  return After::kReadOptions;
}

void set_kd(Engine& e, int32_t value) {
  e.settings.kd = value;
  e.options.trace = value;
  e.reader_options(e.options);
}
void kd_on(Engine& e) {
  set_kd(e, 1);
}
void kd_off(Engine& e) {
  set_kd(e, 0);
}

void iu_on(Engine& e) {
  e.settings.iu = 1;
  if (!list_u(e)) not_available(e);
}

void clear_codes(Engine& e) {
  e.current().codes.clear();
  e.current().invalidate_positions();
}

void clear_group_list(Engine& e) {
  e.current().group_list.clear();
}

void clear_screen(Engine& e) {
  e.draw(Primitive::kBeginPicture);
  e.settings.g_mode = 0;
}

void show_viewing_distance(Engine& e) {
  const Settings& s = e.settings;
  e.output_line(s.unit_numbers.output,
                fmt("(A,F10.1,A,F10.1,A)", {" Viewing distance:", s.viewing_distance, " (",
                                            s.viewing_distance * s.f_factor, ")"}));
}

void set_sns(Engine& e, int32_t value) {
  e.settings.sns = value;
  e.draw(Primitive::kDeviceSettings, DeviceSettings{5.0f, {value}});
}
void sns_on(Engine& e) {
  set_sns(e, 1);
}
void sns_off(Engine& e) {
  set_sns(e, 0);
}

// ---- commands with parameters ----

void buffers(Engine& e) {
  Settings& s = e.settings;
  std::array<Word, 2> v{Word::of_int(0), Word::of_int(0)};
  e.read(v, "2IE", "No.-vis, Nr.-act buffer? $");
  if (e.poll_interrupt() == kInterruptCode) return;
  const int n = s.buffers[0];
  auto step = [n](int b, int value) {
    if (value == 0) return b + 1 > n ? 1 : b + 1;
    if (value > 0) return value > n ? n : value;
    return b - 1 < 1 ? n : b - 1;
  };
  s.buffers[1] = step(s.buffers[1], v[0].as_int());
  s.buffers[2] = step(s.buffers[2], v[1].as_int());
  e.draw(Primitive::kBuffers, Buffers{s.buffers[0], s.buffers[1], s.buffers[2]});
}

void code_count(Engine& e) {
  Structure& st = e.current();
  int32_t n = static_cast<int32_t>(st.codes.size());
  const int32_t held = n;
  e.read_int(n, "IE", "No.?$");
  // The list never grows here: there is nothing to fill new entries with, and an entry that
  // names no atom would be read by every command that walks the list.
  n = std::clamp(n, 0, held);
  st.codes.resize(static_cast<size_t>(n), 0);
  st.invalidate_positions();
}

void bsn(Engine& e) {
  Settings& s = e.settings;
  read_setting(e, s.bsn, "No.? $");
  s.bsn = std::clamp(s.bsn, 1, 4);
}

void echo(Engine& e) {
  std::array<Word, 18> v;
  int n = e.read(v, "18AE", "Text?$");
  if (n < 0) n = 0;
  e.display(words_text(v.data(), n));
}

void escape(Engine& e) {
  Word v = Word::of_int(0);
  e.read(v, "IE", "No.?$");
  e.poll_interrupt();
}

void factor(Engine& e) {
  Settings& s = e.settings;
  Word v = Word::of_real(0.0f);
  int n = e.read(v, "FE", "Factor?$");
  if (n < 0) return;
  if (n == 0 || !(v.as_real() > 0.0f)) {
    e.fail(Routine::MAIN, 690, kMsgRange);
    return;
  }
  s.f_factor = v.as_real();
  s.draw_factor = s.wfkt * s.f_factor;
}

// FLM: a fill pattern of nw words in nz rows; FLMB: eight bytes, each repeated over a word.
void fill_pattern(Engine& e, bool bytes) {
  std::vector<Word> v(72, Word::of_int(0));
  int nw, nz;
  if (!bytes) {
    e.read(v, "2I70ZE", "nw,nz,pattern?$");
    nw = v[0].as_int();
    nz = v[1].as_int();
    const int words_read = e.reader.counts[1] < 0 ? -1 : e.reader.counts[1];
    if (e.reader.counts[0] < 2 || static_cast<int64_t>(nw) * nz != words_read) {
      e.fail(Routine::MAIN, 3130, kMsgParams);
      return;
    }
  } else {
    std::vector<Word> b(8, Word::of_int(0));
    e.read(b, "8ZE", "B1,...,B8?$");
    if (e.reader.counts[0] < 0) return;
    nw = 1;
    nz = 8;
    v[0] = Word::of_int(1);
    v[1] = Word::of_int(8);
    for (size_t i = 0; i < 8; ++i) {
      uint32_t low = static_cast<uint32_t>(b[i].as_int()) & 0xFFu;
      Word w;
      w.bits = low * 0x01010101u;
      v[2 + i] = w;
    }
  }
  FillPattern pattern{nw, nz, {}, std::nullopt};
  for (size_t i = 0; i < static_cast<size_t>(nw * nz); ++i) pattern.bits.push_back(v[2 + i].bits);
  PrimitiveCall call(Primitive::kFillPattern, pattern);
  e.draw(call);
  // The device acknowledges a pattern it takes with 0.
  const FillPattern& answer = *call.get<FillPattern>();
  if (answer.answer.value_or(answer.columns) != 0) e.fail(Routine::MAIN, 3130, kMsgParams);
}
void flm(Engine& e) {
  fill_pattern(e, false);
}
void flmb(Engine& e) {
  fill_pattern(e, true);
}

void set_origin(Engine& e) {
  std::array<Word, 2> v{Word::of_real(0.0f), Word::of_real(0.0f)};
  if (e.read(v, "2FE", "x,y?$") >= 0)
    e.draw(Primitive::kSetOrigin, Point2{v[0].as_real(), v[1].as_real()});
}

void glp_tolerance(Engine& e, int32_t mode) {
  e.settings.glp_mode = mode;
  read_setting(e, e.settings.glp_tol, "Tol?$");
}
void glp(Engine& e) {
  glp_tolerance(e, 0);
}
void nglp(Engine& e) {
  glp_tolerance(e, 1);
}

void gopt(Engine& e) {
  Word v = Word::of_text(e.settings.gopt);
  e.read(v, "AE", "A or R?$");
  e.settings.gopt = v.as_text();
}

// H: the viewing distance, or (negative height) the distance that makes the drawing that high.
void height(Engine& e) {
  Settings& s = e.settings;
  std::array<Word, 3> v{Word::of_real(s.viewing_distance), Word::of_real(s.h_d), Word::of_int(6)};
  if (e.read(v, "2FIE", "Hight,d,ncycl?$") < 0) return;
  const float h = v[0].as_real(), d = v[1].as_real();
  const int ncycl = v[2].as_int();
  if (d > 0) s.h_d = d;
  if (h >= 0) {
    s.viewing_distance = h;
  } else if (s.f_factor > 0) {
    for (int i = 0; i < ncycl && e.error == 0; ++i) {
      s.viewing_distance = -h / s.f_factor;
      e.current().invalidate_frame_positions();
      fit_drawing_area(e);
    }
    s.sw = 2 * kDegreesPerRadian * std::atan(s.h_d / (2 * s.viewing_distance * s.f_factor));
  } else {
    return;
  }
  for (Structure& st : e.structures) st.invalidate_frame_positions();
  e.draw(Primitive::kSceneSize, SceneSize{s.viewing_distance});
}

void open_graphic_file(Engine& e, const char* name) {
  if (!e.open_unit(20, Engine::OpenKind::kPlain, "", false)) return;
  e.draw(Primitive::kDeviceStart, DeviceNames{{name}, 1});
  e.draw(Primitive::kDeviceSettings, DeviceSettings{4.0f, {e.settings.pixel_format != 0 ? 2 : 1}});
}
void close_graphic_file(Engine& e, const char* name) {
  e.draw(Primitive::kDeviceEnd, DeviceNames{{name}, -1});
  e.fe.graphic_file("", -2);
}
void hpgl(Engine& e) {
  open_graphic_file(e, "HPGL");
}
void pxlg(Engine& e) {
  open_graphic_file(e, "PXLG");
}
void hend(Engine& e) {
  close_graphic_file(e, "HPGL");
}
void pxle(Engine& e) {
  close_graphic_file(e, "PXLG");
}

void lcff(Engine& e) {
  int32_t opt = 0;
  if (e.read_int(opt, "IE", "Opt?$") < 0) return;
  if (opt == 0 && !load_record_file(e)) not_available(e);
}
void y_record(Engine& e) {
  if (!next_record(e)) not_available(e);
}
void scff(Engine& e) {
  if (!save_record(e)) not_available(e);
}

void mbuf(Engine& e) {
  Settings& s = e.settings;
  read_setting(e, s.buffers[0], "Number of buffers?$");
  PrimitiveCall query(Primitive::kBufferQuery, DeviceQuery{s.buffers[0]});
  e.draw(query);
  s.buffers[0] = query.get<DeviceQuery>()->value;
  s.buffers[1] = s.buffers[2] = 1;
  e.display(fmt("(A,I3,A)", {" ", s.buffers[0], " buffer available."}));
}

void npen(Engine& e) {
  Settings& s = e.settings;
  read_setting(e, s.npen, "Pen-No.?$");
  e.draw(Primitive::kColour, PenColour{s.npen});
}

void set_pr(Engine& e, int32_t value) {
  if (e.read_int(value, "IE", "Opt?$") >= 0) e.settings.pr = value;
}
void pr_on(Engine& e) {
  set_pr(e, 1);
}
void pr_off(Engine& e) {
  set_pr(e, 0);
}

void open_units(Engine& e) {
  e.list_open_units();
}

After polyhedron_command(Engine& e, int entry) {
  std::optional<bool> end_check = polyhedron_entry(e, entry);
  if (!end_check) {
    not_available(e);
    return After::kNext;
  }
  return *end_check ? After::kEndCheck : After::kNext;
}
After sf(Engine& e) {
  return polyhedron_command(e, -1);
}
After osf(Engine& e) {
  return polyhedron_command(e, -2);
}
After qsf(Engine& e) {
  return polyhedron_command(e, -3);
}

// PFMT, PXCM, XC: an omitted value is refused rather than taken from an earlier command.
void page_format(Engine& e) {
  Word v = Word::of_int(0);
  const int n = e.read(v, "IE", "0: Landscape, 1: vertical f.?$");
  if (n < 0) return;
  if (n < 1) {
    e.fail(Routine::MAIN, 3130, kMsgParams);
    return;
  }
  e.draw(Primitive::kPageFormat, PageFormat{v.as_int()});
}

void user_extent(Engine& e) {
  std::array<Word, 4> v{};
  const int n = e.read(v, "4FE", "px(x),cm(x),px(y),cm(y)?$");
  if (n < 0) return;
  if (n < 4) {
    e.fail(Routine::MAIN, 3130, kMsgParams);
    return;
  }
  e.draw(Primitive::kUserExtent,
         Extent{v[0].as_real(), v[1].as_real(), v[2].as_real(), v[3].as_real()});
}

void exchange_colours(Engine& e) {
  std::array<Word, 2> v{};
  const int n = e.read(v, "2IE", "c1,c2?$");
  if (n < 0) return;
  if (n < 2) {
    e.fail(Routine::MAIN, 3130, kMsgParams);
    return;
  }
  const int32_t c1 = v[0].as_int(), c2 = v[1].as_int();
  if (e.settings.npen == c1) e.settings.npen = c2;
  exchange_colour(e, c1, c2);
}

After prot(Engine& e) {
  int32_t u = e.reader.echo_unit;
  if (e.read_int(u, "IE", "No.?$") < 0) return After::kNext;
  if (u != 0 && u != 5 && u != 6 && !e.open_unit(u, Engine::OpenKind::kPlain, "", false))
    return After::kNext;
  e.options.echo_unit = u;
  e.reader.echo_unit = u;
  return After::kReadOptions;
}

// X and SYS reach the plot-file device only; no system command is ever run.
void system_words(Engine& e, bool file) {
  std::vector<Word> v(20, Word::of_text("    "));
  if (file) {
    v[0] = Word::of_text("X   ");
    if (e.read(std::span<Word>(v.data() + 1, 19), "19AE", "Datei? $") < 0) return;
  } else if (e.read(v, "20AE", "DOS-Cmd?$") < 0) {
    return;
  }
  std::string text;
  for (const Word& w : v) text += w.as_text();
  e.draw(Primitive::kSystemCommand, SystemCommand{text});
}
void x_file(Engine& e) {
  system_words(e, true);
}
void sys(Engine& e) {
  system_words(e, false);
}

void rewind_unit(Engine& e) {
  int32_t u = e.settings.unit_numbers.scratch;
  if (e.read_int(u, "IE", "Unit-No.?$") < 0) return;
  e.rewind_unit(u);
}

void set_dialog(Engine& e, int32_t value) {
  e.settings.dlg = value;
  e.options.dialog = value;
  e.end_of_command();
}
void dlg(Engine& e) {
  set_dialog(e, 1);
}
void ndlg(Engine& e) {
  if (e.command_name == "NTSO") e.display("Caution! No LATIX 9 file!");
  set_dialog(e, 0);
}

void udst(Engine& e) {
  Settings& s = e.settings;
  std::array<Word, 3> v{Word::of_real(s.udst_u0), Word::of_real(s.udst_u1), Word::of_int(0)};
  if (e.read(v, "2FIE", "u0,u1,type?$") < 0) return;
  s.udst_u0 = v[0].as_real();
  s.udst_u1 = v[1].as_real();
  s.udst_type = v[2].as_int();
}

void veo(Engine& e) {
  Settings& s = e.settings;
  std::array<Word, 4> v{Word::of_int(s.veo_option), Word::of_real(s.veo_tol),
                        Word::of_real(s.veo_st_code), Word::of_int(s.veo_veu)};
  if (e.read(v, "I2FIE", "Opt,tol,st-code,veu-opt?$") < 0) return;
  s.veo_option = v[0].as_int();
  s.veo_tol = v[1].as_real();
  s.veo_st_code = v[2].as_real();
  s.veo_veu = v[3].as_int();
}

void shift_origin(Engine& e) {
  const Settings& s = e.settings;
  std::array<Word, 2> v{Word::of_real(s.stpo == 0 ? s.field_width : 0.0f),
                        Word::of_real(s.stpo == 0 ? 0.0f : s.field_height)};
  if (e.read(v, "2FE", "x,y?$") >= 0)
    e.draw(Primitive::kShiftOrigin, Point2{v[0].as_real(), v[1].as_real()});
}

void video_mode(Engine& e) {
  Word v = Word::of_int(0);
  int n = e.read(v, "IE", "No.?$");
  for (int tries = 0; n == 0 && tries < 100; ++tries) {
    e.display("0=Default; 1=EGA 640 x 350; 2=SVGA 800 x 600; 3=SVGA 1024 x 768");
    n = e.read(v, "IE", "No.?$");
  }
  if (n <= 0) return;
  e.draw(Primitive::kVideoMode, VideoMode{v.as_int()});
  e.draw(Primitive::kDeviceSettings, DeviceSettings{5.0f, {e.settings.sns}});
}

void pixel_format(Engine& e) {
  Word v = Word::of_int(e.settings.pixel_format);
  if (e.read(v, "IE", "0/1 (Normal/PCX)?$") >= 0)
    e.draw(Primitive::kPixelFormat, PixelFormat{v.as_int()});
}

After expand(Engine& e, int32_t value) {
  e.settings.expu = value;
  const bool done = expand_plot_lists(e);
  e.draw(Primitive::kEndPicture);
  return done ? After::kEndCheck : After::kNext;
}
After expu(Engine& e) {
  return expand(e, 1);
}
After exp(Engine& e) {
  return expand(e, 0);
}

void open_or_close(Engine& e, bool close) {
  int32_t u = e.settings.unit_numbers.input;
  if (e.read_int(u, "IR", "Unit-No?$") < 0) return;
  if (u < 1 || u > 99) {
    e.display(fmt("(A,I5,A)", {"VAZERE0146 - Unit-No.", u, " not allowed."}));
    e.abort_silently();
    return;
  }
  e.unit_switch(u, close ? 1 : 0);
}
void clse(Engine& e) {
  open_or_close(e, true);
}
void open(Engine& e) {
  open_or_close(e, false);
}

// True when the rest of the command holds an item (not only blanks, a comment or ";").
bool item_follows(const Engine& e) {
  const ReaderState& r = e.reader;
  for (int p = r.pos; p < r.last_col; ++p) {
    const char c = r.line[static_cast<size_t>(p)];
    if (c == ' ' || c == ',') continue;
    return c != ';' && c != '!' && c != '/';
  }
  return false;
}

void list_commands(Engine& e) {
  const std::vector<const CommandRow*>& rows = command_rows();
  for (size_t i = 0; i < rows.size(); i += 15) {
    std::vector<std::string> padded;
    for (size_t k = i; k < i + 15 && k < rows.size(); ++k) {
      padded.emplace_back(rows[k]->name);
      padded.back().resize(4, ' ');
    }
    std::vector<FmtArg> names(padded.begin(), padded.end());
    e.display(fmt("(15(1X,A4))", names));
    if (e.fe.poll() == kInterruptCode) break;
  }
}

// HELP NAME: the command's purpose, then its prompt and the types it reads.
void describe_command(Engine& e, const std::string& name) {
  const CommandRow* row = find_command(name);
  if (!row) {
    e.display(" No such command '" + name + "'.");
    return;
  }
  std::string padded(row->name);
  padded.resize(4, ' ');
  if (!row->available()) {
    e.display(" " + padded + "  not available in this version.");
    return;
  }
  e.display(" " + padded + "  " + std::string(row->help.purpose));
  if (row->help.types.empty()) {
    e.display("       No parameters.");
    return;
  }
  std::string_view prompt = row->help.prompt;
  if (!prompt.empty() && prompt.back() == '$') prompt.remove_suffix(1);
  e.display("       Prompt: " + std::string(prompt) + "   Types: " + std::string(row->help.types));
}

After help(Engine& e) {
  if (!item_follows(e)) {
    list_commands(e);
    return After::kEndCheck;
  }
  Word name = Word::of_text("    ");
  if (read_failed(e, e.read(name, "AE", "Command?$"))) return After::kNext;
  describe_command(e, std::string(rtrim(upper(name.as_text()))));
  return After::kNext;
}

void bsf(Engine& e) {
  read_setting(e, e.settings.bsf, "No?$");
  e.location_word = e.settings.bsf;
}

// DFTB: 16 device numbers (device setting 6) or fewer (setting 7).
void device_table(Engine& e) {
  std::array<Word, 16> v;
  v.fill(Word::of_int(0));
  const int n = e.read(v, "16IE", "16 numbers?$");
  if (n < 0) return;
  DeviceSettings settings{n == 16 ? 6.0f : 7.0f, {}};
  for (int i = 0; i < n; ++i) settings.values.push_back(v[static_cast<size_t>(i)].as_int());
  e.draw(Primitive::kDeviceSettings, settings);
}

void ortp(Engine& e) {
  Settings& s = e.settings;
  int32_t v = s.ortp;
  if (e.read_int(v, "IE", "1=ORTEP?$") < 0) return;
  const bool changed = (v < 0) != (s.ortp < 0);
  s.ortp = v;
  if (changed) e.draw(Primitive::kViewSwitch, ViewSwitch{v});
}

void wfkt(Engine& e) {
  read_setting(e, e.settings.wfkt, "Value?$");
  e.settings.draw_factor = e.settings.wfkt * e.settings.f_factor;
}
void disp(Engine& e) {
  read_setting(e, e.settings.disp, "Value?$");
  e.settings.draw_factor = e.settings.wfkt * e.settings.f_factor;
}

After restart(Engine& e) {
  int32_t opt = 0;
  if (e.read_int(opt, "IE", "Opt?$") < 0) return After::kNext;
  if (opt <= 0) {
    e.close_units_for_restart();
    e.settings.unit_numbers.input = 5;
    e.options.input_unit = 5;
    e.reader_options(e.options);
  }
  if (opt < 0) e.cur = 0;
  e.restart_option = opt;
  return After::kRestart;
}

void eae(Engine& e) {
  e.edit_units();
}
void imp(Engine& e) {
  e.open_command_file(Engine::CommandFile::kImport);
}
void get(Engine& e) {
  e.open_command_file(Engine::CommandFile::kGet);
}

// ---- the small modules carried out by the command loop ----

// G: best fit, then the last plot mode when it is the sorted stereo pair, else the single
// picture; GG: the sorted stereo pair.
void plot(Engine& e, bool stereo_pair) {
  if (stereo_pair) e.drawing.plot_mode = kStereoSorted;
  fit_drawing_area(e);
  if (e.error == 0) execute_plot(e, e.drawing.plot_mode == kStereoSorted);
}
void g_plot(Engine& e) {
  plot(e, false);
}
void gg_plot(Engine& e) {
  plot(e, true);
}

void sysw(Engine& e) {
  Word v = Word::of_int(0);
  if (e.read(v, "IE", "[0]/1: No/Yes?$") >= 0)
    e.draw(Primitive::kSystemQuery, DeviceQuery{v.as_int()});
}

void rgs(Engine& e) {
  int32_t opt = e.settings.slab ? 2 : 1;
  if (e.read_int(opt, "IE", "Opt?$") < 0) return;
  run_determination(e, opt);
}

void log(Engine& e) {
  int32_t u = e.settings.unit_numbers.log;
  if (e.read_int(u, "JR", "Nr.?$") < 0) return;
  if (u < 0 || u > 99 || u == 5 || u == 6) {
    e.fail(Routine::MAIN, 1288, kMsgRange);
    return;
  }
  if (u != 0 && !e.open_unit(u, Engine::OpenKind::kPlain, "", false)) return;
  e.units.log_unit = u;
  e.units.pending_prompt.clear();
}

void set_rri(Engine& e, int32_t value) {
  e.settings.rri = value;
}
void kig(Engine& e) {
  set_rri(e, -1);
}
void nrri(Engine& e) {
  set_rri(e, 0);
}
void crri(Engine& e) {
  set_rri(e, 1);
}
void rri(Engine& e) {
  set_rri(e, 2);
}

void ns(Engine& e) {
  int32_t v = 3 - e.cur;
  if (e.read_int(v, "IE", "1/2?$") < 0) return;
  if (v == 1 || v == 2) {
    e.cur = v;
    e.current().invalidate_frame_positions();
  }
}

using S = Settings;
constexpr After kE = After::kEndCheck;
constexpr After kRead = After::kReadOptions;

constexpr CommandRow kGeneralRows[] = {
    {"AGLP",
     101,
     glp_all,
     kE,
     {"", "", "generation: every atom position, also copies of atoms already present"}},
    {"AO", 102, ao_on, kE, {"", "", "switch on the AO lines of the generator"}},
    {"BST",
     103,
     [](Engine& e) { set_int<&S::bst>(e, "Type?$"); },
     {"IE", "Type?$", "set the type word of BST"}},
    {"BUFN",
     104,
     buffers,
     {"2IE", "No.-vis, Nr.-act buffer? $", "choose the visible and the active picture buffer"}},
    {"CC", 105, clear_codes, kE, {"", "", "empty the code list"}},
    {"CE", 106, code_count, {"IE", "No.?$", "set the length of the code list"}},
    {"IZA",
     107,
     [](Engine& e) { set_int<&S::iza>(e, "0/1 off/on?$"); },
     {"IE", "0/1 off/on?$", "switch IZA off or on"}},
    {"BSN", 108, bsn, {"IE", "No.? $", "set the BSN number (1..4)"}},
    {"EAE",
     109,
     eae,
     kRead,
     {"9JR", "NTIN,NTOUT,NTPCH,NTSCR,NTXR1,NTXR2,NTBILF,NTDTEI,NTDISP?$",
      "edit the unit numbers (input, output, ...)"}},
    {"ECHO", 110, echo, {"18AE", "Text?$", "write a text line"}},
    {"END", 111, end_program_command, {"", "", "end the program"}},
    {"ESC", 112, escape, {"IE", "No.?$", "poll for an interrupt"}},
    {"F", 113, factor, {"FE", "Factor?$", "set the drawing factor"}},
    {"FACF",
     114,
     [](Engine& e) { set_int<&S::facf>(e, "f?$"); },
     {"FE", "f?$", "set the factor f"}},
    {"FLM", 115, flm, {"2I70ZE", "nw,nz,pattern?$", "send a fill pattern of nw words in nz rows"}},
    {"FLMB", 116, flmb, {"8ZE", "B1,...,B8?$", "send a fill pattern of eight bytes"}},
    {"IMP", 117, imp, kRead, {"20AR", "Name for unit   13  ?$", "run a command file"}},
    {"FO", 118, set_origin, {"2FE", "x,y?$", "set the drawing origin"}},
    {"GET",
     119,
     get,
     kRead,
     {"20AR", "Name for unit   13  ?$", "run a command or structure file (.lxf)"}},
    {"GLP", 120, glp, {"FE", "Tol?$", "generation: skip duplicate positions within the tolerance"}},
    {"GOPT", 121, gopt, {"AE", "A or R?$", "set the generation option A or R"}},
    {"H",
     122,
     height,
     {"2FIE", "Hight,d,ncycl?$", "set the viewing distance (negative: fit the drawing height)"}},
    {"HEND", 123, hend, kE, {"", "", "close the plotter file"}},
    {"HPGL", 124, hpgl, {"20AR", "Name for unit   20  ?$", "open a plotter file"}},
    {"LCFF", 125, lcff, {"IE", "Opt?$", "load the next entry of the record file"}},
    {"LPK", 126, clear_group_list, kE, {"", "", "empty the drawing rules"}},
    {"LS", 127, clear_screen, kE, {"", "", "clear the drawing"}},
    {"MBUF", 128, mbuf, {"IE", "Number of buffers?$", "set the number of picture buffers"}},
    {"NAO", 129, ao_off, kE, {"", "", "switch off the AO lines of the generator"}},
    {"NGLP", 130, nglp, {"FE", "Tol?$", "generation: keep every position, with the tolerance"}},
    {"NOI", 131, oi_off, kE, {"", "", "switch OI off"}},
    {"NOKD", 132, kd_off, kE, {"", "", "switch the control output off"}},
    {"NPCK", 133, pck_off, kE, {"", "", "switch the plausibility check of coordinates off"}},
    {"NPEN", 134, npen, {"IE", "Pen-No.?$", "set the current pen"}},
    {"SLAB",
     135,
     [](Engine& e) { set_int<&S::slab>(e, "0/1 off/on?$"); },
     {"IE", "0/1 off/on?$", "switch SLAB off or on"}},
    {"NPO", 136, po_off, kE, {"", "", "switch PO off"}},
    {"NPR", 137, pr_off, {"IE", "Opt?$", "set the PR option (default 0)"}},
    {"NDLG", 139, ndlg, kRead, {"", "", "switch prompting off"}},
    {"NTSO", 139, ndlg, kRead, {"", "", "switch prompting off (older files)"}},
    {"NZFQ", 140, zfq_off, kE, {"", "", "switch ZFQ off"}},
    {"OH", 141, show_viewing_distance, kE, {"", "", "show the viewing distance"}},
    {"OI", 142, oi_on, kE, {"", "", "switch OI on"}},
    {"OKD", 143, kd_on, kE, {"", "", "switch the control output on"}},
    {"OOPN", 144, open_units, {"", "", "list the open units"}},
    {"OSF", 145, osf, {"", "", "list the polyhedron styles"}},
    {"PCK", 146, pck_on, kE, {"", "", "switch the plausibility check of coordinates on"}},
    {"PFMT", 147, page_format, {"IE", "0: Landscape, 1: vertical f.?$", "set the page format"}},
    {"PLT",
     148,
     [](Engine& e) { set_int<&S::plt>(e, "Opt.?$"); },
     {"IE", "Opt.?$", "set the plot option"}},
    {"PO", 149, po_on, kE, {"", "", "switch PO on"}},
    {"PR", 150, pr_on, {"IE", "Opt?$", "set the PR option (default 1)"}},
    {"PROT", 151, prot, {"IE", "No.?$", "copy every line read to a unit"}},
    {"PXCM",
     152,
     user_extent,
     {"4FE", "px(x),cm(x),px(y),cm(y)?$", "set the user extent in pixels and cm"}},
    {"PXLE", 153, pxle, kE, {"", "", "close the pixel-graphics file"}},
    {"PXLG", 154, pxlg, {"20AR", "Name for unit   20  ?$", "open a pixel-graphics file"}},
    {"X", 155, x_file, {"19AE", "Datei? $", "hand a file name to the plot-file device"}},
    {"QSF", 156, qsf, {"", "", "write the polyhedron styles to the file unit"}},
    {"QUIT", 157, end_program_command, {"", "", "end the program"}},
    {"RSTR", 159, restart, {"IE", "Opt?$", "restart: set up the structure(s) again"}},
    {"RW", 160, rewind_unit, {"IE", "Unit-No.?$", "rewind a unit"}},
    {"SF",
     161,
     sf,
     {"IR", "No, cr,sr, cs,ss, cf,nf, dist, v1,v2,v3, w,nz,ns?$", "set a polyhedron style"}},
    {"SH",
     162,
     [](Engine& e) { set_int<&S::sh>(e, "Size of chars?$"); },
     {"FE", "Size of chars?$", "set the size of characters"}},
    {"SNS", 163, sns_on, kE, {"", "", "switch SNS on"}},
    {"SNW", 164, sns_off, kE, {"", "", "switch SNS off"}},
    {"STPO",
     165,
     [](Engine& e) { set_int<&S::stpo>(e, "Opt?$"); },
     {"IE", "Opt?$", "set the STPO option"}},
    {"STRD",
     166,
     [](Engine& e) { set_int<&S::strd>(e, "Thicknes?$"); },
     {"IE", "Thicknes?$", "set the line thickness"}},
    {"SW",
     167,
     [](Engine& e) { set_int<&S::sw>(e, "Angle?$"); },
     {"FE", "Angle?$", "set the SW angle"}},
    {"SYS",
     168,
     sys,
     {"20AE", "DOS-Cmd?$", "hand a system command to the plot-file device (never run)"}},
    {"TAPR",
     169,
     [](Engine& e) { set_int<&S::tapr>(e, "Factor?$"); },
     {"FE", "Factor?$", "set the TAPR factor"}},
    {"DLG", 170, dlg, kRead, {"", "", "switch prompting on"}},
    {"TSO", 170, dlg, kRead, {"", "", "switch prompting on (older files)"}},
    {"UDST", 171, udst, {"2FIE", "u0,u1,type?$", "set u0, u1 and the type of UDST"}},
    {"VEO",
     172,
     veo,
     {"I2FIE", "Opt,tol,st-code,veu-opt?$", "set the VEO option, tolerance, code and VEU option"}},
    {"VER", 173},
    {"VF", 174, shift_origin, {"2FE", "x,y?$", "shift the drawing origin"}},
    {"VMOD", 175, video_mode, {"IE", "No.?$", "choose the video mode"}},
    {"WPBF", 176, pixel_format, {"IE", "0/1 (Normal/PCX)?$", "choose the pixel format"}},
    {"XC", 177, exchange_colours, {"2IE", "c1,c2?$", "exchange colour c1 for c2"}},
    {"ZFQ", 178, zfq_on, kE, {"", "", "switch ZFQ on"}},
    {"EXPU", 179, expu, {"", "", "expand the plot lists (EXPU flag on)"}},
    {"EXP", 180, exp, {"", "", "expand the plot lists (EXPU flag off)"}},
    {"CLSE", 181, clse, {"IR", "Unit-No?$", "close a unit"}},
    {"Y", 182, y_record, {"", "", "load the next record of the record file"}},
    {"OPEN", 183, open, {"IR", "Unit-No?$", "open a unit"}},
    {"PST", 184, no_action, kE, {"", "", "no action"}},
    {"HELP", 185, help, {"AE", "Command?$", "list the commands, or describe one (HELP name)"}},
    {"IU", 186, iu_on, kE, {"", "", "switch IU on and list U"}},
    {"NIU", 187, iu_off, kE, {"", "", "switch IU off"}},
    {"MORE",
     188,
     [](Engine& e) { set_int<&S::more>(e, "MORE-Number?$"); },
     {"IE", "MORE-Number?$", "set the MORE number"}},
    {"SPST",
     189,
     [](Engine& e) { set_int<&S::spst>(e, "No?$"); },
     {"IE", "No?$", "set the first atom number of atom ranges"}},
    {"DFTB", 190, device_table, {"16IE", "16 numbers?$", "send 16 device numbers"}},
    {"GSXF",
     191,
     [](Engine& e) { set_int<&S::gsxf>(e, "Opt?$"); },
     {"IE", "Opt?$", "set the GSXF option"}},
    {"BSF", 192, bsf, {"IE", "No?$", "set the label kind (BSF number)"}},
    {"ORTP",
     193,
     ortp,
     {"IE", "1=ORTEP?$", "set the ORTEP value; its sign chooses the 2D or 3D view"}},
    {"WFKT", 194, wfkt, {"FE", "Value?$", "set the WFKT factor"}},
    {"DISP", 195, disp, {"FE", "Value?$", "set the DISP value"}},
    {"SCFF", 196, scff, {"20AR", "Name for unit   2   ?$", "append an entry to the record file"}},
    {"IGFA",
     197,
     [](Engine& e) { set_int<&S::igfa>(e, "0/1: Ignore foreign atoms no/yes?$"); },
     {"IE", "0/1: Ignore foreign atoms no/yes?$", "ignore foreign atoms (0/1)"}},
    {"TFL",
     198,
     [](Engine& e) { set_int<&S::tfl>(e, "1/0: Yes/No?$"); },
     {"IE", "1/0: Yes/No?$", "write displacement lines with the atoms (1/0)"}},
    {"MSAV",
     199,
     [](Engine& e) { set_int<&S::msav>(e, "0/1: Save macros no/yes?$"); },
     {"IE", "0/1: Save macros no/yes?$", "save macros with the structure (0/1)"}},
};

constexpr CommandRow kPlotRows[] = {
    {"G", 7001, g_plot, {"", "", "fit the drawing area and draw"}},
    {"GG", 7002, gg_plot, {"", "", "fit the drawing area and draw a stereo pair"}}};
constexpr CommandRow kDirectionRows[] = {{"SAR", 7101}, {"OSAR", 7102}};
constexpr CommandRow kSwitchRows[] = {
    {"SYSW", 7201, sysw, {"IE", "[0]/1: No/Yes?$", "send the SYSW switch to the device"}}};
constexpr CommandRow kDeterminationRows[] = {
    {"RGS", 7501, rgs, {"IE", "Opt?$", "determine the space group (1 interactive, 2 batch)"}}};
constexpr CommandRow kLogRows[] = {
    {"LOG", 7801, log, {"JR", "Nr.?$", "log the dialogue to a unit"}}};
constexpr CommandRow kRriRows[] = {{"KIG", 7900, kig, kE, {"", "", "set RRI to -1"}},
                                   {"NRRI", 7901, nrri, kE, {"", "", "set RRI to 0"}},
                                   {"CRRI", 7902, crri, kE, {"", "", "set RRI to 1"}},
                                   {"RRI", 7903, rri, kE, {"", "", "set RRI to 2"}}};
constexpr CommandRow kStructureRows[] = {
    {"NS", 8401, ns, {"IE", "1/2?$", "switch to the other structure (or 1/2)"}}};

}  // namespace

extern const ModuleRows kGeneralModule{1, kGeneralRows};
extern const ModuleRows kPlotModule{70, kPlotRows};
extern const ModuleRows kDirectionListModule{71, kDirectionRows};
extern const ModuleRows kSwitchModule{72, kSwitchRows};
extern const ModuleRows kDeterminationModule{75, kDeterminationRows};
extern const ModuleRows kLogModule{78, kLogRows};
extern const ModuleRows kRriModule{79, kRriRows};
extern const ModuleRows kStructureSwitchModule{84, kStructureRows};

}  // namespace latix
