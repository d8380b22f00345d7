// The space-group detection program (RGS, module 75): its command loop, one function per
// command with its HELP line in the command's row, the batch input and the result file.
#include "commands/determination_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>

#include "commands/model_commands.h"
#include "engine/engine.h"
#include "model/symmetry_text.h"
#include "spacegroup/symbols.h"
#include "spacegroup/tables.h"

namespace latix {

namespace {

// FOR007.DAT and the files of G and GET are read on unit 7, in place of a file the main program
// may have written there.
constexpr int kBatchUnit = 7;
constexpr const char* kBatchFile = "FOR007.DAT";
// The result file is written on a unit that no command can open (they take 1..99), so that it
// never takes the place of a file of the main program.
constexpr int kResultUnit = 100;
constexpr const char* kResultFile = "RGS.OUT";

// One run of the program: the table, the state of its input and what the run gives back.
class Session {
 public:
  Session(Engine& engine, RgsState& state)
      : e(engine),
        s(state),
        t(state.table),
        rgs(state.table, [&engine](const std::string& line) { engine.display(line); }) {}

  Engine& e;
  RgsState& s;
  DeterminationTable& t;
  Determiner rgs;
  bool file_open = false;       // a batch file is the input
  bool result_written = false;  // the result file was written in this run
  bool batch_result = false;    // a batch run wrote it for the main program
  bool leave = false;

  // Returns the program's error number at its end.
  int run(int option);
  void restart();
  bool open_file(const std::string& name);
  void close_file();
  void write_result(const std::string& name);
  void finish_batch();
  void end_of_file();

 private:
  int saved_unit_ = 5;
  int saved_dialog_ = 1;
};

void Session::restart() {
  rgs.start();
  s.result.rpfl = 1;
  s.result.mono_permutation = false;
}

bool Session::open_file(const std::string& name) {
  close_file();
  if (!e.attach_unit_file(kBatchUnit, name, UnitFile::Mode::kRead)) {
    e.display("File not found: " + name);
    return false;
  }
  saved_unit_ = e.reader.in_unit;
  saved_dialog_ = e.reader.dialog;
  e.reader.in_unit = kBatchUnit;
  e.reader.dialog = 0;
  e.discard_line();
  file_open = true;
  return true;
}

void Session::close_file() {
  if (!file_open) return;
  e.detach_unit_file(kBatchUnit);
  e.reader.in_unit = saved_unit_;
  e.reader.dialog = saved_dialog_;
  e.discard_line();
  file_open = false;
}

void Session::write_result(const std::string& name) {
  Determination d = rgs.result();
  if (!d.failure && (d.number < 1 || d.number > 230)) {
    e.display("No valid space group available.");
    t.failure = d.failure = DeterminationFailure::kNotIdentified;
  }
  std::vector<std::string> lines = result_file_lines(d, s.result);
  if (e.attach_unit_file(kResultUnit, name, UnitFile::Mode::kWrite)) {
    for (const std::string& line : lines) e.output_line(kResultUnit, line);
    e.detach_unit_file(kResultUnit);
  }
  result_written = true;
  t.batch = false;
}

void Session::finish_batch() {
  write_result(kResultFile);
  batch_result = true;
  leave = true;
}

void Session::end_of_file() {
  close_file();
  if (t.batch) {
    rgs.run();
    finish_batch();
  }
}

// ---- reading parameters ----

// Whether the command line holds more before its end or the next command.
bool more_on_line(const Engine& e) {
  const ReaderState& r = e.reader;
  for (int p = r.pos; p < r.last_col; ++p) {
    char ch = r.line[static_cast<size_t>(p)];
    if (ch == ';' || ch == '!') return false;
    if (ch != ' ') return true;
  }
  return false;
}

// Reads n reals with the values of v as defaults; returns the reader's count.
int read_floats(Engine& e, int n, const char* type, const char* prompt, std::vector<float>& v) {
  std::vector<Word> w(static_cast<size_t>(n));
  for (size_t i = 0; i < w.size(); ++i) w[i] = Word::of_real(i < v.size() ? v[i] : 0.0f);
  int got = e.read(std::span<Word>(w), type, prompt);
  v.resize(static_cast<size_t>(n));
  for (size_t i = 0; i < w.size(); ++i) v[i] = w[i].as_real();
  return got;
}

// Reads text of `words` words (the rest of the command) with a default.
std::string rest_text(Engine& e, int words, const char* prompt, const std::string& deflt,
                      bool& ok) {
  std::vector<Word> w(static_cast<size_t>(words));
  for (int i = 0; i < words; ++i) {
    std::string part = deflt.size() > static_cast<size_t>(4 * i)
                           ? deflt.substr(static_cast<size_t>(4 * i), 4)
                           : "";
    w[static_cast<size_t>(i)] = Word::of_text(part);
  }
  std::string type = std::to_string(words) + "AE";
  ok = e.read(std::span<Word>(w), type, prompt) >= 0;
  return std::string(rtrim(words_text(w.data(), words)));
}

// ---- the commands ----

// Z a b c alpha beta gamma; alone it shows the cell.
void cmd_z(Session& r) {
  Engine& e = r.e;
  std::vector<float> v(r.t.cell.begin(), r.t.cell.end());
  int got = more_on_line(e) ? read_floats(e, 6, "6FE", "a,b,c,alpha,beta,gamma?$", v) : 0;
  if (got <= 0) {
    r.rgs.print_cell();
    return;
  }
  r.rgs.set_cell({v[0], v[1], v[2], v[3], v[4], v[5]});
  // An implausible cell ends a batch run; typed, it is only refused.
  if (r.t.failure == DeterminationFailure::kCell && !r.t.batch) r.t.failure.reset();
}

// S t1 s11 s12 s13 t2 ... s33
void cmd_s(Session& r) {
  std::vector<float> v(12, 0.0f);
  if (read_floats(r.e, 12, "12FE", "t1,s11,...,s33?$", v) < 12) {
    r.e.display("Too few parameters.");
    return;
  }
  Mat3 w;
  Vec3 t;
  for (int row = 0; row < 3; ++row) {
    t[static_cast<size_t>(row)] = v[static_cast<size_t>(4 * row)];
    for (int col = 0; col < 3; ++col) w(row, col) = v[static_cast<size_t>(4 * row + 1 + col)];
  }
  r.rgs.add_operation(w, t);
}

// SY 'symbolic operation'
void cmd_sy(Session& r) {
  Engine& e = r.e;
  std::string text;
  if (!take_inline_symmetry_text(e.reader, text)) {
    bool ok = false;
    text = rest_text(e, 10, "Symmetry?$", "", ok);
    if (!ok) return;
  }
  ParsedSymOp parsed = parse_symop(rtrim(text));
  bool prefactor = false;
  for (int row = 0; row < 3 && parsed.error == 0; ++row)
    for (int col = 0; col < 3; ++col)
      if (std::fabs(parsed.op.w(row, col)) > 1.0f) prefactor = true;
  if (parsed.error != 0 || prefactor) {
    const char* msg = "";
    switch (prefactor ? -1 : parsed.error) {
      case 1: msg = "Missing x, y or z."; break;
      case 3: msg = "Translation not allowed."; break;
      case 5: msg = "Invalid character."; break;
      case 6: msg = "Multiple translations."; break;
      case 7: msg = "Sign error."; break;
      case 8: msg = "Multiple signs."; break;
      case 9: msg = "Incomplete symmetry."; break;
      case -1: msg = "Prefactor not allowed."; break;
      default: return;
    }
    e.display(std::string(rtrim(text)));
    std::string line = "Error in symmetry:";
    line.resize(19, ' ');
    e.display(line + msg);
    e.discard_line();
    return;
  }
  r.rgs.add_operation(parsed.op.rotation(), parsed.op.translation());
}

// ST type power axis point glide: an operation from its geometric description.
void cmd_st(Session& r) {
  Engine& e = r.e;
  std::array<Word, 11> v;
  const int32_t ints[5] = {0, 1, 0, 0, 0};
  for (size_t i = 0; i < 5; ++i) v[i] = Word::of_int(ints[i]);
  for (size_t i = 5; i < 11; ++i) v[i] = Word::of_real(0.0f);
  if (e.read(v, "5I6FE", "type,no,axis,pnt,glide?$") < 0) return;
  int type = v[0].as_int(), power = v[1].as_int();
  std::array<int, 3> axis{v[2].as_int(), v[3].as_int(), v[4].as_int()};
  Vec3 pnt{v[5].as_real(), v[6].as_real(), v[7].as_real()};
  Vec3 gld{v[8].as_real(), v[9].as_real(), v[10].as_real()};
  int order = std::abs(type);
  if (type == 0 || order == 5 || order > 6) {
    e.displayf("(a,i3,a)", {"Type of symmetry", type, " not allowed."});
    return;
  }
  if (order == 1) axis = {1, 0, 0};
  if (!r.t.cell_given && (order == 3 || order == 6)) r.rgs.hexagonal_angle(axis);
  if (axis == std::array<int, 3>{0, 0, 0} || std::abs(axis[0]) > 2 || std::abs(axis[1]) > 2 ||
      std::abs(axis[2]) > 2) {
    e.displayf("(a,3i3,a)", {"Axis", axis[0], axis[1], axis[2], " not allowed."});
    return;
  }
  const Mat3& m = r.t.metric.m;
  const Mat3& mi = r.t.metric.m_inv;
  Vec3 e3 = m * Vec3{static_cast<float>(axis[0]), static_cast<float>(axis[1]),
                     static_cast<float>(axis[2])};
  int mm = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(e3[static_cast<size_t>(i)]) < std::fabs(e3[static_cast<size_t>(mm)])) mm = i;
  size_t j = static_cast<size_t>((mm + 1) % 3), k = static_cast<size_t>((mm + 2) % 3);
  Vec3 e1{0, 0, 0};
  e1[j] = -e3[k];
  e1[k] = e3[j];
  Vec3 e2 = cross(e3, e1);
  Vec3* frame[3] = {&e1, &e2, &e3};
  for (int i = 0; i < 3; ++i) {
    float l = length(*frame[i]);
    if (!(l > 0.0f)) {
      e.displayf("(a,i2,a)", {"Nullvector", i + 1, " found."});
      return;
    }
    for (float& x : *frame[i]) x /= l;
  }
  float phi = order == 1 ? 0.0f : 6.283185f * static_cast<float>(power) / static_cast<float>(order);
  Mat3 rot;
  rot(0, 0) = std::cos(phi);
  rot(0, 1) = -std::sin(phi);
  rot(1, 0) = std::sin(phi);
  rot(1, 1) = std::cos(phi);
  if (type < 0 && power % 2 != 0)
    for (float& x : rot.a) x = -x;
  Mat3 f = Mat3::from_columns(e1, e2, e3);  // frame to Cartesian
  Mat3 w = mi * f * rot * transpose(f) * m;
  for (float& x : w.a) {
    float rounded = std::round(x);
    if (std::fabs(x - rounded) < 1e-4f) x = rounded + 0.0f;
  }
  Vec3 t{0, 0, 0};
  int flag = 0;
  if ((type == -2 || type > 0) &&
      std::fabs(gld[0]) + std::fabs(gld[1]) + std::fabs(gld[2]) > 0.0f) {
    Vec3 g = transpose(f) * (m * gld);
    if (type == -2 && std::fabs(g[2]) > 0.001f) {
      e.displayf("(a,3f10.5)", {"Glide vector not in mirror plane:", g[0], g[1], g[2]});
    } else if (type > 1 && std::fabs(g[0]) + std::fabs(g[1]) > 0.001f) {
      e.displayf("(a,3f10.5)", {"Skrew direction not direction of axis.", g[0], g[1], g[2]});
    } else {
      t = gld;
      flag = 1;
    }
  }
  if (type != 1) {
    Vec3 wp = w * pnt;
    for (size_t i = 0; i < 3; ++i) t[i] = t[i] + (pnt[i] - wp[i]);
  }
  for (float& x : t) x = translation_into_cell(x);
  RgsOp o;
  o.w = w;
  o.t = t;
  o.type = type;
  o.flag = flag;
  o.axis = axis;
  o.location = pnt;
  o.glide = gld;
  if (!r.rgs.append_analysed(o)) return;
  if (r.t.more > 0) {
    e.display("Symmetry generated:");
    e.displayf("(i3,a,3(f10.5,3f5.1))",
               {r.t.count, ")", t[0], w(0, 0), w(0, 1), w(0, 2), t[1], w(1, 0), w(1, 1), w(1, 2),
                t[2], w(2, 0), w(2, 1), w(2, 2)});
  }
}

// C x y z: a centring translation.
void cmd_c(Session& r) {
  std::vector<float> v{0, 0, 0};
  if (read_floats(r.e, 3, "3FE", "x,y,z?$", v) < 0) return;
  Vec3 t{translation_into_cell(v[0]), translation_into_cell(v[1]), translation_into_cell(v[2])};
  r.rgs.add_operation(Mat3::identity(), t);
}

// ES from to: deletes operations (operation 1 stays the identity).
void cmd_es(Session& r) {
  DeterminationTable& t = r.t;
  std::array<Word, 2> w{Word::of_int(0), Word::of_int(0)};
  int got = r.e.read(w, "2IE", "from,to?$");
  int from = w[0].as_int(), to = got >= 2 ? w[1].as_int() : from;
  if (to > t.count) to = t.count;
  if (got < 1 || from < 1 || from > to) {
    r.e.display("Data incomplete or unusable.");
    return;
  }
  if (from == 1) from = 2;
  if (from > to) return;
  int n = to - from + 1;
  for (int k = from; k + n <= t.count; ++k)
    t.ops[static_cast<size_t>(k - 1)] = t.ops[static_cast<size_t>(k - 1 + n)];
  t.count -= n;
}

enum class Listing { kNumbers, kSymbols, kElements };

// The operations from..to (all without parameters).
void list_operations(Session& r, Listing how) {
  Engine& e = r.e;
  std::array<Word, 2> w{Word::of_int(1), Word::of_int(r.t.count)};
  if (more_on_line(e) && e.read(w, "2IE", "from,to?$") < 0) return;
  int from = w[0].as_int(), to = w[1].as_int();
  if (to > r.t.count) to = r.t.count;
  if (from < 1 || from > to) {
    e.display("Data incomplete or unusable.");
    return;
  }
  for (int k = from; k <= to; ++k) {
    switch (how) {
      case Listing::kNumbers: e.display(r.rgs.numeric_line(k)); break;
      case Listing::kElements: e.display(r.rgs.element_line(k)); break;
      case Listing::kSymbols: {
        SymOpText text = write_symop(r.t.ops[static_cast<size_t>(k - 1)].symop());
        if (text.error == 0) {
          e.displayf("(i4,a,a)", {k, ") ", text.text});
        } else {
          e.display(r.rgs.numeric_line(k));
          e.displayf("(7x,a,i2)", {"Error", text.error});
        }
        break;
      }
    }
  }
}

void cmd_os(Session& r) {
  list_operations(r, Listing::kNumbers);
}
void cmd_osy(Session& r) {
  list_operations(r, Listing::kSymbols);
}
void cmd_ost(Session& r) {
  list_operations(r, Listing::kElements);
}

void cmd_anal(Session& r) {
  r.rgs.analyse_all();
  r.rgs.coordinate_search();
}

void cmd_more(Session& r) {
  int32_t m = r.t.more;
  r.e.read_int(m, "IE", "0,1,2 or 3?$");
  r.t.more = std::clamp(m, 0, 3);
}

// RGS inside the program: the search. A batch run writes its result and returns to the main
// program; a typed run that fails writes the failure to the result file, forgets the error
// and stays in the program.
void cmd_rgs(Session& r) {
  r.rgs.run();
  if (r.t.batch) {
    r.finish_batch();
  } else if (r.t.failure) {
    r.write_result(kResultFile);
    r.t.failure.reset();
  }
}

// RTF name: the result to a file (RGS.OUT).
void cmd_rtf(Session& r) {
  bool ok = false;
  std::string name =
      more_on_line(r.e) ? rest_text(r.e, 20, "Name?$", kResultFile, ok) : kResultFile;
  if (name.empty()) name = kResultFile;
  if (r.t.failure) {
    r.e.display("No file written due to errors.");
    return;
  }
  r.write_result(name);
}

// G (a new batch run) and GET (more input for the present table) read a command file.
void read_file(Session& r, bool fresh) {
  Engine& e = r.e;
  std::array<Word, 21> w;
  std::string def = kBatchFile;
  def.resize(80, ' ');
  for (int i = 0; i < 20; ++i)
    w[static_cast<size_t>(i)] = Word::of_text(def.substr(static_cast<size_t>(4 * i), 4));
  w[20] = Word::of_int(1);
  if (more_on_line(e) && e.read(w, "20AIE", "Name,A-Flag[1]?$") < 0) return;
  std::string name(rtrim(words_text(w.data(), 20)));
  if (fresh) {
    r.t.batch = true;
    r.rgs.clear_operations();
    r.restart();
  }
  r.s.a_flag = w[20].as_int();
  if (r.s.a_flag < 0) r.t.batch = false;
  if (!r.open_file(name)) r.t.batch = false;
}

void cmd_g(Session& r) {
  read_file(r, true);
}
void cmd_get(Session& r) {
  read_file(r, false);
}

void cmd_eof(Session& r) {
  if (r.file_open) r.end_of_file();
}

// TZ, TZC s11 s21 ... s33: new axes.
void cmd_tz(Session& r) {
  std::vector<float> v(9, 0.0f);
  if (read_floats(r.e, 9, "9FE", "s11,s21,..,s33?$", v) < 9) {
    r.e.display("Data incomplete or unusable.");
    return;
  }
  Mat3 t;
  for (size_t i = 0; i < 9; ++i) t.a[i] = v[i];
  r.rgs.transform(t);
}

void shift_origin(Session& r, bool fix) {
  std::vector<float> v{0, 0, 0};
  if (read_floats(r.e, 3, "3FE", "x,y,z?$", v) < 0) return;
  r.rgs.shift_origin({v[0], v[1], v[2]});
  if (fix) r.t.origin_fixed = true;
}

void cmd_tzur(Session& r) {
  shift_origin(r, false);
}
void cmd_ur(Session& r) {
  shift_origin(r, true);
}  // and the origin stays there

// Rhombohedral to hexagonal axes, and back.
void cmd_rtho(Session& r) {
  r.rgs.transform(Mat3{{-1, 0, 1, 1, -1, 0, 1, 1, 1}});
}
void cmd_hotr(Session& r) {
  const float a = 1.0f / 3, b = 2.0f / 3;
  r.rgs.transform(Mat3{{-a, a, a, -a, -b, a, b, a, a}});
}

// HTP n: one of the three hexagonal cells to the primitive one.
void cmd_htp(Session& r) {
  int32_t n = 1;
  if (more_on_line(r.e)) r.e.read_int(n, "IE", "no.?$");
  const float a = 1.0f / 3, b = 2.0f / 3;
  switch (n) {
    case 1: r.rgs.transform(Mat3{{b, a, 0, -a, a, 0, 0, 0, 1}}); break;
    case 2: r.rgs.transform(Mat3{{a, -a, 0, a, b, 0, 0, 0, 1}}); break;
    case 3: r.rgs.transform(Mat3{{-a, -b, 0, b, a, 0, 0, 0, 1}}); break;
    default: r.e.display("Data incomplete or unusable.");
  }
}

void cmd_rdz(Session& r) {
  r.rgs.reduce_cell();
}

void cmd_tol(Session& r) {
  DeterminationTable& t = r.t;
  std::vector<float> v{t.tolv, t.tolp, t.tola};
  int got = more_on_line(r.e) ? read_floats(r.e, 3, "3FE", "tolv,tolp,tola?$", v) : 0;
  if (got <= 0) {
    r.e.displayf("(3(a,f10.5))", {"Tolv:", t.tolv, " Tolp:", t.tolp, " Tola:", t.tola});
    return;
  }
  t.tolv = v[0];
  t.tolp = v[1];
  t.tola = v[2];
}

void cmd_eds(Session& r) {
  r.rgs.remove_duplicates();
}

// SEL n1 ... nm: keeps these operations, in this order.
void cmd_sel(Session& r) {
  Engine& e = r.e;
  std::vector<Word> w(kRgsMaxOps, Word::of_int(0));
  int got = e.read(std::span<Word>(w), "192IE", "n1,..,nm?$");
  if (got <= 0) return;
  std::vector<int> pick;
  for (int i = 0; i < got; ++i) {
    int n = w[static_cast<size_t>(i)].as_int();
    if (std::find(pick.begin(), pick.end(), n) != pick.end()) {
      e.display("There may be no two equal numbers.");
      return;
    }
    if (n < 1 || n > r.t.count) {
      e.display("Data incomplete or unusable.");
      return;
    }
    pick.push_back(n);
  }
  std::array<RgsOp, kRgsMaxOps> copy = r.t.ops;
  for (size_t i = 0; i < pick.size(); ++i) r.t.ops[i] = copy[static_cast<size_t>(pick[i] - 1)];
  r.t.count = static_cast<int>(pick.size());
}

// The number of a group typed as number or symbol (0 when it is neither); nullopt when the
// reader failed.
std::optional<int> read_group(Session& r) {
  bool ok = false;
  std::string text = rest_text(r.e, 2, "Space group? $", "", ok);
  if (!ok) return std::nullopt;
  std::string sym = normalise_symbol(text);
  if (!sym.empty() &&
      std::all_of(sym.begin(), sym.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return std::atoi(sym.c_str());
  if (const spacegroup::SymbolEntry* se = spacegroup::find_symbol(sym))
    return se->code > 230 ? se->code / 100 : se->code;
  return 0;
}

// Loads the generators of the standard setting of a group; false when it cannot.
bool load_generators(Session& r, int n) {
  Engine& e = r.e;
  if (n < 1 || n > 230) {
    e.display("Invalid space group number.");
    return false;
  }
  const spacegroup::DetectionRecord* rec = spacegroup::find_detection_record(n);
  if (rec == nullptr) {
    e.display("Loading generators failed.");
    return false;
  }
  r.rgs.clear_operations();
  for (int i = 0; i < rec->generator_count(); ++i) {
    SymOp g =
        spacegroup::real_op(spacegroup::unpack_generator(rec->generators[static_cast<size_t>(i)]));
    r.rgs.add_operation(g.rotation(), g.translation());
  }
  std::string s8 = rec->symbol;
  s8.resize(8, ' ');
  e.displayf("(a,2a4,a,i4)",
             {"Generators loaded for HMS ", s8.substr(0, 4), s8.substr(4, 4), " No.", n});
  if (n >= 143 && n <= 194 && !is_rhombohedral(n)) {
    r.t.cell[5] = 120.0f;
    r.rgs.set_metric();
    r.rgs.analyse_all();
  }
  return true;
}

// The table completed to a group, without a search for centrings.
void make_group(Session& r) {
  r.t.given = -1;
  r.rgs.complete_group();
  r.t.given = 0;
}

// SPG: the generators of a group; RG: the whole group.
void cmd_spg(Session& r) {
  if (std::optional<int> n = read_group(r)) load_generators(r, *n);
}

void cmd_rg(Session& r) {
  std::optional<int> n = read_group(r);
  if (n && load_generators(r, *n)) make_group(r);
}

// IDG: the identification tried with this group only.
void cmd_idg(Session& r) {
  std::optional<int> n = read_group(r);
  if (!n) return;
  if (*n < 1 || *n > 230) {
    r.e.display("Invalid space group.");
    return;
  }
  r.t.given = *n;
  if (r.rgs.complete_group()) r.rgs.identify();
  r.t.given = 0;
}

void cmd_mkg(Session& r) {
  make_group(r);
}

void cmd_fs(Session& r) {
  r.s.result.first_setting = true;
}

// OCT: the inverse of the accumulated transformation and the origin.
void cmd_oct(Session& r) {
  Mat3 inv;
  invert(r.t.p, inv);
  for (int row = 0; row < 3; ++row)
    r.e.displayf("(3f10.6,5x,f10.6)", {inv(row, 0) + 0.0f, inv(row, 1) + 0.0f, inv(row, 2) + 0.0f,
                                       r.t.origin[static_cast<size_t>(row)] + 0.0f});
}

void cmd_rpfl(Session& r) {
  int32_t v = r.s.result.rpfl;
  r.e.read_int(v, "IE", "0 / 1: no / yes?$");
  r.s.result.rpfl = v;
}

void cmd_rstr(Session& r) {
  r.restart();
}

void cmd_help(Session& r);

// ---- the command rows ----

// What the program's loop does after a command.
enum class RgsAfter : uint8_t { kNext, kEnd };

using RgsCommandFn = void (*)(Session&);

struct RgsCommandRow {
  constexpr RgsCommandRow(std::string_view n, RgsCommandFn f) : name(n), run(f) {}
  constexpr RgsCommandRow(std::string_view n, RgsCommandFn f, int page, std::string_view h,
                          RgsAfter a = RgsAfter::kNext)
      : name(n), run(f), help_page(page), help(h), after(a) {}

  std::string_view name;
  RgsCommandFn run;  // nullptr: nothing to do
  // HELP lists the rows of page 1, waits for a line, then lists those of page 2; 0: not listed.
  int help_page = 0;
  std::string_view help;
  RgsAfter after = RgsAfter::kNext;
};

// Listed rows in the order HELP shows them.
constexpr RgsCommandRow kRows[] = {
    {"Z", cmd_z, 1, "Z a b c alpha beta gamma  [10 10 10 90 90 90] (Cell constants)"},
    {"S", cmd_s, 1, "S t1 s11 s12 s13 t2 ... s33 (Symmetry as matrix)"},
    {"SY", cmd_sy, 1, "SY 'symb. symmetry'  (Symmetry symbolically)"},
    {"ST", cmd_st, 1, "ST type nr axis pnt gld  [- 1  0 0 0  0 0 0  0 0 0]  (Sy.-type)"},
    {"C", cmd_c, 1, "C  x y z  (Centering)"},
    {"ES", cmd_es, 1, "ES from to  (Delete symmetries)"},
    {"OS", cmd_os, 1, "OS  from to (List symmetries)"},
    {"OSY", cmd_osy, 1, "OSY from to (List symmetries)"},
    {"ANAL", cmd_anal, 1, "ANAL (Analyse symmetries)"},
    {"MORE", cmd_more, 1, "MORE [0] (Amount of output)"},
    {"RGS", cmd_rgs, 1, "RGS (Search space group)"},
    {"RTF", cmd_rtf, 1, "RTF name  (Result to file)"},
    {"G", cmd_g, 1, "G name,A-flag  (GET/ANAL/RGS/RTF)"},
    {"TZ", cmd_tz, 1, "TZ s11 s21 ... s33  (Transform cell)"},
    {"TZUR", cmd_tzur, 1, "TZUR  x y z  (Transform cell origin)"},
    {"RDZ", cmd_rdz, 1, "RDZ  (Reduce cell)"},
    {"TOL", cmd_tol, 1, "TOL a e w (Toleranes for axis, planes, and angles)"},
    {"GET", cmd_get, 1, "GET filename (Information from file)"},
    {"EOF", cmd_eof, 1, "EOF  (End of file)"},
    {"UR", cmd_ur, 1, "UR x,y,z  (Set origin and fix it)"},
    {"EDS", cmd_eds, 1, "EDS  (Remove double symmetries)"},
    {"RSTR", cmd_rstr, 1, "RSTR  (Restart program)"},
    {"SPG", cmd_spg, 2, "SPG no or symbol (Load generators of space group)"},
    {"RG", cmd_rg, 2, "RG no or symbol  (Load complete space group )"},
    {"FS", cmd_fs, 2, "FS   (First setting)"},
    {"SEL", cmd_sel, 2, "SEL  (Select certain symmetries)"},
    {"MKG", cmd_mkg, 2, "MKG  (Make group)"},
    {"END", nullptr, 2, "END  (Terminate program)", RgsAfter::kEnd},
    {"OST", cmd_ost},
    {"TZC", cmd_tz},
    {"RTHO", cmd_rtho},
    {"HOTR", cmd_hotr},
    {"HTP", cmd_htp},
    {"IDG", cmd_idg},
    {"OCT", cmd_oct},
    {"RPFL", cmd_rpfl},
    {"HELP", cmd_help},
};

const RgsCommandRow* find_row(std::string_view name) {
  for (const RgsCommandRow& row : kRows)
    if (row.name == name) return &row;
  return nullptr;
}

void cmd_help(Session& r) {
  Engine& e = r.e;
  e.display("Commands provided:");
  for (const RgsCommandRow& row : kRows)
    if (row.help_page == 1) e.display(row.help);
  if (!r.file_open) {
    // One line is read whatever it holds, so the prompt is written here and the reader runs
    // without dialog for that line.
    Word w;
    e.discard_line();
    e.output_line(-e.reader.msg_unit, "... hit <CR> to continue");
    int dialog = e.reader.dialog;
    e.reader.dialog = 0;
    e.read(w, "AR", "$");
    e.reader.dialog = dialog;
    e.discard_line();
  }
  for (const RgsCommandRow& row : kRows)
    if (row.help_page == 2) e.display(row.help);
}

// ---- the loop ----

int Session::run(int option) {
  restart();
  rgs.clear_operations();
  t.batch = false;
  t.given = 0;
  t.origin_fixed = false;
  s.result.first_setting = false;
  if (option >= 2) s.result.mono_permutation = true;
  if (option <= 0) {
    e.display("Space-group Detection Program  Version 1.3.8");
    e.display("");
  } else {
    t.batch = true;
    s.a_flag = 1;
    if (!open_file(kBatchFile)) t.batch = false;
  }
  e.discard_line();
  while (!leave) {
    if (e.poll_interrupt() == kInterruptCode) {
      e.error = 0;
      break;
    }
    Word name = Word::of_text("    ");
    int n = e.read(name, "AR", "RGS>$");
    if (n < 0) {
      if (file_open) {
        end_of_file();
        continue;
      }
      break;
    }
    if (n == 0) continue;
    std::string cmd = name.as_text();
    for (char& ch : cmd)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    const RgsCommandRow* row = find_row(rtrim(cmd));
    if (row == nullptr) {
      cmd.resize(4, ' ');
      e.displayf("(a,a4,a)", {"No such command '", cmd, "'."});
      e.discard_line();
    } else {
      if (row->run != nullptr) row->run(*this);
      if (row->after == RgsAfter::kEnd) break;
    }
    if (t.failure && t.batch && !result_written) {
      close_file();
      finish_batch();
    }
  }
  close_file();
  int error = t.failure ? static_cast<int>(*t.failure) : 0;
  t.failure.reset();
  return error;
}

}  // namespace

std::vector<std::string> result_file_lines(const Determination& d, const ResultFileOptions& o) {
  std::vector<std::string> lines;
  if (d.failure) {
    lines.push_back(fmt("(a,i2,a)", {"ECHO 'RGS: Error", d.error(), "'"}));
    lines.push_back("CLSE;DLG");
    return lines;
  }
  lines.push_back("NDLG");
  if (o.rpfl != 0) lines.push_back("MTRI;");
  const Vec3& sh = d.origin_shift;
  lines.push_back(fmt("(a,3f10.5)", {"TZUR", sh[0], sh[1], sh[2]}));
  const Mat3& p = d.transformation;
  // The nine numbers of TZ run over three lines, joined by the reader's continuation mark.
  lines.push_back(fmt("(a,3f12.7,a)", {"TZ ", p(0, 0), p(1, 0), p(2, 0), " ="}));
  lines.push_back(fmt("(3x,3f12.7,a)", {p(0, 1), p(1, 1), p(2, 1), " ="}));
  lines.push_back(fmt("(3x,3f12.7)", {p(0, 2), p(1, 2), p(2, 2)}));
  const int n = d.number;
  int code = d.code();
  if (o.first_setting && has_two_origins(n)) {
    const spacegroup::OriginShift* origin = spacegroup::find_origin_shift(n);
    Vec3 v{0, 0, 0};
    if (origin)
      for (size_t i = 0; i < 3; ++i) v[i] = static_cast<float>(origin->eighths[i]) / 8.0f;
    lines.push_back(fmt("(a,3f10.5)", {"TZUR", v[0], v[1], v[2]}));
    code = n * 100 + 1;
  } else if (o.first_setting && is_rhombohedral(n)) {
    lines.push_back("RTHO");
    code = n * 100 + 2;
  }
  std::string sym = d.symbol.substr(0, 8);
  sym.resize(8, ' ');
  // The setting before a monoclinic standard setting has the unique axis c: a' = a, b' = c,
  // c' = -b of the standard one.
  if (o.mono_permutation && code >= 301 && code <= 1598)
    lines.push_back(fmt("(a,i6)", {"TZ 1 0 0  0 0 1  0 -1 0; RG", code - 1}));
  else
    lines.push_back(fmt("(a,i6,a,2a4,a)", {"RG", code, " (Following Int. Tables 3rd edition; HMS: ",
                                           sym.substr(0, 4), sym.substr(4, 4), ")"}));
  if (o.rpfl == 1) lines.push_back("RPSY * * -2.0 -1; NPZ * *");
  lines.push_back("CLSE;DLG");
  return lines;
}

void rgs_command(Engine& e, int option) {
  int saved_unit = e.reader.in_unit;
  Session session(e, e.spacegroup.rgs);
  session.run(option);
  e.reader.in_unit = saved_unit;
  e.discard_line();
  // A batch run leaves its result as a command file; it is executed next.
  if (session.batch_result) e.inject_line(std::string("GET ") + kResultFile);
}

}  // namespace latix
