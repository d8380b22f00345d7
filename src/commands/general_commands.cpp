// The general commands (module 1) and the small modules the command loop carries out itself:
// switches, settings, dialogue, units, device settings, restart and help.
#include <algorithm>
#include <cmath>
#include <vector>

#include "commands/calls.h"
#include "commands/command_table.h"
#include "commands/handlers.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"

namespace latix {

namespace {

using S = Settings;

// Several of these objects are also template arguments of read_setting, taken by reference, so
// they must stay objects with static storage. The types in the first string must agree in number
// and order with the variables given to read_params.
constexpr Params kType{"IE", "Type?$"};
constexpr Params kBuffers{"2IE", "No.-vis, Nr.-act buffer? $"};
constexpr Params kNumber{"IE", "No.?$"};
constexpr Params kOffOn{"IE", "0/1 off/on?$"};
constexpr Params kBsn{"IE", "No.? $"};
constexpr Params kText{"18AE", "Text?$"};
constexpr Params kFactor{"FE", "Factor?$"};
constexpr Params kFactorF{"FE", "f?$"};
constexpr Params kFillPattern{"2I70ZE", "nw,nz,pattern?$"};
constexpr Params kFillBytes{"8ZE", "B1,...,B8?$"};
constexpr Params kPoint{"2FE", "x,y?$"};
constexpr Params kTolerance{"FE", "Tol?$"};
constexpr Params kGenerationOption{"AE", "A or R?$"};
constexpr Params kHeight{"2FIE", "Hight,d,ncycl?$"};
constexpr Params kOption{"IE", "Opt?$"};
constexpr Params kBufferCount{"IE", "Number of buffers?$"};
constexpr Params kPen{"IE", "Pen-No.?$"};
constexpr Params kPageFormat{"IE", "0: Landscape, 1: vertical f.?$"};
constexpr Params kPlotOption{"IE", "Opt.?$"};
constexpr Params kUserExtent{"4FE", "px(x),cm(x),px(y),cm(y)?$"};
constexpr Params kPlotFileName{"19AE", "Datei? $"};
constexpr Params kRewindUnit{"IE", "Unit-No.?$"};
constexpr Params kCharacterSize{"FE", "Size of chars?$"};
constexpr Params kThickness{"IE", "Thicknes?$"};
constexpr Params kAngle{"FE", "Angle?$"};
constexpr Params kSystemCommand{"20AE", "DOS-Cmd?$"};
constexpr Params kUdst{"2FIE", "u0,u1,type?$"};
constexpr Params kVeo{"I2FIE", "Opt,tol,st-code,veu-opt?$"};
constexpr Params kPixelFormat{"IE", "0/1 (Normal/PCX)?$"};
constexpr Params kColours{"2IE", "c1,c2?$"};
constexpr Params kUnit{"IR", "Unit-No?$"};
constexpr Params kCommand{"AE", "Command?$"};
constexpr Params kMore{"IE", "MORE-Number?$"};
constexpr Params kNo{"IE", "No?$"};
constexpr Params kDeviceNumbers{"16IE", "16 numbers?$"};
constexpr Params kOrtep{"IE", "1=ORTEP?$"};
constexpr Params kValue{"FE", "Value?$"};
constexpr Params kIgnoreForeign{"IE", "0/1: Ignore foreign atoms no/yes?$"};
constexpr Params kDisplacementLines{"IE", "1/0: Yes/No?$"};
constexpr Params kSaveMacros{"IE", "0/1: Save macros no/yes?$"};
constexpr Params kSystemSwitch{"IE", "[0]/1: No/Yes?$"};
constexpr Params kLogUnit{"JR", "Nr.?$"};
constexpr Params kStructure{"IE", "1/2?$"};

// ---- settings read with the current value as default ----

template <auto Member, const Params& P>
void read_setting(Engine& e) {
  // Reads straight into the member, which therefore supplies its own default. Member and prompt
  // are template arguments, so each table row gets a function with the plain handler signature and
  // no code of its own.
  read_params(e, P, e.settings.*Member);
}

// ---- switches without parameters: the row gives the value ----

template <auto Member>
void set_switch(Engine& e, int32_t value) {
  // One function serves both directions of a switch: AO passes 1 and NAO passes 0 for the same
  // member. Other rows pass further values, such as -1 for AGLP.
  e.settings.*Member = value;
}

void do_nothing(Engine&) {}

// END, QUIT: the program ends. Reached in a command file, the front end may keep it running
// (the desktop program asks before unsaved work is lost); input then returns to the command
// line.
After end_program_command(Engine& e) {
  // Input unit 5 is the command line, where the program may end at once. From another unit the
  // front end is asked first; if it declines, the command files are left and the options are read
  // again.
  if (e.settings.unit_numbers.input == 5 || e.fe.end_from_file()) return After::kExit;
  e.leave_command_files();
  return After::kReadOptions;
}

// The value is held twice, in the settings and in the reader options. The reader gets it only
// through the reader_options call, so the three steps belong together.
void set_kd(Engine& e, int32_t value) {
  e.settings.kd = value;
  e.options.trace = value;
  e.reader_options(e.options);
}

// The flag is set before the listing and stays 1 even when list_u reports failure.
void switch_iu_on(Engine& e) {
  e.settings.iu = 1;
  if (!list_u(e)) not_available(e);
}

// Positions kept for the structure are marked invalid together with the change of the code list.
// Commands that alter the list here do both.
void clear_codes(Engine& e) {
  e.current().codes.clear();
  e.current().invalidate_positions();
}

void clear_group_list(Engine& e) {
  e.current_drawing().group_list.clear();
}

void clear_screen(Engine& e) {
  e.draw(Primitive::kBeginPicture);
  e.settings.g_mode = 0;
}

// The number in brackets is the distance times the drawing factor: 100 with factor 0.5 shows 50.0.
void show_viewing_distance(Engine& e) {
  const Settings& s = e.settings;
  e.output_line(s.unit_numbers.output,
                fmt("(A,F10.1,A,F10.1,A)", {" Viewing distance:", s.viewing_distance, " (",
                                            s.viewing_distance * s.f_factor, ")"}));
}

// The setting is kept as well as sent, because choose_video_mode sends it again after a change of
// mode.
void set_sns(Engine& e, int32_t value) {
  e.settings.sns = value;
  e.draw(Primitive::kDeviceSettings, DeviceSettings{5.0f, {value}});
}

// ---- commands with parameters ----

void choose_buffers(Engine& e) {
  Settings& s = e.settings;
  // Zero means "next buffer", so the bare command moves both the visible and the active one
  // forward.
  int32_t visible = 0, active = 0;
  read_params(e, kBuffers, visible, active);
  // An interrupt at this point leaves the buffer choice as it was.
  if (e.poll_interrupt() == kInterruptCode) return;
  const int n = s.buffers[0];
  // Zero steps forward and a negative value steps back, both wrapping round; a positive value
  // selects that buffer, capped at n. With three buffers, 0 goes from 3 to 1, -1 goes from 1 to 3,
  // and 5 selects 3.
  auto step = [n](int b, int value) {
    if (value == 0) return b + 1 > n ? 1 : b + 1;
    if (value > 0) return value > n ? n : value;
    return b - 1 < 1 ? n : b - 1;
  };
  s.buffers[1] = step(s.buffers[1], visible);
  s.buffers[2] = step(s.buffers[2], active);
  e.draw(Primitive::kBuffers, Buffers{s.buffers[0], s.buffers[1], s.buffers[2]});
}

void set_code_count(Engine& e) {
  Structure& st = e.current();
  // The current length is the default, so a command without a number leaves the list as long as it
  // was.
  int32_t n = static_cast<int32_t>(st.codes.size());
  const int32_t held = n;
  read_params(e, kNumber, n);
  // The list never grows here: there is nothing to fill new entries with, and an entry that
  // names no atom would be read by every command that walks the list.
  n = std::clamp(n, 0, held);
  st.codes.resize(static_cast<size_t>(n), 0);
  st.invalidate_positions();
}

void set_bsn(Engine& e) {
  Settings& s = e.settings;
  read_params(e, kBsn, s.bsn);
  // The number is read directly into the setting, so it is brought into range afterwards: 0
  // becomes 1 and 9 becomes 4.
  s.bsn = std::clamp(s.bsn, 1, 4);
}

void echo_text(Engine& e) {
  std::array<Text4, 18> text;
  text.fill(text4(""));
  int n = read_params(e, kText, text);
  // A failed read counts as no words, so an empty line is displayed rather than a negative count
  // being turned into a huge size_t in the loop.
  if (n < 0) n = 0;
  std::string line;
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) line += to_string(text[i]);
  e.display(line);
}

void poll_escape(Engine& e) {
  int32_t number = 0;
  read_params(e, kNumber, number);
  e.poll_interrupt();
}

void set_drawing_factor(Engine& e) {
  Settings& s = e.settings;
  float f = 0.0f;
  const int n = read_params(e, kFactor, f);
  if (n < 0) return;
  // The test is written as "not greater than zero" so that it also refuses a value that is not a
  // number. The old factor stays in force after a refusal.
  if (n == 0 || !(f > 0.0f)) {
    e.fail(Routine::MAIN, 690, kMsgRange);
    return;
  }
  s.f_factor = f;
  // draw_factor is a stored product and must be renewed whenever either factor changes;
  // set_drawing_value does the same from the other side. With wfkt 2 and f 1.5 it becomes 3.
  s.draw_factor = s.wfkt * s.f_factor;
}

// FLM: a fill pattern of nw words in nz rows; FLMB (bytes != 0): eight bytes, each repeated
// over a word.
void send_fill_pattern(Engine& e, int32_t bytes) {
  int32_t nw = 0, nz = 0;
  std::array<int32_t, 70> words{};
  if (bytes == 0) {
    read_params(e, kFillPattern, nw, nz, words);
    // The second count tells how many pattern words were read; a failed read is folded into -1.
    const int words_read = e.reader.counts[1] < 0 ? -1 : e.reader.counts[1];
    // The words read must fill the pattern exactly: nw 2 and nz 3 need six. The product is formed
    // in 64 bits so that large typed numbers cannot overflow, and a match also keeps it within the
    // 70 words of the array.
    if (e.reader.counts[0] < 2 || static_cast<int64_t>(nw) * nz != words_read) {
      e.fail(Routine::MAIN, 3130, kMsgParams);
      return;
    }
  } else {
    std::array<int32_t, 8> b{};
    read_params(e, kFillBytes, b);
    if (e.reader.counts[0] < 0) return;
    nw = 1;
    nz = 8;
    for (size_t i = 0; i < 8; ++i) {
      // Only the low byte of each number counts. Multiplying it by 0x01010101 copies it into all
      // four bytes of the word: 0xA5 becomes 0xA5A5A5A5. Unsigned arithmetic avoids signed
      // overflow.
      const uint32_t low = static_cast<uint32_t>(b[i]) & 0xFFu;
      words[i] = static_cast<int32_t>(low * 0x01010101u);
    }
  }
  FillPattern pattern{nw, nz, {}, std::nullopt};
  for (size_t i = 0; i < static_cast<size_t>(nw * nz); ++i)
    pattern.bits.push_back(static_cast<uint32_t>(words[i]));
  // The call object is kept in a variable because the device writes its answer into it, to be read
  // after draw.
  PrimitiveCall call(Primitive::kFillPattern, pattern);
  e.draw(call);
  // The device acknowledges a pattern it takes with 0.
  const FillPattern& answer = *call.get<FillPattern>();
  // When no answer was set, the columns value is tested in its place, so a nonzero number of
  // columns then counts as a refusal.
  if (answer.answer.value_or(answer.columns) != 0) e.fail(Routine::MAIN, 3130, kMsgParams);
}

void set_drawing_origin(Engine& e) {
  float x = 0.0f, y = 0.0f;
  if (read_params(e, kPoint, x, y) >= 0) e.draw(Primitive::kSetOrigin, Point2{x, y});
}

// GLP (mode 0), NGLP (mode 1).
void set_glp_tolerance(Engine& e, int32_t mode) {
  // The mode is set before the tolerance is read and does not depend on that read. GLP without a
  // number therefore switches the mode and keeps the current tolerance.
  e.settings.glp_mode = mode;
  read_params(e, kTolerance, e.settings.glp_tol);
}

void set_generation_option(Engine& e) {
  // The option passes through a Text4 because that is what the reader fills for type A; the
  // current option is the default.
  Text4 option = text4(e.settings.gopt);
  read_params(e, kGenerationOption, option);
  e.settings.gopt = to_string(option);
}

// H: the viewing distance, or (negative height) the distance that makes the drawing that high.
void set_viewing_distance(Engine& e) {
  Settings& s = e.settings;
  // The current values are the defaults, so the bare command keeps the distance and still
  // refreshes the frame positions and the scene size.
  float h = s.viewing_distance, d = s.h_d;
  int32_t ncycl = 6;
  if (read_params(e, kHeight, h, d, ncycl) < 0) return;
  // A zero or negative d is ignored and the stored one remains.
  if (d > 0) s.h_d = d;
  if (h >= 0) {
    s.viewing_distance = h;
  } else if (s.f_factor > 0) {
    // The distance depends on f_factor, and the fit depends on the distance, so the two are
    // repeated, six times unless ncycl says otherwise. An error from the fit ends the cycles
    // early.
    for (int i = 0; i < ncycl && e.error == 0; ++i) {
      // h is negative here, so the minus sign makes the distance positive: h -200 with factor 0.5
      // gives 400, and distance times factor is again 200.
      s.viewing_distance = -h / s.f_factor;
      // The frame positions must be marked invalid before the fit, or it could work with those of
      // the previous distance.
      e.current().invalidate_frame_positions();
      fit_drawing_area(e);
    }
    // The full angle under which a height h_d is seen from the scaled distance, in degrees. With
    // h_d 100 and distance times factor 50, the arc tangent of 1 is 45 and the angle 90.
    s.sw = 2 * kDegreesPerRadian * std::atan(s.h_d / (2 * s.viewing_distance * s.f_factor));
  } else {
    // Without a positive factor the height cannot be turned into a distance, so nothing is sent to
    // the device.
    return;
  }
  // The viewing distance is a setting shared by the structures, so the frame positions of all of
  // them become invalid, not only those of the current one.
  for (Structure& st : e.structures) st.invalidate_frame_positions();
  e.draw(Primitive::kSceneSize, SceneSize{s.viewing_distance});
}

// The graphic files a row names by number.
constexpr const char* kGraphicDevices[] = {"HPGL", "PXLG"};
// These are indices into kGraphicDevices and must follow its order.
constexpr int32_t kHpgl = 0, kPixelGraphics = 1;

// The file must be open on unit 20 before the device is started; if opening fails, nothing is
// sent. The start carries 1 and the matching end in close_graphic_file carries -1.
void open_graphic_file(Engine& e, int32_t device) {
  if (!e.open_unit(20, Engine::OpenKind::kPlain, "", false)) return;
  e.draw(Primitive::kDeviceStart, DeviceNames{{text4(kGraphicDevices[device])}, 1});
  // Device setting 4 takes 2 for a nonzero pixel format and 1 for zero.
  e.draw(Primitive::kDeviceSettings, DeviceSettings{4.0f, {e.settings.pixel_format != 0 ? 2 : 1}});
}
// The device is ended before the front end is told, so that the device can still finish its
// output.
void close_graphic_file(Engine& e, int32_t device) {
  e.draw(Primitive::kDeviceEnd, DeviceNames{{text4(kGraphicDevices[device])}, -1});
  e.fe.graphic_file("", -2);
}

void load_record(Engine& e) {
  int32_t opt = 0;
  if (read_params(e, kOption, opt) < 0) return;
  // Only option 0 loads an entry; with another value the command ends without action or message.
  if (opt == 0 && !load_record_file(e)) not_available(e);
}
void load_next_record(Engine& e) {
  if (!next_record(e)) not_available(e);
}
void append_record(Engine& e) {
  if (!save_record(e)) not_available(e);
}

void set_buffer_count(Engine& e) {
  Settings& s = e.settings;
  read_params(e, kBufferCount, s.buffers[0]);
  // The wanted number is only a request. The device writes its own number into the query, and that
  // one is stored and displayed.
  PrimitiveCall query(Primitive::kBufferQuery, DeviceQuery{s.buffers[0]});
  e.draw(query);
  s.buffers[0] = query.get<DeviceQuery>()->value;
  // Both choices go back to buffer 1, since the old ones could lie above the new count. Element 0
  // holds the count, 1 the visible and 2 the active buffer.
  s.buffers[1] = s.buffers[2] = 1;
  e.display(fmt("(A,I3,A)", {" ", s.buffers[0], " buffer available."}));
}

void set_pen(Engine& e) {
  Settings& s = e.settings;
  read_params(e, kPen, s.npen);
  e.draw(Primitive::kColour, PenColour{s.npen});
}

// PR, NPR: the row's value is the default.
void set_pr(Engine& e, int32_t value) {
  // The row's value is overwritten by a typed one: PR alone sets 1, NPR alone sets 0, and PR 2
  // sets 2. After a failed read the setting stays.
  if (read_params(e, kOption, value) >= 0) e.settings.pr = value;
}

void list_open_units(Engine& e) {
  e.list_open_units();
}

// Turns the three possible outcomes into the next step of the command loop: no value means the
// entry is not available, true asks for the end check and false goes on to the next command.
After polyhedron_command(Engine& e, int entry) {
  std::optional<bool> end_check = polyhedron_entry(e, entry);
  if (!end_check) {
    not_available(e);
    return After::kNext;
  }
  return *end_check ? After::kEndCheck : After::kNext;
}
// The negative numbers choose the action in polyhedron_entry: -1 sets a style, -2 lists the styles
// and -3 writes them.
After set_polyhedron_style(Engine& e) {
  return polyhedron_command(e, -1);
}
After list_polyhedron_styles(Engine& e) {
  return polyhedron_command(e, -2);
}
After write_polyhedron_styles(Engine& e) {
  return polyhedron_command(e, -3);
}

// PFMT, PXCM, XC: an omitted value is refused rather than taken from an earlier command.
void set_page_format(Engine& e) {
  int32_t format = 0;
  const int n = read_params(e, kPageFormat, format);
  if (n < 0) return;
  if (n < 1) {
    e.fail(Routine::MAIN, 3130, kMsgParams);
    return;
  }
  e.draw(Primitive::kPageFormat, PageFormat{format});
}

void set_user_extent(Engine& e) {
  std::array<float, 4> extent{};
  const int n = read_params(e, kUserExtent, extent);
  if (n < 0) return;
  // All four numbers are required, because the zeros in the array are placeholders and not a
  // usable extent.
  if (n < 4) {
    e.fail(Routine::MAIN, 3130, kMsgParams);
    return;
  }
  e.draw(Primitive::kUserExtent, Extent{extent[0], extent[1], extent[2], extent[3]});
}

void exchange_colours(Engine& e) {
  int32_t c1 = 0, c2 = 0;
  const int n = read_params(e, kColours, c1, c2);
  if (n < 0) return;
  if (n < 2) {
    e.fail(Routine::MAIN, 3130, kMsgParams);
    return;
  }
  // The current pen follows the exchange: with pen 2, the command XC 2,5 leaves pen 5 selected.
  if (e.settings.npen == c1) e.settings.npen = c2;
  exchange_colour(e, c1, c2);
}

After copy_input_to_unit(Engine& e) {
  int32_t u = e.reader.echo_unit;
  if (read_params(e, kNumber, u) < 0) return After::kNext;
  // Units 0, 5 and 6 are taken without opening a file. For others the file is opened first, so a
  // failure leaves the earlier copy unit in use.
  if (u != 0 && u != 5 && u != 6 && !e.open_unit(u, Engine::OpenKind::kPlain, "", false))
    return After::kNext;
  // The unit is recorded in the options and in the reader itself, and the command loop is told to
  // read the options again, so that the two agree.
  e.options.echo_unit = u;
  e.reader.echo_unit = u;
  return After::kReadOptions;
}

// X (file != 0) and SYS reach the plot-file device only; no system command is ever run.
void send_system_words(Engine& e, int32_t file) {
  // The words are joined into one text. The "X   " in front marks a file name; the words of SYS go
  // without a prefix.
  std::string text;
  if (file != 0) {
    std::array<Text4, 19> name;
    name.fill(text4(""));
    if (read_params(e, kPlotFileName, name) < 0) return;
    text = "X   ";
    for (const Text4& t : name) text += to_string(t);
  } else {
    std::array<Text4, 20> command;
    command.fill(text4(""));
    if (read_params(e, kSystemCommand, command) < 0) return;
    for (const Text4& t : command) text += to_string(t);
  }
  e.draw(Primitive::kSystemCommand, SystemCommand{text});
}

void rewind_unit(Engine& e) {
  int32_t u = e.settings.unit_numbers.scratch;
  if (read_params(e, kRewindUnit, u) < 0) return;
  e.rewind_unit(u);
}

// Like set_kd, this keeps the setting and the reader option equal. The current command is closed
// as part of the switch, and the rows return kRead so that the new option is taken up.
void set_dialog(Engine& e, int32_t value) {
  e.settings.dlg = value;
  e.options.dialog = value;
  e.end_of_command();
}
void switch_prompting_off(Engine& e) {
  // NDLG and NTSO share this handler, so the name typed decides whether the caution appears.
  if (e.command_name == text4("NTSO")) e.display("Caution! No LATIX 9 file!");
  set_dialog(e, 0);
}

void set_udst(Engine& e) {
  Settings& s = e.settings;
  float u0 = s.udst_u0, u1 = s.udst_u1;
  // Unlike u0 and u1, the type does not start from its stored value: leaving it out sets it back
  // to 0.
  int32_t type = 0;
  if (read_params(e, kUdst, u0, u1, type) < 0) return;
  s.udst_u0 = u0;
  s.udst_u1 = u1;
  s.udst_type = type;
}

void set_veo(Engine& e) {
  Settings& s = e.settings;
  // All four values are read into copies and stored only after a good read, so a failure cannot
  // leave a mixture of old and new ones.
  int32_t option = s.veo_option, veu = s.veo_veu;
  float tol = s.veo_tol, st_code = s.veo_st_code;
  if (read_params(e, kVeo, option, tol, st_code, veu) < 0) return;
  s.veo_option = option;
  s.veo_tol = tol;
  s.veo_st_code = st_code;
  s.veo_veu = veu;
}

void shift_drawing_origin(Engine& e) {
  const Settings& s = e.settings;
  // The default shift is one whole field: along x by the field width when STPO is 0, otherwise
  // along y by the field height. A width of 20 with STPO 0 gives 20,0.
  float x = s.stpo == 0 ? s.field_width : 0.0f, y = s.stpo == 0 ? 0.0f : s.field_height;
  if (read_params(e, kPoint, x, y) >= 0) e.draw(Primitive::kShiftOrigin, Point2{x, y});
}

void choose_video_mode(Engine& e) {
  int32_t mode = 0;
  int n = read_params(e, kNumber, mode);
  // An empty answer shows the choices and asks again. The limit of 100 keeps input that yields
  // nothing from looping for ever; a failed read ends the loop at once.
  for (int tries = 0; n == 0 && tries < 100; ++tries) {
    e.display("0=Default; 1=EGA 640 x 350; 2=SVGA 800 x 600; 3=SVGA 1024 x 768");
    n = read_params(e, kNumber, mode);
  }
  if (n <= 0) return;
  e.draw(Primitive::kVideoMode, VideoMode{mode});
  // The SNS setting is sent again after the new mode, as device setting 5, the same one set_sns
  // uses.
  e.draw(Primitive::kDeviceSettings, DeviceSettings{5.0f, {e.settings.sns}});
}

void choose_pixel_format(Engine& e) {
  int32_t format = e.settings.pixel_format;
  if (read_params(e, kPixelFormat, format) >= 0)
    e.draw(Primitive::kPixelFormat, PixelFormat{format});
}

After expand(Engine& e, int32_t value) {
  // The flag must be set before expand_plot_lists runs, since that is the difference between EXPU
  // and EXP. The picture is ended whether or not the expansion succeeds.
  e.settings.expu = value;
  const bool done = expand_plot_lists(e);
  e.draw(Primitive::kEndPicture);
  return done ? After::kEndCheck : After::kNext;
}
After expand_flagged(Engine& e) {
  return expand(e, 1);
}
After expand_unflagged(Engine& e) {
  return expand(e, 0);
}

// OPEN (close 0), CLSE (close 1).
void open_or_close_unit(Engine& e, int32_t close) {
  // The current input unit is the default for OPEN and CLSE alike.
  int32_t u = e.settings.unit_numbers.input;
  if (read_params(e, kUnit, u) < 0) return;
  // Only 1 to 99 are accepted; the check comes before the number reaches unit_switch.
  if (u < 1 || u > 99) {
    e.display(fmt("(A,I5,A)", {"VAZERE0146 - Unit-No.", u, " not allowed."}));
    e.abort_silently();
    return;
  }
  e.unit_switch(u, close != 0 ? 1 : 0);
}

// True when the rest of the command holds an item (not only blanks, a comment or ";").
bool item_follows(const Engine& e) {
  // Looks ahead without moving the reader's position, so the item can still be read afterwards.
  // The first character that is neither blank nor comma decides: "ATAB" gives true, while ";", "!"
  // or "/" gives false.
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
  // Fifteen names go on a line, the last line taking what is left: 40 commands give lines of 15,
  // 15 and 10. An interrupt is looked for after each line.
  for (size_t i = 0; i < rows.size(); i += 15) {
    std::vector<std::string> padded;
    for (size_t k = i; k < i + 15 && k < rows.size(); ++k) {
      padded.emplace_back(rows[k]->name);
      // Short names are filled up to four characters so that the columns line up.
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
  // A command can be in the table and still not be available, so this is tested before its help is
  // shown.
  if (!row->available()) {
    e.display(" " + padded + "  not available in this version.");
    return;
  }
  e.display(" " + padded + "  " + std::string(row->help.purpose));
  // An empty type string means that the command reads nothing.
  if (row->help.types.empty()) {
    e.display("       No parameters.");
    return;
  }
  std::string_view prompt = row->help.prompt;
  // The closing "$" belongs to the prompt string and not to its text, so "Type?$" is shown as
  // "Type?".
  if (!prompt.empty() && prompt.back() == '$') prompt.remove_suffix(1);
  e.display("       Prompt: " + std::string(prompt) + "   Types: " + std::string(row->help.types));
}

After show_help(Engine& e) {
  // The look-ahead comes before any read, so that plain HELP gives the list instead of asking for
  // a name.
  if (!item_follows(e)) {
    list_commands(e);
    return After::kEndCheck;
  }
  Text4 name = text4("");
  if (!read_or_stop(e, kCommand, name)) return After::kNext;
  // The table holds names in capitals without padding, so the typed one is brought to that form:
  // "g   " becomes "G".
  describe_command(e, std::string(rtrim(upper(to_string(name)))));
  return After::kNext;
}

void set_label_kind(Engine& e) {
  read_params(e, kNo, e.settings.bsf);
  // location_word is a second copy of the number and must be renewed with the setting.
  e.location_word = e.settings.bsf;
}

// DFTB: 16 device numbers (device setting 6) or fewer (setting 7).
void send_device_table(Engine& e) {
  std::array<int32_t, 16> numbers{};
  const int n = read_params(e, kDeviceNumbers, numbers);
  if (n < 0) return;
  // The setting number depends on how many numbers came in, and only those are sent. Twelve
  // numbers go out as setting 7 with twelve values, not filled up to 16.
  DeviceSettings settings{n == 16 ? 6.0f : 7.0f, {}};
  for (int i = 0; i < n; ++i) settings.values.push_back(numbers[static_cast<size_t>(i)]);
  e.draw(Primitive::kDeviceSettings, settings);
}

void set_ortep(Engine& e) {
  Settings& s = e.settings;
  int32_t v = s.ortp;
  if (read_params(e, kOrtep, v) < 0) return;
  // Only the sign matters to the device, and 0 counts as positive. Going from 1 to 0 sends
  // nothing; going from 1 to -1 sends the switch.
  const bool changed = (v < 0) != (s.ortp < 0);
  s.ortp = v;
  if (changed) e.draw(Primitive::kViewSwitch, ViewSwitch{v});
}

// WFKT, DISP: the drawing factor follows.
template <auto Member>
void set_drawing_value(Engine& e) {
  // The new value goes straight into the member, after which the product is formed again. For DISP
  // neither factor has changed, so the product is merely repeated.
  read_params(e, kValue, e.settings.*Member);
  e.settings.draw_factor = e.settings.wfkt * e.settings.f_factor;
}

After restart(Engine& e) {
  int32_t opt = 0;
  if (read_params(e, kOption, opt) < 0) return After::kNext;
  // The sign of the option sets how much is reset: a positive one keeps the units, 0 closes them
  // and returns input to the command line, and a negative one also sets the structure number to 0.
  if (opt <= 0) {
    e.close_units_for_restart();
    // The input unit is kept in the settings and in the reader options; both are set before the
    // options are handed over.
    e.settings.unit_numbers.input = 5;
    e.options.input_unit = 5;
    e.reader_options(e.options);
  }
  if (opt < 0) e.cur = 0;
  // The option is left in the engine for whatever carries out the restart after kRestart is
  // returned.
  e.restart_option = opt;
  return After::kRestart;
}

void edit_units(Engine& e) {
  e.edit_units();
}
// IMP, GET: the row gives the kind of command file.
void run_command_file(Engine& e, int32_t kind) {
  // A row can carry only an integer, so the kind is converted back to the enumeration here;
  // kImport and kGet below are the opposite conversion.
  e.open_command_file(static_cast<Engine::CommandFile>(kind));
}

// ---- the small modules carried out by the command loop ----

// G: best fit, then the last plot mode when it is the sorted stereo pair, else the single
// picture; GG (stereo_pair 1): the sorted stereo pair.
void fit_and_plot(Engine& e, int32_t stereo_pair) {
  // The plot mode is stored and not limited to this command, so a later G also draws the stereo
  // pair until the mode is changed.
  if (stereo_pair != 0) e.drawing.plot_mode = kStereoSorted;
  fit_drawing_area(e);
  // After a failed fit nothing is drawn.
  if (e.error == 0) execute_plot(e, e.drawing.plot_mode == kStereoSorted);
}

void send_system_switch(Engine& e) {
  int32_t answer = 0;
  if (read_params(e, kSystemSwitch, answer) >= 0)
    e.draw(Primitive::kSystemQuery, DeviceQuery{answer});
}

void determine_space_group(Engine& e) {
  // The default follows the SLAB switch: 2 when it is on, otherwise 1. A typed number takes its
  // place.
  int32_t opt = e.settings.slab ? 2 : 1;
  if (read_params(e, kOption, opt) < 0) return;
  run_determination(e, opt);
}

void log_dialogue(Engine& e) {
  int32_t u = e.settings.unit_numbers.log;
  if (read_params(e, kLogUnit, u) < 0) return;
  // Units 5 and 6 are refused as log units, although 0 is allowed and needs no file.
  if (u < 0 || u > 99 || u == 5 || u == 6) {
    e.fail(Routine::MAIN, 1288, kMsgRange);
    return;
  }
  // The file is opened before the unit is recorded, so a failure leaves the previous log unit in
  // use.
  if (u != 0 && !e.open_unit(u, Engine::OpenKind::kPlain, "", false)) return;
  e.units.log_unit = u;
  // A prompt still waiting from before the switch is dropped.
  e.units.pending_prompt.clear();
}

void switch_structure(Engine& e) {
  // Three minus the current number is the other structure: 1 gives 2 and 2 gives 1. When the
  // number is 0 the default is 3, which fails the test below, and nothing changes.
  int32_t v = 3 - e.cur;
  if (read_params(e, kStructure, v) < 0) return;
  if (v == 1 || v == 2) {
    e.cur = v;
    e.current().invalidate_frame_positions();
  }
}

// Short names for the table below: kE asks for the end check, and kRead has the options read again
// after commands that change units, prompting or input.
constexpr After kE = After::kEndCheck;
constexpr After kRead = After::kReadOptions;
constexpr int32_t kImport = static_cast<int32_t>(Engine::CommandFile::kImport);
constexpr int32_t kGet = static_cast<int32_t>(Engine::CommandFile::kGet);

// A row gives the name, a number, the handler, an optional integer for it, the help and, where
// needed, the step that follows. The integer lets one handler serve several commands. Two names
// may share a number, as DLG and TSO do with 170. Handlers that return an After choose the next
// step themselves, so their rows carry none.
constexpr CommandRow kGeneralRows[] = {
    {"AGLP",
     101,
     set_switch<&S::glp_mode>,
     -1,
     {"", "", "generation: every atom position, also copies of atoms already present"},
     kE},
    {"AO", 102, set_switch<&S::ao>, 1, {"", "", "switch on the AO lines of the generator"}, kE},
    {"BST", 103, read_setting<&S::bst, kType>, {kType, "set the type word of BST"}},
    {"BUFN", 104, choose_buffers, {kBuffers, "choose the visible and the active picture buffer"}},
    {"CC", 105, clear_codes, kE, {"", "", "empty the code list"}},
    {"CE", 106, set_code_count, {kNumber, "set the length of the code list"}},
    {"IZA", 107, read_setting<&S::iza, kOffOn>, {kOffOn, "switch IZA off or on"}},
    {"BSN", 108, set_bsn, {kBsn, "set the BSN number (1..4)"}},
    {"EAE",
     109,
     edit_units,
     kRead,
     {Engine::kUnitNumbersParams, "edit the unit numbers (input, output, ...)"}},
    {"ECHO", 110, echo_text, {kText, "write a text line"}},
    {"END", 111, end_program_command, {"", "", "end the program"}},
    {"ESC", 112, poll_escape, {kNumber, "poll for an interrupt"}},
    {"F", 113, set_drawing_factor, {kFactor, "set the drawing factor"}},
    {"FACF", 114, read_setting<&S::facf, kFactorF>, {kFactorF, "set the factor f"}},
    {"FLM",
     115,
     send_fill_pattern,
     0,
     {kFillPattern, "send a fill pattern of nw words in nz rows"}},
    {"FLMB", 116, send_fill_pattern, 1, {kFillBytes, "send a fill pattern of eight bytes"}},
    {"IMP", 117, run_command_file, kImport, {kUnitName<13>, "run a command file"}, kRead},
    {"FO", 118, set_drawing_origin, {kPoint, "set the drawing origin"}},
    {"GET",
     119,
     run_command_file,
     kGet,
     {kUnitName<13>, "run a command or structure file (.lxf)"},
     kRead},
    {"GLP",
     120,
     set_glp_tolerance,
     0,
     {kTolerance, "generation: skip duplicate positions within the tolerance"}},
    {"GOPT", 121, set_generation_option, {kGenerationOption, "set the generation option A or R"}},
    {"H",
     122,
     set_viewing_distance,
     {kHeight, "set the viewing distance (negative: fit the drawing height)"}},
    {"HEND", 123, close_graphic_file, kHpgl, {"", "", "close the plotter file"}, kE},
    {"HPGL", 124, open_graphic_file, kHpgl, {kUnitName<20>, "open a plotter file"}},
    {"LCFF", 125, load_record, {kOption, "load the next entry of the record file"}},
    {"LPK", 126, clear_group_list, kE, {"", "", "empty the drawing rules"}},
    {"LS", 127, clear_screen, kE, {"", "", "clear the drawing"}},
    {"MBUF", 128, set_buffer_count, {kBufferCount, "set the number of picture buffers"}},
    {"NAO", 129, set_switch<&S::ao>, 0, {"", "", "switch off the AO lines of the generator"}, kE},
    {"NGLP",
     130,
     set_glp_tolerance,
     1,
     {kTolerance, "generation: keep every position, with the tolerance"}},
    {"NOI", 131, set_switch<&S::oi>, 0, {"", "", "switch OI off"}, kE},
    {"NOKD", 132, set_kd, 0, {"", "", "switch the control output off"}, kE},
    {"NPCK",
     133,
     set_switch<&S::pck>,
     0,
     {"", "", "switch the plausibility check of coordinates off"},
     kE},
    {"NPEN", 134, set_pen, {kPen, "set the current pen"}},
    {"SLAB", 135, read_setting<&S::slab, kOffOn>, {kOffOn, "switch SLAB off or on"}},
    {"NPO", 136, set_switch<&S::po>, 0, {"", "", "switch PO off"}, kE},
    {"NPR", 137, set_pr, 0, {kOption, "set the PR option (default 0)"}},
    {"NDLG", 139, switch_prompting_off, kRead, {"", "", "switch prompting off"}},
    {"NTSO", 139, switch_prompting_off, kRead, {"", "", "switch prompting off (older files)"}},
    {"NZFQ", 140, set_switch<&S::zfq>, 0, {"", "", "switch ZFQ off"}, kE},
    {"OH", 141, show_viewing_distance, kE, {"", "", "show the viewing distance"}},
    {"OI", 142, set_switch<&S::oi>, 1, {"", "", "switch OI on"}, kE},
    {"OKD", 143, set_kd, 1, {"", "", "switch the control output on"}, kE},
    {"OOPN", 144, list_open_units, {"", "", "list the open units"}},
    {"OSF", 145, list_polyhedron_styles, {"", "", "list the polyhedron styles"}},
    {"PCK",
     146,
     set_switch<&S::pck>,
     1,
     {"", "", "switch the plausibility check of coordinates on"},
     kE},
    {"PFMT", 147, set_page_format, {kPageFormat, "set the page format"}},
    {"PLT", 148, read_setting<&S::plt, kPlotOption>, {kPlotOption, "set the plot option"}},
    {"PO", 149, set_switch<&S::po>, 1, {"", "", "switch PO on"}, kE},
    {"PR", 150, set_pr, 1, {kOption, "set the PR option (default 1)"}},
    {"PROT", 151, copy_input_to_unit, {kNumber, "copy every line read to a unit"}},
    {"PXCM", 152, set_user_extent, {kUserExtent, "set the user extent in pixels and cm"}},
    {"PXLE",
     153,
     close_graphic_file,
     kPixelGraphics,
     {"", "", "close the pixel-graphics file"},
     kE},
    {"PXLG", 154, open_graphic_file, kPixelGraphics, {kUnitName<20>, "open a pixel-graphics file"}},
    {"X", 155, send_system_words, 1, {kPlotFileName, "hand a file name to the plot-file device"}},
    {"QSF", 156, write_polyhedron_styles, {"", "", "write the polyhedron styles to the file unit"}},
    {"QUIT", 157, end_program_command, {"", "", "end the program"}},
    {"RSTR", 159, restart, {kOption, "restart: set up the structure(s) again"}},
    {"RW", 160, rewind_unit, {kRewindUnit, "rewind a unit"}},
    {"SF", 161, set_polyhedron_style, {kPolyhedronStyleNumber, "set a polyhedron style"}},
    {"SH",
     162,
     read_setting<&S::sh, kCharacterSize>,
     {kCharacterSize, "set the size of characters"}},
    {"SNS", 163, set_sns, 1, {"", "", "switch SNS on"}, kE},
    {"SNW", 164, set_sns, 0, {"", "", "switch SNS off"}, kE},
    {"STPO", 165, read_setting<&S::stpo, kOption>, {kOption, "set the STPO option"}},
    {"STRD", 166, read_setting<&S::strd, kThickness>, {kThickness, "set the line thickness"}},
    {"SW", 167, read_setting<&S::sw, kAngle>, {kAngle, "set the SW angle"}},
    {"SYS",
     168,
     send_system_words,
     0,
     {kSystemCommand, "hand a system command to the plot-file device (never run)"}},
    {"TAPR", 169, read_setting<&S::tapr, kFactor>, {kFactor, "set the TAPR factor"}},
    {"DLG", 170, set_dialog, 1, {"", "", "switch prompting on"}, kRead},
    {"TSO", 170, set_dialog, 1, {"", "", "switch prompting on (older files)"}, kRead},
    {"UDST", 171, set_udst, {kUdst, "set u0, u1 and the type of UDST"}},
    {"VEO", 172, set_veo, {kVeo, "set the VEO option, tolerance, code and VEU option"}},
    {"VER", 173},
    {"VF", 174, shift_drawing_origin, {kPoint, "shift the drawing origin"}},
    {"VMOD", 175, choose_video_mode, {kNumber, "choose the video mode"}},
    {"WPBF", 176, choose_pixel_format, {kPixelFormat, "choose the pixel format"}},
    {"XC", 177, exchange_colours, {kColours, "exchange colour c1 for c2"}},
    {"ZFQ", 178, set_switch<&S::zfq>, 1, {"", "", "switch ZFQ on"}, kE},
    {"EXPU", 179, expand_flagged, {"", "", "expand the plot lists (EXPU flag on)"}},
    {"EXP", 180, expand_unflagged, {"", "", "expand the plot lists (EXPU flag off)"}},
    {"CLSE", 181, open_or_close_unit, 1, {kUnit, "close a unit"}},
    {"Y", 182, load_next_record, {"", "", "load the next record of the record file"}},
    {"OPEN", 183, open_or_close_unit, 0, {kUnit, "open a unit"}},
    {"PST", 184, do_nothing, kE, {"", "", "no action"}},
    {"HELP", 185, show_help, {kCommand, "list the commands, or describe one (HELP name)"}},
    {"IU", 186, switch_iu_on, kE, {"", "", "switch IU on and list U"}},
    {"NIU", 187, set_switch<&S::iu>, 0, {"", "", "switch IU off"}, kE},
    {"MORE", 188, read_setting<&S::more, kMore>, {kMore, "set the MORE number"}},
    {"SPST", 189, read_setting<&S::spst, kNo>, {kNo, "set the first atom number of atom ranges"}},
    {"DFTB", 190, send_device_table, {kDeviceNumbers, "send 16 device numbers"}},
    {"GSXF", 191, read_setting<&S::gsxf, kOption>, {kOption, "set the GSXF option"}},
    {"BSF", 192, set_label_kind, {kNo, "set the label kind (BSF number)"}},
    {"ORTP", 193, set_ortep, {kOrtep, "set the ORTEP value; its sign chooses the 2D or 3D view"}},
    {"WFKT", 194, set_drawing_value<&S::wfkt>, {kValue, "set the WFKT factor"}},
    {"DISP", 195, set_drawing_value<&S::disp>, {kValue, "set the DISP value"}},
    {"SCFF", 196, append_record, {kUnitName<2>, "append an entry to the record file"}},
    {"IGFA",
     197,
     read_setting<&S::igfa, kIgnoreForeign>,
     {kIgnoreForeign, "ignore foreign atoms (0/1)"}},
    {"TFL",
     198,
     read_setting<&S::tfl, kDisplacementLines>,
     {kDisplacementLines, "write displacement lines with the atoms (1/0)"}},
    {"MSAV",
     199,
     read_setting<&S::msav, kSaveMacros>,
     {kSaveMacros, "save macros with the structure (0/1)"}},
};

// Both commands run fit_and_plot; the integer tells whether the stereo mode is set first.
constexpr CommandRow kPlotRows[] = {
    {"G", 7001, fit_and_plot, 0, {"", "", "fit the drawing area and draw"}},
    {"GG", 7002, fit_and_plot, 1, {"", "", "fit the drawing area and draw a stereo pair"}}};
// These rows carry only a name and a number, with neither handler nor help.
constexpr CommandRow kDirectionRows[] = {{"SAR", 7101}, {"OSAR", 7102}};
constexpr CommandRow kSwitchRows[] = {
    {"SYSW", 7201, send_system_switch, {kSystemSwitch, "send the SYSW switch to the device"}}};
constexpr CommandRow kDeterminationRows[] = {
    {"RGS",
     7501,
     determine_space_group,
     {kOption, "determine the space group (1 interactive, 2 batch)"}}};
constexpr CommandRow kLogRows[] = {
    {"LOG", 7801, log_dialogue, {kLogUnit, "log the dialogue to a unit"}}};
// Four commands write one setting, RRI, with the values -1 to 2, so each replaces the effect of
// the one before.
constexpr CommandRow kRriRows[] = {
    {"KIG", 7900, set_switch<&S::rri>, -1, {"", "", "set RRI to -1"}, kE},
    {"NRRI", 7901, set_switch<&S::rri>, 0, {"", "", "set RRI to 0"}, kE},
    {"CRRI", 7902, set_switch<&S::rri>, 1, {"", "", "set RRI to 1"}, kE},
    {"RRI", 7903, set_switch<&S::rri>, 2, {"", "", "set RRI to 2"}, kE}};
constexpr CommandRow kStructureRows[] = {
    {"NS", 8401, switch_structure, {kStructure, "switch to the other structure (or 1/2)"}}};

}  // namespace

// Each object ties a module number to its rows. The keyword extern is needed, since a const object
// at namespace scope is otherwise local to its source file.
extern const ModuleRows kGeneralModule{1, kGeneralRows};
extern const ModuleRows kPlotModule{70, kPlotRows};
extern const ModuleRows kDirectionListModule{71, kDirectionRows};
extern const ModuleRows kSwitchModule{72, kSwitchRows};
extern const ModuleRows kDeterminationModule{75, kDeterminationRows};
extern const ModuleRows kLogModule{78, kLogRows};
extern const ModuleRows kRriModule{79, kRriRows};
extern const ModuleRows kStructureSwitchModule{84, kStructureRows};

}  // namespace latix
