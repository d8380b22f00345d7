// Module 30: the group of codes. It is filled by typed codes (LGC, AGC), by picking atoms on the
// canvas (M, AGCM, MA), by atom ranges (CTGC) and by following bonds (AGCT); it is listed (OGC,
// OGCF) and used to edit the code list and the atoms (DGCC, LGCC, AGCA, FGC, AGCC, EGCP) and to
// place the point register (SPGC).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_set>

#include "commands/calls.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/plot_execution.h"
#include "commands/read_helpers.h"
#include "commands/view_calls.h"
#include "drawing/editing.h"
#include "drawing/group_of_codes.h"
#include "drawing/plot_executor.h"
#include "drawing/view.h"
#include "engine/engine.h"
#include "model/atom_code.h"

namespace latix {

int32_t take_group_code(Engine& e, int n) {
  const int32_t code = group_code(e, n);
  auto& g = e.group_codes;
  if (g.size() < 2)
    g.clear();
  else
    g.erase(g.begin());
  return code;
}

void turn_axes(Displacement& d, const Mat3& m) {
  for (size_t k = 0; k < 3; ++k) {
    const Vec3 axis{d.axes[3 * k], d.axes[3 * k + 1], d.axes[3 * k + 2]};
    const Vec3 turned = m * axis;
    for (size_t i = 0; i < 3; ++i) d.axes[3 * k + i] = turned[i];
  }
}

Atom image_atom(const Atom& source, const Vec3& position, const Mat3& axes_turn) {
  Atom a = source;
  a.set_position(position);
  a.type = upper(a.name);
  if (a.displacement.kind != 0) turn_axes(a.displacement, axes_turn);
  return a;
}

namespace {

constexpr const char* kGroupFull = "ZVGC010073 - List for group of codes full.";

constexpr Params kCodes{"40CE", "c1,c2,...?$"};
constexpr Params kWeights{"IE", "Without (0) or with (1) weights [0]? $"};
constexpr Params kOption{"IE", "Opt?$"};
constexpr Params kColour{"IE", "No?$"};
constexpr Params kShift{"2IE", "Shift [555], opt [0]?$"};
// CTGC's prompt shows the current defaults; this is how it reads in a new session.
constexpr Params kAtomRange{"2IE", "from [ 3], to [   0]? $"};
constexpr Params kAnswer{"E", "?$"};
constexpr Params kTwoCodes{"2CE", "c1,c2?$"};

size_t first_of_set(const Structure& s) {
  return std::min(static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1), s.codes.size());
}

// Appends a code; false (the message written) when the group is full.
bool add_to_group(Engine& e, int32_t code) {
  if (e.group_codes.size() >= static_cast<size_t>(kMaxGroupCodes)) {
    e.display(kGroupFull);
    return false;
  }
  e.group_codes.push_back(code);
  return true;
}

// LGC, AGC: codes as ACIM reads them; a code followed by a negative value -m is the range of
// codes between the two.
void enter_group_codes(Engine& e, int32_t replace) {
  std::array<int32_t, 40> v{};
  const int n = read_params(e, kCodes, v);
  if (read_failed(e, n)) return;
  if (replace != 0) e.group_codes.clear();
  for (int i = 0; i < n; ++i) {
    const int32_t typed = v[static_cast<size_t>(i)];
    ResolvedCode a;
    if (i + 1 < n && v[static_cast<size_t>(i + 1)] < 0 && typed > 0) {
      ResolvedCode b;
      if (!decode_code(e, typed, a) || !decode_code(e, negated(v[static_cast<size_t>(i + 1)]), b))
        return;
      ++i;
      const CodeParts& p = a.parts;
      const CodeParts& q = b.parts;
      for (int32_t at = p.atom; at <= q.atom; ++at)
        for (int32_t d1 = p.digit[0]; d1 <= q.digit[0]; ++d1)
          for (int32_t d2 = p.digit[1]; d2 <= q.digit[1]; ++d2)
            for (int32_t d3 = p.digit[2]; d3 <= q.digit[2]; ++d3)
              for (int32_t k = p.op; k <= q.op; ++k)
                if (!add_to_group(e, make_code(at, d1, d2, d3, k))) return;
      continue;
    }
    if (!decode_code(e, typed, a)) return;
    if (!add_to_group(e, a.code)) return;
  }
}

// OGC: group indices and codes, five to a line pair.
void list_group(Engine& e) {
  e.display("Current group of codes:");
  const auto& g = e.group_codes;
  for (size_t i = 0; i < g.size(); i += 5) {
    std::string numbers, codes;
    for (size_t k = i; k < std::min(g.size(), i + 5); ++k) {
      if (k > i) numbers += std::string(10, ' ');
      numbers += " " + fmt("(I3)", {static_cast<int32_t>(k + 1)});
      codes.resize(4 + 14 * (k - i), ' ');
      codes += code_text(g[k]);
    }
    e.display(numbers);
    e.display(codes);
  }
}

// Marks a picked atom with a cross of half-size rho (A) about its view position.
void mark_pick(Engine& e, const Vec3& v, float q, float rho) {
  const Page page = current_page(e);
  e.draw(Primitive::kColour, PenColour{e.settings.npen});
  e.draw(Primitive::kLineThickness, LineThickness{e.settings.strd});
  auto at = [&](float dx, float dy) {
    return Point2{page.origin_x + page.scale * q * (v[0] + dx),
                  page.origin_y + page.scale * q * (v[1] + dy)};
  };
  e.draw(Primitive::kMoveTo, at(-rho, 0));
  e.draw(Primitive::kDrawTo, at(rho, 0));
  e.draw(Primitive::kMoveTo, at(0, rho));
  e.draw(Primitive::kDrawTo, at(0, -rho));
  e.draw(Primitive::kEndPicture);
}

// Searches structure `which` for the click; on a hit lists the entry, appends its code and
// marks it. False when the pick is to end (group full, error).
enum class Pick { kMiss, kHit, kEnd };
Pick pick_in(Engine& e, int which, const PickPoint& at) {
  const int saved = e.cur;
  e.cur = which;
  Structure& s = e.current();
  Pick result = Pick::kMiss;
  if (first_of_set(s) >= s.codes.size()) {
    e.fail(Routine::GC01, 60, kMsgMissingCodes);
    result = Pick::kEnd;
  } else {
    const std::vector<Vec3> view = entry_view_positions(s);
    if (const std::optional<size_t> hit = pick_entry(s, view, at)) {
      result = Pick::kHit;
      display_code_entry(e, static_cast<int32_t>(*hit + 1));
      if (!add_to_group(e, s.codes[*hit])) {
        result = Pick::kEnd;
      } else {
        const Vec3& v = view[*hit];
        const float q = current_page(e).perspective(v[2]).value_or(1.0f);
        mark_pick(e, v, q, s.atom(code_atom(s.codes[*hit])).r * e.settings.kf);
      }
    }
  }
  e.cur = saved;
  return result;
}

void pick_into_group(Engine& e) {
  if (first_of_set(e.current()) >= e.current().codes.size()) {
    e.fail(Routine::GC01, 60, kMsgMissingCodes);
    return;
  }
  for (;;) {
    if (e.poll_interrupt() == kInterruptCode) return;
    const PointerAnswer a = e.pointer_input();
    // No answer at all (a surface that takes no pointer input) ends like the cancel.
    if (a.key == kPointerCancel || a.key == 0) {
      e.display(" ");
      return;
    }
    const Page page = current_page(e);
    const float s = page.scale != 0 ? page.scale : 1.0f;
    const PickPoint at{(a.x - page.origin_x) / s, (a.y - page.origin_y) / s,
                       e.settings.viewing_distance, e.settings.kf};
    Pick r = pick_in(e, e.cur, at);
    if (r == Pick::kMiss && e.settings.plt > 1) r = pick_in(e, 3 - e.cur, at);
    if (r == Pick::kEnd) return;
    if (r == Pick::kMiss)
      e.display(">>>>>>>>>>>>>>>>>>>>>>>>>>>> No atom in vicinity. <<<<<<<<<<<<<<<<<<<<<<<<");
  }
}
void pick_new_group(Engine& e) {
  e.group_codes.clear();
  pick_into_group(e);
}

// DGCC: the entries of the current set whose codes are in the group leave the code list.
void delete_group_entries(Engine& e) {
  Structure& s = e.current();
  const std::unordered_set<int32_t> group(e.group_codes.begin(), e.group_codes.end());
  const auto first = s.codes.begin() + static_cast<std::ptrdiff_t>(first_of_set(s));
  s.codes.erase(
      std::remove_if(first, s.codes.end(), [&group](int32_t c) { return group.count(c) != 0; }),
      s.codes.end());
  s.invalidate_positions();
}

// SPGC: the point register at the centre of the group, weighted by 1 or by r.
void place_point_at_group_centre(Engine& e) {
  int32_t weighted = 0;
  if (!read_or_stop(e, kWeights, weighted)) return;
  if (e.group_codes.empty()) {
    e.display("ZVGC010111 - List for group of codes empty.");
    e.abort_silently();
    return;
  }
  Vec3 sum{0, 0, 0};
  float total = 0;
  for (int32_t c : e.group_codes) {
    ResolvedCode r;
    if (!decode_code(e, c, r)) return;
    const float w = weighted == 1 ? e.current().atom(r.parts.atom).r : 1.0f;
    const Vec3 p = code_position(e.current(), r.parts);
    for (size_t i = 0; i < 3; ++i) sum[i] += w * p[i];
    total += w;
  }
  if (total == 0) {
    e.fail(Routine::GC01, 130, kMsgParams);
    return;
  }
  set_point_fractional(e, {sum[0] / total, sum[1] / total, sum[2] / total});
}

// LGCC: the current set becomes the group.
void set_codes_from_group(Engine& e) {
  Structure& s = e.current();
  s.codes.resize(first_of_set(s));
  s.invalidate_positions();
  for (int32_t c : e.group_codes) {
    if (static_cast<int32_t>(s.codes.size()) >= kMaxCodes) {
      e.fail(Routine::GC01, 160, kMsgCodesFull);
      return;
    }
    s.codes.push_back(c);
  }
}

// AGCA: a new atom at every code of the group.
void make_atoms_from_group(Engine& e) {
  int32_t opt = 0;
  if (!read_or_stop(e, kOption, opt)) return;
  Structure& s = e.current();
  const int32_t first_new = s.atom_count + 1;
  for (int32_t& c : e.group_codes) {
    ResolvedCode r;
    if (!decode_code(e, c, r)) break;
    if (s.atom_count >= kMaxAtoms) {
      e.fail(Routine::GC01, 200, kMsgParamsFull);
      break;
    }
    const Atom& source = s.atom(r.parts.atom);
    const Atom a = image_atom(source, code_position(s, r.parts), s.op(r.parts.op).rotation());
    s.atom(++s.atom_count) = a;
    if (opt != 0) c = identity_code(s.atom_count);
  }
  if (s.atom_count >= first_new) {
    e.displayf("(A,I4,A,I4)", {"Atoms generated:", first_new, " -", s.atom_count});
    e.editing.generated_from = first_new;
    e.editing.generated_to = s.atom_count;
  }
}

// OGCF: the full listing of the group.
void list_group_full(Engine& e) {
  Structure& s = e.current();
  e.display("  Nr   Name       Code      Triclinic coordinates        Free coordinates");
  for (size_t i = 0; i < e.group_codes.size(); ++i) {
    ResolvedCode r;
    if (!decode_code(e, e.group_codes[i], r)) return;
    const Atom& a = s.atom(r.parts.atom);
    const Vec3 p = code_position(s, r.parts);
    const Vec3 v = view_frame(s, p);
    const std::string code = format_code(r.code, 12);
    e.displayf("(I4,2X,2A4,3A4,3F8.5,3X,3F8.3)",
               {static_cast<int32_t>(i + 1), to_string(a.name), to_string(a.ext), code.substr(0, 4),
                code.substr(4, 4), code.substr(8, 4), p[0], p[1], p[2], v[0], v[1], v[2]});
    if (e.poll_interrupt() == kInterruptCode) return;
  }
}

// FGC: the colour number of every group atom.
void colour_group(Engine& e) {
  int32_t colour = 0;
  if (!read_or_stop(e, kColour, colour)) return;
  if (colour < 0 || colour > kStyleBlocks) {
    e.fail(Routine::GC01, 250, kMsgParams);
    return;
  }
  Structure& s = e.current();
  for (int32_t c : e.group_codes) {
    const int32_t n = code_atom(c);
    if (n >= 1 && n <= s.atom_count) s.atom(n).colour = colour;
  }
}

// AGCC: shifted copies of the group's codes go into the code list.
void shift_group_codes(Engine& e) {
  int32_t shift = 555, opt = 0;
  if (!read_or_stop(e, kShift, shift, opt)) return;
  if (shift < 0 || shift > 999) {
    e.fail(Routine::GC01, 300, kMsgParams);
    return;
  }
  const int32_t d[3] = {shift / 100 - 5, shift / 10 % 10 - 5, shift % 10 - 5};
  Structure& s = e.current();
  for (int32_t& c : e.group_codes) {
    ResolvedCode r;
    if (!decode_code(e, c, r)) return;
    CodeParts p = r.parts;
    for (int i = 0; i < 3; ++i) {
      p.digit[i] += d[i];
      if (p.digit[i] < 0 || p.digit[i] > 9) {
        e.display("ZVGC010318 - Would generate invalid code.");
        e.abort_silently();
        return;
      }
    }
    const int32_t shifted = make_code(p);
    const auto first = s.codes.begin() + static_cast<std::ptrdiff_t>(first_of_set(s));
    if (std::find(first, s.codes.end(), shifted) == s.codes.end()) {
      if (static_cast<int32_t>(s.codes.size()) >= kMaxCodes) {
        e.fail(Routine::GC01, 330, kMsgCodesFull);
        return;
      }
      s.codes.push_back(shifted);
    }
    if (opt != 0) c = shifted;
  }
}

// CTGC: the group := the entries of the current set whose atoms lie in from..to.
void set_group_from_atoms(Engine& e) {
  Structure& s = e.current();
  const std::string prompt =
      "from [" + fmt("(I2)", {e.settings.spst}) + "], to [" + fmt("(I4)", {s.atom_count}) + "]? $";
  int32_t from = e.settings.spst, typed_to = s.atom_count;
  if (!read_or_stop(e, Params{kAtomRange.types, prompt}, from, typed_to)) return;
  const int32_t to = typed_to == 0 ? from : typed_to;
  e.group_codes.clear();
  for (size_t i = first_of_set(s); i < s.codes.size(); ++i) {
    const int32_t n = code_atom(s.codes[i]);
    if (n < from || n > to) continue;
    if (e.group_codes.size() >= static_cast<size_t>(kMaxGroupCodes)) {
      e.display("ZVGC010355 - Group list for codes full.");
      return;
    }
    e.group_codes.push_back(s.codes[i]);
  }
}

// EGCP: the atoms of the group are deleted, highest number first.
void delete_group_atoms(Engine& e) {
  if (!read_or_stop(e, kAnswer)) return;
  Structure& s = e.current();
  std::vector<int32_t> atoms;
  for (int32_t c : e.group_codes) {
    const int32_t n = code_atom(c);
    if (n >= 1 && n <= s.atom_count) atoms.push_back(n);
  }
  std::sort(atoms.begin(), atoms.end(), std::greater<>());
  atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
  for (int32_t n : atoms) {
    delete_atoms(s, n, n);
    follow_deleted_atoms(e.current_drawing().group_list, n, n);
  }
  e.group_codes.clear();
}

// AGCT: c1, c2 and what is bonded onward from c2.
void set_group_along_bonds(Engine& e) {
  std::array<int32_t, 2> typed{0, 0};
  const int n = read_params(e, kTwoCodes, typed);
  if (read_failed(e, n)) return;
  for (int i = 0; i < 2; ++i)
    if (i >= n || typed[static_cast<size_t>(i)] == 0)
      typed[static_cast<size_t>(i)] = group_code(e, i + 1);
  if (typed[0] == 0 || typed[1] == 0) {
    e.fail(Routine::GC01, 400, kMsgParams);
    return;
  }
  ResolvedCode c1, c2;
  if (!decode_code(e, typed[0], c1) || !decode_code(e, typed[1], c2)) return;
  Structure& s = e.current();
  refresh_positions(s);
  const FollowedBonds f =
      follow_bonds(s, e.current_drawing(), c1.code, c2.code, static_cast<size_t>(kMaxGroupCodes));
  s.frame_positions_valid = static_cast<int32_t>(s.codes.size());
  e.group_codes = f.group;
  if (f.met_start) {
    e.display("Warning! Starting atom met.");
    e.abort_silently();
  }
}

constexpr CommandRow kRows[] = {
    {"LGC", 3001, enter_group_codes, 1, {kCodes, "the group of codes := the codes typed"}},
    {"AGC", 3002, enter_group_codes, 0, {kCodes, "append codes to the group"}},
    {"OGC", 3003, list_group, After::kEndCheck, {"", "", "list the group of codes"}},
    {"M", 3004, pick_new_group, After::kEndCheck, {"", "", "pick a new group with the pointer"}},
    {"AGCM", 3005, pick_into_group, After::kEndCheck, {"", "", "pick atoms into the group"}},
    {"MA", 3005, pick_into_group, After::kEndCheck, {"", "", "pick atoms into the group"}},
    {"DGCC",
     3006,
     delete_group_entries,
     After::kEndCheck,
     {"", "", "delete the group's codes from the code list"}},
    {"SPGC",
     3008,
     place_point_at_group_centre,
     {kWeights, "point register := centre of the group"}},
    {"LGCC",
     3009,
     set_codes_from_group,
     After::kEndCheck,
     {"", "", "the current set := the group"}},
    {"AGCA", 3010, make_atoms_from_group, {kOption, "new atoms at the group's codes"}},
    {"OGCF", 3011, list_group_full, After::kEndCheck, {"", "", "full listing of the group"}},
    {"FGC", 3012, colour_group, {kColour, "colour number of the group's atoms"}},
    {"AGCC", 3014, shift_group_codes, {kShift, "shifted copies of the group's codes"}},
    {"CTGC",
     3015,
     set_group_from_atoms,
     {kAtomRange, "the group := the entries of atoms from..to"}},
    {"EGCP", 3016, delete_group_atoms, {"", "", "delete the atoms of the group"}},
    {"AGCT", 3017, set_group_along_bonds, {kTwoCodes, "the group := c1, c2 and bonded onward"}},
};

}  // namespace

extern const ModuleRows kGroupModule{30, kRows};

}  // namespace latix
