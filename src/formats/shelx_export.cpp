// The SHELX writer.
#include "formats/shelx_export.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "formats/cif_export.h"
#include "formats/cif_import.h"
#include "formats/shelx_reader.h"
#include "model/displacement.h"

namespace latix {

namespace {

// Positions closer than this (A) are one site.
constexpr double kSiteTolerance = 0.05;
// The U_iso (A^2) of an atom without displacement parameters.
constexpr double kDefaultU = 0.05;

// A symmetry operation with its rotation held as integers, so that two rotations compare exactly
// with ==, while the translations are compared with a tolerance in same_translation.
struct Op {
  std::array<std::array<int, 3>, 3> w{};
  Vec3d t{0, 0, 0};
};

// The matrix elements are rounded to the nearest integer, so a stored 0.9999 becomes 1; the
// translation is copied as it is, not reduced to one cell.
Op op_of(const SymOp& s) {
  Op o;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) o.w[r][c] = static_cast<int>(std::lround(s.w(r, c)));
    o.t[static_cast<size_t>(r)] = s.t(r);
  }
  return o;
}

bool same_translation(const Vec3d& a, const Vec3d& b) {
  for (size_t i = 0; i < 3; ++i) {
    const double d = a[i] - b[i];
    if (std::fabs(d - std::round(d)) > 1e-3) return false;
  }
  return true;
}

// With `sign` 1 this tests for the identity matrix, with -1 for the inversion; the translation is
// not looked at, so pure centring translations pass too.
bool identity_rotation(const Op& o, int sign) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (o.w[r][c] != (r == c ? sign : 0)) return false;
  return true;
}

// Compares two lists without regard to order. Coverage is tested both ways because the comparison
// is tolerant, so equal sizes and one direction alone would not prove a one-to-one match.
bool same_set(const std::vector<Vec3d>& a, const std::vector<Vec3d>& b) {
  auto covers = [](const std::vector<Vec3d>& x, const std::vector<Vec3d>& y) {
    for (const Vec3d& v : y)
      if (std::none_of(x.begin(), x.end(), [&v](const Vec3d& u) { return same_translation(u, v); }))
        return false;
    return true;
  };
  return a.size() == b.size() && covers(a, b) && covers(b, a);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Whether a name would be read as an instruction instead of an atom.
bool instruction_name(const std::string& name) {
  // Only the first four characters count, in upper case, because the reader cuts its keyword the
  // same way: an atom named "Free" would be read past as FREE.
  const std::string k = upper(name.substr(0, 4));
  for (const char* own : {"TITL", "CELL", "LATT", "SYMM", "FVAR", "SFAC", "END", "HKLF", "ZERR",
                          "UNIT", "REM", "TITLE"})
    if (k == own) return true;
  return shelx::skipped_instruction(k);
}

// SHELX atom names: at most four characters, letters, digits, "_" and "'", beginning with a
// letter, no instruction, each once.
std::vector<std::string> shelx_names(const Structure& s, const std::vector<int32_t>& atoms) {
  // The result runs parallel to `atoms`. `used` holds upper-case names, so "Ca1" and "CA1" count
  // as the same name.
  std::vector<std::string> names;
  std::set<std::string> used;
  std::map<std::string, int> next;
  for (int32_t n : atoms) {
    const Atom& a = s.atom(n);
    std::string name;
    for (char c : cif::atom_label(a, n))
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '\'') name += c;
    // Cutting to four characters can make different labels equal, so the uniqueness test has to
    // come after it: "C1234" and "C1235" both become "C123", and the second gets a numbered name.
    if (name.size() > 4) name.resize(4);
    const bool usable = !name.empty() && std::isalpha(static_cast<unsigned char>(name[0])) &&
                        !instruction_name(name) && used.count(upper(name)) == 0;
    if (!usable) {
      // An atom whose element symbol is "X" is named with Q. The numbering tries Q1, Q2 and so on,
      // just as for a real element.
      const std::string element = cif::element_symbol(a) == "X" ? "Q" : cif::element_symbol(a);
      name.clear();
      // (each element goes on from the number it reached, so many equal names take linear time)
      for (int& k = next.try_emplace(element, 1).first->second; k < 10000; ++k) {
        std::string candidate = element + std::to_string(k);
        // Four characters leave room for C1 to C999 but only Cl1 to Cl99. The counter stays at the
        // number that no longer fits, so later atoms of the element stop here at once.
        if (candidate.size() > 4) break;
        if (used.count(upper(candidate)) == 0 && !instruction_name(candidate)) {
          name = candidate;
          break;
        }
      }
      if (name.empty()) name = element;  // a name given twice is still read
    }
    used.insert(upper(name));
    names.push_back(name);
  }
  return names;
}

// A count of UNIT: whole numbers as such, others to two decimals.
std::string count_text(double v) {
  // A sum such as 11.996, off by the rounding of occupancies, is written as 12, while 1.3333
  // becomes 1.33.
  if (std::fabs(v - std::round(v)) < 0.01) return std::to_string(std::lround(v));
  return cif::decimal_text(v, 2);
}

}  // namespace

int site_symmetry_order(const Structure& s, const Vec3& x) {
  int order = 0;
  for (int k = 1; k <= s.op_count; ++k) {
    // The image is compared with x after the nearest whole cell translation is removed, so an
    // operation that carries the atom into the same place of another cell counts as well.
    Vec3 d = s.op(k).apply(x);
    for (size_t i = 0; i < 3; ++i) {
      d[i] -= x[i];
      d[i] -= std::round(d[i]);
    }
    // The metric turns the fractional difference into a squared length in A^2, hence the squared
    // tolerance. An atom at the origin of a cell with only the identity and the inversion gives 2.
    if (dot(d, s.metric * d) <= kSiteTolerance * kSiteTolerance) ++order;
  }
  return std::max(order, 1);
}

LatticeOperations lattice_operations(const Structure& s) {
  LatticeOperations out;
  std::vector<Op> ops;
  for (int k = 1; k <= s.op_count; ++k) ops.push_back(op_of(s.op(k)));
  // The distinct pure translations, the zero one among them when the identity is listed.
  // Duplicates must be dropped because same_set compares sizes.
  std::vector<Vec3d> centring;
  for (const Op& o : ops)
    if (identity_rotation(o, 1) &&
        std::none_of(centring.begin(), centring.end(),
                     [&o](const Vec3d& c) { return same_translation(c, o.t); }))
      centring.push_back(o.t);
  const double h = 0.5, t1 = 1.0 / 3, t2 = 2.0 / 3;
  // The order is that of the LATT numbers less one: index 0 is P, 1 is I, and so on to 6 for C.
  // Moving an entry would change the number written.
  const std::vector<Vec3d> kLattices[7] = {{{0, 0, 0}},
                                           {{0, 0, 0}, {h, h, h}},
                                           {{0, 0, 0}, {t2, t1, t1}, {t1, t2, t2}},
                                           {{0, 0, 0}, {0, h, h}, {h, 0, h}, {h, h, 0}},
                                           {{0, 0, 0}, {0, h, h}},
                                           {{0, 0, 0}, {h, 0, h}},
                                           {{0, 0, 0}, {h, h, 0}}};
  int lattice = 0;
  for (int l = 0; l < 7 && !ops.empty(); ++l)
    if (same_set(centring, kLattices[l])) lattice = l + 1;
  // This also takes a structure with no operations, which gives LATT -1 and an empty list.
  // Centring translations that fit no type are listed here like other operations.
  if (lattice == 0) {
    // No lattice type: every operation but the identity, and nothing generated.
    for (size_t k = 0; k < ops.size(); ++k)
      if (!(identity_rotation(ops[k], 1) && same_translation(ops[k].t, {0, 0, 0})))
        out.symm.push_back(static_cast<int>(k + 1));
    out.latt = -1;
    return out;
  }
  // The inversion counts only when its translation is zero or a centring, that is, when it lies at
  // the origin up to the lattice. An inversion centre elsewhere leaves LATT negative, and that
  // operation is listed below.
  bool centric = false;
  for (const Op& o : ops)
    if (identity_rotation(o, -1))
      for (const Vec3d& c : centring) centric = centric || same_translation(o.t, c);
  out.latt = centric ? lattice : -lattice;
  // The operations generated so far: representatives times centrings (and the inversion).
  std::vector<Op> generated;
  // Enters everything the file implies by one operation: its sum with each centring and, for a
  // positive LATT, the negative of each sum. F with an inversion gives 4 x 2 = 8 entries for each
  // call.
  auto add = [&](const Op& o) {
    for (const Vec3d& c : centring) {
      Op g = o;
      for (size_t i = 0; i < 3; ++i) g.t[i] += c[i];
      generated.push_back(g);
      if (centric) {
        for (auto& row : g.w)
          for (int& v : row) v = -v;
        for (double& v : g.t) v = -v;
        generated.push_back(g);
      }
    }
  };
  // The identity is implied and must go in first; otherwise it, the centrings and the inversion
  // would be listed as operations of their own.
  add(op_of(SymOp::identity()));
  // An operation is listed only if those before it do not yield it. In a primitive cell with
  // identity, twofold screw, inversion and glide plane in this order, only number 2 is listed: the
  // inversion follows from LATT 1 and the glide from the screw.
  for (size_t k = 0; k < ops.size(); ++k) {
    const Op& o = ops[k];
    const bool known = std::any_of(generated.begin(), generated.end(), [&o](const Op& g) {
      return g.w == o.w && same_translation(g.t, o.t);
    });
    if (known) continue;
    out.symm.push_back(static_cast<int>(k + 1));
    add(o);
  }
  return out;
}

std::vector<std::string> shelx_lines(const Structure& s, float wavelength) {
  std::vector<std::string> lines;
  std::string title;
  // Control characters become blanks, so a line end inside the title cannot start another line of
  // the file.
  for (char c : s.title) title += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  while (!title.empty() && title.back() == ' ') title.pop_back();
  lines.push_back("TITL " + title);
  const Cell& c = s.cell;
  lines.push_back("CELL " + cif::decimal_text(wavelength, 5) + " " + cif::decimal_text(c.a, 5) +
                  " " + cif::decimal_text(c.b, 5) + " " + cif::decimal_text(c.c, 5) + " " +
                  cif::decimal_text(c.alpha, 4) + " " + cif::decimal_text(c.beta, 4) + " " +
                  cif::decimal_text(c.gamma, 4));
  // A structure without operations counts as having the identity alone, which keeps the ZERR
  // number and the UNIT sums from being zero.
  const int ops = std::max(s.op_count, 1);
  lines.push_back("ZERR " + std::to_string(ops) + " 0 0 0 0 0 0");
  const LatticeOperations lattice = lattice_operations(s);
  lines.push_back("LATT " + std::to_string(lattice.latt));
  for (int k : lattice.symm) {
    std::string text = upper(cif::operation_text(cif::operation_of(s.op(k))));
    std::string spaced;
    for (char ch : text) spaced += ch == ',' ? std::string(", ") : std::string(1, ch);
    lines.push_back("SYMM " + spaced);
  }

  const std::vector<int32_t> atoms = cif::exported_atoms(s);
  std::vector<std::string> elements;
  std::map<std::string, double> count;
  std::vector<int> sfac;
  std::vector<int> orders;
  for (int32_t n : atoms) {
    const Atom& a = s.atom(n);
    const std::string e = cif::element_symbol(a);
    auto at = std::find(elements.begin(), elements.end(), e);
    if (at == elements.end()) at = elements.insert(elements.end(), e);
    // SFAC numbers count from 1 in the order in which elements first appear; the SFAC and UNIT
    // lines below must keep that order, since atom lines refer to it.
    sfac.push_back(static_cast<int>(at - elements.begin()) + 1);
    const int order = site_symmetry_order(s, a.position());
    orders.push_back(order);
    // Atoms per cell: the occupancy times the number of distinct images. With 4 operations, a full
    // atom on an inversion centre (order 2) adds 4 / 2 = 2, and its site-occupation factor below
    // is written as 10.5.
    count[e] += static_cast<double>(a.occupancy) * ops / order;
  }
  if (!elements.empty()) {
    std::string sfac_line = "SFAC", unit_line = "UNIT";
    for (const std::string& e : elements) {
      sfac_line += " " + e;
      unit_line += " " + count_text(count[e]);
    }
    lines.push_back(sfac_line);
    lines.push_back(unit_line);
  }
  lines.emplace_back("FVAR 1.00000");
  const std::vector<std::string> names = shelx_names(s, atoms);
  for (size_t i = 0; i < atoms.size(); ++i) {
    const int32_t n = atoms[i];
    const Atom& a = s.atom(n);
    std::string name = names[i];
    name.resize(std::max<size_t>(name.size(), 4), ' ');
    std::string line = name + " " + std::to_string(sfac[i]);
    // A value of 5 or more would be read as a free-variable code: such a coordinate is moved by
    // whole cell edges.
    for (float x : {a.x, a.y, a.z}) {
      double v = x;
      // For example, 12.25 becomes 2.25 and 7.3 becomes -2.7.
      if (std::fabs(v) >= 5) v -= 10 * std::round(v / 10);
      line += " " + cif::decimal_text(v, 6);
    }
    // The site-occupation factor (occupancy over the site's order), fixed: 10 + factor.
    line += " " + cif::decimal_text(10.0 + static_cast<double>(a.occupancy) / orders[i], 5);
    if (a.displacement.kind == kDisplacementAxesHeld) {
      if (cif::anisotropic(s, n)) {
        const std::array<float, 6> u = displacement_components(s, n);
        // The "=" stands as a word of its own and the next line starts with blanks; the reader
        // needs the first to join the two lines.
        line += " " + cif::decimal_text(u[0], 5) + " " + cif::decimal_text(u[1], 5) + " =";
        lines.push_back(line);
        // SHELX wants U11 U22 U33 U23 U13 U12, so the last three components are written in reverse
        // order.
        line = "    " + cif::decimal_text(u[2], 5) + " " + cif::decimal_text(u[5], 5) + " " +
               cif::decimal_text(u[4], 5) + " " + cif::decimal_text(u[3], 5);
      } else {
        line += " " + cif::decimal_text(cif::u_equivalent(s, n), 5);
      }
    } else {
      // Readers want a U on every atom line: SHELX's own start value for an atom without one.
      line += " " + cif::decimal_text(kDefaultU, 5);
    }
    lines.push_back(line);
  }
  lines.emplace_back("HKLF 4");
  lines.emplace_back("END");
  return lines;
}

}  // namespace latix
