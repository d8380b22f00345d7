// Symmetry commands: SY (module 21), OSY (22), GTY (8), GRTS, C, EDS (28), ST, STA (61), and the
// symbolic forms used by the listing and the file writers.
#include <cmath>

#include "commands/handlers.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"
#include "model/operation_analysis.h"
#include "model/symmetry_element.h"
#include "model/symmetry_group.h"
#include "model/symmetry_text.h"

namespace latix {

namespace {

// The 18 A fields match the 18 Text4 words that enter_symmetry reads and joins.
constexpr Params kSymmetryText{"18AE", "Symmetry?$"};
constexpr Params kListRange{"3IE", "from,to,opt?$"};
constexpr Params kLatticeType{"AE", "Type?$"};
constexpr Params kGroupOption{"IE", "opt [0]? $"};
constexpr Params kCentring{"3FE", "x,y,z?$"};
// Five integers, then six reals: type, power and three axis indices, then three components each
// for the point and the glide.
constexpr Params kElement{"5I6FE", "type,no,axis,pnt,gld?$"};
constexpr Params kAppendElement{"IE", "1/0: Add ST symmetrie yes/no?$"};

// The callback holds the engine by reference, so it may be used only while the engine lives.
InterruptPoll interrupt_poll(Engine& e) {
  return [&e] { return e.poll_interrupt() == kInterruptCode; };
}

// Writes the report's lines and hands its error to the dispatcher.
void finish(Engine& e, const GroupReport& report) {
  // The lines come out before the error is raised, so the report is shown even when the operation
  // failed.
  for (const std::string& line : report.lines) e.display(line);
  if (report.error != 0) e.fail(report.error);
}

}  // namespace

bool take_inline_symmetry_text(ReaderState& r, std::string& text) {
  int p = r.pos;
  while (p < r.last_col && r.line[static_cast<size_t>(p)] == ' ') ++p;
  if (p >= r.last_col || !is_symmetry_char(r.line[static_cast<size_t>(p)])) return false;
  int start = p;
  while (p < r.last_col && is_symmetry_char(r.line[static_cast<size_t>(p)])) ++p;
  text = r.line.substr(static_cast<size_t>(start), static_cast<size_t>(p - start));
  r.pos = p;
  return true;
}

namespace {

// SY: the text is taken from the command line when it starts with a parser character,
// otherwise read as a (quoted) text.
void enter_symmetry(Engine& e) {
  std::string text;
  if (!take_inline_symmetry_text(e.reader, text)) {
    std::array<Text4, 18> words;
    // Every word gets a defined start value, since the join below takes all eighteen, typed or
    // not.
    words.fill(text4(""));
    if (!read_or_stop(e, kSymmetryText, words)) return;
    for (const Text4& w : words) text += to_string(w);
  }
  append_symmetry_text(e, text);
}

void list_symmetry(Engine& e) {
  Structure& s = e.current();
  int32_t from = 1, to = s.op_count, opt = 0;
  const int n = read_params(e, kListRange, from, to, opt);
  if (read_failed(e, n)) return;
  // A single number lists just that operation. With 4 operations, "3" lists 3, "2,9" is cut to
  // 2..4, and "6" ends in the error below because to drops to 4.
  if (n == 1) to = from;
  bool known = s.space_group_number != 0;
  if (known)
    e.displayf("(A,I6,A,A,A)",
               {" Symmetries (Spg. No.", s.space_group_number, "  ", s.space_group_symbol, "):"});
  else
    e.display(" Symmetries:");
  // Without parameters a known group gets only its heading; operations without a group number are
  // all listed.
  if (n == 0 && known) return;
  if (to > s.op_count) to = s.op_count;
  if (from <= 0) return;
  if (from > to) {
    e.fail(Routine::SYOU, 59, kMsgParams);
    return;
  }
  for (int k = from; k <= to; ++k) {
    if (e.poll_interrupt() == kInterruptCode) return;
    // Tested before symmetry_listing_line, which may replace the stored operation with its snapped
    // form; the analysis below then works on that form. An operation that cannot be written
    // symbolically is analysed whatever opt says.
    bool symbolic = write_symop(s.op(k)).error == 0;
    e.display(symmetry_listing_line(s.op(k), k));
    if (opt != 0 || !symbolic) {
      std::string line = listing_analysis(s.op(k), s.basis);
      if (!line.empty()) e.display(line);
    }
  }
}

void apply_lattice(Engine& e) {
  ModelState& ms = e.model;
  Text4 type = text4(std::string(1, ms.last_lattice_letter));
  if (!read_or_stop(e, kLatticeType, type)) return;
  char letter = type[0];
  // Lower case is accepted: 'p' (112) becomes 112 - 97 + 65 = 80, 'P'. A blank is passed on but
  // not remembered as the next default.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter != ' ') ms.last_lattice_letter = letter;
  finish(e, apply_lattice_type(e.current(), ms, letter, true));
}

void complete_group(Engine& e) {
  int32_t opt = 0;
  if (!read_or_stop(e, kGroupOption, opt)) return;
  finish(e, check_group(e.current(), opt != 0, interrupt_poll(e)));
}

void add_centring_translation(Engine& e) {
  Vec3 t{0, 0, 0};
  if (!read_or_stop(e, kCentring, t)) return;
  finish(e, add_centring(e.current(), t, interrupt_poll(e)));
}

void analyse_symmetry_element(Engine& e) {
  Structure& s = e.current();
  int32_t type = 0, power = 1;
  std::array<int32_t, 3> axis{0, 0, 1};
  Vec3 point{0, 0, 0}, glide{0, 0, 0};
  if (!read_or_stop(e, kElement, type, power, axis, point, glide)) return;
  int order = type < 0 ? negated(type) : type;  // INT_MIN typed: no order
  // The order is the size of type, so -3 has order 3. Only 1, 2, 3, 4 and 6 pass, the rotation
  // orders that a lattice allows.
  if (type == 0 || order == 5 || order > 6 || power == 0) {
    e.fail(Routine::ST, 27, kMsgParams);
    return;
  }
  if (s.atom_count >= kMaxAtoms) {
    e.fail(Routine::ST, 41, kMsgParamsFull);
    return;
  }
  ElementOp el = element_operation(s, type, power, axis, point, glide, e.settings.glp_tol);
  const Vec3& off = el.offending;
  switch (el.status) {
    case ElementOp::kInvalid: e.fail(Routine::ST, 27, kMsgParams); return;
    // For a glide or screw mismatch the offending vector is the whole answer: the command ends
    // without calling fail and appends nothing.
    case ElementOp::kGlideNotInPlane:
      e.displayf("(A,3F10.5)",
                 {"ZVST0123 - Glide vector not parallel to mirror plane:", off[0], off[1], off[2]});
      return;
    case ElementOp::kScrewNotAlongAxis:
      e.displayf("(A,3F10.5)", {"ZVST0125 - Screw direction not parallel to rotation axis.", off[0],
                                off[1], off[2]});
      return;
    case ElementOp::kOk: break;
  }
  // The element itself is drawn by the symmetry-element drawing when this build has it.
  if (e.model.st_append != 1) return;
  SymOp op = el.op;
  for (int r = 0; r < 3; ++r) {
    // Brings the translation into [0, 1): -0.25 becomes 0.75. A tiny negative value such as
    // -0.00001 would end up at 0.99999, so anything from 0.9999 up counts as 0.
    float t = op.t(r) - std::floor(op.t(r));
    if (t >= 0.9999f) t = 0.0f;
    op.t(r) = t;
  }
  // The limit is checked only here, so ST can still analyse an element when the operation table is
  // full and appending is off.
  if (s.op_count >= kMaxSymOps) {
    e.fail(Routine::ST, 169, kMsgSymFull);
    return;
  }
  // Operations are numbered from 1, so the count is raised first and then names the new slot. The
  // group number and symbol no longer describe the enlarged list and are cleared.
  s.op(++s.op_count) = op;
  s.clear_space_group();
}

}  // namespace

// Returns true only when an operation was added. A full table is refused before anything changes.
bool append_symmetry_text(Engine& e, std::string_view text) {
  Structure& s = e.current();
  if (s.op_count >= kMaxSymOps) {
    e.fail(Routine::SYDC, 10, kMsgSymFull);
    return false;
  }
  // Cleared before parsing, so the group is forgotten even when the text is refused; the
  // operations themselves then stay as they were.
  s.clear_space_group();
  ParsedSymOp parsed = parse_symop(text);
  if (parsed.error != 0) {
    e.displayf("(A,I2)", {"ZVSYDC0320 - Error in symmetry. Code:", parsed.error});
    // The message with the parser's code is already on display, so the command is ended without
    // another one.
    e.abort_silently();
    return false;
  }
  s.op(++s.op_count) = parsed.op;
  return true;
}

// Besides building the line this changes op: when a symbolic form exists, op takes the snapped
// values that belong to the text. Otherwise op stays as it is and its twelve numbers are printed
// with the error code.
std::string symmetry_listing_line(SymOp& op, int k) {
  SymOpText t = write_symop(op);
  if (t.error == 0) {
    op = t.snapped;
    return fmt("(I3,A,A)", {k, ")  ", std::string_view(t.text).substr(0, 40)});
  }
  std::vector<FmtArg> args{k, ")  "};
  for (float x : op.v) args.emplace_back(x);
  args.emplace_back(" Error");
  args.emplace_back(t.error);
  return fmt("(I3,A,12F5.2,A,I2)", args);
}

namespace {

void remove_duplicate_operations(Engine& e) {
  remove_duplicates(e.current());
}
void set_element_append(Engine& e) {
  // The current value serves as the default. ST appends only when it is exactly 1; any other
  // number turns appending off.
  read_or_stop(e, kAppendElement, e.model.st_append);
}

constexpr CommandRow kInputRows[] = {
    {"SY", 2101, enter_symmetry, {kSymmetryText, "add a symmetry operation in symbolic form"}}};
constexpr CommandRow kOutputRows[] = {
    {"OSY", 2201, list_symmetry, {kListRange, "list and analyse symmetry operations"}}};
constexpr CommandRow kLatticeRows[] = {
    {"GTY", 801, apply_lattice, {kLatticeType, "apply a lattice type"}}};
constexpr CommandRow kCompletionRows[] = {
    {"GRTS", 2801, complete_group, {kGroupOption, "complete the operations to a group"}},
    {"C", 2802, add_centring_translation, {kCentring, "add a centring translation"}},
    {"EDS", 2803, remove_duplicate_operations, {"", "", "remove duplicate operations"}}};
constexpr CommandRow kTableRows[] = {
    {"ST", 6101, analyse_symmetry_element, {kElement, "analyse a symmetry operation"}},
    {"STA", 6102, set_element_append, {kAppendElement, "add the operations of ST (1/0)"}}};

}  // namespace

// Each number equals the hundreds of its row codes, 28 for 2801 to 2803 and 8 for 801.
extern const ModuleRows kSymmetryInputModule{21, kInputRows};
extern const ModuleRows kSymmetryOutputModule{22, kOutputRows};
extern const ModuleRows kLatticeTypeModule{8, kLatticeRows};
extern const ModuleRows kSymmetryCompletionModule{28, kCompletionRows};
extern const ModuleRows kSymmetryTableModule{61, kTableRows};

}  // namespace latix
