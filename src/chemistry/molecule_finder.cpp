// Module 54: finding molecules (FMA, FM) and the contents of a box (FZ), the search limit
// (FMMC) and the follow-up options (FMOP): bond and atom rules, an orientation, the cell outline
// and a best fit, so that one command prepares a complete drawing.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "chemistry/cell_outline.h"
#include "chemistry/min_overlap.h"
#include "commands/best_plane_commands.h"
#include "commands/calls.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/read_helpers.h"
#include "commands/rule_commands.h"
#include "commands/view_calls.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "model/atom_code.h"
#include "model/sorting.h"

namespace latix {

namespace {

enum FollowUp : int32_t { kFit = 1, kOrient = 2, kRules = 4, kSort = 8, kOutline = 16 };
constexpr int kMaxTypes = 12;

bool is_hydrogen(const Atom& a) {
  return a.type == text4("H");
}

// The first two characters of the types of atoms n1..n2 in order of first appearance (at most
// 12; hydrogen only when it takes part), and whether the types are interleaved.
struct TypeList {
  std::vector<std::string> types;
  bool interleaved = false;
};
TypeList type_list(const Structure& s, int32_t n1, int32_t n2, bool with_h) {
  TypeList t;
  for (int32_t n = n1; n <= n2; ++n) {
    const Atom& a = s.atom(n);
    if (is_hydrogen(a) && !with_h) continue;
    const std::string ty(a.type.data(), 2);
    const auto it = std::find(t.types.begin(), t.types.end(), ty);
    if (it == t.types.end()) {
      if (static_cast<int>(t.types.size()) < kMaxTypes) t.types.push_back(ty);
    } else if (it + 1 != t.types.end()) {
      t.interleaved = true;
    }
  }
  return t;
}

// FM without FMA: the current set is emptied.
void empty_set(Structure& s) {
  const size_t keep = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1);
  if (s.codes.size() > keep) s.codes.resize(keep);
  s.invalidate_positions();
}

struct Run {
  int32_t start = 1;  // first entry of the run (1-based)
  int32_t residues = 0;
  bool polymeric = false;
  int32_t first = 0, n1 = 0, n2 = 0;  // atom range
  TypeList types;
  int32_t mask = 0;
};

int32_t run_codes(const Structure& s, const Run& r) {
  return static_cast<int32_t>(s.codes.size()) - (r.start - 1);
}

// The residue search of FM and FMA. False when the command ended (error set or nothing to
// start from).
bool grow_residues(Engine& e, Run& run, int32_t res_no, bool with_h) {
  Structure& s = e.current();
  const int32_t n1 = run.n1, n2 = run.n2;
  int32_t start = n1;
  while (start <= n2 && is_hydrogen(s.atom(start))) ++start;
  if (start > n2) return false;
  // Bond limits per pair of types, and per target atom of the entry being expanded.
  std::vector<Text4> kinds;
  std::vector<int32_t> kind_of(static_cast<size_t>(n2 - n1 + 1));
  for (int32_t z = n1; z <= n2; ++z) {
    const Text4& t = s.atom(z).type;
    auto it = std::find(kinds.begin(), kinds.end(), t);
    if (it == kinds.end()) it = kinds.insert(kinds.end(), t);
    kind_of[static_cast<size_t>(z - n1)] = static_cast<int32_t>(it - kinds.begin());
  }
  const size_t nk = kinds.size();
  std::vector<float> limit(nk * nk);
  float widest = 0;
  for (size_t i = 0; i < nk; ++i)
    for (size_t j = 0; j < nk; ++j) {
      limit[i * nk + j] = bond_distance(e, kinds[i], kinds[j]);
      widest = std::max(widest, limit[i * nk + j]);
    }
  // An atom and operation already met among the entries before the one looked at.
  auto key = [](int32_t code) {
    return static_cast<size_t>(code_atom(code)) * 200 + static_cast<size_t>(code % 200);
  };
  std::vector<char> met(static_cast<size_t>(kMaxAtoms + 1) * 200);
  std::vector<char> in_run(static_cast<size_t>(s.atom_count) + 1);
  for (int32_t i = 0; i < run.start - 1; ++i) met[key(s.codes[static_cast<size_t>(i)])] = 1;
  Generator g(s);
  GenerateRequest request = generator_request(e);
  // A limit below 1 counts as 1.
  request.stop_beyond = static_cast<int32_t>(
      std::min<int64_t>(int64_t{run.start} - 1 + std::max(e.settings.fmmc, 1), kMaxCodes + 1));
  std::vector<float> targets(static_cast<size_t>(n2 - n1 + 1));
  int32_t residue_start = 0, scan = start;
  // Expands entry i (0-based); false when the command ends (error) or the limit stops it.
  bool limited = false;
  auto expand = [&](size_t i) {
    refresh_positions(s);
    const int32_t kind = kind_of[static_cast<size_t>(code_atom(s.codes[i]) - n1)];
    for (int32_t z = n1; z <= n2; ++z) {
      const size_t zi = static_cast<size_t>(z - n1);
      targets[zi] = is_hydrogen(s.atom(z)) && !with_h
                        ? -1.0f
                        : limit[static_cast<size_t>(kind) * nk + static_cast<size_t>(kind_of[zi])];
    }
    GenerateRequest r = sphere_around(request, s, s.code_positions[i], n1, n2, 0, widest);
    r.atom_dmax = targets;
    const size_t before = s.codes.size();
    const GenerateResult result = g.run(r, generator_hooks(e));
    for (size_t k = before; k < s.codes.size(); ++k)
      in_run[static_cast<size_t>(code_atom(s.codes[k]))] = 1;
    if (!report_generation(e, result)) return false;
    if (result.limited) {
      e.displayf("(A,I4,A)",
                 {"Search terminated.", static_cast<int32_t>(s.codes.size()), " atoms found."});
      e.display("Limit may be changed by 'FMMC'.");
      limited = true;
      return false;
    }
    return true;
  };
  for (;;) {
    if (static_cast<int32_t>(s.codes.size()) >= kMaxCodes) {
      e.fail(Routine::GOML, 134, kMsgParamsFull);
      return false;
    }
    s.codes.push_back(identity_code(start));
    in_run[static_cast<size_t>(start)] = 1;
    ++run.residues;
    if (run.residues <= res_no) residue_start = static_cast<int32_t>(s.codes.size());
    size_t i = s.codes.size() - 1;
    met[key(s.codes[i])] = 1;
    if (!expand(i)) return limited;
    while (++i < s.codes.size()) {
      const int32_t code = s.codes[i];
      const size_t k = key(code);
      if (!is_hydrogen(s.atom(code_atom(code)))) {
        if (met[k])
          run.polymeric = true;
        else if (!expand(i))
          return limited;
      }
      met[k] = 1;
    }
    if (res_no > 0 && run.residues >= res_no) break;
    s.first_code_of_set = run.start;
    sort_codes_by_value(s);
    s.first_code_of_set = 1;
    g.reset();
    scan = std::max(scan, code_atom(s.codes[static_cast<size_t>(run.start - 1)]));
    while (scan <= n2 && (in_run[static_cast<size_t>(scan)] || is_hydrogen(s.atom(scan)))) ++scan;
    if (scan > n2) break;
    start = scan;
  }
  // Residue selection: only residue Res-No stays, unless fewer were found.
  if (res_no > 0) {
    if (res_no > 1 && run.residues < res_no) {
      e.displayf("(A,I3,A)", {"ZVGOML0560 - Residue Nr.", res_no, " not found."});
    } else {
      s.codes.erase(s.codes.begin() + (run.start - 1), s.codes.begin() + (residue_start - 1));
      s.invalidate_positions();
      run.residues = 1;
    }
  }
  return true;
}

// A number right-aligned in `width` columns, or wider when it needs more (rather than the
// asterisks of a full I field).
std::string number_field(int32_t v, size_t width) {
  const std::string digits = std::to_string(v);
  return digits.size() < width ? std::string(width - digits.size(), ' ') + digits : digits;
}

void report(Engine& e, const Run& run) {
  const int32_t atoms = run_codes(e.current(), run);
  if (run.polymeric) {
    // A blank always parts the count from the sentence, also for four digits.
    std::string count = number_field(atoms, 4);
    if (count.front() != ' ') count.insert(count.begin(), ' ');
    e.display("Polymeric structure." + count + " atoms will be plotted.");
  } else {
    e.display(number_field(run.residues, 3) + " Residues found (" + number_field(atoms, 3) +
              " atoms).");
  }
}

// The view of the orientation follow-up; false when the command ends.
bool orient(Engine& e, const Run& run, int32_t atoms) {
  Structure& s = e.current();
  if (atoms < 2) {
    e.displayf("(A,I2,A)",
               {"ZVGOML0820 - Only", atoms, " atoms found. No best plane searched for."});
    return false;
  }
  refresh_positions(s);
  const size_t first = static_cast<size_t>(run.start - 1);
  if (atoms >= 3) {
    if (!fit_plane_to_set(e, run.n1, run.n2)) return false;
    if (!apply_comparison_origin(e)) {
      if (!point_at_set_centre(e, run.n1, run.n2, false)) return false;
      centre_view_on_point(e);
    }
    if (!minimum_overlap(e, 6.0f, 2, 0.35f)) return false;
  } else {
    const Vec3 p1 = s.code_positions[first], p2 = s.code_positions[first + 1];
    const std::optional<Mat3> o = orientation_from_directions(s.basis * difference(p2, p1), {});
    if (!o) {
      e.fail(Routine::K, 160, kMsgCoplanar);
      return false;
    }
    e.model.orientation = *o;
    s.view_centre = p1;
    update_views(e);
  }
  // The run's entries lowest and highest along the page axis that is to run lengthwise.
  auto extremes = [&](size_t axis) {
    refresh_positions(s);
    const float d = e.settings.viewing_distance;
    size_t lo = first, hi = first;
    float vlo = 0, vhi = 0;
    for (size_t i = first; i < s.codes.size(); ++i) {
      const Vec3 v = view_frame(s, s.code_positions[i]);
      const float p = d > 0 && d - v[2] > 0 ? d / (d - v[2]) : 1.0f;
      const float x = p * v[axis];
      if (i == first || x < vlo) vlo = x, lo = (i == first ? first : i);
      if (i == first || x > vhi) vhi = x, hi = (i == first ? first : i);
    }
    return std::array<size_t, 2>{lo, hi};
  };
  std::array<size_t, 2> slots{};
  if (e.settings.field_width <= e.settings.field_height) {
    rotate_view(e, 3, 90.0f);
    slots = extremes(1);
    if (slots[0] != slots[1] &&
        !turn_upright(e, s.code_positions[slots[0]], s.code_positions[slots[1]]))
      return false;
  } else {
    slots = extremes(0);
  }
  if (view_frame(s, s.code_positions[slots[1]])[2] < view_frame(s, s.code_positions[slots[0]])[2])
    rotate_view(e, 2, 180.0f);
  return true;
}

// The follow-ups of FM, FMA and FZ in their order, each when its bit is set. The rules take the
// atoms by their type (element), as every reader stores it.
void follow_ups(Engine& e, const Run& run) {
  Structure& s = e.current();
  const int32_t atoms = run_codes(s, run);
  if (run.mask & kRules) {
    e.current_drawing().group_list.clear();
    const auto& t = run.types.types;
    for (size_t j = 0; j < t.size(); ++j)
      for (size_t i = 0; i <= j; ++i) {
        const float dmax = bond_distance(e, text4(t[j]), text4(t[i]));
        const BondRule r{0, 0, 0, 0, 0.0f, dmax, 0.06f, 11, 0, 0, 0};
        if (!add_bond_rules_by_name(e, 3, t[j], t[i], r, run.n1, run.n2, MatchBy::kType)) return;
      }
    for (const std::string& ty : t)
      if (!add_outlines_by_name(e, ty, 30, ty == "H " ? 0.2f : 0.0f, run.n1, run.n2, std::nullopt,
                                MatchBy::kType))
        return;
  }
  if ((run.mask & kOrient) && !orient(e, run, atoms)) return;
  if ((run.mask & kOutline) && !outline_cell(e, 2, 2)) return;
  if (run.mask & kFit) {
    // The picture follows the fit at once, in the last plot mode (a single picture before any).
    if (!fit_drawing_area(e) || e.error != 0) return;
    execute_plot(e, e.drawing.plot_mode == kStereoSorted);
  }
}

// Type list and atom sort of a run (steps shared by FM and FZ); false when the command ends.
bool prepare(Engine& e, Run& run, bool with_h, bool outline) {
  Structure& s = e.current();
  run.types = type_list(s, run.n1, run.n2, with_h);
  run.mask = e.settings.fmop & 31;
  if (!outline) run.mask &= ~kOutline;
  if ((run.mask & kSort) && run.types.interleaved) sort_atoms_by_type(s, run.n1, run.n2);
  run.start = static_cast<int32_t>(s.codes.size()) + 1;
  return true;
}

void find_molecules(Engine& e, bool append) {
  Structure& s = e.current();
  std::array<Word, 4> v{Word::of_int(0), Word::of_text("    "), Word::of_int(e.settings.spst),
                        Word::of_int(s.atom_count)};
  if (read_failed(e, e.read(v, "IA2IE", "Res-No,opt,n1,n2?$"))) return;
  Run run;
  run.n1 = v[2].as_int();
  run.n2 = v[3].as_int();
  if (run.n1 < 1 || run.n2 > s.atom_count || run.n2 < run.n1) {
    e.fail(Routine::GOML, 55, kMsgParams);
    return;
  }
  const bool with_h = upper(text4(v[1].as_text())) == text4("H");
  if (!append) empty_set(s);
  prepare(e, run, with_h, false);
  const int32_t res_no = v[0].as_int();
  if (!grow_residues(e, run, res_no, with_h) || e.error != 0) return;
  report(e, run);
  follow_ups(e, run);
}

void fma(Engine& e) {
  find_molecules(e, true);
}
void fm(Engine& e) {
  find_molecules(e, false);
}

void fz(Engine& e) {
  Structure& s = e.current();
  std::array<Word, 6> v{Word::of_real(0.5f),           Word::of_real(0.5f),
                        Word::of_real(0.5f),           Word::of_int(1),
                        Word::of_int(e.settings.spst), Word::of_int(s.atom_count)};
  if (read_failed(e, e.read(v, "3F3CE", "dx,dy,dz,c(or),n1,n2?$"))) return;
  Run run;
  run.n1 = v[4].as_int();
  run.n2 = v[5].as_int();
  if (run.n1 < 1 || run.n2 > s.atom_count || run.n2 < run.n1) {
    e.fail(Routine::GOML, 423, kMsgParams);
    return;
  }
  ResolvedCode centre;
  if (!decode_code(e, v[3].as_int(), centre)) return;
  const Vec3 c = code_position(s, centre.parts);
  empty_set(s);
  prepare(e, run, false, true);
  GenerateRequest r = generator_request(e);
  r.from = run.n1;
  r.to = run.n2;
  r.centre = c;
  r.half = {v[0].as_real(), v[1].as_real(), v[2].as_real()};
  if (!report_generation(e, generate(s, r, generator_hooks(e)))) return;
  run.polymeric = true;
  report(e, run);
  follow_ups(e, run);
}

void fmmc(Engine& e) {
  read_failed(e, e.read_int(e.settings.fmmc, "IE", "Max. No.?$"));
}

void fmop(Engine& e) {
  std::array<Word, 5> v;
  for (Word& w : v) w = Word::of_text("    ");
  if (read_failed(e, e.read(v, "AAAAAE", "Opt (Z/NZ,S/NS,P/NP,A/NA,F/NF)?$"))) return;
  std::array<std::string, 5> words;
  for (size_t i = 0; i < 5; ++i) {
    words[i] = v[i].as_text();
    if (i < 4) words[i] = to_string(upper(text4(words[i])));
  }
  size_t pos = 0;
  const std::string first(rtrim(words[0]));
  if (!first.empty()) {
    try {
      const long n = std::stol(first, &pos);
      if (pos == first.size()) {
        e.settings.fmop = static_cast<int32_t>(n);
        return;
      }
    } catch (...) {
    }
  }
  static constexpr std::pair<const char*, int32_t> kBits[] = {
      {"F", kFit}, {"A", kOrient}, {"P", kRules}, {"S", kSort}, {"Z", kOutline}};
  for (const std::string& w : words) {
    const std::string two = (w + "  ").substr(0, 2);
    for (const auto& [letter, bit] : kBits) {
      if (two == std::string(letter) + " ") e.settings.fmop |= bit;
      if (two == std::string("N") + letter) e.settings.fmop &= ~bit;
    }
  }
}

constexpr CommandRow kRows[] = {
    {"FMA", 5401, fma, {"IA2IE", "Res-No,opt,n1,n2?$", "find molecules, appending to the codes"}},
    {"FM", 5402, fm, {"IA2IE", "Res-No,opt,n1,n2?$", "find molecules in a new code list"}},
    {"FZ", 5405, fz, {"3F3CE", "dx,dy,dz,c(or),n1,n2?$", "fill a box around a point"}},
    {"FMMC", 5406, fmmc, {"IE", "Max. No.?$", "set the search limit of FM, FMA and FZ"}},
    {"FMOP",
     5408,
     fmop,
     {"AAAAAE", "Opt (Z/NZ,S/NS,P/NP,A/NA,F/NF)?$", "set the follow-ups of FM, FMA and FZ"}},
};

}  // namespace

extern const ModuleRows kMoleculeFinderModule{54, kRows};

}  // namespace latix
