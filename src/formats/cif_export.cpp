// The CIF writer.
#include "formats/cif_export.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "formats/cif_import.h"
#include "model/displacement.h"

namespace latix::cif {

namespace {

// The element symbols, each followed by a blank.
constexpr std::string_view kElements =
    "H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As "
    "Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd "
    "Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U Np Pu Am "
    "Cm Bk Cf Es Fm Md No Lr Rf Db Sg Bh Hs Mt Ds Rg Cn Nh Fl Mc Lv Ts Og D ";

// Looks for the symbol with a blank after it and accepts a hit only at the start of the list or
// after a blank. So "e" is found inside "He " but refused, because an 'H' stands before it. The
// case must match: "Sn" passes, "SN" does not.
bool is_element(std::string_view symbol) {
  const std::string key = std::string(symbol) + ' ';
  for (size_t at = kElements.find(key); at != std::string_view::npos;
       at = kElements.find(key, at + 1))
    if (at == 0 || kElements[at - 1] == ' ') return true;
  return false;
}

// Drops the blanks inside the text as well as the padding, so "C 1 " gives "C1".
std::string trimmed(const Text4& t) {
  std::string r;
  for (char c : t)
    if (c != ' ') r += c;
  return r;
}

// Tells whether a value can stand without quotes. A first character that opens a tag, comment,
// quote, text field or bracket rules it out, as does a blank anywhere.
bool plain_token(std::string_view v) {
  if (v.empty()) return false;
  const char c = v[0];
  if (c == '_' || c == '#' || c == '$' || c == '\'' || c == '"' || c == ';' || c == '[' || c == ']')
    return false;
  // Bare "." and "?" mean "not applicable" and "unknown" in CIF, so a value that really is one of
  // them has to be quoted.
  if (v == "." || v == "?") return false;
  for (char x : v)
    if (x == ' ' || x == '\t') return false;
  std::string lower;
  for (char x : v) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
  // Tested as prefixes and without regard to case, so "Loop_1" is quoted as well as "loop_".
  for (std::string_view reserved : {"data_", "save_", "loop_", "global_", "stop_"})
    if (lower.rfind(reserved, 0) == 0) return false;
  return true;
}

// Whether quote q followed by a blank occurs in v (it would end a value quoted with q).
bool closes(std::string_view v, char q) {
  // Stops one short of the end, since a quote in the last place has no character after it;
  // value_token tests that place itself.
  for (size_t i = 0; i + 1 < v.size(); ++i)
    if (v[i] == q && (v[i + 1] == ' ' || v[i + 1] == '\t')) return true;
  return false;
}

}  // namespace

std::string decimal_text(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v + 0.0);
  std::string s = buf;
  // A small negative rounds to a signed zero: -0.0000004 with 6 decimals prints as "-0.000000".
  // When nothing but '-', '0' and '.' is present the sign goes; "-0.100000" keeps it because of
  // the 1.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// Rounds the rotation to the nearest integers and copies the translation unrounded; operation_text
// later reduces that to one cell and to twelfths.
Operation operation_of(const SymOp& s) {
  Operation op;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) op.w[r][c] = static_cast<int>(std::lround(s.w(r, c)));
    op.t[r] = s.t(r);
  }
  return op;
}

// Tries the forms from simplest to most general: bare, single quotes, double quotes, text field. A
// text field result contains line ends, so a caller has to pass the joined line through the
// splitting in cif_lines.
std::string value_token(std::string_view value) {
  std::string v;
  for (char c : value) v += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  if (plain_token(v)) return v;
  // A value that ends in the quote itself is passed on too: "P 4'" becomes "P 4'" in double
  // quotes. The empty value returns here as '', which is why the next test may call back() without
  // a check.
  if (!closes(v, '\'') && (v.empty() || v.back() != '\'')) return "'" + v + "'";
  if (!closes(v, '"') && v.back() != '"') return "\"" + v + "\"";
  // A text field: the value on the line of its opening ';', the closing ';' alone on the next
  // line, and whatever follows on a line of its own.
  return "\n;" + v + "\n;\n";
}

std::string element_symbol(const Atom& a) {
  std::string letters;
  for (char c : a.type) {
    if (!std::isalpha(static_cast<unsigned char>(c)) || letters.size() == 2) break;
    letters += c;
  }
  // The longer reading goes first: "CL1" gives "Cl", while "CX" fails as "Cx" and falls back to
  // "C". A type that starts with something other than a letter skips the loop and gives "X".
  for (size_t n = letters.size(); n > 0; --n) {
    std::string symbol = letters.substr(0, n);
    symbol[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(symbol[0])));
    if (n == 2) symbol[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(symbol[1])));
    if (is_element(symbol)) return symbol;
  }
  return "X";
}

std::string atom_label(const Atom& a, int32_t n) {
  const std::string name = trimmed(a.name), ext = trimmed(a.ext);
  std::string element = element_symbol(a);
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  // Compared in upper case, so Name "SN" with ext "Sn1" gives "Sn1" and not "SNSn1". Name "Sn"
  // with ext "1" goes on to the joining below and gives "Sn1" too.
  if (!ext.empty() && upper(ext).rfind(upper(element), 0) == 0 && upper(name) == upper(element))
    return ext;
  const std::string joined = name + ext;
  return joined.empty() ? "Q" + std::to_string(n) : joined;
}

bool anisotropic(const Structure& s, int32_t n) {
  const Atom& a = s.atom(n);
  // The axes are read only for the kind that holds them.
  if (a.displacement.kind != kDisplacementAxesHeld) return false;
  double low = 1e300, high = 0;
  for (size_t k = 0; k < 3; ++k) {
    const Vec3 axis{a.displacement.axes[3 * k], a.displacement.axes[3 * k + 1],
                    a.displacement.axes[3 * k + 2]};
    // The axis is taken through the metric of the cell, which gives its squared length in A^2 even
    // when the cell is oblique.
    const double l = dot(axis, s.metric * axis);
    low = std::min(low, l);
    high = std::max(high, l);
  }
  // The tolerance is relative to the largest squared length: 0.0100 and 0.0101 differ by 0.0001,
  // above the limit of about 0.000001, so they count as different. The floor of 1e-12 keeps the
  // limit above zero when all axes are zero, and such an atom counts as a sphere.
  return high - low > 1e-4 * std::max(high, 1e-12);
}

double u_equivalent(const Structure& s, int32_t n) {
  const Atom& a = s.atom(n);
  if (a.displacement.kind != kDisplacementAxesHeld) return 0;
  double sum = 0;
  for (size_t k = 0; k < 3; ++k) {
    const Vec3 axis{a.displacement.axes[3 * k], a.displacement.axes[3 * k + 1],
                    a.displacement.axes[3 * k + 2]};
    sum += dot(axis, s.metric * axis);
  }
  // Squared semi-axes of 0.01, 0.02 and 0.03 give 0.02; for a sphere the three terms agree and the
  // mean is its U_iso.
  return sum / 3;
}

// Returns atom numbers, which start at 1, in ascending order. They are not positions in the
// vector.
std::vector<int32_t> exported_atoms(const Structure& s) {
  std::vector<int32_t> atoms;
  for (int32_t n = 1; n <= s.atom_count; ++n)
    if (!s.holds_reference_atom(n)) atoms.push_back(n);
  return atoms;
}

namespace {

// Builds the block in reading order: cell, space group, operations, atom sites, anisotropic rows.
// An entry may still hold line ends from a text field, so the result is not yet one string per
// line.
std::vector<std::string> block_lines(const Structure& s) {
  std::vector<std::string> lines;
  // The block is named after the title (the reader takes the name as the title when the block
  // has no formula).
  std::string block;
  // A block name cannot contain blanks, so "Sn O2  " becomes "Sn_O2__" here and "Sn_O2" once the
  // trailing underscores are gone.
  for (char c : s.title) block += (c == ' ' || static_cast<unsigned char>(c) < 0x21) ? '_' : c;
  while (!block.empty() && block.back() == '_') block.pop_back();
  if (block.empty()) block = "latix";
  lines.push_back("data_" + block);
  lines.emplace_back("_audit_creation_method 'written by Latix'");
  const Cell& c = s.cell;
  lines.push_back("_cell_length_a    " + decimal_text(c.a, 5));
  lines.push_back("_cell_length_b    " + decimal_text(c.b, 5));
  lines.push_back("_cell_length_c    " + decimal_text(c.c, 5));
  lines.push_back("_cell_angle_alpha " + decimal_text(c.alpha, 4));
  lines.push_back("_cell_angle_beta  " + decimal_text(c.beta, 4));
  lines.push_back("_cell_angle_gamma " + decimal_text(c.gamma, 4));
  lines.push_back("_cell_volume      " + decimal_text(c.volume, 3));
  std::string symbol;
  for (char ch : s.space_group_symbol)
    if (ch != ' ') symbol += ch;
  // The "?" for an unknown symbol bypasses value_token, which would quote it and turn it into a
  // literal question mark.
  lines.push_back("_space_group_name_H-M_alt " + (symbol.empty() ? "?" : value_token(symbol)));
  if (s.space_group_number > 0)
    lines.push_back("_space_group_IT_number " + std::to_string(s.space_group_number));
  lines.emplace_back("loop_");
  lines.emplace_back("_space_group_symop_id");
  lines.emplace_back("_space_group_symop_operation_xyz");
  // Without stored operations the identity is written, because a loop needs at least one row.
  if (s.op_count == 0) lines.emplace_back("1 'x,y,z'");
  for (int k = 1; k <= s.op_count; ++k)
    lines.push_back(std::to_string(k) + " '" + operation_text(operation_of(s.op(k))) + "'");

  const std::vector<int32_t> atoms = exported_atoms(s);
  // Leaves before the atom loop is opened, as a loop header without values is not valid CIF.
  if (atoms.empty()) return lines;
  // Labels are unique, so that the anisotropic rows find their atoms.
  std::vector<std::string> labels;
  // (each label remembers the next suffix it tries, so many equal labels take linear time)
  std::set<std::string> used;
  std::map<std::string, int> next;
  for (int32_t n : atoms) {
    const std::string base = atom_label(s.atom(n), n);
    std::string label = base;
    // k refers to the entry in the map, so the count survives to the next equal label. Three atoms
    // "C1" become "C1", "C1_2" and "C1_3"; a suffix that is already taken by another atom is
    // skipped.
    for (int& k = next.try_emplace(base, 2).first->second; used.count(label) != 0; ++k)
      label = base + "_" + std::to_string(k);
    used.insert(label);
    labels.push_back(label);
  }
  lines.emplace_back("loop_");
  for (const char* tag : {"_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                          "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy",
                          "_atom_site_U_iso_or_equiv", "_atom_site_adp_type"})
    lines.emplace_back(tag);
  bool any_aniso = false;
  for (size_t i = 0; i < atoms.size(); ++i) {
    const int32_t n = atoms[i];
    const Atom& a = s.atom(n);
    const bool aniso = anisotropic(s, n);
    any_aniso = any_aniso || aniso;
    std::string line = value_token(labels[i]) + " " + element_symbol(a);
    for (float x : {a.x, a.y, a.z}) line += " " + decimal_text(x, 6);
    line += " " + decimal_text(a.occupancy, 5);
    // The two last columns are filled in either case, since a missing value would shift the rest
    // of the loop.
    if (a.displacement.kind == kDisplacementAxesHeld)
      line += " " + decimal_text(u_equivalent(s, n), 5) + (aniso ? " Uani" : " Uiso");
    else
      line += " ? ?";
    lines.push_back(line);
  }
  if (!any_aniso) return lines;
  lines.emplace_back("loop_");
  for (const char* tag : {"_atom_site_aniso_label", "_atom_site_aniso_U_11",
                          "_atom_site_aniso_U_22", "_atom_site_aniso_U_33", "_atom_site_aniso_U_12",
                          "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"})
    lines.emplace_back(tag);
  for (size_t i = 0; i < atoms.size(); ++i) {
    // Uses the same test as the atom loop, so the rows here are those of the atoms marked Uani,
    // under the same labels[i].
    if (!anisotropic(s, atoms[i])) continue;
    const std::array<float, 6> u = displacement_components(s, atoms[i]);
    std::string line = value_token(labels[i]);
    for (float v : u) line += " " + decimal_text(v, 5);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::vector<std::string> cif_lines(const Structure& s) {
  // A text field brings line ends of its own: each becomes a line.
  std::vector<std::string> lines;
  // Cuts at the line ends and drops empty pieces. A text field after a tag thus gives the tag,
  // then ";value", then ";", with both semicolons in the first column, where CIF requires them.
  for (const std::string& joined : block_lines(s)) {
    size_t from = 0;
    for (size_t at = joined.find('\n'); at != std::string::npos; at = joined.find('\n', from)) {
      if (at > from) lines.push_back(joined.substr(from, at - from));
      from = at + 1;
    }
    if (from < joined.size()) lines.push_back(joined.substr(from));
  }
  return lines;
}

}  // namespace latix::cif
