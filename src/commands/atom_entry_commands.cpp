// Module 41: atom and structure entry: title, atoms in fractional, grid or Cartesian
// coordinates, editing, renaming, deleting, radii, colour numbers and atom style blocks.
// S, SE and ES work on the operation list.
#include <algorithm>
#include <cmath>

#include "commands/handlers.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"

namespace latix {

namespace {

// S: one operation as twelve numbers t1, s11, s12, s13, t2, ... s33.
void append_numeric_operation(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 12> v;
  SymOp identity;
  for (size_t i = 0; i < 12; ++i) v[i] = Word::of_real(identity.v[i]);
  int n = e.read(v, "12FE", "t1,s11,s12,s13, t2,...,s33?$");
  if (read_failed(e, n)) return;
  if (n < 12) {
    e.fail(Routine::FNIN, 216, kMsgParams);
    return;
  }
  if (s.op_count >= kMaxSymOps) {
    e.fail(Routine::FNIN, 226, kMsgSymFull);
    return;
  }
  SymOp& op = s.op(++s.op_count);
  for (size_t i = 0; i < 12; ++i) op.v[i] = v[i].as_real();
}

void set_operation_count(Engine& e) {
  Structure& s = e.current();
  int32_t n = s.op_count;
  if (read_failed(e, e.read_int(n, "IE", "No?$"))) return;
  s.op_count = n < 0 ? 0 : (n > kMaxSymOps ? kMaxSymOps : n);
  s.clear_space_group();
}

void delete_operations(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 2> v{Word::of_int(0), Word::of_int(0)};
  int n = e.read(v, "2IE", "from<,to>?$");
  if (read_failed(e, n)) return;
  int from = v[0].as_int();
  int to = n >= 2 ? v[1].as_int() : from;
  if (to > s.op_count) to = s.op_count;
  if (n < 1 || from > to || from < 1 || from > s.op_count) {
    e.fail(Routine::FNIN, 259, kMsgParams);
    return;
  }
  int removed = to - from + 1;
  for (int k = to + 1; k <= s.op_count; ++k) s.op(k - removed) = s.op(k);
  s.op_count -= removed;
  s.clear_space_group();
}

void set_title(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 18> v;
  for (size_t i = 0; i < 18; ++i) v[i] = Word::of_text(std::string_view(s.title).substr(i * 4, 4));
  if (read_failed(e, e.read(v, "18AE", "Titel?$"))) return;
  s.title = words_text(v.data(), 18);
}

enum class Coordinates { kFractional, kGrid, kCartesian };

// Stores x, y, z, r, Name, ext and the colour number into slot n after the plausibility check.
bool store_atom(Engine& e, int32_t n, Vec3 x, float r, const Text4& name, const Text4& ext,
                int32_t colour, bool keep_kind) {
  Structure& s = e.current();
  if (e.settings.pck != 0) {
    for (float c : x)
      if (std::fabs(c) >= 3.0f) {
        e.fail(Routine::FNIN, 101, kMsgRange);
        return false;
      }
    if (r <= 0) r = 0.001f;
  }
  Atom& a = s.atom(n);
  a.set_position(x);
  a.r = r;
  a.name = name;
  a.type = upper(name);
  a.ext = ext;
  a.colour = colour;
  if (!keep_kind) a.displacement.kind = 0;
  return true;
}

// Reads the staging record in the order of AT (x first) or ATOM (name first).
bool read_staged(Engine& e, bool name_first, StagedAtom& st) {
  std::array<Word, 7> v;
  if (name_first) {
    v = {Word::of_text(to_string(st.name)),
         Word::of_text(to_string(st.ext)),
         Word::of_real(st.x),
         Word::of_real(st.y),
         Word::of_real(st.z),
         Word::of_real(st.r),
         Word::of_int(st.colour)};
    if (read_failed(e, e.read(v, "AA4FIE", "Name,ext.,x,y,z,r,ncol?$"))) return false;
    st.name = text4(v[0].as_text());
    st.ext = text4(v[1].as_text());
    st.x = v[2].as_real();
    st.y = v[3].as_real();
    st.z = v[4].as_real();
    st.r = v[5].as_real();
  } else {
    v = {Word::of_real(st.x),
         Word::of_real(st.y),
         Word::of_real(st.z),
         Word::of_real(st.r),
         Word::of_text(to_string(st.name)),
         Word::of_text(to_string(st.ext)),
         Word::of_int(st.colour)};
    if (read_failed(e, e.read(v, "4FAAIE", "x,y,z,r,Name,ext.,ncol?$"))) return false;
    st.x = v[0].as_real();
    st.y = v[1].as_real();
    st.z = v[2].as_real();
    st.r = v[3].as_real();
    st.name = text4(v[4].as_text());
    st.ext = text4(v[5].as_text());
  }
  st.colour = v[6].as_int();
  return true;
}

void append_atom(Engine& e, Coordinates kind, bool name_first) {
  Structure& s = e.current();
  StagedAtom& st = e.model.staged;
  st.ext = text4("");
  st.colour = 0;
  if (!read_staged(e, name_first, st)) return;
  Vec3 x{st.x, st.y, st.z};
  if (kind == Coordinates::kGrid) {
    for (size_t i = 0; i < 3; ++i) x[i] /= e.settings.atg_grid[i];
  } else if (kind == Coordinates::kCartesian) {
    x = transpose(s.reciprocal_basis) * x;
  }
  if (e.settings.pck != 0) {
    for (float c : x)
      if (std::fabs(c) >= 3.0f) {
        e.fail(Routine::FNIN, 101, kMsgRange);
        return;
      }
  }
  if (s.atom_count >= kMaxAtoms) {
    e.fail(Routine::FNIN, 109, kMsgParamsFull);
    return;
  }
  ++s.atom_count;
  store_atom(e, s.atom_count, x, st.r, st.name, st.ext, st.colour, false);
}

void edit_atom(Engine& e) {
  Structure& s = e.current();
  int32_t n = 0;
  if (read_failed(e, e.read_int(n, "IR", "No.?$"))) return;
  if (n <= 0 || n > kMaxAtoms) {
    e.fail(Routine::FNIN, 370, kMsgParams);
    return;
  }
  const Atom& a = s.atom(n);
  StagedAtom st{a.x, a.y, a.z, a.r, a.name, a.ext, a.colour};
  if (!read_staged(e, true, st)) return;
  store_atom(e, n, {st.x, st.y, st.z}, st.r, st.name, st.ext, st.colour, true);
}

void set_grid(Engine& e) {
  auto& g = e.settings.atg_grid;
  std::array<Word, 3> v{Word::of_real(g[0]), Word::of_real(g[1]), Word::of_real(g[2])};
  if (read_failed(e, e.read(v, "3FE", "na,nb,nc?$"))) return;
  for (size_t i = 0; i < 3; ++i) g[i] = v[i].as_real();
}

void rename_atom(Engine& e) {
  Structure& s = e.current();
  ModelState& m = e.model;
  std::array<Word, 3> v{Word::of_text(to_string(m.rename_name)),
                        Word::of_text(to_string(m.rename_ext)), Word::of_int(m.rename_number + 1)};
  if (read_failed(e, e.read(v, "AAIE", "Name,ext.,no ?$"))) return;
  m.rename_name = text4(v[0].as_text());
  m.rename_ext = text4(v[1].as_text());
  const int32_t no = v[2].as_int();
  m.rename_number = std::clamp(no, 0, kMaxAtoms);
  if (!check_atom_number(e, no, Routine::FNIN, 134)) return;
  Atom& a = s.atom(no);
  a.name = m.rename_name;
  a.type = upper(a.name);
  a.ext = m.rename_ext;
}

void set_radii(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 4> v{Word::of_real(0), Word::of_int(0), Word::of_int(0), Word::of_real(0)};
  if (read_failed(e, e.read(v, "F2IFE", "r,<from<,to<,f>>>?$"))) return;
  int32_t from = v[1].as_int(), to = v[2].as_int();
  if (from < 1) {
    e.fail(Routine::FNIN, 154, kMsgParams);
    return;
  }
  if (to <= 0) to = from;
  to = std::min(to, s.atom_count);
  const float r = v[0].as_real(), f = v[3].as_real();
  for (int32_t n = from; n <= to; ++n) s.atom(n).r = f * s.atom(n).r + r;
}

void set_radii_by_symbol(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 5> v{Word::of_real(0.3f), Word::of_text(""), Word::of_int(1),
                        Word::of_int(s.atom_count), Word::of_real(0)};
  if (read_failed(e, e.read(v, "FA2IFE", "r,symb.<,from,to,f>?$"))) return;
  const Text4 symbol = upper(text4(v[1].as_text()));
  const int32_t from = std::max(v[2].as_int(), 1), to = std::min(v[3].as_int(), s.atom_count);
  const float r = v[0].as_real(), f = v[4].as_real();
  for (int32_t n = from; n <= to; ++n)
    if (s.atom(n).type == symbol) s.atom(n).r = f * s.atom(n).r + r;
}

void set_atom_count(Engine& e) {
  Structure& s = e.current();
  int32_t n = s.atom_count;
  if (read_failed(e, e.read_int(n, "IE", "No.?$"))) return;
  s.atom_count = std::clamp(n, 0, kMaxAtoms);
  s.invalidate_positions();
}

void set_radius_factor(Engine& e) {
  float f = e.settings.kf;
  if (read_failed(e, e.read_real(f, "FE", "factor?$"))) return;
  e.settings.kf = f;
}

void delete_atom_range(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 2> v{Word::of_int(0), Word::of_int(0)};
  int n = e.read(v, "2IE", "from<,to>?$");
  if (read_failed(e, n)) return;
  int32_t from = v[0].as_int(), to = v[1].as_int();
  if (n < 2 || to < 1) to = from;
  if (from < 1) from = 1;
  if (to > s.atom_count) to = s.atom_count;
  if (n < 1 || from > to) {
    e.fail(Routine::FNIN, 286, kMsgParams);
    return;
  }
  delete_atoms(s, from, to);
  follow_deleted_atoms(e.current_drawing().group_list, from, to);
}

// Bounds of the colour and renaming commands: from < 1 counts as 1, to above the count as the
// count; to < from is refused.
bool atom_range(Engine& e, int32_t& from, int32_t& to, int line) {
  if (from < 1) from = 1;
  if (to > e.current().atom_count) to = e.current().atom_count;
  if (to < from) {
    e.fail(Routine::FNIN, line, kMsgParams);
    return false;
  }
  return true;
}

void colour_by_range(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 3> v{Word::of_int(1), Word::of_int(e.settings.spst), Word::of_int(s.atom_count)};
  int n = e.read(v, "3IE", "No.,from,to?$");
  if (read_failed(e, n)) return;
  int32_t from = v[1].as_int(), to = n == 2 ? from : v[2].as_int();
  if (!atom_range(e, from, to, 393)) return;
  for (int32_t a = from; a <= to; ++a) s.atom(a).colour = v[0].as_int();
}

void colour_by_symbol(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 4> v{Word::of_int(0), Word::of_text(""), Word::of_int(e.settings.spst),
                        Word::of_int(s.atom_count)};
  if (read_failed(e, e.read(v, "IA2IE", "No.,Symbol,from,to?$"))) return;
  int32_t from = v[2].as_int(), to = v[3].as_int();
  if (!atom_range(e, from, to, 411)) return;
  const Text4 symbol = upper(text4(v[1].as_text()));
  for (int32_t a = from; a <= to; ++a)
    if (s.atom(a).type == symbol) s.atom(a).colour = v[0].as_int();
}

void radii_by_colour(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 5> v{Word::of_real(0.3f), Word::of_int(0), Word::of_int(0),
                        Word::of_int(e.settings.spst), Word::of_int(s.atom_count)};
  if (read_failed(e, e.read(v, "F4IE", "r, clrp_from,clrp_to,from,to?$"))) return;
  int32_t c1 = v[1].as_int(), c2 = v[2].as_int() == 0 ? c1 : v[2].as_int();
  int32_t from = v[3].as_int(), to = v[4].as_int();
  if (!atom_range(e, from, to, 438)) return;
  for (int32_t a = from; a <= to; ++a) {
    int32_t c = s.atom(a).colour;
    if (c >= c1 && c <= c2) s.atom(a).r = v[0].as_real();
  }
}

void rename_by_colour(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 6> v{Word::of_text(""),
                        Word::of_int(1),
                        Word::of_int(0),
                        Word::of_int(0),
                        Word::of_int(e.settings.spst),
                        Word::of_int(s.atom_count)};
  if (read_failed(e, e.read(v, "A5IE", "Symbol,Iext.[1],clrp_from<,clrp_to<,from<,to>>>?$")))
    return;
  int32_t number = v[1].as_int();
  int32_t c1 = v[2].as_int(), c2 = v[3].as_int() == 0 ? c1 : v[3].as_int();
  int32_t from = v[4].as_int(), to = v[5].as_int();
  if (number <= 0) {
    e.fail(Routine::FNIN, 465, kMsgParams);
    return;
  }
  if (!atom_range(e, from, to, 465)) return;
  const Text4 symbol = text4(v[0].as_text());
  for (int32_t a = from; a <= to; ++a) {
    int32_t c = s.atom(a).colour;
    if (c < c1 || c > c2) continue;
    if (number > 9999) {
      e.fail(Routine::FNIN, 465, kMsgParams);
      return;
    }
    Atom& atom = s.atom(a);
    atom.name = symbol;
    atom.type = upper(symbol);
    atom.ext = text4(std::to_string(number++));
  }
}

void assign_block(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 5> v{Word::of_text(""), Word::of_int(0), Word::of_int(1),
                        Word::of_int(e.settings.spst), Word::of_int(s.atom_count)};
  if (read_failed(e, e.read(v, "A4IE", "Symbol,No.,Block-No.,from,to? $"))) return;
  int32_t block = v[1].as_int();
  int32_t value = v[2].as_int();
  const int32_t label_colour = value < 0 ? 0 : 15;
  value = value < 0 ? negated(value) : value;
  if (block < 1 || block > kStyleBlocks) {
    auto used = style_blocks_in_use(e);
    block = 0;
    for (int b = 1; b <= kStyleBlocks && block == 0; ++b)
      if (!used[static_cast<size_t>(b)]) block = b;
    if (block == 0) {
      e.display("ZVFNIN0577 - No free ATF-block found.");
      return;
    }
  }
  StyleBlock& style = e.style_blocks[static_cast<size_t>(block - 1)];
  style.fr = value;
  style.fm = value;
  style.nm = 1;
  style.fs = label_colour;
  const int32_t from = std::max(v[3].as_int(), 1), to = std::min(v[4].as_int(), s.atom_count);
  const Text4 symbol = upper(text4(v[0].as_text()));
  for (int32_t a = from; a <= to; ++a)
    if (s.atom(a).type == symbol) s.atom(a).colour = block;
}

void block_parameters(Engine& e) {
  std::array<Word, 2> v{Word::of_int(0), Word::of_int(0)};
  if (read_failed(e, e.read(v, "2IR", "nr,type?$"))) return;
  const int32_t nr = v[0].as_int(), type = v[1].as_int();
  if (nr < 1 || nr > kStyleBlocks || type < 1 || type > 5) {
    e.fail(Routine::FNIN, 490, kMsgParams);
    return;
  }
  StyleBlock& block = e.style_blocks[static_cast<size_t>(nr - 1)];
  static const int32_t kPresets[4][4] = {{4, 0, 8, 0}, {4, 0, 0, 0}, {3, -5, 1, 5}, {1, 0, 0, 0}};
  std::array<Word, 6> p{Word::of_int(block.n1), Word::of_int(block.n2),  Word::of_int(block.n3),
                        Word::of_int(block.n4), Word::of_real(block.a0), Word::of_real(block.a1)};
  if (type == 5) {
    if (read_failed(e, e.read(p, "4I2FE", "n1,n2,n3,n4, a0,a1?$"))) return;
  } else {
    for (size_t i = 0; i < 4; ++i) p[i] = Word::of_int(kPresets[type - 1][i]);
    if (read_failed(e, e.read(std::span<Word>(p).subspan(4), "2FE", "a0,a1?$"))) return;
  }
  block.n1 = p[0].as_int();
  block.n2 = p[1].as_int();
  block.n3 = p[2].as_int();
  block.n4 = p[3].as_int();
  block.a0 = p[4].as_real();
  block.a1 = p[5].as_real();
}

void type_by_name(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 4> v{Word::of_text(""), Word::of_text(""), Word::of_int(e.settings.spst),
                        Word::of_int(s.atom_count)};
  if (read_failed(e, e.read(v, "AA2IE", "Name,Name_new,from,to?$"))) return;
  const Text4 name = upper(text4(v[0].as_text())), type = upper(text4(v[1].as_text()));
  const int32_t from = std::max(v[2].as_int(), 1), to = std::min(v[3].as_int(), s.atom_count);
  for (int32_t a = from; a <= to; ++a)
    if (upper(s.atom(a).name) == name) s.atom(a).type = type;
}

void type_from_name(Engine& e) {
  Structure& s = e.current();
  int32_t from = 0, to = 0;
  if (!read_atom_range(e, from, to)) return;
  from = std::max(from, 1);
  to = std::min(to, s.atom_count);
  for (int32_t a = from; a <= to; ++a) s.atom(a).type = upper(s.atom(a).name);
}

}  // namespace

namespace {

void at(Engine& e) {
  append_atom(e, Coordinates::kFractional, false);
}
void atg(Engine& e) {
  append_atom(e, Coordinates::kGrid, false);
}
void atom(Engine& e) {
  append_atom(e, Coordinates::kFractional, true);
}
void akrt(Engine& e) {
  append_atom(e, Coordinates::kCartesian, true);
}

constexpr CommandRow kRows[] = {
    {"T", 4101, set_title, {"18AE", "Titel?$", "set the title"}},
    {"AT",
     4102,
     at,
     {"4FAAIE", "x,y,z,r,Name,ext.,ncol?$", "append an atom (fractional coordinates)"}},
    {"ATG", 4103, atg, {"4FAAIE", "x,y,z,r,Name,ext.,ncol?$", "append an atom (grid coordinates)"}},
    {"ATOM", 4104, atom, {"AA4FIE", "Name,ext.,x,y,z,r,ncol?$", "append an atom by name first"}},
    {"GT", 4105, set_grid, {"3FE", "na,nb,nc?$", "set the grid of ATG"}},
    {"N", 4106, rename_atom, {"AAIE", "Name,ext.,no ?$", "rename an atom"}},
    {"R", 4107, set_radii, {"F2IFE", "r,<from<,to<,f>>>?$", "set radii of atoms from..to"}},
    {"RS",
     4108,
     set_radii_by_symbol,
     {"FA2IFE", "r,symb.<,from,to,f>?$", "set radii of atoms of a symbol"}},
    {"AE", 4109, set_atom_count, {"IE", "No.?$", "set the atom count"}},
    {"KF", 4110, set_radius_factor, {"FE", "factor?$", "set the radius factor"}},
    {"S",
     4111,
     append_numeric_operation,
     {"12FE", "t1,s11,s12,s13, t2,...,s33?$", "add a symmetry operation as twelve numbers"}},
    {"SE", 4112, set_operation_count, {"IE", "No?$", "set the number of operations"}},
    {"ES", 4113, delete_operations, {"2IE", "from<,to>?$", "delete operations from..to"}},
    {"DELA", 4114, delete_atom_range, {"2IE", "from<,to>?$", "delete atoms from..to"}},
    {"EPL", 4114, delete_atom_range, {"2IE", "from<,to>?$", "delete atoms from..to"}},
    {"SQLS", 4115},
    {"SQTM", 4116},
    {"ATED", 4117, edit_atom, {"IR", "No.?$", "edit an atom"}},
    {"FRBN",
     4118,
     colour_by_range,
     {"3IE", "No.,from,to?$", "set the colour number of atoms from..to"}},
    {"FRBS",
     4119,
     colour_by_symbol,
     {"IA2IE", "No.,Symbol,from,to?$", "set the colour number of atoms of a symbol"}},
    {"RFRB",
     4120,
     radii_by_colour,
     {"F4IE", "r, clrp_from,clrp_to,from,to?$", "set radii by colour number"}},
    {"SFRB",
     4121,
     rename_by_colour,
     {"A5IE", "Symbol,Iext.[1],clrp_from<,clrp_to<,from<,to>>>?$",
      "rename atoms by colour number"}},
    {"EPAR",
     4122,
     block_parameters,
     {"2IR", "nr,type?$", "set drawing parameters of a style block"}},
    {"AINI", 4123},
    {"CA",
     4124,
     assign_block,
     {"A4IE", "Symbol,No.,Block-No.,from,to? $", "assign a style block to atoms of a symbol"}},
    {"AKRT",
     4125,
     akrt,
     {"AA4FIE", "Name,ext.,x,y,z,r,ncol?$", "append an atom (Cartesian coordinates)"}},
    {"AAN",
     4126,
     type_by_name,
     {"AA2IE", "Name,Name_new,from,to?$", "set the type of atoms of a name"}},
    {"RAN",
     4127,
     type_from_name,
     {"2IE", "from,to?$", "set the type of atoms from..to from their names"}},
};

}  // namespace

extern const ModuleRows kAtomEntryModule{41, kRows};

}  // namespace latix
