// Module 81: the CIF reader. LCIF reads the file open on the data-file unit, plans every data
// block and leaves the first generated command line in the command buffer; V, which every
// generated line ends with (";V" in columns 79-80), leaves the next one. The command loop runs
// each generated line as if typed.
#include <cctype>
#include <cmath>
#include <deque>

#include "commands/calls.h"
#include "commands/export_commands.h"
#include "commands/module_rows.h"
#include "engine/engine.h"
#include "engine/file_checks.h"
#include "formats/cif_export.h"
#include "formats/cif_import.h"
#include "formats/import_session.h"

namespace latix {

namespace {

using cif::BlockPlan;
using cif::Operation;

// Generated commands that may fail in one data block before the reading stops (each failure
// is an error report, and the program ends after a hundred).
constexpr int kMaxFailures = 50;

// Polls for an interrupt every so many steps.
constexpr int kPollSteps = 256;

void only_identity(Structure& s) {
  s.op_count = 1;
  s.op(1) = SymOp::identity();
  s.clear_space_group();
}

// The SY lines of the listed operations (the identity and repeats left out), echoed.
void push_listed(CifSession& session, const BlockPlan& p) {
  std::vector<Operation> seen;
  std::vector<CifStep> steps;
  for (const Operation& op : p.listed) {
    if (cif::is_identity(op)) continue;
    bool repeat = false;
    for (const Operation& o : seen) repeat = repeat || cif::same_operation_set({o}, {op});
    if (repeat) continue;
    seen.push_back(op);
    std::string line = "SY '" + cif::operation_text(op) + "'";
    steps.push_back({CifStep::kPrint, line, 0});
    steps.push_back({CifStep::kLine, line, 0});
  }
  session.steps.insert(session.steps.begin(), steps.begin(), steps.end());
}

void no_symmetry_line(Engine& e, const BlockPlan& p) {
  e.display(" Data block " + p.name +
            ": no space group and no symmetry operations; only x,y,z (P1) is used.");
}

// After the symbol (or number) was loaded: the listed operations win when they differ.
void check_symmetry(Engine& e, CifSession& session, const BlockPlan& p) {
  Structure& s = e.current();
  if (s.op_count == 0) {
    e.display("versuche xyz auszuschlachten.");
    only_identity(s);
    if (p.listed.empty()) {
      no_symmetry_line(e, p);
    } else {
      push_listed(session, p);
    }
    return;
  }
  if (p.listed.empty()) return;
  std::vector<Operation> loaded;
  for (int k = 1; k <= s.op_count; ++k) loaded.push_back(cif::operation_of(s.op(k)));
  if (cif::same_operation_set(loaded, p.listed)) return;
  e.display(" Data block " + p.name + ": the listed symmetry operations differ from those of '" +
            p.symbol_as_written.substr(0, 30) + "'; the listed ones are used.");
  only_identity(s);
  push_listed(session, p);
}

void end_session(Engine& e) {
  if (!e.cif_session) return;
  const int unit = e.cif_session->unit;
  e.cif_session.reset();
  if (unit > 0 && e.unit_is_open(unit)) {
    const int32_t saved = e.error;
    e.close_unit(unit);
    e.error = saved;
  }
}

// The symbol as the item of HMS: it starts with a letter or digit, since a leading "/" would
// end HMS and leave the rest of the line to run as a command of its own.
std::string symbol_item(std::string_view symbol) {
  while (!symbol.empty() && !std::isalnum(static_cast<unsigned char>(symbol[0])))
    symbol.remove_prefix(1);
  return std::string(symbol);
}

// Builds the steps of every block of the file. Each block is given up once it is planned, so
// that a file's values and its command lines are not held at the same time.
void plan_file(CifSession& session, std::vector<cif::Block>& blocks) {
  bool loaded = false;
  for (cif::Block& b : blocks) {
    session.plans.push_back(cif::plan_block(b));
    b = cif::Block{};
    const size_t index = session.plans.size() - 1;
    const BlockPlan& p = session.plans.back();
    auto add = [&](CifStep::Kind k, std::string text = {}) {
      session.steps.push_back({k, std::move(text), index});
    };
    if (!p.error.empty()) {
      add(CifStep::kPrint, " LCIF - line " + std::to_string(p.error_line) + ": " + p.error);
      add(CifStep::kPrint, " Data block " + p.name + " not loaded.");
      continue;
    }
    if (!p.structure) continue;
    // A later block replaces the atoms of the one before.
    add(CifStep::kBlockStart, loaded ? "replace" : "");
    for (const std::string& n : p.notes) add(CifStep::kPrint, n);
    for (const std::string& l : p.head) add(CifStep::kLine, l);
    if (const std::string symbol = symbol_item(p.symbol); !symbol.empty()) {
      add(CifStep::kLine, "HMSO 2;  HMS " + symbol);
      add(CifStep::kSymmetry);
    } else if (p.it_number > 0 && p.listed.empty()) {
      add(CifStep::kLine, "HMSO 2;RG " + std::to_string(p.it_number));
      add(CifStep::kSymmetry);
    } else {
      add(CifStep::kNoSymbol);
    }
    for (size_t i = 0; i < p.atoms.size(); ++i) {
      add(CifStep::kLine, p.atoms[i]);
      if (!p.occupancy[i].empty()) add(CifStep::kLine, p.occupancy[i]);
      if (!p.aniso[i].empty()) add(CifStep::kLine, p.aniso[i]);
    }
    add(CifStep::kBlockEnd);
    loaded = true;
  }
}

// Opens the data-file unit and plans the file. False when nothing is to be done.
bool start(Engine& e) {
  end_session(e);
  const int unit = e.settings.unit_numbers.data;
  if (!e.open_unit_number(unit)) return false;
  const UnitFile* f = e.find_unit_file(unit);
  if (f == nullptr) {
    e.close_unit(unit);
    e.abort_silently();
    return false;
  }
  const std::string name = f->name;
  auto session = std::make_shared<CifSession>();
  session->unit = unit;
  e.cif_session = session;
  std::vector<cif::Block> blocks;
  cif::Parser parser(blocks, cif::read_by_plans);
  const FileRead read =
      read_file_in_pieces(e, name, [&parser](std::string_view piece) { parser.feed(piece); });
  if (read != FileRead::kDone) {
    if (read == FileRead::kInterrupted)
      e.display(" LCIF interrupted: nothing loaded from " + name + ".");
    end_session(e);
    e.abort_silently();
    return false;
  }
  if (std::optional<cif::SyntaxError> err = parser.finish()) {
    e.display(" LCIF - line " + std::to_string(err->line) + ": " + err->message);
    e.display(" Nothing loaded from " + name + ".");
    end_session(e);
    return false;
  }
  plan_file(*session, blocks);
  return true;
}

// Runs steps up to the next generated line, which it leaves in the command buffer.
void next_line(Engine& e) {
  CifSession& session = *e.cif_session;
  while (!session.steps.empty()) {
    if (++session.polls % kPollSteps == 0 && e.poll_interrupt() == kInterruptCode) {
      e.display(" LCIF interrupted: the structure is incomplete.");
      end_session(e);
      return;
    }
    CifStep step = std::move(session.steps.front());
    session.steps.pop_front();
    const BlockPlan& p = session.plans[step.block];
    switch (step.kind) {
      case CifStep::kPrint: e.display(step.text); break;
      case CifStep::kBlockStart:
        session.failures = 0;
        if (!step.text.empty()) e.current().atom_count = 0;
        e.current().reserve_reference_slots();
        break;
      case CifStep::kSymmetry: check_symmetry(e, session, p); break;
      case CifStep::kNoSymbol:
        only_identity(e.current());
        if (p.listed.empty()) {
          no_symmetry_line(e, p);
        } else {
          push_listed(session, p);
        }
        break;
      case CifStep::kBlockEnd:
        e.display(" Data block " + p.name + ": " + std::to_string(p.atoms.size()) + " atoms, " +
                  std::to_string(p.anisotropic()) + " with anisotropic parameters.");
        if (session.failures > 0)
          e.display(" Data block " + p.name + ": " + std::to_string(session.failures) +
                    " generated commands failed; the structure is incomplete.");
        break;
      case CifStep::kLine: {
        std::string line = step.text;
        line.resize(cif::kCommandColumns, ' ');
        e.inject_line(line + ";V");
        return;
      }
    }
  }
  e.displayf("(A,I3)", {"EOF on", session.unit});
  end_session(e);
}

// LCIF: a new reading of the file on the data-file unit.
void read_cif_file(Engine& e) {
  if (start(e)) next_line(e);
}

// V: the next generated line (a V without a reading in progress starts one).
void continue_cif_file(Engine& e) {
  if (!e.cif_session) {
    read_cif_file(e);
    return;
  }
  next_line(e);
}

// What opening the data-file unit asks for when no file is open on it (the unit of a new
// session).
constexpr Params kDataFileName = kUnitName<1>;

constexpr CommandRow kRows[] = {
    {"V",
     8100,
     continue_cif_file,
     {kDataFileName, "continue reading the CIF file (every generated line ends with V)"}},
    {"LCIF",
     8101,
     read_cif_file,
     {kDataFileName, "read a structure from a CIF file on the data-file unit"}},
    {"SCIF",
     8102,
     write_cif_file,
     {"20AR", "Name for unit   7   ?$", "write the structure as a CIF file"}},
};

}  // namespace

bool continue_import(Engine& e) {
  if (!e.cif_session) return false;
  const std::string& line = e.reader.line;
  if (line.size() < 80 || line.compare(78, 2, ";V") != 0) return false;
  if (++e.cif_session->failures > kMaxFailures) {
    e.display(
        " LCIF - too many generated commands failed; reading stopped, the structure is "
        "incomplete.");
    end_session(e);
    return false;
  }
  e.reader.pos = 79;
  return true;
}

extern const ModuleRows kCifModule{81, kRows};

}  // namespace latix
