// The command loop of the main routine and the commands it carries out itself (module 1 and
// the few inline modules): settings, switches, dialogue, units, restart and help.
#include <algorithm>
#include <cmath>

#include "engine/command_table.h"
#include "engine/engine.h"
#include "engine/handlers.h"

namespace latix {

namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

}  // namespace

void Engine::unit_switch(int u, int entry) {
  if (u == 5 || u == 6) return;
  unit_routine(entry * 100 + u);
  if (error != 0) return;
  int next = scratch[0].as_int();
  if (next != 0) {
    settings.ntin = next;
    options[0] = next;
    reader_options(options);
  }
}

bool Engine::command_loop() {
  enum class L { kRead1, kRead2, kRead3, kE, kNext, kReset, kExit };
  L at = L::kRead1;
  while (true) {
    switch (at) {
      case L::kRead1:
        settings.ntin = options[0];
        settings.ntdisp = options[1];
        reader.echo_unit = options[2];
        pending_record_load = -1;
        reader_options(options);
        [[fallthrough]];
      case L::kRead2:
        blank_budget = 100;
        [[fallthrough]];
      case L::kRead3: {
        if (settings.ntin != 5 && poll_interrupt() == kInterruptCode) {
          error = 0;
          // The command files being read are abandoned; input returns to the command line.
          while (units.stack.size() > 1) {
            int u = units.stack.back();
            units.stack.pop_back();
            close_unit_file(u);
          }
          input_changed(settings.ntin, 5);
          options[0] = 5;
          discard_line();
          at = L::kRead1;
          break;
        }
        std::string prompt = std::to_string(cur) + ">$";
        Word name = Word::of_text("    ");
        int n = read(name, "AR", prompt);
        if (--blank_budget <= 0) {
          for (int i = 0; i < 20; ++i) display(" LXMAIN2370 - Too much blank lines.");
          at = L::kExit;
          break;
        }
        if (n < 0) {
          unit_switch(settings.ntin, 1);
          at = L::kNext;
          break;
        }
        if (n == 0) {
          at = L::kRead3;
          break;
        }
        command_name = upper(name.as_text());
        std::optional<int32_t> code = find_command(command_name);
        if (!code) {
          show_error_marker();
          display(" No such command '" + command_name + "'.");
          at = L::kReset;
          break;
        }
        command_code = *code;
        module = command_code / 100;
        const int sub = command_code % 100;
        Next next = Next::kNext;
        switch (module) {
          case 1: case 70: case 71: case 72: case 73: case 75: case 78: case 79: case 84:
            subcommand = 1;
            next = run_general(command_code);
            break;
          default: {
            subcommand = sub;
            Handler h = module_handler(module);
            (h ? h : not_available)(*this);
            bool at_e = module == 14 || (module == 2 && (subcommand == 2 || subcommand == 3 ||
                                                         subcommand == 5)) ||
                        (module == 63 && subcommand == 2);
            next = at_e ? Next::kE : Next::kNext;
          }
        }
        switch (next) {
          case Next::kE: at = L::kE; break;
          case Next::kNext: at = L::kNext; break;
          case Next::kRead1: at = error == 0 ? L::kRead1 : L::kNext; break;
          case Next::kExit: at = L::kExit; break;
          case Next::kRestart: return true;
        }
        break;
      }
      case L::kE:
        if (error < 0) {
          at = L::kReset;
          break;
        }
        if (error == 0) end_of_command();
        at = L::kNext;
        break;
      case L::kNext:
        if (error < 0) {
          at = L::kReset;
        } else if (error == 0) {
          at = L::kRead2;
        } else {
          report_error();
          at = error > 0 ? L::kExit : L::kReset;
        }
        break;
      case L::kReset:
        error = 0;
        if (pending_record_load > 0 && call_module(88, 1)) {
          at = L::kNext;
          break;
        }
        discard_line();
        macro_depth = 0;
        macro_level = 0;
        at = L::kRead2;
        break;
      case L::kExit:
        end_program();
        return false;
    }
  }
}

// Commands with an integer or real setting read with the current value as default.
namespace {

int read_setting(Engine& e, int32_t& v, const char* prompt) { return e.read_int(v, "IE", prompt); }
int read_setting(Engine& e, float& v, const char* prompt) { return e.read_real(v, "FE", prompt); }

}  // namespace

Engine::Next Engine::run_general(int code) {
  Settings& s = settings;
  switch (code) {
    // switches without parameters
    case 102: s.ao = 1; return Next::kE;
    case 129: s.ao = 0; return Next::kE;
    case 142: s.oi = 1; return Next::kE;
    case 131: s.oi = 0; return Next::kE;
    case 149: s.po = 1; return Next::kE;
    case 136: s.po = 0; return Next::kE;
    case 146: s.pck = 1; return Next::kE;
    case 133: s.pck = 0; return Next::kE;
    case 178: s.zfq = 1; return Next::kE;
    case 140: s.zfq = 0; return Next::kE;
    case 143:
    case 132:
      s.kd = code == 143 ? 1 : 0;
      options[4] = s.kd;
      reader_options(options);
      return Next::kE;
    case 186:
      s.iu = 1;
      call_module(13, 7);
      return Next::kE;
    case 187: s.iu = 0; return Next::kE;
    case 101: s.glp_mode = -1; return Next::kE;
    case 105:
      current().codes.clear();
      current().positions_valid = 0;
      current().frame_positions_valid = 0;
      return Next::kE;
    case 126: current().group_list.clear(); return Next::kE;
    case 127:
      device(6, {});
      s.g_mode = 0;
      return Next::kE;
    case 141:
      output_line(s.ntout, fmt("(A,F10.1,A,F10.1,A)", {" Viewing distance:", s.viewing_distance, " (",
                                                        s.viewing_distance * s.f_factor, ")"}));
      return Next::kE;
    case 184: return Next::kE;
    case 163:
    case 164:
      s.sns = code == 163 ? 1 : 0;
      device(19, {Word::of_real(5.0f), Word::of_int(s.sns)});
      return Next::kE;
    case 7900: s.rri = -1; return Next::kE;
    case 7901: s.rri = 0; return Next::kE;
    case 7902: s.rri = 1; return Next::kE;
    case 7903: s.rri = 2; return Next::kE;

    // commands with parameters
    case 103: read_setting(*this, s.bst, "Type?$"); return Next::kNext;
    case 104: {
      std::array<Word, 2> v{Word::of_int(0), Word::of_int(0)};
      read(v, "2IE", "No.-vis, Nr.-act buffer? $");
      if (poll_interrupt() == kInterruptCode) return Next::kNext;
      const int n = s.buffers[0];
      auto step = [n](int b, int value) {
        if (value == 0) return b + 1 > n ? 1 : b + 1;
        if (value > 0) return value > n ? n : value;
        return b - 1 < 1 ? n : b - 1;
      };
      s.buffers[1] = step(s.buffers[1], v[0].as_int());
      s.buffers[2] = step(s.buffers[2], v[1].as_int());
      device(31, {Word::of_int(s.buffers[0]), Word::of_int(s.buffers[1]), Word::of_int(s.buffers[2])});
      return Next::kNext;
    }
    case 106: {
      int32_t n = static_cast<int32_t>(current().codes.size());
      read_int(n, "IE", "No.?$");
      n = n < 0 ? 0 : (n > kMaxCodes ? kMaxCodes : n);
      current().codes.resize(static_cast<size_t>(n), 0);
      current().positions_valid = 0;
      current().frame_positions_valid = 0;
      return Next::kNext;
    }
    case 107: read_setting(*this, s.iza, "0/1 off/on?$"); return Next::kNext;
    case 108:
      read_setting(*this, s.bsn, "No.? $");
      s.bsn = s.bsn < 1 ? 1 : (s.bsn > 4 ? 4 : s.bsn);
      return Next::kNext;
    case 109:
      unit_routine(0);
      return Next::kRead1;
    case 110: {
      std::array<Word, 18> v;
      int n = read(v, "18AE", "Text?$");
      if (n < 0) n = 0;
      display(words_text(v.data(), n));
      return Next::kNext;
    }
    case 112:
      read(scratch[0], "IE", "No.?$");
      poll_interrupt();
      return Next::kNext;
    case 113: {
      Word v = Word::of_real(0.0f);
      int n = read(v, "FE", "Factor?$");
      if (n < 0) return Next::kNext;
      if (n == 0 || !(v.as_real() > 0.0f)) {
        fail(error_code(Routine::MAIN, 690, kMsgRange));
        return Next::kNext;
      }
      s.f_factor = v.as_real();
      s.draw_factor = s.wfkt * s.f_factor;
      return Next::kNext;
    }
    case 114: read_setting(*this, s.facf, "f?$"); return Next::kNext;
    case 115:
    case 116: {
      std::vector<Word> v(72, Word::of_int(0));
      int nw, nz, words_read;
      if (code == 115) {
        read(v, "2I70ZE", "nw,nz,pattern?$");
        nw = v[0].as_int();
        nz = v[1].as_int();
        words_read = reader.counts[1] < 0 ? -1 : reader.counts[1];
        if (reader.counts[0] < 2 || static_cast<int64_t>(nw) * nz != words_read) {
          fail(error_code(Routine::MAIN, 3130, kMsgParams));
          return Next::kNext;
        }
      } else {
        std::vector<Word> b(8, Word::of_int(0));
        read(b, "8ZE", "B1,...,B8?$");
        if (reader.counts[0] < 0) return Next::kNext;
        nw = 1;
        nz = 8;
        v[0] = Word::of_int(1);
        v[1] = Word::of_int(8);
        for (int i = 0; i < 8; ++i) {
          uint32_t low = static_cast<uint32_t>(b[static_cast<size_t>(i)].as_int()) & 0xFFu;
          Word w;
          w.bits = low * 0x01010101u;
          v[static_cast<size_t>(2 + i)] = w;
        }
      }
      v.resize(static_cast<size_t>(2 + nw * nz));
      device(15, std::span<Word>(v));
      if (v[0].as_int() != 0) fail(error_code(Routine::MAIN, 3130, kMsgParams));
      return Next::kNext;
    }
    case 117:
      unit_routine(-6);
      return Next::kRead1;
    case 118: {
      std::array<Word, 2> v{Word::of_real(0.0f), Word::of_real(0.0f)};
      if (read(v, "2FE", "x,y?$") >= 0) device(4, std::span<Word>(v));
      return Next::kNext;
    }
    case 119:
      unit_routine(-3);
      return Next::kRead1;
    case 120:
    case 130:
      s.glp_mode = code == 120 ? 0 : 1;
      read_setting(*this, s.glp_tol, "Tol?$");
      return Next::kNext;
    case 121: {
      Word v = Word::of_text(s.gopt);
      read(v, "AE", "A or R?$");
      s.gopt = v.as_text();
      return Next::kNext;
    }
    case 122: {
      std::array<Word, 3> v{Word::of_real(s.viewing_distance), Word::of_real(s.h_d), Word::of_int(6)};
      if (read(v, "2FIE", "Hight,d,ncycl?$") < 0) return Next::kNext;
      const float h = v[0].as_real(), d = v[1].as_real();
      const int ncycl = v[2].as_int();
      if (d > 0) s.h_d = d;
      if (h >= 0) {
        s.viewing_distance = h;
        structures[0].frame_positions_valid = 0;
        structures[1].frame_positions_valid = 0;
        device(33, {Word::of_real(s.viewing_distance)});
      } else if (s.f_factor > 0) {
        for (int i = 0; i < ncycl && error == 0; ++i) {
          s.viewing_distance = -h / s.f_factor;
          current().frame_positions_valid = 0;
          call_module(29, 1);
        }
        s.sw = 2 * s.raddeg * std::atan(s.h_d / (2 * s.viewing_distance * s.f_factor));
        structures[0].frame_positions_valid = 0;
        structures[1].frame_positions_valid = 0;
        device(33, {Word::of_real(s.viewing_distance)});
      }
      return Next::kNext;
    }
    case 124:
    case 154: {
      const char* name = code == 124 ? "HPGL" : "PXLG";
      if (!open_unit(20, OpenKind::kPlain, "", false)) return Next::kNext;
      device(1, {Word::of_text(name), Word::of_int(1)});
      device(19, {Word::of_real(4.0f), Word::of_int(s.pixel_format != 0 ? 2 : 1)});
      return Next::kNext;
    }
    case 123:
    case 153: {
      const char* name = code == 123 ? "HPGL" : "PXLG";
      device(-1, {Word::of_text(name), Word::of_int(-1)});
      fe.graphic_file("", -2);
      return Next::kE;
    }
    case 125: {
      int32_t opt = 0;
      if (read_int(opt, "IE", "Opt?$") < 0) return Next::kNext;
      if (opt == 0 && !call_module(88, 0)) not_available(*this);
      return Next::kNext;
    }
    case 128: {
      read_setting(*this, s.buffers[0], "Number of buffers?$");
      std::array<Word, 4> v{Word::of_int(s.buffers[0])};
      device(30, std::span<Word>(v));
      s.buffers[0] = v[0].as_int();
      s.buffers[1] = s.buffers[2] = 1;
      display(fmt("(A,I3,A)", {" ", s.buffers[0], " buffer available."}));
      return Next::kNext;
    }
    case 134:
      read_setting(*this, s.npen, "Pen-No.?$");
      device(10, {Word::of_int(s.npen)});
      s.last_pen = s.npen;
      return Next::kNext;
    case 135: read_setting(*this, s.slab, "0/1 off/on?$"); return Next::kNext;
    case 150:
    case 137: {
      int32_t v = code == 150 ? 1 : 0;
      if (read_int(v, "IE", "Opt?$") >= 0) s.pr = v;
      return Next::kNext;
    }
    case 144:
      unit_routine(-2);
      return Next::kNext;
    case 161:
    case 145:
    case 156:
      if (Handler h = module_handler(16)) {
        subcommand = code == 161 ? -1 : (code == 145 ? -2 : -3);
        h(*this);
        return subcommand > 0 ? Next::kE : Next::kNext;
      }
      not_available(*this);
      return Next::kNext;
    case 147:
    case 152:
    case 177: {
      // These read into the scratch record; an omitted value is refused rather than taken
      // from whatever the previous command left there.
      const bool pfmt = code == 147, pxcm = code == 152;
      std::array<Word, 4> v{};
      int n = pfmt ? read(std::span<Word>(v.data(), 1), "IE", "0: Landscape, 1: vertical f.?$")
                   : pxcm ? read(v, "4FE", "px(x),cm(x),px(y),cm(y)?$")
                          : read(std::span<Word>(v.data(), 2), "2IE", "c1,c2?$");
      const int needed = pfmt ? 1 : (pxcm ? 4 : 2);
      if (n < 0) return Next::kNext;
      if (n < needed) {
        fail(error_code(Routine::MAIN, 3130, kMsgParams));
        return Next::kNext;
      }
      if (pfmt) {
        device(16, std::span<Word>(v.data(), 1));
      } else if (pxcm) {
        device(14, std::span<Word>(v));
      } else {
        const int32_t c1 = v[0].as_int(), c2 = v[1].as_int();
        scratch[0] = v[0];
        scratch[1] = v[1];
        if (s.npen == c1) s.npen = c2;
        call_module(7, 14);
        call_module(12, 19);
        call_module(16, -4);
      }
      return Next::kNext;
    }
    case 148: read_setting(*this, s.plt, "Opt.?$"); return Next::kNext;
    case 151: {
      int32_t u = reader.echo_unit;
      if (read_int(u, "IE", "No.?$") < 0) return Next::kNext;
      if (u != 0 && u != 5 && u != 6 && !open_unit(u, OpenKind::kPlain, "", false)) return Next::kNext;
      options[2] = u;
      reader.echo_unit = u;
      return Next::kRead1;
    }
    case 155:
    case 168: {
      std::vector<Word> v(20, Word::of_text("    "));
      if (code == 155) {
        v[0] = Word::of_text("X   ");
        if (read(std::span<Word>(v.data() + 1, 19), "19AE", "Datei? $") < 0) return Next::kNext;
      } else if (read(v, "20AE", "DOS-Cmd?$") < 0) {
        return Next::kNext;
      }
      device(29, std::span<Word>(v));
      return Next::kNext;
    }
    case 160: {
      int32_t u = s.ntscr;
      if (read_int(u, "IE", "Unit-No.?$") < 0) return Next::kNext;
      if (UnitFile* f = find_unit_file(u)) {
        if (f->fp) std::fclose(f->fp);
        f->fp = nullptr;
        f->mode = UnitFile::kClosed;
      }
      return Next::kNext;
    }
    case 162: read_setting(*this, s.sh, "Size of chars?$"); return Next::kNext;
    case 165: read_setting(*this, s.stpo, "Opt?$"); return Next::kNext;
    case 166: read_setting(*this, s.strd, "Thicknes?$"); return Next::kNext;
    case 167: read_setting(*this, s.sw, "Angle?$"); return Next::kNext;
    case 169: read_setting(*this, s.tapr, "Factor?$"); return Next::kNext;
    case 170:
    case 139:
      if (code == 139 && command_name == "NTSO") display("Caution! No LATIX 9 file!");
      s.dlg = code == 170 ? 1 : 0;
      options[3] = s.dlg;
      end_of_command();
      return Next::kRead1;
    case 171: {
      std::array<Word, 3> v{Word::of_real(s.udst_u0), Word::of_real(s.udst_u1), Word::of_int(0)};
      if (read(v, "2FIE", "u0,u1,type?$") < 0) return Next::kNext;
      s.udst_u0 = v[0].as_real();
      s.udst_u1 = v[1].as_real();
      s.udst_type = v[2].as_int();
      return Next::kNext;
    }
    case 172: {
      std::array<Word, 4> v{Word::of_int(s.veo_option), Word::of_real(s.veo_tol),
                            Word::of_real(s.veo_st_code), Word::of_int(s.veo_veu)};
      if (read(v, "I2FIE", "Opt,tol,st-code,veu-opt?$") < 0) return Next::kNext;
      s.veo_option = v[0].as_int();
      s.veo_tol = v[1].as_real();
      s.veo_st_code = v[2].as_real();
      s.veo_veu = v[3].as_int();
      return Next::kNext;
    }
    case 174: {
      std::array<Word, 2> v{Word::of_real(s.stpo == 0 ? s.field_width : 0.0f),
                            Word::of_real(s.stpo == 0 ? 0.0f : s.field_height)};
      if (read(v, "2FE", "x,y?$") >= 0) device(5, std::span<Word>(v));
      return Next::kNext;
    }
    case 175: {
      Word v = Word::of_int(0);
      int n = read(v, "IE", "No.?$");
      for (int tries = 0; n == 0 && tries < 100; ++tries) {
        display("0=Default; 1=EGA 640 x 350; 2=SVGA 800 x 600; 3=SVGA 1024 x 768");
        n = read(v, "IE", "No.?$");
      }
      if (n <= 0) return Next::kNext;
      device(28, {v});
      device(19, {Word::of_real(5.0f), Word::of_int(s.sns)});
      return Next::kNext;
    }
    case 176: {
      Word v = Word::of_int(s.pixel_format);
      if (read(v, "IE", "0/1 (Normal/PCX)?$") >= 0) device(20, {v});
      return Next::kNext;
    }
    case 179:
    case 180:
      s.expu = code == 179 ? 1 : 0;
      subcommand = 1;
      call_module(7, 1);
      device(0, {});
      return subcommand == 1 ? Next::kE : Next::kNext;
    case 181:
    case 183: {
      int32_t u = s.ntin;
      if (read_int(u, "IR", "Unit-No?$") < 0) return Next::kNext;
      if (u < 1 || u > 99) {
        display(fmt("(A,I5,A)", {"VAZERE0146 - Unit-No.", u, " not allowed."}));
        abort_silently();
        return Next::kNext;
      }
      unit_switch(u, code == 181 ? 1 : 0);
      return Next::kNext;
    }
    case 182:
    case 196:
      if (!call_module(88, code == 182 ? 2 : 3)) not_available(*this);
      return Next::kNext;
    case 185: {
      for (int i = 0; i < kCommandCount; i += 15) {
        std::vector<std::string> padded;
        for (int k = i; k < i + 15 && k < kCommandCount; ++k) {
          padded.emplace_back(kCommandTable[static_cast<size_t>(k)].name);
          padded.back().resize(4, ' ');
        }
        std::vector<FmtArg> names(padded.begin(), padded.end());
        display(fmt("(15(1X,A4))", names));
        if (fe.poll() == kInterruptCode) break;
      }
      return Next::kE;
    }
    case 188: read_setting(*this, s.more, "MORE-Number?$"); return Next::kNext;
    case 189: read_setting(*this, s.spst, "No?$"); return Next::kNext;
    case 190: {
      std::vector<Word> v(17, Word::of_int(0));
      int n = read(std::span<Word>(v.data() + 1, 16), "16IE", "16 numbers?$");
      if (n < 0) return Next::kNext;
      v[0] = Word::of_real(n == 16 ? 6.0f : 7.0f);
      v.resize(static_cast<size_t>(1 + n));
      device(19, std::span<Word>(v));
      return Next::kNext;
    }
    case 191: read_setting(*this, s.gsxf, "Opt?$"); return Next::kNext;
    case 192:
      read_setting(*this, s.bsf, "No?$");
      location_word = s.bsf;
      return Next::kNext;
    case 193: {
      int32_t v = s.ortp;
      if (read_int(v, "IE", "1=ORTEP?$") < 0) return Next::kNext;
      const bool changed = (v < 0) != (s.ortp < 0);
      s.ortp = v;
      if (changed) device(32, {Word::of_int(v)});
      return Next::kNext;
    }
    case 194:
      read_setting(*this, s.wfkt, "Value?$");
      s.draw_factor = s.wfkt * s.f_factor;
      return Next::kNext;
    case 195:
      read_setting(*this, s.disp, "Value?$");
      s.draw_factor = s.wfkt * s.f_factor;
      return Next::kNext;
    case 197: read_setting(*this, s.igfa, "0/1: Ignore foreign atoms no/yes?$"); return Next::kNext;
    case 198: read_setting(*this, s.tfl, "1/0: Yes/No?$"); return Next::kNext;
    case 199: read_setting(*this, s.msav, "0/1: Save macros no/yes?$"); return Next::kNext;
    case 111:
    case 157:
      return Next::kExit;
    case 159: {
      int32_t opt = 0;
      if (read_int(opt, "IE", "Opt?$") < 0) return Next::kNext;
      if (opt <= 0) {
        unit_routine(-1);
        s.ntin = 5;
        options[0] = 5;
        reader_options(options);
      }
      if (opt < 0) cur = 0;
      restart_option_ = opt;
      return Next::kRestart;
    }

    // modules carried out by the main routine
    case 7001:
    case 7002:
      if (!module_handler(29) || !module_handler(34)) {
        not_available(*this);
        return Next::kNext;
      }
      if (code == 7002) s.g_mode = 3;
      call_module(29, 1);
      if (error == 0) call_module(34, s.g_mode == 3 ? 3 : 4);
      return Next::kNext;
    case 7101:
    case 7102:
      if (!call_module(71, code == 7101 ? 1 : -1)) not_available(*this);
      return Next::kNext;
    case 7201: {
      Word v = Word::of_int(0);
      if (read(v, "IE", "[0]/1: No/Yes?$") >= 0) device(17, {v});
      return Next::kNext;
    }
    case 7301:
      if (!call_module(73, 1)) not_available(*this);
      return Next::kNext;
    case 7501: {
      if (!module_handler(75)) {
        not_available(*this);
        return Next::kNext;
      }
      int32_t opt = s.slab ? 2 : 1;
      if (read_int(opt, "IE", "Opt?$") < 0) return Next::kNext;
      scratch[0] = Word::of_int(opt);
      call_module(75, 1);
      return Next::kNext;
    }
    case 7801: {
      int32_t u = s.ntdtei;
      if (read_int(u, "JR", "Nr.?$") < 0) return Next::kNext;
      if (u < 0 || u > 99) {
        fail(error_code(Routine::MAIN, 1288, kMsgRange));
        return Next::kNext;
      }
      if (u == 0) {
        units.log_unit = 0;
        units.pending_prompt.clear();
        return Next::kNext;
      }
      if (u == 5 || u == 6) {
        fail(error_code(Routine::MAIN, 1288, kMsgRange));
        return Next::kNext;
      }
      if (open_unit(u, OpenKind::kPlain, "", false)) {
        units.log_unit = u;
        units.pending_prompt.clear();
      }
      return Next::kNext;
    }
    case 8401: {
      int32_t v = 3 - cur;
      if (read_int(v, "IE", "1/2?$") < 0) return Next::kNext;
      if (v == 1 || v == 2) {
        cur = v;
        current().frame_positions_valid = 0;
      }
      return Next::kNext;
    }
    default:
      not_available(*this);
      return Next::kNext;
  }
}

}  // namespace latix
