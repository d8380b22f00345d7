// Module 54: finding molecules (FMA, FM) and the contents of a box (FZ), the search limit
// (FMMC) and the follow-up options (FMOP): bond and atom rules, an orientation, the cell outline
// and a best fit, so that one command prepares a complete drawing.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "chemistry/molecule_finder.h"
#include "commands/best_plane_commands.h"
#include "commands/calls.h"
#include "commands/chemistry_commands.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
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

constexpr Params kResidueSearch{"IA2IE", "Res-No,opt,n1,n2?$"};
constexpr Params kBox{"3F3CE", "dx,dy,dz,c(or),n1,n2?$"};
constexpr Params kSearchLimit{"IE", "Max. No.?$"};
constexpr Params kFollowUps{"AAAAAE", "Opt (Z/NZ,S/NS,P/NP,A/NA,F/NF)?$"};

// FM without FMA: the current set is emptied.
void empty_set(Structure& s) {
  const size_t keep = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1);
  if (s.codes.size() > keep) s.codes.resize(keep);
  s.invalidate_positions();
}

int32_t run_codes(const Structure& s, const MoleculeRun& r) {
  return static_cast<int32_t>(s.codes.size()) - (r.start - 1);
}

// The residue search of FM and FMA. False when the command ended (error set or nothing to
// start from).
bool grow(Engine& e, MoleculeRun& run, int32_t res_no, bool with_h) {
  Structure& s = e.current();
  const ResidueGrowth g = grow_residues(
      s, run, res_no, with_h, {e.model, generator_request(e), generator_hooks(e), e.settings.fmmc});
  switch (g.status) {
    case ResidueGrowth::kNoStart: return false;
    case ResidueGrowth::kGeneratorError: report_generation(e, g.generator); return false;
    case ResidueGrowth::kCodesFull: e.fail(Routine::GOML, 134, kMsgParamsFull); return false;
    case ResidueGrowth::kLimited:
      e.displayf("(A,I4,A)",
                 {"Search terminated.", static_cast<int32_t>(s.codes.size()), " atoms found."});
      e.display("Limit may be changed by 'FMMC'.");
      return true;
    case ResidueGrowth::kDone: break;
  }
  if (g.residue_missing)
    e.displayf("(A,I3,A)", {"ZVGOML0560 - Residue Nr.", res_no, " not found."});
  return true;
}

// A number right-aligned in `width` columns, or wider when it needs more (rather than the
// asterisks of a full I field).
std::string number_field(int32_t v, size_t width) {
  const std::string digits = std::to_string(v);
  return digits.size() < width ? std::string(width - digits.size(), ' ') + digits : digits;
}

void report(Engine& e, const MoleculeRun& run) {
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
bool orient(Engine& e, const MoleculeRun& run, int32_t atoms) {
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
void follow_ups(Engine& e, const MoleculeRun& run) {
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
bool prepare(Engine& e, MoleculeRun& run, bool with_h, bool outline) {
  Structure& s = e.current();
  run.types = type_list(s, run.n1, run.n2, with_h);
  run.mask = e.settings.fmop & 31;
  if (!outline) run.mask &= ~kOutline;
  if ((run.mask & kSort) && run.types.interleaved) sort_atoms_by_type(s, run.n1, run.n2);
  run.start = static_cast<int32_t>(s.codes.size()) + 1;
  return true;
}

// A run over the atoms from the search start (SPST) to the last one, unless the command names
// others.
MoleculeRun default_run(const Engine& e) {
  MoleculeRun run;
  run.n1 = e.settings.spst;
  run.n2 = e.current().atom_count;
  return run;
}
// False (after the error numbered `error`) when the atoms named lie outside the structure.
bool run_range_valid(Engine& e, const MoleculeRun& run, int error) {
  if (run.n1 < 1 || run.n2 > e.current().atom_count || run.n2 < run.n1) {
    e.fail(Routine::GOML, error, kMsgParams);
    return false;
  }
  return true;
}

// FMA (appending to the codes), FM (in a new code list).
void find_molecules(Engine& e, int32_t append) {
  Structure& s = e.current();
  int32_t res_no = 0;
  Text4 opt = text4("    ");
  MoleculeRun run = default_run(e);
  if (!read_or_stop(e, kResidueSearch, res_no, opt, run.n1, run.n2)) return;
  if (!run_range_valid(e, run, 55)) return;
  const bool with_h = upper(opt) == text4("H");
  if (append == 0) empty_set(s);
  prepare(e, run, with_h, false);
  if (!grow(e, run, res_no, with_h) || e.error != 0) return;
  report(e, run);
  follow_ups(e, run);
}

void fill_box(Engine& e) {
  Structure& s = e.current();
  Vec3 half{0.5f, 0.5f, 0.5f};
  int32_t centre_code = 1;
  MoleculeRun run = default_run(e);
  if (!read_or_stop(e, kBox, half, centre_code, run.n1, run.n2)) return;
  if (!run_range_valid(e, run, 423)) return;
  ResolvedCode centre;
  if (!decode_code(e, centre_code, centre)) return;
  const Vec3 c = code_position(s, centre.parts);
  empty_set(s);
  prepare(e, run, false, true);
  GenerateRequest r = generator_request(e);
  r.from = run.n1;
  r.to = run.n2;
  r.centre = c;
  r.half = half;
  if (!report_generation(e, generate(s, r, generator_hooks(e)))) return;
  run.polymeric = true;
  report(e, run);
  follow_ups(e, run);
}

void set_search_limit(Engine& e) {
  read_or_stop(e, kSearchLimit, e.settings.fmmc);
}

void set_follow_ups(Engine& e) {
  std::array<Text4, 5> options;
  options.fill(text4("    "));
  if (!read_or_stop(e, kFollowUps, options)) return;
  std::array<std::string, 5> words;
  for (size_t i = 0; i < 5; ++i) words[i] = to_string(i < 4 ? upper(options[i]) : options[i]);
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
    {"FMA", 5401, find_molecules, 1, {kResidueSearch, "find molecules, appending to the codes"}},
    {"FM", 5402, find_molecules, 0, {kResidueSearch, "find molecules in a new code list"}},
    {"FZ", 5405, fill_box, {kBox, "fill a box around a point"}},
    {"FMMC", 5406, set_search_limit, {kSearchLimit, "set the search limit of FM, FMA and FZ"}},
    {"FMOP", 5408, set_follow_ups, {kFollowUps, "set the follow-ups of FM, FMA and FZ"}},
};

}  // namespace

extern const ModuleRows kMoleculeFinderModule{54, kRows};

}  // namespace latix
