// From a CIF data block to the program's command lines.
#include "formats/cif_import.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/format.h"

namespace latix::cif {

namespace {

// Limited to ASCII, so the result does not depend on the locale as that of std::isalpha does.
bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Reads a number "3", "1/2", "0.25", ".5" at text[i]; advances i.
std::optional<double> read_number(std::string_view s, size_t& i) {
  size_t start = i;
  while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
  if (i == start) return std::nullopt;
  std::string a(s.substr(start, i - start));
  // A lone point has no digits and would otherwise be read as 0.
  if (a == ".") return std::nullopt;
  double v = std::atof(a.c_str());
  if (i < s.size() && s[i] == '/') {
    // Steps over the '/' and takes digits only: "1/2" gives 0.5. A missing or zero denominator
    // fails, and i then stays where reading stopped, so a caller should give up on the text.
    size_t d0 = ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == d0) return std::nullopt;
    double d = std::atof(std::string(s.substr(d0, i - d0)).c_str());
    if (d == 0) return std::nullopt;
    v /= d;
  }
  return v;
}

// Element letters: the leading letters (at most two) of a label or type symbol.
std::string element_of(std::string_view s) {
  // Keeps the case and does not check that the letters name an element: "Sn4+" gives "Sn", "1C"
  // gives an empty string, for which build has fallbacks.
  std::string r;
  for (char c : s) {
    if (!is_letter(c) || r.size() == 2) break;
    r += c;
  }
  return r;
}

// The text of a line without characters that the command reader cannot take in a quoted word
// (a line end inside a text field).
std::string one_line(std::string_view s) {
  std::string r;
  for (char c : s) r += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  return r;
}

// The element of an ATOM command of the plan ("ATOM Sn 'Sn1' ..."), upper-cased.
std::string upper_element(std::string_view atom_line) {
  // Starts at 5, the length of "ATOM ", and so depends on the form in which build writes these
  // lines.
  std::string r;
  for (size_t i = 5; i < atom_line.size() && atom_line[i] != ' '; ++i)
    r += static_cast<char>(std::toupper(static_cast<unsigned char>(atom_line[i])));
  return r;
}

// Carries an error out of the nested steps of build; plan_block catches it and copies both fields
// into the plan.
struct Fail {
  std::string message;
  int line;
};

}  // namespace

// Reads three comma-separated sums of terms after removing blanks and capitals. In "-x+1/2,y,z"
// the first row takes -1 for x and then 0.5 as translation. Anything left over or not understood
// gives nullopt, not a partial operation.
std::optional<Operation> parse_operation(std::string_view text) {
  Operation op;
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\t') s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t i = 0;
  for (int row = 0; row < 3; ++row) {
    bool any_variable = false, any_term = false;
    while (i < s.size() && s[i] != ',') {
      int sign = 1;
      // Repeated signs multiply, so "--x" is read as x.
      while (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') sign = -sign;
        ++i;
      }
      double coefficient = 1;
      bool have_number = false;
      if (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) {
        std::optional<double> v = read_number(s, i);
        if (!v) return std::nullopt;
        // The number is a factor when a variable follows ("2x" or "2*x") and a translation when
        // none does ("1/2").
        coefficient = *v;
        have_number = true;
        if (i < s.size() && s[i] == '*') ++i;
      }
      if (i < s.size() && (s[i] == 'x' || s[i] == 'y' || s[i] == 'z')) {
        const int col = s[i] - 'x';
        ++i;
        const double k = sign * coefficient;
        // Rotation entries are integers, so "1/2x" is refused. An entry that is already set is
        // refused too, which catches "x+x".
        if (std::fabs(k - std::round(k)) > 1e-6 || op.w[row][col] != 0) return std::nullopt;
        op.w[row][col] = static_cast<int>(std::lround(k));
        any_variable = true;
      } else if (have_number) {
        op.t[row] += sign * coefficient;
      } else {
        // Reached by a sign with nothing after it, as in "x+", or by an unknown character.
        return std::nullopt;
      }
      any_term = true;
    }
    // A row needs at least one variable: an empty row or a bare "1/2" cannot belong to an
    // invertible operation.
    if (!any_term || !any_variable) return std::nullopt;
    if (row < 2) {
      if (i >= s.size()) return std::nullopt;
      ++i;  // ','
    }
  }
  // The third row also stops at a comma, so a fourth component as in "x,y,z,1" is caught here.
  if (i != s.size()) return std::nullopt;
  return op;
}

// Writes the form that parse_operation reads, with the variables first and the translation last in
// each row.
std::string operation_text(const Operation& op) {
  static const char* const kTwelfths[12] = {"",    "1/12", "1/6", "1/4", "1/3", "5/12",
                                            "1/2", "7/12", "2/3", "3/4", "5/6", "11/12"};
  std::string r;
  for (int row = 0; row < 3; ++row) {
    if (row) r += ',';
    std::string comp;
    for (int col = 0; col < 3; ++col) {
      int k = op.w[row][col];
      if (k == 0) continue;
      // A plus sign is needed only between terms, a minus sign also in front: "-x+y".
      if (k < 0)
        comp += '-';
      else if (!comp.empty())
        comp += '+';
      if (std::abs(k) != 1) comp += std::to_string(std::abs(k));
      comp += static_cast<char>('x' + col);
    }
    // Brings the translation into the range from 0 up to 1, so -1/4 becomes 3/4 and the sign
    // written below can be a plus.
    double t = op.t[row] - std::floor(op.t[row]);
    double twelfths = t * 12;
    long k = std::lround(twelfths);
    // Tolerates translations given in few decimals: 0.3333 times 12 is 3.9996, within 0.001 of 4,
    // and is written "1/3".
    if (std::fabs(twelfths - static_cast<double>(k)) < 1e-3) {
      // A value just below 1 rounds to 12 twelfths. The remainder makes that 0, so no translation
      // is written and the table is not read past its end.
      k %= 12;
      if (k != 0) comp += std::string("+") + kTwelfths[k];
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "+%.4f", t);
      comp += buf;
    }
    r += comp;
  }
  return r;
}

// Shifts by whole cells are ignored: x+1,y,z counts as the identity here.
bool is_identity(const Operation& op) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      if (op.w[r][c] != (r == c ? 1 : 0)) return false;
    double t = op.t[r] - std::round(op.t[r]);
    if (std::fabs(t) > 1e-3) return false;
  }
  return true;
}

namespace {

bool same_operation(const Operation& a, const Operation& b) {
  if (a.w != b.w) return false;
  for (int r = 0; r < 3; ++r) {
    double d = a.t[r] - b.t[r];
    // Only the distance to the nearest whole number counts, so 0.998 and 0 match. The limit is
    // wide enough for 0.333 against 1/3.
    if (std::fabs(d - std::round(d)) > 0.005) return false;
  }
  return true;
}

// Tells whether each operation of b has an equal in a. Order and repeats do not matter, and an
// empty b is covered by any a.
bool covers(const std::vector<Operation>& a, const std::vector<Operation>& b) {
  for (const Operation& x : b) {
    bool found = false;
    for (const Operation& y : a)
      if (same_operation(x, y)) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

}  // namespace

// Both directions are needed, as covers alone would accept a subset.
bool same_operation_set(const std::vector<Operation>& a, const std::vector<Operation>& b) {
  return covers(a, b) && covers(b, a);
}

// Prefers the digits as they stand in the file, so that a short number is not changed by a
// conversion. "5.123(4)" loses its standard uncertainty and gives "5.123". Text over ten
// characters or with an exponent is written from value instead: "1.2e-3" becomes "0.0012".
std::string command_number(double value, std::string_view text) {
  size_t paren = text.find('(');
  if (paren != std::string_view::npos) text = text.substr(0, paren);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  bool plain = !text.empty() && text.size() <= 10;
  for (char c : text)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-')) plain = false;
  if (plain) return std::string(text);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", value);
  return buf;
}

namespace {

// A displacement parameter in few columns: seven significant digits without the leading zero
// (".01234567"), or six decimals when that is still too long.
std::string compact_number(double v, bool decimals) {
  char buf[32];
  // The first form turns to an exponent for small values, such as "1.234567E-05"; six decimals
  // bound the length of these as well.
  std::snprintf(buf, sizeof buf, decimals ? "%.6f" : "%.7G", v);
  std::string s = buf;
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  // A small negative rounded to zero would keep its sign and cost a column.
  if (s == "-.000000") s = ".000000";
  return s;
}

// Fills the plan; a failure is thrown as Fail and becomes the plan's error.
void build(const Block& b, BlockPlan& p) {
  // Stops the whole block with the tag and the start of the offending text, at the line of the
  // value.
  auto need_number = [](const Value& v, std::string_view what) {
    std::optional<double> d = number(v);
    if (!d)
      throw Fail{std::string(what) + " is not a number: '" + v.text.substr(0, 30) + "'", v.line};
    return *d;
  };

  // title and database code
  std::string code;
  // The database code, cut to 8 characters, is added to the title, which is then limited to 72
  // characters as a whole.
  if (const Value* v = b.find({"_database_code_icsd", "_cod_database_code"}); v && !v->missing())
    code = v->text.substr(0, 8);
  std::string title;
  if (const Value* v = b.find({"_chemical_formula_sum"}); v && !v->missing())
    title = one_line(v->text);
  else
    title = b.name;
  if (!code.empty()) title += " COL= " + code;
  if (title.size() > 72) title.resize(72);

  // cell
  static constexpr std::string_view kCellTags[6] = {"_cell_length_a",   "_cell_length_b",
                                                    "_cell_length_c",   "_cell_angle_alpha",
                                                    "_cell_angle_beta", "_cell_angle_gamma"};
  std::string cell = "Z";
  bool have_cell = false;
  int lengths = 0, missing_angles = 0;
  for (int i = 0; i < 6; ++i) {
    const Value* v = b.find({kCellTags[i]});
    if (v == nullptr || v->missing()) {
      // The 90 holds the place of a missing angle, since the Z command takes its values by
      // position. It does not set have_cell, so a block without any cell value gets no Z command.
      if (i >= 3) {
        cell += " 90";
        ++missing_angles;
      }
      continue;
    }
    double d = need_number(*v, kCellTags[i]);
    cell += " " + command_number(d, v->text);
    if (i < 3) ++lengths;
    have_cell = true;
  }

  // Reported only for a cell with all three lengths; a block without a cell should not produce a
  // note about angles.
  if (lengths == 3 && missing_angles > 0)
    p.notes.push_back(" Data block " + b.name + ": " + std::to_string(missing_angles) +
                      " cell angles missing, 90 used.");

  // space group
  if (const Value* v = b.find({"_space_group_name_h-m_alt", "_symmetry_space_group_name_h-m",
                               "_symmetry_space_group_name"});
      v && !v->missing()) {
    std::string sym;
    for (char c : v->text) {
      if (c == '{') break;
      // What follows a bracket or comma is taken as a remark: "P 21/c (14)" gives "P21/c", the
      // blanks being dropped by the test below.
      if (c == '(' || c == ',') break;
      // Only the characters of symbols reach the command line (a ";" would start a command).
      if (is_letter(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '/' || c == '-' ||
          c == ':' || c == '.')
        sym += c;
    }
    // A longer text leaves both fields of the plan unset.
    if (sym.size() <= 40) {
      p.symbol = sym;
      p.symbol_as_written = one_line(v->text);
    }
  }
  if (const Value* v = b.find({"_space_group_it_number", "_symmetry_int_tables_number"}); v) {
    std::optional<double> d = number(*v);
    // Numbers outside the 230 space group types, or not whole, are passed over without an error.
    if (d && *d >= 1 && *d <= 230 && *d == std::floor(*d)) p.it_number = static_cast<int>(*d);
  }
  int op_col = -1;
  if (const Loop* l = b.find_loop(
          {"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"}, &op_col)) {
    // One operation that cannot be read fails the block, because a shortened list would describe
    // another symmetry.
    for (size_t r = 0; r < l->rows(); ++r) {
      const Value& v = l->at(r, op_col);
      std::optional<Operation> op = parse_operation(v.text);
      if (!op)
        throw Fail{"symmetry operation not understood: '" + v.text.substr(0, 40) + "'", v.line};
      p.listed.push_back(*op);
    }
  } else if (const Value* v =
                 b.find({"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"})) {
    // A structure with a single operation may give it as a plain tag and value, without a loop.
    std::optional<Operation> op = parse_operation(v->text);
    if (!op)
      throw Fail{"symmetry operation not understood: '" + v->text.substr(0, 40) + "'", v->line};
    p.listed.push_back(*op);
  }

  // atoms
  int label_col = -1;
  const Loop* atoms = b.find_loop({"_atom_site_label"}, &label_col);
  if (atoms == nullptr) atoms = b.find_loop({"_ccdc_atom_site_atom_id_number"}, &label_col);
  // The keys are views, not copies, and rely on the label texts staying in place while build runs.
  // They hold the full labels, so "C1234A" and "C1234B" remain distinct although both are cut to
  // "C123" for the command.
  std::unordered_map<std::string_view, size_t> index;  // label -> atom
  int cut = 0;
  if (atoms != nullptr) {
    const int cx = atoms->column("_atom_site_fract_x"), cy = atoms->column("_atom_site_fract_y"),
              cz = atoms->column("_atom_site_fract_z");
    if (cx < 0 || cy < 0 || cz < 0)
      throw Fail{"the atom loop has no fractional coordinates (_atom_site_fract_x, y, z)",
                 atoms->line};
    const int ct = atoms->column("_atom_site_type_symbol");
    for (size_t r = 0; r < atoms->rows(); ++r) {
      const Value& label = atoms->at(r, label_col);
      std::string name;
      // The type symbol is preferred, then the letters of the label, then "Q", so the ATOM command
      // has a name in any case.
      if (ct >= 0 && !atoms->at(r, ct).missing()) name = element_of(atoms->at(r, ct).text);
      if (name.empty()) name = element_of(label.text);
      if (name.empty()) name = "Q";
      std::string ext = label.text.substr(0, 4);
      cut += label.text.size() > 4;
      // With duplicate labels emplace keeps the first row, and anisotropic parameters go to that
      // atom.
      index.emplace(std::string_view(label.text), r);
      std::string line = "ATOM " + name + " " + quote_text(ext);
      for (int c : {cx, cy, cz}) {
        const Value& v = atoms->at(r, c);
        double d = need_number(v, atoms->tags[static_cast<size_t>(c)]);
        line += " " + command_number(d, v.text);
      }
      // One line per row of the loop, so r also indexes aniso and occupancy below. A row that was
      // skipped here would shift them.
      p.atoms.push_back(line);
    }
    if (cut > 0)
      p.notes.push_back(" Data block " + b.name + ": " + std::to_string(cut) +
                        " atom labels longer than 4 characters are cut to 4.");
  }
  // An empty string means that the atom needs no such command. The sizes have to be set before the
  // loops below write by index.
  p.aniso.assign(p.atoms.size(), std::string());
  p.occupancy.assign(p.atoms.size(), std::string());
  if (const int co = atoms ? atoms->column("_atom_site_occupancy") : -1; co >= 0) {
    for (size_t r = 0; r < atoms->rows(); ++r) {
      const Value& v = atoms->at(r, co);
      if (v.missing()) continue;
      const double d = need_number(v, "_atom_site_occupancy");
      // A site filled in part; values at or above 1 (some files give 1.02) are full.
      if (d < 1) p.occupancy[r] = "BES " + (d > 0 ? command_number(d, v.text) : std::string("0"));
    }
  }

  // displacement parameters: U, B or beta, in the atom loop or a loop of their own
  struct Kind {
    std::string_view prefix;
    // The number that ends the TL command and tells which of the three forms its six values have.
    int type;
  };
  static constexpr Kind kKinds[3] = {
      {"_atom_site_aniso_u_", 8}, {"_atom_site_aniso_b_", 4}, {"_atom_site_aniso_beta_", 0}};
  static constexpr std::string_view kIndices[6] = {"11", "22", "33", "12", "13", "23"};
  for (const Loop& l : b.loops) {
    for (const Kind& k : kKinds) {
      std::array<int, 6> cols{};
      int found = 0;
      for (int i = 0; i < 6; ++i) {
        cols[i] = l.column(std::string(k.prefix) + std::string(kIndices[i]));
        found += cols[i] >= 0;
      }
      // Most loops have no such columns and are left alone; a loop with some but not all six is an
      // error.
      if (found == 0) continue;
      if (found < 6)
        throw Fail{"the anisotropic loop lacks some of " + std::string(k.prefix) + "11 ... 23",
                   l.line};
      int lc = l.column("_atom_site_aniso_label");
      // The parameters may share the loop of the atoms, where the plain label column serves.
      if (lc < 0) lc = l.column("_atom_site_label");
      if (lc < 0) throw Fail{"the anisotropic loop has no atom labels", l.line};
      for (size_t r = 0; r < l.rows(); ++r) {
        const Value& label = l.at(r, lc);
        auto it = index.find(std::string_view(label.text));
        // A row for an unknown label gives a note and not a failure, so the rest of the block
        // remains usable.
        if (it == index.end()) {
          p.notes.push_back(" Anisotropic parameters of '" + label.text.substr(0, 40) +
                            "': no such atom.");
          continue;
        }
        bool unknown = false;
        std::array<double, 6> values{};
        std::string line = "TL";
        for (int i = 0; i < 6; ++i) {
          const Value& v = l.at(r, cols[i]);
          if (v.missing()) {
            unknown = true;
            break;
          }
          values[static_cast<size_t>(i)] = need_number(v, l.tags[static_cast<size_t>(cols[i])]);
          line += ' ';
          line += command_number(values[static_cast<size_t>(i)], v.text);
        }
        // aniso stays empty for this atom, which lets the pass below give it a sphere from its
        // U_iso or B_iso.
        if (unknown) continue;  // an atom refined isotropically in a shared loop
        // The numbers as written, else in fewer columns, else with six decimals.
        const std::string type = " " + std::to_string(k.type);
        // Counts the type as well, because it is appended after the numbers have been chosen.
        auto fits = [&type](const std::string& l) {
          return l.size() + type.size() <= kCommandColumns;
        };
        // Each pass first tests the line from the step before and rewrites it if it is too long.
        // The six-decimal form is not tested here; plan_block checks the final length.
        for (const bool decimals : {false, true}) {
          if (fits(line)) break;
          line = "TL";
          for (double d : values) line += " " + compact_number(d, decimals);
        }
        // A later row for the same atom replaces an earlier one.
        p.aniso[it->second] = line + type;
      }
    }
  }

  // An atom without anisotropic parameters gets the sphere of its U_iso (or B_iso), as a B of
  // type 6: U_ij = U G*_ij / (a*_i a*_j), the same tensor in any cell. Hydrogen atoms keep none,
  // as in a SHELX file, and are drawn as circles of their radius.
  if (atoms != nullptr) {
    // B = 8 pi^2 U, so a U of 0.02 A^2 becomes a B of 1.579137.
    constexpr double kBOfU = 8.0 * 3.14159265358979323846 * 3.14159265358979323846;
    const int cu = atoms->column("_atom_site_u_iso_or_equiv");
    const int cb = atoms->column("_atom_site_b_iso_or_equiv");
    for (size_t r = 0; r < atoms->rows(); ++r) {
      // Has to run after the anisotropic loops, since an entry that is already filled takes
      // precedence over the isotropic value.
      if (!p.aniso[r].empty() || upper_element(p.atoms[r]) == "H") continue;
      std::string b_iso;
      // U is taken before B when both are present. U needs the conversion, while B can keep the
      // digits of the file.
      if (cu >= 0 && !atoms->at(r, cu).missing()) {
        const Value& v = atoms->at(r, cu);
        b_iso = compact_number(need_number(v, "_atom_site_U_iso_or_equiv") * kBOfU, false);
      } else if (cb >= 0 && !atoms->at(r, cb).missing()) {
        const Value& v = atoms->at(r, cb);
        b_iso = command_number(need_number(v, "_atom_site_B_iso_or_equiv"), v.text);
      } else {
        continue;
      }
      p.aniso[r] = "TL " + b_iso + " 0 0 0 0 0 6";
      ++p.isotropic;
    }
  }

  // A block with neither cell nor atoms is no structure and returns without commands in head,
  // which is not an error. Atoms without all three lengths are one, as fractional coordinates have
  // no meaning without a cell.
  p.structure = have_cell || !p.atoms.empty();
  if (!p.atoms.empty() && lengths < 3)
    throw Fail{"the block has atoms but no complete cell (_cell_length_a, b, c)", b.line};
  if (!p.structure) return;
  p.head.push_back("T " + quote_text(title));
  if (have_cell) p.head.push_back(cell);
}

}  // namespace

// Compares prefixes in lower case, so the tag has to arrive in lower case. "_atom_site" thereby
// covers the anisotropic tags too.
bool read_by_plans(std::string_view tag) {
  static constexpr std::string_view kPrefixes[] = {
      "_atom_site", "_ccdc_atom_site",   "_cell_",         "_space_group",
      "_symmetry",  "_chemical_formula", "_database_code", "_cod_database_code"};
  for (std::string_view p : kPrefixes)
    if (tag.substr(0, p.size()) == p) return true;
  return false;
}

BlockPlan plan_block(const Block& block) {
  BlockPlan p;
  p.name = block.name;
  p.line = block.line;
  // After a failure the plan keeps what build had filled in by then, so error has to be looked at
  // before the commands are used.
  try {
    build(block, p);
  } catch (const Fail& f) {
    p.error = f.message;
    p.error_line = f.line;
  }
  for (const std::vector<std::string>* lines : {&p.atoms, &p.aniso, &p.head, &p.occupancy})
    for (const std::string& l : *lines)
      if (l.size() > kCommandColumns && p.error.empty()) {
        p.error = "a command line would be too long: " + l.substr(0, 40);
        p.error_line = block.line;
      }
  return p;
}

}  // namespace latix::cif
