// The space-group detection program (RGS, module 75): its command loop, one function per
// command with its HELP line in the command's row, the batch input and the result file.
#include "commands/determination_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>

#include "commands/calls.h"
#include "commands/model_commands.h"
#include "commands/params.h"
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

constexpr Params kCommandName{"AR", "RGS>$"};
constexpr Params kCell{"6FE", "a,b,c,alpha,beta,gamma?$"};
constexpr Params kMatrixOperation{"12FE", "t1,s11,...,s33?$"};
constexpr Params kSymbolicOperation{"10AE", "Symmetry?$"};
constexpr Params kOperationType{"5I6FE", "type,no,axis,pnt,glide?$"};
constexpr Params kTranslation{"3FE", "x,y,z?$"};
constexpr Params kRange{"2IE", "from,to?$"};
constexpr Params kOutputAmount{"IE", "0,1,2 or 3?$"};
constexpr Params kResultName{"20AE", "Name?$"};
constexpr Params kCommandFile{"20AIE", "Name,A-Flag[1]?$"};
constexpr Params kAxes{"9FE", "s11,s21,..,s33?$"};
constexpr Params kHexagonalCell{"IE", "no.?$"};
constexpr Params kTolerances{"3FE", "tolv,tolp,tola?$"};
constexpr Params kSelection{"192IE", "n1,..,nm?$"};
constexpr Params kGroup{"2AE", "Space group? $"};
constexpr Params kRpfl{"IE", "0 / 1: no / yes?$"};
constexpr Params kAnyLine{"AR", "$"};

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

// The words of a text default: four characters each, blank-padded.
template <size_t N>
std::array<Text4, N> text_words(const std::string& text) {
  std::array<Text4, N> w;
  for (size_t i = 0; i < N; ++i) w[i] = text4(text.size() > 4 * i ? text.substr(4 * i, 4) : "");
  return w;
}
template <size_t N>
std::string joined(const std::array<Text4, N>& w) {
  std::string text;
  for (const Text4& t : w) text += to_string(t);
  return std::string(rtrim(text));
}

// Reads text of N words (`p` reads N words: the rest of the command) with a default.
template <size_t N>
std::string rest_text(Engine& e, const Params& p, const std::string& deflt, bool& ok) {
  std::array<Text4, N> w = text_words<N>(deflt);
  ok = read_params(e, p, w) >= 0;
  return joined(w);
}

// ---- the commands ----

// Z a b c alpha beta gamma; alone it shows the cell.
void set_table_cell(Session& r) {
  Engine& e = r.e;
  std::array<float, 6> cell = r.t.cell;
  int got = more_on_line(e) ? read_params(e, kCell, cell) : 0;
  if (got <= 0) {
    r.rgs.print_cell();
    return;
  }
  r.rgs.set_cell(cell);
  // An implausible cell ends a batch run; typed, it is only refused.
  if (r.t.failure == DeterminationFailure::kCell && !r.t.batch) r.t.failure.reset();
}

// S t1 s11 s12 s13 t2 ... s33
void add_matrix_operation(Session& r) {
  std::array<float, 12> v{};  // t1, s11, s12, s13, t2, ..., s33
  if (read_params(r.e, kMatrixOperation, v) < 12) {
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
void add_symbolic_operation(Session& r) {
  Engine& e = r.e;
  std::string text;
  if (!take_inline_symmetry_text(e.reader, text)) {
    bool ok = false;
    text = rest_text<10>(e, kSymbolicOperation, "", ok);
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
void add_operation_of_type(Session& r) {
  Engine& e = r.e;
  int32_t type = 0, power = 1;
  std::array<int32_t, 3> axis{0, 0, 0};
  Vec3 pnt{0, 0, 0}, gld{0, 0, 0};
  if (read_params(e, kOperationType, type, power, axis, pnt, gld) < 0) return;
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
void add_centring(Session& r) {
  Vec3 v{0, 0, 0};
  if (read_params(r.e, kTranslation, v) < 0) return;
  Vec3 t{translation_into_cell(v[0]), translation_into_cell(v[1]), translation_into_cell(v[2])};
  r.rgs.add_operation(Mat3::identity(), t);
}

// ES from to: deletes operations (operation 1 stays the identity).
void delete_operations(Session& r) {
  DeterminationTable& t = r.t;
  int32_t from = 0, typed_to = 0;
  int got = read_params(r.e, kRange, from, typed_to);
  int to = got >= 2 ? typed_to : from;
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

// How OS, OSY and OST list an operation (their rows carry it).
enum Listing : int32_t { kNumbers, kSymbols, kElements };

// The operations from..to (all without parameters).
void list_operations(Session& r, int32_t how) {
  Engine& e = r.e;
  int32_t from = 1, to = r.t.count;
  if (more_on_line(e) && read_params(e, kRange, from, to) < 0) return;
  if (to > r.t.count) to = r.t.count;
  if (from < 1 || from > to) {
    e.display("Data incomplete or unusable.");
    return;
  }
  for (int k = from; k <= to; ++k) {
    switch (how) {
      case kNumbers: e.display(r.rgs.numeric_line(k)); break;
      case kElements: e.display(r.rgs.element_line(k)); break;
      case kSymbols: {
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

void analyse_operations(Session& r) {
  r.rgs.analyse_all();
  r.rgs.coordinate_search();
}

void set_output_amount(Session& r) {
  int32_t m = r.t.more;
  read_params(r.e, kOutputAmount, m);
  r.t.more = std::clamp(m, 0, 3);
}

// RGS inside the program: the search. A batch run writes its result and returns to the main
// program; a typed run that fails writes the failure to the result file, forgets the error
// and stays in the program.
void search_space_group(Session& r) {
  r.rgs.run();
  if (r.t.batch) {
    r.finish_batch();
  } else if (r.t.failure) {
    r.write_result(kResultFile);
    r.t.failure.reset();
  }
}

// RTF name: the result to a file (RGS.OUT).
void write_result_file(Session& r) {
  bool ok = false;
  std::string name =
      more_on_line(r.e) ? rest_text<20>(r.e, kResultName, kResultFile, ok) : kResultFile;
  if (name.empty()) name = kResultFile;
  if (r.t.failure) {
    r.e.display("No file written due to errors.");
    return;
  }
  r.write_result(name);
}

// G (a new batch run) and GET (more input for the present table) read a command file.
void read_command_file(Session& r, int32_t fresh) {
  Engine& e = r.e;
  std::array<Text4, 20> typed = text_words<20>(kBatchFile);
  int32_t a_flag = 1;
  if (more_on_line(e) && read_params(e, kCommandFile, typed, a_flag) < 0) return;
  std::string name = joined(typed);
  if (fresh != 0) {
    r.t.batch = true;
    r.rgs.clear_operations();
    r.restart();
  }
  r.s.a_flag = a_flag;
  if (r.s.a_flag < 0) r.t.batch = false;
  if (!r.open_file(name)) r.t.batch = false;
}

void end_command_file(Session& r) {
  if (r.file_open) r.end_of_file();
}

// TZ, TZC s11 s21 ... s33: new axes.
void transform_table_axes(Session& r) {
  Mat3 t;
  t.a.fill(0.0f);
  if (read_params(r.e, kAxes, t) < 9) {
    r.e.display("Data incomplete or unusable.");
    return;
  }
  r.rgs.transform(t);
}

// TZUR, UR (fix: and the origin stays there).
void shift_table_origin(Session& r, int32_t fix) {
  Vec3 v{0, 0, 0};
  if (read_params(r.e, kTranslation, v) < 0) return;
  r.rgs.shift_origin(v);
  if (fix != 0) r.t.origin_fixed = true;
}

// Rhombohedral to hexagonal axes, and back.
void to_hexagonal_axes(Session& r) {
  r.rgs.transform(Mat3{{-1, 0, 1, 1, -1, 0, 1, 1, 1}});
}
void to_rhombohedral_axes(Session& r) {
  const float a = 1.0f / 3, b = 2.0f / 3;
  r.rgs.transform(Mat3{{-a, a, a, -a, -b, a, b, a, a}});
}

// HTP n: one of the three hexagonal cells to the primitive one.
void to_primitive_hexagonal_cell(Session& r) {
  int32_t n = 1;
  if (more_on_line(r.e)) read_params(r.e, kHexagonalCell, n);
  const float a = 1.0f / 3, b = 2.0f / 3;
  switch (n) {
    case 1: r.rgs.transform(Mat3{{b, a, 0, -a, a, 0, 0, 0, 1}}); break;
    case 2: r.rgs.transform(Mat3{{a, -a, 0, a, b, 0, 0, 0, 1}}); break;
    case 3: r.rgs.transform(Mat3{{-a, -b, 0, b, a, 0, 0, 0, 1}}); break;
    default: r.e.display("Data incomplete or unusable.");
  }
}

void reduce_table_cell(Session& r) {
  r.rgs.reduce_cell();
}

void set_tolerances(Session& r) {
  DeterminationTable& t = r.t;
  float tolv = t.tolv, tolp = t.tolp, tola = t.tola;
  int got = more_on_line(r.e) ? read_params(r.e, kTolerances, tolv, tolp, tola) : 0;
  if (got <= 0) {
    r.e.displayf("(3(a,f10.5))", {"Tolv:", t.tolv, " Tolp:", t.tolp, " Tola:", t.tola});
    return;
  }
  t.tolv = tolv;
  t.tolp = tolp;
  t.tola = tola;
}

void remove_duplicate_operations(Session& r) {
  r.rgs.remove_duplicates();
}

// SEL n1 ... nm: keeps these operations, in this order.
void select_operations(Session& r) {
  Engine& e = r.e;
  std::array<int32_t, kRgsMaxOps> typed{};
  int got = read_params(e, kSelection, typed);
  if (got <= 0) return;
  std::vector<int> pick;
  for (int i = 0; i < got; ++i) {
    int n = typed[static_cast<size_t>(i)];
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
  std::string text = rest_text<2>(r.e, kGroup, "", ok);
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
void load_group_generators(Session& r) {
  if (std::optional<int> n = read_group(r)) load_generators(r, *n);
}

void load_whole_group(Session& r) {
  std::optional<int> n = read_group(r);
  if (n && load_generators(r, *n)) make_group(r);
}

// IDG: the identification tried with this group only.
void identify_with_group(Session& r) {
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

void choose_first_setting(Session& r) {
  r.s.result.first_setting = true;
}

// OCT: the inverse of the accumulated transformation and the origin.
void list_inverse_transformation(Session& r) {
  Mat3 inv;
  invert(r.t.p, inv);
  for (int row = 0; row < 3; ++row)
    r.e.displayf("(3f10.6,5x,f10.6)", {inv(row, 0) + 0.0f, inv(row, 1) + 0.0f, inv(row, 2) + 0.0f,
                                       r.t.origin[static_cast<size_t>(row)] + 0.0f});
}

void set_rpfl_option(Session& r) {
  int32_t v = r.s.result.rpfl;
  read_params(r.e, kRpfl, v);
  r.s.result.rpfl = v;
}

void restart_program(Session& r) {
  r.restart();
}

void show_help(Session& r);

// ---- the command rows ----

// What the program's loop does after a command.
enum class RgsAfter : uint8_t { kNext, kEnd };

using RgsCommandFn = void (*)(Session&);
// A function shared by several commands, told apart by the integer their rows carry.
using RgsCommandArgFn = void (*)(Session&, int32_t);

struct RgsCommandRow {
  constexpr RgsCommandRow(std::string_view n, RgsCommandFn f) : name(n), run(f) {}
  constexpr RgsCommandRow(std::string_view n, RgsCommandFn f, int page, std::string_view h,
                          RgsAfter a = RgsAfter::kNext)
      : name(n), run(f), help_page(page), help(h), after(a) {}
  constexpr RgsCommandRow(std::string_view n, RgsCommandArgFn f, int32_t argument)
      : name(n), run_with(f), arg(argument) {}
  constexpr RgsCommandRow(std::string_view n, RgsCommandArgFn f, int32_t argument, int page,
                          std::string_view h)
      : name(n), help_page(page), help(h), run_with(f), arg(argument) {}

  std::string_view name;
  RgsCommandFn run = nullptr;  // nullptr and no run_with: nothing to do
  // HELP lists the rows of page 1, waits for a line, then lists those of page 2; 0: not listed.
  int help_page = 0;
  std::string_view help;
  RgsAfter after = RgsAfter::kNext;
  RgsCommandArgFn run_with = nullptr;
  int32_t arg = 0;  // what run_with is given
};

// Listed rows in the order HELP shows them.
constexpr RgsCommandRow kRows[] = {
    {"Z", set_table_cell, 1, "Z a b c alpha beta gamma  [10 10 10 90 90 90] (Cell constants)"},
    {"S", add_matrix_operation, 1, "S t1 s11 s12 s13 t2 ... s33 (Symmetry as matrix)"},
    {"SY", add_symbolic_operation, 1, "SY 'symb. symmetry'  (Symmetry symbolically)"},
    {"ST", add_operation_of_type, 1,
     "ST type nr axis pnt gld  [- 1  0 0 0  0 0 0  0 0 0]  (Sy.-type)"},
    {"C", add_centring, 1, "C  x y z  (Centering)"},
    {"ES", delete_operations, 1, "ES from to  (Delete symmetries)"},
    {"OS", list_operations, kNumbers, 1, "OS  from to (List symmetries)"},
    {"OSY", list_operations, kSymbols, 1, "OSY from to (List symmetries)"},
    {"ANAL", analyse_operations, 1, "ANAL (Analyse symmetries)"},
    {"MORE", set_output_amount, 1, "MORE [0] (Amount of output)"},
    {"RGS", search_space_group, 1, "RGS (Search space group)"},
    {"RTF", write_result_file, 1, "RTF name  (Result to file)"},
    {"G", read_command_file, 1, 1, "G name,A-flag  (GET/ANAL/RGS/RTF)"},
    {"TZ", transform_table_axes, 1, "TZ s11 s21 ... s33  (Transform cell)"},
    {"TZUR", shift_table_origin, 0, 1, "TZUR  x y z  (Transform cell origin)"},
    {"RDZ", reduce_table_cell, 1, "RDZ  (Reduce cell)"},
    {"TOL", set_tolerances, 1, "TOL a e w (Toleranes for axis, planes, and angles)"},
    {"GET", read_command_file, 0, 1, "GET filename (Information from file)"},
    {"EOF", end_command_file, 1, "EOF  (End of file)"},
    {"UR", shift_table_origin, 1, 1, "UR x,y,z  (Set origin and fix it)"},
    {"EDS", remove_duplicate_operations, 1, "EDS  (Remove double symmetries)"},
    {"RSTR", restart_program, 1, "RSTR  (Restart program)"},
    {"SPG", load_group_generators, 2, "SPG no or symbol (Load generators of space group)"},
    {"RG", load_whole_group, 2, "RG no or symbol  (Load complete space group )"},
    {"FS", choose_first_setting, 2, "FS   (First setting)"},
    {"SEL", select_operations, 2, "SEL  (Select certain symmetries)"},
    {"MKG", make_group, 2, "MKG  (Make group)"},
    {"END", nullptr, 2, "END  (Terminate program)", RgsAfter::kEnd},
    {"OST", list_operations, kElements},
    {"TZC", transform_table_axes},
    {"RTHO", to_hexagonal_axes},
    {"HOTR", to_rhombohedral_axes},
    {"HTP", to_primitive_hexagonal_cell},
    {"IDG", identify_with_group},
    {"OCT", list_inverse_transformation},
    {"RPFL", set_rpfl_option},
    {"HELP", show_help},
};

const RgsCommandRow* find_row(std::string_view name) {
  for (const RgsCommandRow& row : kRows)
    if (row.name == name) return &row;
  return nullptr;
}

void show_help(Session& r) {
  Engine& e = r.e;
  e.display("Commands provided:");
  for (const RgsCommandRow& row : kRows)
    if (row.help_page == 1) e.display(row.help);
  if (!r.file_open) {
    // One line is read whatever it holds, so the prompt is written here and the reader runs
    // without dialog for that line.
    Text4 any = text4("");
    e.discard_line();
    e.output_line(-e.reader.msg_unit, "... hit <CR> to continue");
    int dialog = e.reader.dialog;
    e.reader.dialog = 0;
    read_params(e, kAnyLine, any);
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
    Text4 name = text4("");
    int n = read_params(e, kCommandName, name);
    if (n < 0) {
      if (file_open) {
        end_of_file();
        continue;
      }
      break;
    }
    if (n == 0) continue;
    std::string cmd = to_string(name);
    for (char& ch : cmd)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    const RgsCommandRow* row = find_row(rtrim(cmd));
    if (row == nullptr) {
      cmd.resize(4, ' ');
      e.displayf("(a,a4,a)", {"No such command '", cmd, "'."});
      e.discard_line();
    } else {
      if (row->run != nullptr) row->run(*this);
      if (row->run_with != nullptr) row->run_with(*this, row->arg);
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

bool apply_determination(Engine& e, const Determination& d, float copies_tolerance) {
  std::vector<std::string> lines = result_file_lines(d, ResultFileOptions{});
  if (copies_tolerance > 0.0f)
    for (std::string& line : lines)
      if (line.rfind("RPSY", 0) == 0)
        line = fmt("(A,F6.3,A)", {"RPSY * * ", copies_tolerance, " -1; NPZ * *"});
  if (!e.attach_unit_file(kResultUnit, kResultFile, UnitFile::Mode::kWrite)) return false;
  for (const std::string& line : lines) e.output_line(kResultUnit, line);
  e.detach_unit_file(kResultUnit);
  e.inject_line(std::string("GET ") + kResultFile);
  return true;
}

// RGS with its option: <= 0 interactive, >= 1 batch on FOR007.DAT, >= 2 also the monoclinic
// permutation. A batch run that wrote its result file has the main program execute it next.
void run_determination(Engine& e, int option) {
  int saved_unit = e.reader.in_unit;
  Session session(e, e.spacegroup.rgs);
  session.run(option);
  e.reader.in_unit = saved_unit;
  e.discard_line();
  // A batch run leaves its result as a command file; it is executed next.
  if (session.batch_result) e.inject_line(std::string("GET ") + kResultFile);
}

}  // namespace latix
