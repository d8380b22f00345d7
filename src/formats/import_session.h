// The state of a CIF reading between the generated command lines: the plans of the file's
// data blocks and the steps still to run.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "formats/cif_import.h"

namespace latix {

struct CifStep {
  enum Kind {
    kLine,        // a generated command line
    kPrint,       // a line to show
    kBlockStart,  // a data block begins
    kSymmetry,    // the symbol (or number) was loaded: compare with the listed operations
    kNoSymbol,    // no symbol: the listed operations, or the identity alone
    kBlockEnd,    // the block's summary
  } kind;
  std::string text;
  size_t block = 0;
};

struct CifSession {
  int unit = 0;  // the data-file unit being read
  std::vector<cif::BlockPlan> plans;
  std::deque<CifStep> steps;
  int failures = 0;  // generated commands of the current block that failed
  int polls = 0;
};

}  // namespace latix
