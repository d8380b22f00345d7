// Module 62: the symmetry of the atoms. SYAT finds the space group that the atoms of the current
// structure show within a tolerance (all their images in the cell, told apart by element), names
// it with its setting and the transformation to the standard setting and, with its option,
// applies it through the result file of the detection program, as RGS 1 does. The other
// commands of the module are not built yet.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "commands/determination_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/symbol_commands.h"
#include "engine/engine.h"
#include "model/distances.h"
#include "spacegroup/exact_setting.h"
#include "spacegroup/tables.h"

namespace latix {

namespace {

constexpr Params kAtomSymmetry{"FIE", "tolerance (A),opt?$"};
constexpr float kDefaultTolerance = 0.01f;  // Angstrom
constexpr float kMaxTolerance = 1.0f;
constexpr float kCopiesDistance = 0.1f;  // Angstrom
constexpr size_t kMaxImages = 200000;    // atoms times operations

// Every atom's images (from the first atom of the structure on) in the cell under the structure's
// operations, each image once (images closer than the tolerance are one), with the element of its
// atom as its kind.
struct Crystal {
  std::vector<std::array<double, 3>> positions;
  std::vector<int> kinds;
};

Crystal crystal_of(const Structure& s, int first, float tolerance) {
  Crystal c;
  std::vector<std::array<char, 2>> elements;
  const int ops = std::max(s.op_count, 1);
  for (int n = std::max(first, 1); n <= s.atom_count; ++n) {
    const Atom& a = s.atom(n);
    const std::array<char, 2> el = element_symbol(a.name);
    auto it = std::find(elements.begin(), elements.end(), el);
    const int kind = static_cast<int>(it - elements.begin()) + 1;
    if (it == elements.end()) elements.push_back(el);
    std::vector<Vec3> images;
    for (int k = 1; k <= ops; ++k) {
      Vec3 p = s.op_count > 0 ? s.op(k).apply(a.position()) : a.position();
      for (float& x : p) {
        x -= std::floor(x);
        if (x >= 1.0f) x = 0.0f;
      }
      bool known = false;
      for (const Vec3& q : images) {
        Vec3 d{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
        for (float& x : d) x -= std::round(x);
        if (length(s.basis * d) < tolerance) {
          known = true;
          break;
        }
      }
      if (known) continue;
      images.push_back(p);
      c.positions.push_back({p[0], p[1], p[2]});
      c.kinds.push_back(kind);
    }
  }
  return c;
}

// The symbol of the standard setting as the detection program writes it (12 characters).
std::string detection_symbol(int number) {
  const spacegroup::DetectionRecord* rec = spacegroup::find_detection_record(number);
  std::string sym = rec != nullptr ? rec->symbol : "";
  sym.resize(12, ' ');
  return sym;
}

// SYAT tolerance,opt: the space group of the atoms; opt 1 applies it.
void find_symmetry_of_atoms(Engine& e) {
  float tolerance = kDefaultTolerance;
  int32_t opt = 0;
  if (!read_or_stop(e, kAtomSymmetry, tolerance, opt)) return;
  if (!(tolerance > 0.0f && tolerance <= kMaxTolerance) || opt < 0 || opt > 1) {
    e.fail(Routine::SFND, 100, kMsgParams);
    return;
  }
  const Structure& s = e.current();
  if (s.atom_count < std::max(e.settings.spst, 1)) {
    e.fail(Routine::SFND, 110, kMsgMissingAtoms);
    return;
  }
  if (static_cast<size_t>(s.atom_count) * static_cast<size_t>(std::max(s.op_count, 1)) >
      kMaxImages) {
    e.fail(Routine::SFND, 120, kMsgParams);
    return;
  }
  const Cell& c = s.cell;
  const Crystal crystal = crystal_of(s, e.settings.spst, tolerance);
  const std::optional<AtomSymmetry> found = atom_symmetry(
      {c.a, c.b, c.c, c.alpha, c.beta, c.gamma}, crystal.positions, crystal.kinds, tolerance);
  if (!found) {
    e.displayf("(A,F8.4,A)", {"No space group found for the atoms (tolerance", tolerance, " A)."});
    return;
  }
  Determination d;
  d.number = found->setting.number;
  d.transformation = found->setting.transformation;
  d.origin_shift = found->setting.origin_shift;
  d.symbol = detection_symbol(d.number);
  if (has_two_origins(d.number) || (d.number >= 3 && d.number <= 15))
    d.setting = 2;
  else if (is_rhombohedral(d.number))
    d.setting = 1;
  e.displayf("(A,I6,A,I4,A,F8.4,A)",
             {"Atoms:", static_cast<int>(crystal.positions.size()), " in the cell,",
              found->operations, " operations per lattice point (tolerance", tolerance, " A)"});
  e.display("Transformations to the standard setting (in that order):");
  Vec3 o = d.origin_shift;
  if (std::fabs(o[0]) + std::fabs(o[1]) + std::fabs(o[2]) <= 0.01f)
    e.display("No origin shift necessary.");
  else
    e.displayf("(a,3f10.5)", {"TZUR", o[0], o[1], o[2]});
  std::vector<FmtArg> args{"TZ "};
  for (float x : d.transformation.a) args.emplace_back(x);
  e.display(fmt("(a,3(3f8.4,2x))", args));
  e.displayf("(a,3a4,a,i4,a,i6,a,a)", {"It is space group ", d.symbol.substr(0, 4),
                                       d.symbol.substr(4, 4), d.symbol.substr(8, 4), " no",
                                       d.number, ", setting", d.code(), ": ", found->full_symbol});
  if (opt != 1) return;
  // The result file expands the atoms by the structure's operations first: a structure
  // without any takes P1.
  if (e.current().op_count == 0 && !load_code(e, 1)) return;
  // Atoms given in a lower group carry labels of their own: copies are told by their type,
  // within ten times the default tolerance (or three times the one given), below any bond.
  if (!apply_determination(e, d, std::max(kCopiesDistance, 3.0f * tolerance)))
    e.display("Result file not written.");
}

constexpr CommandRow kRows[] = {
    {"SFND", 6201},
    {"SDEL", 6202},
    {"ZIDL", 6203},
    {"SYAT",
     6204,
     find_symmetry_of_atoms,
     {kAtomSymmetry, "the space group of the atoms; opt 1 applies it (as RGS 1)"}},
    {"SSFD", 6206},
};

}  // namespace

extern const ModuleRows kSymmetrySearchModule{62, kRows};

}  // namespace latix
