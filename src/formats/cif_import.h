// What a CIF data block turns into: the program's own command lines (title, cell, space group,
// atoms, each followed by its displacement parameters) and the symmetry operations it lists. No
// I/O: the CIF reader commands (LCIF, V) feed these lines to the command loop one by one.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cif_tokenizer.h"

namespace latix::cif {

// Columns 1..78 of a generated line hold the command; ";V" follows in columns 79-80.
inline constexpr size_t kCommandColumns = 78;

// One symmetry operation read from its "x,y,z" text: integer matrix, real translation.
struct Operation {
  std::array<std::array<int, 3>, 3> w{};
  std::array<double, 3> t{};
};

// Reads the forms CIF files write: "-x+1/2,y,-z", "1/2+X, 1/2-y, z", "x-y,x,z+0.25",
// "+x,+y,+z", "x,y,z-1/2". Empty for anything else (a coefficient that is not an integer, a
// missing component, a stray character).
std::optional<Operation> parse_operation(std::string_view text);

// The text the symmetry command reads: translations reduced into [0, 1) and written as the
// twelfths it knows ("-x+1/2,y,-z+3/4"), other translations as decimals.
std::string operation_text(const Operation& op);

bool is_identity(const Operation& op);

// Equal as sets of operations, translations compared modulo whole lattice vectors.
bool same_operation_set(const std::vector<Operation>& a, const std::vector<Operation>& b);

// The plan of one data block.
struct BlockPlan {
  std::string name;
  int line = 0;
  bool structure = false;          // cell or atoms: a block that loads something
  std::vector<std::string> head;   // title and cell commands
  std::string symbol;              // the H-M symbol without blanks, or empty
  std::string symbol_as_written;   // for messages
  int it_number = 0;               // the space-group number when given
  std::vector<Operation> listed;   // the operations the block lists (identity included)
  std::vector<std::string> atoms;  // ATOM commands
  // The TL command of each atom with displacement parameters (right after its ATOM command),
  // empty for the others: the anisotropic parameters, or else the sphere of U_iso or B_iso.
  std::vector<std::string> aniso;
  // The BES command of each atom that fills its site in part (right after its ATOM command),
  // empty for the others.
  std::vector<std::string> occupancy;
  int isotropic = 0;               // how many of the TL commands are spheres
  std::vector<std::string> notes;  // lines to show before the block's commands
  std::string error;               // why the block cannot be loaded (empty: it can)
  int error_line = 0;
  int anisotropic() const {
    int n = 0;
    for (const std::string& l : aniso) n += !l.empty();
    return n - isotropic;
  }
};

// Builds the plan of a block. A block that cannot be loaded (a number that is not one, a
// symmetry operation that cannot be read, atoms without a cell) gets `error`.
BlockPlan plan_block(const Block& block);

// The tags whose values plan_block reads: title and code, cell, space group and operations,
// atom sites and their displacement parameters (the filter of a Parser that reads for plans).
bool read_by_plans(std::string_view tag);

// A number for a command field: the CIF text without its uncertainty when it is short and
// plain, otherwise the value in seven significant digits.
std::string command_number(double value, std::string_view text);

}  // namespace latix::cif
