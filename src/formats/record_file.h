// The record file: crystal structures kept as entries of fixed-column records. LCFF and Y turn
// the records of one entry into command lines (Z, ATOM, TF, S, GTY) that the command loop runs
// one by one; SCFF appends the current structure as one entry. The loader itself (units, the
// reader's line, the symbol loading) is in src/commands/record_file_commands.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace latix {

struct Structure;

// What the reader keeps between the commands of one load (and, for the file, between loads).
struct RecordFileState {
  bool record_waiting = false;  // the last record read is handled again by the next call
  std::string record;           // the current record, 80 columns
  int symmetry_source = 0;      // 0 none yet, -1 from the symbol, 1 from operation records
  bool symbol_partly_loaded = false;
  char centring = '0';        // column 9 of the last operation record
  char tensor_kind = 0;       // '0', '4' or '8' after a first-half tensor record; 0 before one
  bool cell_started = false;  // a cell record began the Z line that its second record ends
  std::string atom_fields;    // Name and ext of the last ATOM line (its columns 5 to 12)
  std::string saved_tail = "    ";  // columns 77 to 80 of the line LCFF was typed on
};

// Columns first..last (1-based, inclusive) of an 80-column text.
std::string_view record_columns(const std::string& text, int first, int last);

// What the current record asks of the loader.
struct RecordStep {
  enum Kind {
    kNone,      // nothing to run: the next record follows
    kLine,      // the line is a complete command line
    kSymbol,    // "  90": a space group named by its symbol (columns 9 to 16), for the loader
    kUnusable,  // a field cannot go into a line (`field`, printable): the record is passed over
  } kind = kNone;
  std::string field;
};

// Turns the current record (r.record) into (part of) the command line `line`, 80 columns; a
// title record changes the title of s, and the first operation record the operations of s.
RecordStep translate_record(RecordFileState& r, Structure& s, std::string& line);

// The last line of an entry: the lattice type of explicit operations (or of the symbol of s
// whose loading stopped early), then the tail the line LCFF was typed on had. True when it
// applies the symbol's lattice type.
bool entry_end_line(const RecordFileState& r, const Structure& s, std::string& line);

// The records of one entry for structure s, atoms from `first_atom` on (SCFF's text).
std::vector<std::string> record_entry(const Structure& s, int first_atom);

}  // namespace latix
