// The record-file translation on its own: each record of an entry against the command line it
// becomes, without a file or an engine.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/word.h"
#include "formats/record_file.h"
#include "model/structure.h"

namespace latix {
namespace {

// An 80-column record: `code` in columns 1 to 4, then each text from its column on.
std::string record(std::string_view code, std::vector<std::pair<int, std::string>> fields) {
  std::string r(80, ' ');
  r.replace(0, code.size(), code);
  for (const auto& [column, text] : fields)
    r.replace(static_cast<size_t>(column - 1), text.size(), text);
  return r;
}

TEST(RecordFile, RecordsBecomeCommandLinesOrAreHandedBack) {
  const auto atom = [](const std::string& x) {
    return record(" 120", {{9, "SI1"}, {24, x}, {40, " 0.25000"}, {56, " 0.50000"}});
  };
  struct Case {
    const char* what;
    std::string rec;
    RecordStep::Kind kind;
    std::string line;   // the line up to its last non-blank (kLine)
    std::string field;  // kUnusable
  };
  const std::vector<Case> cases = {
      {"an atom", atom(" 0.12345"), RecordStep::kLine,
       "ATOM SI 1    0.12345  0.25000  0.50000 .3;Y", ""},
      {"an atom with a separator in a coordinate", atom(" 0.1;2  "), RecordStep::kUnusable, "",
       "0.1;2"},
      {"an atom at the no-value position",
       record(" 120", {{9, "O1"}, {24, "-1."}, {40, "-1."}, {56, "-1."}}), RecordStep::kNone, "",
       ""},
      {"a symbol", record("  90", {{9, "P21/C"}}), RecordStep::kSymbol, "", ""},
      {"a second cell record without a first", record("  81", {{9, "90.000"}, {24, "90.000"}}),
       RecordStep::kNone, "", ""},
      {"an operation",
       record(" 240", {{11, " 0.00000"},
                       {19, " -1."},
                       {23, "  0."},
                       {27, "  0."},
                       {31, " 0.50000"},
                       {39, "  0."},
                       {43, " -1."},
                       {47, "  0."},
                       {51, " 0.00000"},
                       {59, "  0."},
                       {63, "  0."},
                       {67, "  1."}}),
       RecordStep::kLine,
       "S  0.00000  -1.   0.   0.  0.50000   0.  -1.   0.  0.00000   0.   0.   1. ;Y", ""},
  };
  for (const Case& c : cases) {
    RecordFileState r;
    r.record = c.rec;
    Structure s;
    std::string line(80, 'x');
    const RecordStep step = translate_record(r, s, line);
    EXPECT_EQ(step.kind, c.kind) << c.what;
    if (c.kind == RecordStep::kLine) EXPECT_EQ(rtrim(line), c.line) << c.what;
    if (c.kind == RecordStep::kUnusable) EXPECT_EQ(step.field, c.field) << c.what;
  }
}

TEST(RecordFile, AnEntryEndsWithTheLatticeTypeOfItsOperations) {
  RecordFileState r;
  Structure s;
  std::string line(80, 'x');
  r.saved_tail = "MACC";
  // no symmetry read: only the tail
  EXPECT_FALSE(entry_end_line(r, s, line));
  EXPECT_EQ(std::string(rtrim(line)), std::string(76, ' ') + "MACC");
  // explicit operations of a C-centred cell
  r.symmetry_source = 1;
  r.centring = '4';
  EXPECT_FALSE(entry_end_line(r, s, line));
  EXPECT_EQ(line.substr(0, 8), "GTY C / ");
  // a symbol whose loading stopped early: its letter is applied
  r.symmetry_source = -1;
  r.symbol_partly_loaded = true;
  s.space_group_symbol = "I41/AMD ";
  EXPECT_TRUE(entry_end_line(r, s, line));
  EXPECT_EQ(line.substr(0, 9), "GTY  I  ;");
}

}  // namespace
}  // namespace latix
