// Module 41: atom and structure entry: title, atoms in fractional, grid or Cartesian
// coordinates, editing, renaming, deleting, radii, colour numbers and atom style blocks.
// S, SE and ES work on the operation list.
#include <algorithm>
#include <cmath>

#include "commands/handlers.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"
#include "formats/structure_file.h"

namespace latix {

namespace {

// The first string gives the kinds of the fields in reading order, and the variables passed to the
// read must match it: 12F goes with twelve floats here, and 4FAAI further down with four floats,
// two Text4 and one int32_t. A change to either side needs the same change on the other.
constexpr Params kOperation{"12FE", "t1,s11,s12,s13, t2,...,s33?$"};
constexpr Params kOperationCount{"IE", "No?$"};
// ES, DELA and EPL share this prompt but treat a missing or zero `to` in their own ways, so they
// look at the count that read_params returns.
constexpr Params kFromTo{"2IE", "from<,to>?$"};
constexpr Params kTitle{"18AE", "Titel?$"};
constexpr Params kAtomXFirst{"4FAAIE", "x,y,z,r,Name,ext.,ncol?$"};
constexpr Params kAtomNameFirst{"AA4FIE", "Name,ext.,x,y,z,r,ncol?$"};
constexpr Params kAtomNumber{"IR", "No.?$"};
constexpr Params kGridDivisions{"3FE", "na,nb,nc?$"};
constexpr Params kRename{"AAIE", "Name,ext.,no ?$"};
constexpr Params kRadii{"F2IFE", "r,<from<,to<,f>>>?$"};
constexpr Params kRadiiBySymbol{"FA2IFE", "r,symb.<,from,to,f>?$"};
constexpr Params kAtomCount{"IE", "No.?$"};
constexpr Params kRadiusFactor{"FE", "factor?$"};
constexpr Params kColourByRange{"3IE", "No.,from,to?$"};
constexpr Params kColourBySymbol{"IA2IE", "No.,Symbol,from,to?$"};
constexpr Params kRadiiByColour{"F4IE", "r, clrp_from,clrp_to,from,to?$"};
constexpr Params kRenameByColour{"A5IE", "Symbol,Iext.[1],clrp_from<,clrp_to<,from<,to>>>?$"};
constexpr Params kBlock{"2IR", "nr,type?$"};
constexpr Params kBlockParameters{"4I2FE", "n1,n2,n3,n4, a0,a1?$"};
constexpr Params kBlockScale{"2FE", "a0,a1?$"};
constexpr Params kAssignBlock{"A4IE", "Symbol,No.,Block-No.,from,to? $"};
constexpr Params kTypeByName{"AA2IE", "Name,Name_new,from,to?$"};
constexpr Params kAtomRange{"2IE", "from,to?$"};
constexpr Params kOccupancy{"FE", "occupancy?$"};

// S: one operation as twelve numbers t1, s11, s12, s13, t2, ... s33.
void append_numeric_operation(Engine& e) {
  Structure& s = e.current();
  // Values are read into a copy, so a short or failed read leaves the operation list as it was.
  std::array<float, 12> typed = SymOp{}.v;
  const int n = read_params(e, kOperation, typed);
  if (read_failed(e, n)) return;
  // All twelve numbers must be typed; an omitted one is refused instead of being filled from the
  // default operation.
  if (n < 12) {
    e.fail(Routine::FNIN, 216, kMsgParams);
    return;
  }
  if (s.op_count >= kMaxSymOps) {
    e.fail(Routine::FNIN, 226, kMsgSymFull);
    return;
  }
  // Operations are numbered from 1, so the count goes up first and then names the new last slot.
  SymOp& op = s.op(++s.op_count);
  op.v = typed;
}

// SE moves the count without writing to any operation itself. A negative number counts as 0 and
// one above kMaxSymOps as kMaxSymOps, so the command does not refuse a number for its size.
void set_operation_count(Engine& e) {
  Structure& s = e.current();
  int32_t n = s.op_count;
  if (!read_or_stop(e, kOperationCount, n)) return;
  s.op_count = n < 0 ? 0 : (n > kMaxSymOps ? kMaxSymOps : n);
  s.clear_space_group();
}

// ES closes the gap by moving the later operations down. With five operations, ES 2,3 gives
// removed = 2: operations 4 and 5 move to places 2 and 3, and the count becomes 3.
void delete_operations(Engine& e) {
  Structure& s = e.current();
  int32_t from = 0, typed_to = 0;
  const int n = read_params(e, kFromTo, from, typed_to);
  if (read_failed(e, n)) return;
  // With one number typed, just that operation goes. A typed `to` of 0 is not replaced and is
  // refused below as less than `from`.
  int32_t to = n >= 2 ? typed_to : from;
  if (to > s.op_count) to = s.op_count;
  if (n < 1 || from > to || from < 1 || from > s.op_count) {
    e.fail(Routine::FNIN, 259, kMsgParams);
    return;
  }
  int removed = to - from + 1;
  // Running upwards matters: each target lies below its source, so no operation is overwritten
  // before it has been moved.
  for (int k = to + 1; k <= s.op_count; ++k) s.op(k - removed) = s.op(k);
  s.op_count -= removed;
  s.clear_space_group();
}

// The title is edited as 18 pieces of four characters, 72 in all, with the current pieces as
// defaults, so a piece that is not typed keeps its text.
void set_title(Engine& e) {
  Structure& s = e.current();
  std::array<Text4, 18> title;
  // Piece i starts at character 4 * i; piece 2 covers characters 8 to 11. substr throws when its
  // start lies past the end, so the title must hold at least 68 characters here.
  for (size_t i = 0; i < 18; ++i) title[i] = text4(std::string_view(s.title).substr(i * 4, 4));
  if (!read_or_stop(e, kTitle, title)) return;
  s.title.clear();
  for (const Text4& t : title) s.title += to_string(t);
}

// How AT, ATG, ATOM and AKRT read an atom: the coordinate kind, plus kNameFirst when the name
// comes before the coordinates.
constexpr int32_t kFractional = 0, kGrid = 1, kCartesian = 2, kNameFirst = 4;

// Stores x, y, z, r, Name, ext and the colour number into slot n after the plausibility check.
bool store_atom(Engine& e, int32_t n, Vec3 x, float r, const Text4& name, const Text4& ext,
                int32_t colour, bool keep_kind) {
  Structure& s = e.current();
  // The check depends on the pck setting. With pck 0 any coordinate is taken, and a radius of 0 or
  // less is stored as typed.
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
  // The type is the upper-case name. Commands that select by symbol compare it with an upper-case
  // symbol, so they find the atom however its name was typed.
  a.type = upper(name);
  a.ext = ext;
  a.colour = colour;
  // A new atom may land in a slot that still holds the data of an earlier one, because lowering
  // the count does not clear the slots. The displacement kind and occupancy are therefore reset,
  // while ATED passes true to keep them.
  if (!keep_kind) {
    a.displacement.kind = 0;
    a.occupancy = 1;
  }
  return true;
}

// Reads the staging record in the order of AT (x first) or ATOM (name first).
bool read_staged(Engine& e, bool name_first, StagedAtom& st) {
  // The read works on a copy, so a read that stops leaves the staged atom unchanged.
  StagedAtom typed = st;
  const bool read = name_first ? read_or_stop(e, kAtomNameFirst, typed.name, typed.ext, typed.x,
                                              typed.y, typed.z, typed.r, typed.colour)
                               : read_or_stop(e, kAtomXFirst, typed.x, typed.y, typed.z, typed.r,
                                              typed.name, typed.ext, typed.colour);
  if (!read) return false;
  st = typed;
  return true;
}

// Serves AT, ATG, ATOM and AKRT; `form` carries the coordinate kind and the name-first bit. AKRT
// passes 2 | 4 = 6: the bit 4 selects the name-first prompt, and masking it out leaves kind 2,
// Cartesian.
void append_atom(Engine& e, int32_t form) {
  Structure& s = e.current();
  // The staged atom outlives the command, so name, coordinates and radius of the last entry are
  // the defaults of the next. Extension and colour number start afresh for every atom.
  StagedAtom& st = e.model.staged;
  st.ext = text4("");
  st.colour = 0;
  if (!read_staged(e, (form & kNameFirst) != 0, st)) return;
  // The conversions below work on this copy; the staged coordinates stay in the units the user
  // typed, as the next prompt needs them.
  Vec3 x{st.x, st.y, st.z};
  const int32_t kind = form & ~kNameFirst;
  if (kind == kGrid) {
    // With a grid of 24 divisions, a typed 6 becomes the fraction 0.25.
    for (size_t i = 0; i < 3; ++i) x[i] /= e.settings.atg_grid[i];
  } else if (kind == kCartesian) {
    x = transpose(s.reciprocal_basis) * x;
  }
  // store_atom makes the same test, but the count is raised before it is called. Testing the
  // converted coordinates here keeps a refused atom from being counted.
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

// BES: the occupancy of the last atom entered, 0 to 1 (as TL sets its ellipsoid).
void set_last_occupancy(Engine& e) {
  Structure& s = e.current();
  float occupancy = 1;
  if (!read_or_stop(e, kOccupancy, occupancy)) return;
  if (s.atom_count < 1) {
    e.fail(Routine::FNIN, 380, kMsgMissingAtoms);
    return;
  }
  // Written as a negated condition so that NaN, which fails both comparisons, is refused too.
  if (!(occupancy >= 0 && occupancy <= 1)) {
    e.fail(Routine::FNIN, 381, kMsgRange);
    return;
  }
  s.atom(s.atom_count).occupancy = occupancy;
}

// ATED offers the stored values as defaults and writes the atom back into its own slot, keeping
// displacement kind and occupancy.
void edit_atom(Engine& e) {
  Structure& s = e.current();
  int32_t n = 0;
  if (!read_or_stop(e, kAtomNumber, n)) return;
  // The upper bound is the capacity, not the atom count, so a slot beyond the count can be edited
  // as well; AE can bring it into the structure.
  if (n <= 0 || n > kMaxAtoms) {
    e.fail(Routine::FNIN, 370, kMsgParams);
    return;
  }
  const Atom& a = s.atom(n);
  StagedAtom st{a.x, a.y, a.z, a.r, a.name, a.ext, a.colour};
  if (!read_staged(e, true, st)) return;
  store_atom(e, n, {st.x, st.y, st.z}, st.r, st.name, st.ext, st.colour, true);
}

// Sets the divisors by which append_atom turns ATG coordinates into fractions. They are replaced
// after the whole read has succeeded.
void set_grid(Engine& e) {
  auto& g = e.settings.atg_grid;
  std::array<float, 3> typed{g[0], g[1], g[2]};
  if (!read_or_stop(e, kGridDivisions, typed)) return;
  for (size_t i = 0; i < 3; ++i) g[i] = typed[i];
}

// N proposes the last name and extension again together with the next atom number, so repeated
// calls walk through the atoms: after atom 4 the default is 5.
void rename_atom(Engine& e) {
  Structure& s = e.current();
  ModelState& m = e.model;
  Text4 name = m.rename_name, ext = m.rename_ext;
  int32_t no = m.rename_number + 1;
  if (!read_or_stop(e, kRename, name, ext, no)) return;
  m.rename_name = name;
  m.rename_ext = ext;
  // The entry is remembered before the number is checked, so a refused number still sets the next
  // default. The clamp keeps the remembered number within 0 to kMaxAtoms, and the + 1 above cannot
  // overflow.
  m.rename_number = std::clamp(no, 0, kMaxAtoms);
  if (!check_atom_number(e, no, Routine::FNIN, 134)) return;
  Atom& a = s.atom(no);
  a.name = m.rename_name;
  a.type = upper(a.name);
  a.ext = m.rename_ext;
}

// R sets each radius to f * old + r. With f left at 0 the radius is simply r; with r = 0.1 and f =
// 2 an old radius of 0.3 becomes 0.7.
void set_radii(Engine& e) {
  Structure& s = e.current();
  float r = 0, f = 0;
  int32_t from = 0, to = 0;
  if (!read_or_stop(e, kRadii, r, from, to, f)) return;
  if (from < 1) {
    e.fail(Routine::FNIN, 154, kMsgParams);
    return;
  }
  // A missing or zero `to` means the one atom `from`. If `from` lies above the atom count, the cut
  // below leaves an empty range and nothing changes.
  if (to <= 0) to = from;
  to = std::min(to, s.atom_count);
  for (int32_t n = from; n <= to; ++n) s.atom(n).r = f * s.atom(n).r + r;
}

// RS applies the formula of R to atoms whose type equals the symbol. Bounds outside the structure
// are cut without a message, and an empty range changes nothing.
void set_radii_by_symbol(Engine& e) {
  Structure& s = e.current();
  float r = 0.3f, f = 0;
  Text4 typed_symbol = text4("");
  int32_t typed_from = 1, typed_to = s.atom_count;
  if (!read_or_stop(e, kRadiiBySymbol, r, typed_symbol, typed_from, typed_to, f)) return;
  const Text4 symbol = upper(typed_symbol);
  const int32_t from = std::max(typed_from, 1), to = std::min(typed_to, s.atom_count);
  for (int32_t n = from; n <= to; ++n)
    if (s.atom(n).type == symbol) s.atom(n).r = f * s.atom(n).r + r;
}

// AE changes the count without clearing or filling slots: atoms cut off keep their data, and
// raising the count takes in whatever the slots hold. The positions are invalidated because they
// were worked out for the old set of atoms.
void set_atom_count(Engine& e) {
  Structure& s = e.current();
  int32_t n = s.atom_count;
  if (!read_or_stop(e, kAtomCount, n)) return;
  s.atom_count = std::clamp(n, 0, kMaxAtoms);
  s.invalidate_positions();
}

void set_radius_factor(Engine& e) {
  float f = e.settings.kf;
  if (!read_or_stop(e, kRadiusFactor, f)) return;
  e.settings.kf = f;
}

// Deletes the atoms and then adjusts the group list of the current drawing. Both calls get the
// same bounds, already cut to the structure, so that they agree on which atoms left.
void delete_atom_range(Engine& e) {
  Structure& s = e.current();
  int32_t from = 0, to = 0;
  const int n = read_params(e, kFromTo, from, to);
  if (read_failed(e, n)) return;
  // This comes before `from` is raised to 1, which matters for DELA 0: `to` becomes 0, `from`
  // becomes 1, and the empty range is refused. DELA 0,3 deletes atoms 1 to 3.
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
  // The bounds are references, so the caller loops over the corrected values. In an empty
  // structure `to` ends as 0 and the range is refused.
  if (from < 1) from = 1;
  if (to > e.current().atom_count) to = e.current().atom_count;
  if (to < from) {
    e.fail(Routine::FNIN, line, kMsgParams);
    return false;
  }
  return true;
}

// FRBN with the colour alone covers atoms from the spst setting to the last one.
void colour_by_range(Engine& e) {
  Structure& s = e.current();
  int32_t colour = 1, from = e.settings.spst, typed_to = s.atom_count;
  const int n = read_params(e, kColourByRange, colour, from, typed_to);
  if (read_failed(e, n)) return;
  // With exactly two numbers typed, the range is the single atom `from` rather than everything
  // from there to the end.
  int32_t to = n == 2 ? from : typed_to;
  if (!atom_range(e, from, to, 393)) return;
  for (int32_t a = from; a <= to; ++a) s.atom(a).colour = colour;
}

// FRBS takes the bounds through atom_range, so an empty range is an error here, unlike in RS,
// where it passes silently.
void colour_by_symbol(Engine& e) {
  Structure& s = e.current();
  int32_t colour = 0, from = e.settings.spst, to = s.atom_count;
  Text4 typed_symbol = text4("");
  if (!read_or_stop(e, kColourBySymbol, colour, typed_symbol, from, to)) return;
  if (!atom_range(e, from, to, 411)) return;
  const Text4 symbol = upper(typed_symbol);
  for (int32_t a = from; a <= to; ++a)
    if (s.atom(a).type == symbol) s.atom(a).colour = colour;
}

// RFRB replaces the radius outright, without the factor of R and RS, for atoms whose colour number
// lies in c1..c2, both ends included.
void set_radii_by_colour(Engine& e) {
  Structure& s = e.current();
  float r = 0.3f;
  int32_t c1 = 0, c2 = 0, from = e.settings.spst, to = s.atom_count;
  if (!read_or_stop(e, kRadiiByColour, r, c1, c2, from, to)) return;
  // A second colour of 0 stands for the first: c1 = 3 alone selects colour 3. If c1 is above a
  // nonzero c2, no atom matches.
  if (c2 == 0) c2 = c1;
  if (!atom_range(e, from, to, 438)) return;
  for (int32_t a = from; a <= to; ++a) {
    int32_t c = s.atom(a).colour;
    if (c >= c1 && c <= c2) s.atom(a).r = r;
  }
}

// SFRB gives the atoms with a colour number in c1..c2 one name and running numbers as extensions.
// The number advances with matching atoms, so atoms passed over leave no gaps.
void rename_by_colour(Engine& e) {
  Structure& s = e.current();
  Text4 symbol = text4("");
  int32_t number = 1, c1 = 0, c2 = 0, from = e.settings.spst, to = s.atom_count;
  if (!read_or_stop(e, kRenameByColour, symbol, number, c1, c2, from, to)) return;
  if (c2 == 0) c2 = c1;
  if (number <= 0) {
    e.fail(Routine::FNIN, 465, kMsgParams);
    return;
  }
  if (!atom_range(e, from, to, 465)) return;
  for (int32_t a = from; a <= to; ++a) {
    int32_t c = s.atom(a).colour;
    if (c < c1 || c > c2) continue;
    // The extension has four characters, so 9999 is the last number that fits. The command stops
    // at that point and earlier renamings stay: starting at 9998 with three matches, two atoms are
    // renamed before the error.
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

// CA sets up a style block and gives its number as colour number to the atoms of the symbol. The
// block is changed even when no atom matches.
void assign_block(Engine& e) {
  Structure& s = e.current();
  Text4 typed_symbol = text4("");
  int32_t block = 0, value = 1, typed_from = e.settings.spst, typed_to = s.atom_count;
  if (!read_or_stop(e, kAssignBlock, typed_symbol, block, value, typed_from, typed_to)) return;
  // The sign of the colour picks the label colour: 7 gives outline and fill 7 with label 15, and
  // -7 gives outline and fill 7 with label 0.
  const int32_t label_colour = value < 0 ? 0 : 15;
  value = value < 0 ? negated(value) : value;
  // A block number outside 1..kStyleBlocks asks for the first unused block. A number inside the
  // range is taken as it is, even if that block is in use.
  if (block < 1 || block > kStyleBlocks) {
    auto used = style_blocks_in_use(e.structures, e.structure_drawings);
    block = 0;
    // `used` is indexed by the block number itself, whereas style_blocks starts at 0 for block 1.
    for (int b = 1; b <= kStyleBlocks && block == 0; ++b)
      if (!used[static_cast<size_t>(b)]) block = b;
    if (block == 0) {
      e.display("ZVFNIN0577 - No free ATF-block found.");
      return;
    }
  }
  StyleBlock& style = e.style_blocks[static_cast<size_t>(block - 1)];
  style.outline_colour = value;
  style.fill_colour = value;
  style.fill_pattern = 1;
  style.label_colour = label_colour;
  const int32_t from = std::max(typed_from, 1), to = std::min(typed_to, s.atom_count);
  const Text4 symbol = upper(typed_symbol);
  for (int32_t a = from; a <= to; ++a)
    if (s.atom(a).type == symbol) s.atom(a).colour = block;
}

// EPAR takes n1..n4 from a preset for types 1 to 4 and asks for them with type 5; a0 and a1 are
// asked for in both cases.
void set_block_parameters(Engine& e) {
  int32_t nr = 0, type = 0;
  if (!read_or_stop(e, kBlock, nr, type)) return;
  if (nr < 1 || nr > kStyleBlocks || type < 1 || type > 5) {
    e.fail(Routine::FNIN, 490, kMsgParams);
    return;
  }
  StyleBlock& block = e.style_blocks[static_cast<size_t>(nr - 1)];
  static const int32_t kPresets[4][4] = {{4, 0, 8, 0}, {4, 0, 0, 0}, {3, -5, 1, 5}, {1, 0, 0, 0}};
  std::array<int32_t, 4> n{block.n1, block.n2, block.n3, block.n4};
  float a0 = block.a0, a1 = block.a1;
  if (type == 5) {
    if (!read_or_stop(e, kBlockParameters, n, a0, a1)) return;
  } else {
    // Row type - 1 holds the preset, so type 3 gives 3, -5, 1, 5 and the block's old n1..n4 are
    // dropped.
    for (size_t i = 0; i < 4; ++i) n[i] = kPresets[type - 1][i];
    if (!read_or_stop(e, kBlockScale, a0, a1)) return;
  }
  // The block is written after the second read, so a stopped entry leaves it whole.
  block.n1 = n[0];
  block.n2 = n[1];
  block.n3 = n[2];
  block.n4 = n[3];
  block.a0 = a0;
  block.a1 = a1;
}

// AAN changes the type alone and keeps the name. The two can then differ, and commands that select
// by symbol follow the new type.
void set_type_by_name(Engine& e) {
  Structure& s = e.current();
  Text4 typed_name = text4(""), typed_type = text4("");
  int32_t typed_from = e.settings.spst, typed_to = s.atom_count;
  if (!read_or_stop(e, kTypeByName, typed_name, typed_type, typed_from, typed_to)) return;
  const Text4 name = upper(typed_name), type = upper(typed_type);
  const int32_t from = std::max(typed_from, 1), to = std::min(typed_to, s.atom_count);
  for (int32_t a = from; a <= to; ++a)
    if (upper(s.atom(a).name) == name) s.atom(a).type = type;
}

// RAN derives the type from the name again, as at entry, which also undoes an earlier AAN for
// these atoms.
void set_type_from_name(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, to = s.atom_count;
  if (!read_or_stop(e, kAtomRange, from, to)) return;
  from = std::max(from, 1);
  to = std::min(to, s.atom_count);
  for (int32_t a = from; a <= to; ++a) s.atom(a).type = upper(s.atom(a).name);
}

}  // namespace

namespace {

// The value after a handler is passed to it as its argument. append_atom thus serves four rows: AT
// with 0, ATG with 1, ATOM with 4 and AKRT with 6.
constexpr CommandRow kRows[] = {
    {"T", 4101, set_title, {kTitle, "set the title"}},
    {"AT",
     4102,
     append_atom,
     kFractional,
     {kAtomXFirst, "append an atom (fractional coordinates)"}},
    {"ATG", 4103, append_atom, kGrid, {kAtomXFirst, "append an atom (grid coordinates)"}},
    {"ATOM",
     4104,
     append_atom,
     kFractional | kNameFirst,
     {kAtomNameFirst, "append an atom by name first"}},
    {"GT", 4105, set_grid, {kGridDivisions, "set the grid of ATG"}},
    {"N", 4106, rename_atom, {kRename, "rename an atom"}},
    {"R", 4107, set_radii, {kRadii, "set radii of atoms from..to"}},
    {"RS", 4108, set_radii_by_symbol, {kRadiiBySymbol, "set radii of atoms of a symbol"}},
    {"AE", 4109, set_atom_count, {kAtomCount, "set the atom count"}},
    {"KF", 4110, set_radius_factor, {kRadiusFactor, "set the radius factor"}},
    {"S",
     4111,
     append_numeric_operation,
     {kOperation, "add a symmetry operation as twelve numbers"}},
    {"SE", 4112, set_operation_count, {kOperationCount, "set the number of operations"}},
    {"ES", 4113, delete_operations, {kFromTo, "delete operations from..to"}},
    {"DELA", 4114, delete_atom_range, {kFromTo, "delete atoms from..to"}},
    {"EPL", 4114, delete_atom_range, {kFromTo, "delete atoms from..to"}},
    {"SQLS", 4115},
    {"SQTM", 4116},
    {"ATED", 4117, edit_atom, {kAtomNumber, "edit an atom"}},
    {"FRBN", 4118, colour_by_range, {kColourByRange, "set the colour number of atoms from..to"}},
    {"FRBS",
     4119,
     colour_by_symbol,
     {kColourBySymbol, "set the colour number of atoms of a symbol"}},
    {"RFRB", 4120, set_radii_by_colour, {kRadiiByColour, "set radii by colour number"}},
    {"SFRB", 4121, rename_by_colour, {kRenameByColour, "rename atoms by colour number"}},
    {"EPAR", 4122, set_block_parameters, {kBlock, "set drawing parameters of a style block"}},
    {"AINI", 4123},
    {"CA", 4124, assign_block, {kAssignBlock, "assign a style block to atoms of a symbol"}},
    {"AKRT",
     4125,
     append_atom,
     kCartesian | kNameFirst,
     {kAtomNameFirst, "append an atom (Cartesian coordinates)"}},
    {"AAN", 4126, set_type_by_name, {kTypeByName, "set the type of atoms of a name"}},
    {"RAN",
     4127,
     set_type_from_name,
     {kAtomRange, "set the type of atoms from..to from their names"}},
    {"BES", 4128, set_last_occupancy, {kOccupancy, "set the occupancy of the last atom entered"}},
};

}  // namespace

// A const object at namespace scope is visible only in its own source file unless declared extern,
// which other source files need to refer to this table.
extern const ModuleRows kAtomEntryModule{41, kRows};

}  // namespace latix
