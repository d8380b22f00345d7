// Module 13: structure output. OZ lists the cell, OS the operations as numbers, OA and OAS the
// atoms, OT the title, OC and OCG the code list.
#include <algorithm>

#include "commands/handlers.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"
#include "model/cell.h"

namespace latix {

namespace {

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
    const auto& v = s.op(k).v;
    e.displayf("(I3,3(F7.3,3F4.1,2X))",
               {k, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]});
  }
}

void atom_line(Engine& e, int32_t n) {
  const Structure& s = e.current();
  const Atom& a = s.atom(n);
  e.displayf("(I5,2X,2A4,3F10.6,F9.4,I8,1X,A4)", {n, to_string(a.name), to_string(a.ext), a.x, a.y,
                                                  a.z, a.r, a.colour, to_string(a.type)});
}

void list_atoms(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 2> v{Word::of_int(e.settings.spst), Word::of_int(s.atom_count)};
  int n = e.read(v, "2IE", "<from <,to>>?$");
  if (read_failed(e, n)) return;
  int32_t from = std::max(v[0].as_int(), 1), to = n == 1 ? v[0].as_int() : v[1].as_int();
  to = std::min(to, s.atom_count);
  e.display(" Atoms:");
  e.display("   No  Name" + std::string(10, ' ') + "x" + std::string(9, ' ') + "y" +
            std::string(9, ' ') + "z" + std::string(9, ' ') + "r" + std::string(4, ' ') +
            "Clrpnt WN");
  for (int32_t a = from; a <= to; ++a) {
    if (e.poll_interrupt() == kInterruptCode) return;
    atom_line(e, a);
  }
}

void list_atom_selection(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 72> v;
  for (Word& w : v) w = Word::of_int(0);
  int n = e.read(v, "72IE", "n1,..,nm?$");
  if (read_failed(e, n)) return;
  for (NumberRange r : number_ranges(v, n)) {
    const int32_t from = std::max(r.from, 1), to = std::min(r.to, s.atom_count);
    for (int32_t a = from; a <= to; ++a) {
      if (e.poll_interrupt() == kInterruptCode) return;
      atom_line(e, a);
    }
  }
}

}  // namespace

void display_code_entry(Engine& e, int32_t i) {
  Structure& s = e.current();
  if (i < 1 || i > static_cast<int32_t>(s.codes.size())) return;
  refresh_positions(s);
  const int32_t code = s.codes[static_cast<size_t>(i - 1)];
  const Atom& a = s.atom(std::clamp(code_atom(code), 1, kMaxAtoms));
  const Vec3& p = s.code_positions[static_cast<size_t>(i - 1)];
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

void list_codes(Engine& e, bool grid) {
  Structure& s = e.current();
  const int32_t count = static_cast<int32_t>(s.codes.size());
  std::array<Word, 7> v{Word::of_int(s.first_code_of_set), Word::of_int(count)};
  for (size_t i = 2; i < 7; ++i) v[i] = Word::of_text("");
  int n = grid ? e.read(std::span<Word>(v).subspan(0, 2), "2JE", "<from <,to>>?$")
               : e.read(v, "2JAAAAAE", "<from <,to>> <symb,...>?$");
  if (read_failed(e, n)) return;
  int32_t from = v[0].as_int(), to = n == 1 ? from : v[1].as_int();
  to = std::min(to, count);
  if (from < 1 || from > to) {
    e.fail(Routine::O, 152, kMsgMissingCodes);
    return;
  }
  std::vector<Text4> symbols;
  if (!grid)
    for (size_t i = 2; i < 7; ++i) {
      Text4 t = upper(text4(v[i].as_text()));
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
    if (!symbols.empty() && std::find(symbols.begin(), symbols.end(), a.type) == symbols.end())
      continue;
    const Vec3& p = s.code_positions[static_cast<size_t>(i - 1)];
    std::string code_field = format_code(code, 12);
    if (grid) {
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
void list_code_list(Engine& e) {
  list_codes(e, false);
}
void list_code_grid(Engine& e) {
  list_codes(e, true);
}

constexpr CommandRow kRows[] = {
    {"OZ", 1301, list_cell, {"", "", "list the cell, metric and reciprocal cell"}},
    {"OS", 1302, list_operations, {"", "", "list the symmetry operations as numbers"}},
    {"OA", 1303, list_atoms, {"2IE", "<from <,to>>?$", "list atoms from..to"}},
    {"OC", 1304, list_code_list, {"2JAAAAAE", "<from <,to>> <symb,...>?$", "list the code list"}},
    {"OT", 1305, list_title, {"", "", "list the title"}},
    {"OCG",
     1306,
     list_code_grid,
     {"2JE", "<from <,to>>?$", "list the code list with grid coordinates"}},
    {"U", 1307},
    {"OPTR", 1308},
    {"OOPT", 1309},
    {"OMAT", 1310},
    {"OSA", 1311},
    {"OAS", 1312, list_atom_selection, {"72IE", "n1,..,nm?$", "list selected atoms"}},
};

}  // namespace

extern const ModuleRows kStructureOutputModule{13, kRows};

}  // namespace latix
