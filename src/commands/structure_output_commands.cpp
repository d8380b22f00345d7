// Module 13: structure output. OZ lists the cell, OS the operations as numbers, OA and OAS the
// atoms, OT the title, OC and OCG the code list.
#include <algorithm>

#include "commands/handlers.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"
#include "model/cell.h"

namespace latix {

namespace {

// Lists parts of the current structure on the display, without changing its atoms or codes. The
// handlers read a range or a selection, bring it within the table and print one line per entry,
// polling for an interrupt between lines. Atom listings share atom_line, and the plain code
// listing goes through display_code_entry, which is also open to other modules. Code listings rely
// on refreshed positions.
constexpr Params kAtomRange{"2IE", "<from <,to>>?$"};
constexpr Params kSelection{"72IE", "n1,..,nm?$"};
constexpr Params kCodeRange{"2JE", "<from <,to>>?$"};
constexpr Params kCodeRangeAndSymbols{"2JAAAAAE", "<from <,to>> <symb,...>?$"};

void list_operations(Engine& e) {
  Structure& s = e.current();
  if (s.op_count == 0) {
    e.fail(Routine::O, 63, kMsgMissingSym);
    return;
  }
  e.displayf("(A,I6,A,A,A)",
             {" Symmetries: (Spg No", s.space_group_number, "  ", s.space_group_symbol, ")"});
  e.display(" Nr ---------X---------  ---------Y---------  ---------Z---------");
  for (int k = 1; k <= s.op_count; ++k) {
    if (e.poll_interrupt() == kInterruptCode) return;
    // The twelve numbers are printed as three groups of four, for X, Y and Z. The first of a group
    // has three decimals and the other three have one.
    const auto& v = s.op(k).v;
    e.displayf("(I3,3(F7.3,3F4.1,2X))",
               {k, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]});
  }
}

// Whether some atom of the structure fills its site only in part: the listings then show
// the occupancy in a column of their own.
bool partly_occupied(const Structure& s) {
  // Looks at the whole structure and not just the atoms to be listed, so the extra column can
  // appear although the listed atoms are all fully occupied.
  for (int32_t n = 1; n <= s.atom_count; ++n)
    if (s.atom(n).occupancy < 1) return true;
  return false;
}

// The flag has to be the one used for the heading, or the columns would not match it.
void atom_line(Engine& e, int32_t n, bool occupancy) {
  const Structure& s = e.current();
  const Atom& a = s.atom(n);
  if (occupancy) {
    e.displayf("(I5,2X,2A4,3F10.6,F9.4,I8,1X,A4,F8.4)",
               {n, to_string(a.name), to_string(a.ext), a.x, a.y, a.z, a.r, a.colour,
                to_string(a.type), a.occupancy});
    return;
  }
  e.displayf("(I5,2X,2A4,3F10.6,F9.4,I8,1X,A4)", {n, to_string(a.name), to_string(a.ext), a.x, a.y,
                                                  a.z, a.r, a.colour, to_string(a.type)});
}

void list_atoms(Engine& e) {
  Structure& s = e.current();
  int32_t typed_from = e.settings.spst, typed_to = s.atom_count;
  const int n = read_params(e, kAtomRange, typed_from, typed_to);
  if (read_failed(e, n)) return;
  // A single answer lists that atom alone: OA 5 gives atom 5, while OA without an answer runs from
  // the spst setting to the last atom.
  int32_t from = std::max(typed_from, 1), to = n == 1 ? typed_from : typed_to;
  // An end beyond the table is cut without a message. If the start then lies behind it, as for
  // atom 9 of 5, the heading appears alone.
  to = std::min(to, s.atom_count);
  const bool occupancy = partly_occupied(s);
  e.display(" Atoms:");
  e.display("   No  Name" + std::string(10, ' ') + "x" + std::string(9, ' ') + "y" +
            std::string(9, ' ') + "z" + std::string(9, ' ') + "r" + std::string(4, ' ') +
            (occupancy ? "Clrpnt WN       Occ" : "Clrpnt WN"));
  for (int32_t a = from; a <= to; ++a) {
    if (e.poll_interrupt() == kInterruptCode) return;
    atom_line(e, a, occupancy);
  }
}

void list_atom_selection(Engine& e) {
  Structure& s = e.current();
  // Places that are not answered stay 0; n tells number_ranges how many were typed.
  std::array<Word, 72> numbers;
  numbers.fill(Word::of_int(0));
  const int n = read_params(e, kSelection, std::span<Word>(numbers));
  if (read_failed(e, n)) return;
  const bool occupancy = partly_occupied(s);
  for (NumberRange r : number_ranges(numbers, n)) {
    // Each range is cut to the existing atoms by itself, so one that lies outside lists nothing
    // and the next is still handled.
    const int32_t from = std::max(r.from, 1), to = std::min(r.to, s.atom_count);
    for (int32_t a = from; a <= to; ++a) {
      if (e.poll_interrupt() == kInterruptCode) return;
      atom_line(e, a, occupancy);
    }
  }
}

}  // namespace

// Lists one entry of the code list with the coordinates of its position and those in the view
// frame. Entry numbers are 1-based, and one outside the list is ignored without a message, so a
// caller need not check it.
void display_code_entry(Engine& e, int32_t i) {
  Structure& s = e.current();
  if (i < 1 || i > static_cast<int32_t>(s.codes.size())) return;
  // Needed here as well as in list_codes, because this function can be called on its own and
  // code_positions may be out of date.
  refresh_positions(s);
  const int32_t code = s.codes[static_cast<size_t>(i - 1)];
  const Atom& a = s.atom(std::clamp(code_atom(code), 1, kMaxAtoms));
  const Vec3& p = s.code_positions[static_cast<size_t>(i - 1)];
  // The code is formatted 12 wide to fill three fields of four characters. A text shorter than 8
  // would make substr(8, 4) throw.
  const std::string code_field = format_code(code, 12);
  const Vec3 f = view_frame(s, p);
  e.displayf(
      "(I5,2X,5A4,3F8.5,2X,3F8.3)",
      {i, to_string(a.name), to_string(a.ext), code_field.substr(0, 4), code_field.substr(4, 4),
       code_field.substr(8, 4), p[0], p[1], p[2], f[0], f[1], f[2]});
}

namespace {

void list_title(Engine& e) {
  e.display(e.current().title.substr(0, kTitleLength));
}

// OC, OCG (grid 1: with grid coordinates, no symbols).
void list_codes(Engine& e, int32_t grid) {
  Structure& s = e.current();
  const int32_t count = static_cast<int32_t>(s.codes.size());
  // The defaults cover the current set of codes, from its first entry to the end of the list.
  int32_t from = s.first_code_of_set, typed_to = count;
  std::array<Text4, 5> typed_symbols;
  typed_symbols.fill(text4(""));
  // The grid form does not ask for symbols, so its two answers are read with a prompt of their
  // own.
  const int n = grid != 0 ? read_params(e, kCodeRange, from, typed_to)
                          : read_params(e, kCodeRangeAndSymbols, from, typed_to, typed_symbols);
  if (read_failed(e, n)) return;
  // One answer means one entry, as in the atom listing.
  int32_t to = n == 1 ? from : typed_to;
  to = std::min(to, count);
  // Unlike the atom listing, a start outside the list is an error here. An empty list ends here
  // too, since its end is 0.
  if (from < 1 || from > to) {
    e.fail(Routine::O, 152, kMsgMissingCodes);
    return;
  }
  // Typed symbols are put in upper case to match the atom types. With none left after the blanks
  // are dropped, the list is not filtered.
  std::vector<Text4> symbols;
  if (grid == 0)
    for (const Text4& typed : typed_symbols) {
      Text4 t = upper(typed);
      if (t != text4("")) symbols.push_back(t);
    }
  refresh_positions(s);
  e.display(" Codes:");
  e.display("   No   Name       Code      Triclinic coordinates       Free coordinates");
  const auto& g = e.settings.atg_grid;
  for (int32_t i = from; i <= to; ++i) {
    if (e.poll_interrupt() == kInterruptCode) return;
    int32_t code = s.codes[static_cast<size_t>(i - 1)];
    int32_t atom = std::clamp(code_atom(code), 1, kMaxAtoms);
    const Atom& a = s.atom(atom);
    // An entry whose atom type is not among the symbols is passed over; the others keep their
    // numbers in the code list.
    if (!symbols.empty() && std::find(symbols.begin(), symbols.end(), a.type) == symbols.end())
      continue;
    const Vec3& p = s.code_positions[static_cast<size_t>(i - 1)];
    std::string code_field = format_code(code, 12);
    // With the grid the view coordinates give way to the position multiplied by the grid setting
    // of its axis: 0.25 on a grid of 48 shows 12.0.
    if (grid != 0) {
      e.displayf(
          "(I5,2X,5A4,3F8.5,3X,3F8.1)",
          {i, to_string(a.name), to_string(a.ext), code_field.substr(0, 4), code_field.substr(4, 4),
           code_field.substr(8, 4), p[0], p[1], p[2], p[0] * g[0], p[1] * g[1], p[2] * g[2]});
    } else {
      display_code_entry(e, i);
    }
  }
}

}  // namespace

namespace {

void list_cell(Engine& e) {
  for (const std::string& line : cell_listing(e.current())) e.display(line);
}

// OC and OCG share list_codes; the number behind the handler is its grid argument.
constexpr CommandRow kRows[] = {
    {"OZ", 1301, list_cell, {"", "", "list the cell, metric and reciprocal cell"}},
    {"OS", 1302, list_operations, {"", "", "list the symmetry operations as numbers"}},
    {"OA", 1303, list_atoms, {kAtomRange, "list atoms from..to"}},
    {"OC", 1304, list_codes, 0, {kCodeRangeAndSymbols, "list the code list"}},
    {"OT", 1305, list_title, {"", "", "list the title"}},
    {"OCG", 1306, list_codes, 1, {kCodeRange, "list the code list with grid coordinates"}},
    {"U", 1307},
    {"OPTR", 1308},
    {"OOPT", 1309},
    {"OMAT", 1310},
    {"OSA", 1311},
    {"OAS", 1312, list_atom_selection, {kSelection, "list selected atoms"}},
};

}  // namespace

extern const ModuleRows kStructureOutputModule{13, kRows};

}  // namespace latix
