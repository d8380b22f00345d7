// The record file: crystal structures kept as entries of fixed-column records. LCFF and Y turn
// the records of one entry into command lines (Z, ATOM, TF, S, GTY) that the command loop runs
// one by one; SCFF appends the current structure as one entry.
#pragma once

#include <string>
#include <vector>

namespace latix {

class Engine;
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

// The records of one entry for structure s, atoms from `first_atom` on (SCFF's text).
std::vector<std::string> record_entry(const Structure& s, int first_atom);

}  // namespace latix
