// Module 56: the SHELX reader. SXL reads the instruction file open on the data-file unit and
// fills the current structure directly: title, cell, symmetry, free variables and atoms with
// their displacement parameters.
#include <cmath>

#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "core/format.h"
#include "engine/engine.h"
#include "engine/file_checks.h"
#include "formats/cif_import.h"
#include "formats/shelx_reader.h"
#include "model/cell.h"
#include "model/displacement.h"
#include "model/symmetry_group.h"

namespace latix {

namespace {

// Reads the whole SHELX file into memory and checks it for binary data and a CELL line before the
// current structure is touched. A second pass then hands the lines by keyword to small readers
// that write into that structure; a line whose keyword is not recognised is tried as an atom.
// Reading carries what later lines depend on: atoms use the SFAC names and FVAR values read before
// them, and LATT is held back until finish. A line that cannot be converted is reported and
// skipped, while a full atom table ends the pass.
constexpr size_t kMaxFreeVariables = 24;
constexpr float kShelxRadius = 0.3f;

// State of one run. The order of fv and sfac is the order in the file and must stay so, since atom
// lines refer to both by position.
struct Reading {
  std::vector<double> fv;
  std::vector<std::string> sfac;
  // Stands when the file has no LATT line, as SHELX itself assumes 1: a primitive lattice with a
  // centre of symmetry.
  int latt = 1;
  int atoms = 0;
  bool not_stored = false;
  bool ended = false;  // END was read
};

std::string line80(const std::string& text) {
  return text.size() > 80 ? text.substr(0, 80) : text;
}

// "ZVSXL070 - " and the line, then why it is no instruction.
void no_instruction(Engine& e, const shelx::Line& l, int code) {
  e.display(" ZVSXL070 - " + line80(l.text));
  e.displayf("(A,I2,A,I6,A)", {"No SHELX instruction. (RC:", code, " Line:", l.number, ")"});
}

// The code tells which reader refused the line: 1 CELL, 2 SYMM, 3 LATT, 4 FVAR.
void conversion_error(Engine& e, const shelx::Line& l, int code) {
  e.display(" LXSXL330 - " + line80(l.text));
  e.displayf("(A,I3,A,I6)", {"Conversion error", code, " line", l.number});
}

// The numbers of words [from, end); false when one is not a number.
bool numbers(const std::vector<std::string>& words, size_t from, std::vector<double>& out) {
  // Cleared first, so a caller may reuse its vector; after a false return it holds the numbers in
  // front of the bad word.
  out.clear();
  for (size_t i = from; i < words.size(); ++i) {
    std::optional<double> d = shelx::number(words[i]);
    if (!d) return false;
    out.push_back(*d);
  }
  return true;
}

// CELL holds the wavelength first, then three axes and three angles, hence the minimum of seven
// numbers; further ones are ignored.
void read_cell(Engine& e, const shelx::Line& l) {
  std::vector<double> v;
  if (!numbers(l.words, 0, v) || v.size() < 7) {
    conversion_error(e, l, 1);
    return;
  }
  Cell c;
  c.a = static_cast<float>(v[1]);
  c.b = static_cast<float>(v[2]);
  c.c = static_cast<float>(v[3]);
  c.alpha = static_cast<float>(v[4]);
  c.beta = static_cast<float>(v[5]);
  c.gamma = static_cast<float>(v[6]);
  e.settings.wavelength = static_cast<float>(v[0]);
  if (!set_cell(e.current(), c)) {
    e.display(error_line(error_code(Routine::Z, 791, kMsgCellInvalid), 0));
    return;
  }
  cell_changed(e);
}

void read_symm(Engine& e, const shelx::Line& l) {
  std::string text;
  // An operation may be written with blanks inside, so its words are joined before parsing.
  for (const std::string& w : l.words) text += w;
  std::optional<cif::Operation> op = cif::parse_operation(text);
  if (!op) {
    conversion_error(e, l, 2);
    return;
  }
  // A refused operation is reported through e.error. The earlier value is put back afterwards, so
  // that one bad SYMM line does not count as an error of the command.
  const int32_t saved = e.error;
  append_symmetry_text(e, cif::operation_text(*op));
  if (e.error > 0) e.display(error_line(e.error, 0));
  e.error = saved;
}

// An atom line; false when the atom table is full (the command ends).
bool read_atom(Engine& e, Reading& r, const shelx::Line& l) {
  std::vector<double> v;
  if (!numbers(l.words, 0, v)) {
    no_instruction(e, l, 1);
    return true;
  }
  // The scattering-factor number and three coordinates are the least an atom needs; p[0] to p[2]
  // below rely on this.
  if (v.size() < 4) {
    no_instruction(e, l, 2);
    return true;
  }
  const std::string& name_text = l.text.substr(0, l.text.find_first_of(" \t"));
  // A scattering-factor number beyond any list names no element.
  const int sfac = std::fabs(v[0]) < 1e6 ? static_cast<int>(v[0]) : 0;
  std::vector<double> p(v.begin() + 1, v.end());
  if (p.size() > 10) p.resize(10);
  // A coded value is replaced with the help of the free variables read so far, so FVAR has to
  // stand before the atoms that use it.
  for (double& x : p) {
    bool bad = false;
    const double raw = x;
    x = shelx::resolve(x, r.fv, bad);
    if (bad)
      e.displayf("(A,F12.4,A,I6)", {"ZVSXL130 - Illegal FVAR indirection:", static_cast<float>(raw),
                                    " Zeile:", l.number});
  }
  Structure& s = e.current();
  // Tested before the count is raised, so a full table keeps its count and contents.
  if (s.atom_count >= kMaxAtoms) {
    e.fail(Routine::FNIN, 109, kMsgParamsFull);
    r.not_stored = r.not_stored || p.size() > 4;
    return false;
  }
  const std::string element = shelx::element(name_text, sfac, r.sfac);
  // Atoms are numbered from 1, so the count is raised first and then names the new slot. The slot
  // is reset because it may still hold an earlier atom.
  Atom& a = s.atom(++s.atom_count);
  a = Atom{};
  a.set_position({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
  a.r = kShelxRadius;
  a.name = text4(name_text.substr(0, 4));
  a.ext = text4("");
  a.type = upper(text4(element));
  a.colour = 0;
  a.displacement.kind = 0;
  ++r.atoms;
  std::string upper_element = element;
  for (char& c : upper_element) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Displacement values begin at p[4]; hydrogen atoms are left without them.
  if (p.size() > 4 && upper_element != "H") {
    std::array<double, 6> u{};
    double type = 8;
    // Ten values carry six U components in SHELX order, which are rearranged. With five to nine,
    // p[4] is taken as one isotropic U and turned into B = 8 pi^2 U: 0.05 gives about 3.95.
    if (p.size() >= 10) {
      // U11 U22 U33 U23 U13 U12 -> u11 u22 u33 u12 u13 u23
      u = {p[4], p[5], p[6], p[9], p[8], p[7]};
    } else {
      // one isotropic U: a sphere of that mean-square displacement, as B
      u[0] = p[4] * 8 * kPi * kPi;
      type = 6;
    }
    bool zero = true;
    for (double x : u) zero = zero && x == 0;
    if (zero) type = 6;
    if (!set_displacement_from_parameters(s, s.atom_count, u, type,
                                          e.model.last_displacement_axes)) {
      e.displayf("(A,I3)", {"ZVTFH2 NG", 1});
      r.not_stored = true;
    }
  }
  return true;
}

void finish(Engine& e, Reading& r, const std::string& name) {
  Structure& s = e.current();
  // The sign of LATT tells about the centre of symmetry and its size gives the lattice. LATT 2
  // applies Z and then I, LATT -2 only I, and LATT 0 neither.
  const int n = r.latt;
  auto apply = [&](char letter) {
    GroupReport rep = apply_lattice_type(s, e.model, letter, false);
    for (const std::string& line : rep.lines) e.display(line);
  };
  if (n > 0) apply('Z');
  const int m = n < 0 ? -n : n;
  if (m >= 1 && m <= 7) apply("PIQFABC"[m - 1]);
  e.displayf("(I5,A)", {r.atoms, " atoms read."});
  if (r.not_stored) e.display("ZVSXL510 - Not all anisotropic parameters stored.");
  if (!r.ended) e.display(" SXL - " + name + " ends without END: it may be cut short.");
}

// SXL: the file on the data-file unit.
void read_shelx_file(Engine& e) {
  const int unit = e.settings.unit_numbers.data;
  if (!e.open_unit_number(unit)) return;
  const UnitFile* f = e.find_unit_file(unit);
  if (f == nullptr) {
    e.abort_silently();
    return;
  }
  const std::string name = f->name;
  std::string text;
  const FileRead read =
      read_file_in_pieces(e, name, [&text](std::string_view piece) { text += piece; });
  e.close_unit(unit);
  // The outcome is judged by read alone, so an error number left by reading or closing is dropped
  // here.
  e.error = 0;
  if (read != FileRead::kDone) {
    if (read == FileRead::kInterrupted)
      e.display(" SXL interrupted: nothing loaded from " + name + ".");
    e.abort_silently();
    return;
  }
  int binary = 0;
  std::vector<shelx::Line> lines = shelx::split_lines(text, binary);
  if (binary > 0) {
    e.display(" SXL - line " + std::to_string(binary) + ": binary data; nothing loaded from " +
              name + ".");
    return;
  }
  bool has_cell = false;
  // Stops at the same keywords as the main pass, so a CELL after END or HKLF does not count.
  for (const shelx::Line& l : lines) {
    if (l.keyword == "END" || l.keyword == "HKLF") break;
    has_cell = has_cell || l.keyword == "CELL";
  }
  if (!has_cell) {
    e.display(" SXL - no CELL instruction: " + name +
              " is no SHELX instruction file; nothing loaded.");
    return;
  }
  Structure& s = e.current();
  s.reserve_reference_slots();
  // The operation list restarts with the identity as number 1, and the SYMM lines add to it.
  s.op_count = 1;
  s.op(1) = SymOp::identity();
  s.clear_space_group();
  Reading r;
  int polls = 0;
  for (const shelx::Line& l : lines) {
    // The interrupt is polled at every 256th line, blank ones included.
    if (++polls % 256 == 0 && e.poll_interrupt() == kInterruptCode) return;
    const std::string& k = l.keyword;
    if (k.empty()) continue;
    // The refinement program reads no instruction after HKLF either (what follows in some
    // files is a list of bond lines, not atoms).
    if (k == "END" || k == "HKLF") {
      r.ended = true;
      break;
    }
    if (k == "TITL") {
      // The title starts behind "TITL" and one blank, and is padded or cut to the fixed title
      // length.
      std::string t = l.text.size() > 5 ? l.text.substr(5) : std::string();
      t.resize(kTitleLength, ' ');
      s.title = t;
    } else if (k == "CELL") {
      read_cell(e, l);
    } else if (k == "LATT") {
      std::vector<double> v;
      // The bound of 7 keeps the later index into the seven lattice letters within range.
      if (!numbers(l.words, 0, v) || v.empty() || std::fabs(v[0]) > 7) {
        conversion_error(e, l, 3);
      } else {
        r.latt = static_cast<int>(v[0]);
      }
    } else if (k == "SYMM") {
      read_symm(e, l);
    } else if (k == "FVAR") {
      std::vector<double> v;
      if (!numbers(l.words, 0, v)) {
        conversion_error(e, l, 4);
        continue;
      }
      for (double x : v) {
        // Several FVAR lines add to one table. When it is full the message names place 25 and the
        // rest of the line is dropped.
        if (r.fv.size() >= kMaxFreeVariables) {
          e.displayf("(A,I4,A)", {"ZVSXL420 - Table for free variables full (",
                                  static_cast<int>(r.fv.size() + 1), ")"});
          break;
        }
        r.fv.push_back(x);
      }
    } else if (k == "SFAC") {
      // Element names (the form with scattering-factor coefficients names one element).
      std::vector<double> v;
      // "SFAC C 2.31 20.84" has numbers behind the name and adds C alone; "SFAC C H N" fails the
      // number test and adds three names. A single name without numbers also takes the second way.
      if (!l.words.empty() && !shelx::number(l.words[0]) && numbers(l.words, 1, v) && !v.empty())
        r.sfac.push_back(l.words[0]);
      else
        for (const std::string& w : l.words) r.sfac.push_back(w);
    } else if (shelx::skipped_instruction(k)) {
      continue;
    } else if (!read_atom(e, r, l)) {
      break;
    }
  }
  finish(e, r, name);
  // Comes last, because the steps above change the cell, the operations and the atoms from which
  // positions are worked out.
  s.invalidate_positions();
}

// What opening the data-file unit asks for when no file is open on it (the unit of a new
// session).
constexpr Params kDataFileName = kUnitName<1>;

constexpr CommandRow kRows[] = {
    {"SXL",
     5601,
     read_shelx_file,
     {kDataFileName, "read a structure from a SHELX file on the data-file unit"}},
};

}  // namespace

extern const ModuleRows kShelxModule{56, kRows};

}  // namespace latix
