// The record file (LCFF, Y, SCFF). Loading turns each record of an entry into a command line
// in the reader's line (Z, ATOM, TF, S, and GTY at the end), each but the last followed by
// ";Y", so that Y brings control back here for the following records; the command loop runs
// the lines, reports their errors and, while a load is pending, calls the reader again after
// an error. Only the title and a space group named by symbol are set here directly.
#include <string>

#include "commands/calls.h"
#include "commands/symbol_commands.h"
#include "engine/engine.h"
#include "engine/file_checks.h"
#include "formats/record_file.h"

namespace latix {

namespace {

// The line in the reader's line is complete: the command loop runs it next.
void line_complete(Engine& e) {
  e.record_file.record_waiting = false;
  e.reader.pos = 0;
  e.reader.new_line = false;
}

// The end of the entry: the lattice type of explicit operations (or of a symbol whose loading
// stopped early), then the tail the line LCFF was typed on had (a running macro's MACC).
void end_entry(Engine& e) {
  e.pending_record_load = -1;
  if (entry_end_line(e.record_file, e.current(), e.reader.line)) {
    e.out(std::string(record_columns(e.reader.line, 1, 8)) + " applied.");
    e.settings.glp_mode = 1;
  }
  e.reader.pos = 0;
  e.reader.new_line = false;
}

// "  90": the space group of a symbol, as HMS and then EHMS load it; their errors do not stop
// the load.
void space_group_record(Engine& e) {
  RecordFileState& r = e.record_file;
  if (r.symmetry_source != 0) return;
  const std::string symbol(record_columns(r.record, 9, 16));
  const bool loaded = load_symbol(e, symbol);
  Structure& s = e.current();
  if (!loaded && s.op_count > 1) r.symbol_partly_loaded = true;
  if (s.op_count > 0) {
    r.symmetry_source = -1;
  } else {
    load_extended_symbol(e, symbol);
    if (s.op_count > 0) r.symmetry_source = -1;
  }
  e.error = 0;
}

// The reader: records are taken until a line is complete or the entry ends.
void read_records(Engine& e) {
  RecordFileState& r = e.record_file;
  if (e.pending_record_load < 0) return;
  const int unit = e.settings.unit_numbers.data;
  if (e.pending_record_load == 0) {
    r.saved_tail = e.reader.line.substr(76, 4);
    if (!e.unit_is_open(unit)) {
      e.open_unit_number(unit);
      if (e.error != 0 || !e.unit_is_open(unit)) return;
    }
    // A unit opened before (OPEN) may name a device: no entry is read from it.
    if (const UnitFile* f = e.find_unit_file(unit); f && !readable_kind(e, f->name)) {
      e.pending_record_load = -1;
      e.abort_silently();
      return;
    }
    r.symbol_partly_loaded = false;
    e.settings.glp_mode = 0;
  }
  while (true) {
    if (!r.record_waiting) {
      std::string line;
      if (!e.read_unit_line(unit, line)) {
        e.out(fmt("(A,I3)", {"End of file on", unit}));
        r.record_waiting = false;
        end_entry(e);
        return;
      }
      line.resize(kLineLength, ' ');
      r.record = std::move(line);
      r.record_waiting = true;
    }
    const std::string_view code = record_columns(r.record, 1, 4);
    if (code == " 000") {
      if (e.pending_record_load > 0) {
        end_entry(e);  // the record starts the next entry and waits for it
        return;
      }
      e.pending_record_load = 1;
      Structure& s = e.current();
      s.title.assign(kTitleLength, ' ');
      s.title.replace(0, 4, "COL=");
      s.title.replace(4, 6, record_columns(r.record, 9, 14));
      r.record_waiting = false;
      continue;
    }
    if (record_columns(r.record, 1, 3) == " 99") {
      r.record_waiting = false;
      end_entry(e);
      return;
    }
    const RecordStep step = translate_record(r, e.current(), e.reader.line);
    if (step.kind == RecordStep::kLine) {
      line_complete(e);
      return;
    }
    if (step.kind == RecordStep::kSymbol) space_group_record(e);
    if (step.kind == RecordStep::kUnusable) {
      const UnitFile* file = e.find_unit_file(e.settings.unit_numbers.data);
      const long record_number = file ? file->lines_read : 0;  // the line just read
      e.out(" LCFF - record " + std::to_string(record_number) + " passed over: '" + step.field +
            "' cannot be read as a field.");
    }
    r.record_waiting = false;
  }
}

}  // namespace

bool load_record_file(Engine& e) {
  e.pending_record_load = 0;
  const int32_t depth = e.macro_depth;
  e.structure_reset();
  e.macro_depth = depth;
  set_up_program_inputs(e);
  e.record_file.symmetry_source = 0;
  e.record_file.tensor_kind = 0;
  e.record_file.cell_started = false;
  e.record_file.atom_fields.clear();
  e.current().atom_count = 2;
  read_records(e);
  return true;
}

bool next_record(Engine& e) {
  read_records(e);
  return true;
}

bool continue_record_load(Engine& e) {
  read_records(e);
  return true;
}

bool save_record(Engine& e) {
  const int unit = e.settings.unit_numbers.record;
  if (!e.unit_is_open(unit)) {
    e.open_unit_number(unit);
    if (e.error != 0 || !e.unit_is_open(unit)) return true;
  }
  if (!resume_unit_lines(e, unit)) {
    e.abort_silently();
    return true;
  }
  for (const std::string& line : record_entry(e.current(), e.settings.spst))
    e.output_line(unit, line);
  if (!finish_unit_lines(e, unit)) e.abort_silently();
  return true;
}

}  // namespace latix
