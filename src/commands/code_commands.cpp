// Module 3: direct editing of the code list (ACI, SCI, EN, ACIM, DCN, DCS, ACT, ACIZ), and the
// decoder and generator glue shared by the commands that take atom codes.
#include <algorithm>
#include <unordered_set>

#include "commands/handlers.h"
#include "commands/model_commands.h"
#include "commands/module_rows.h"
#include "commands/params.h"
#include "commands/read_helpers.h"
#include "engine/engine.h"

namespace latix {

// On a bad code the message is printed here and the command aborted, so a caller only has to
// return when it gets false. `out` is overwritten in either case; its code and parts are meant for
// use only after true.
bool decode_code(Engine& e, int32_t typed, ResolvedCode& out) {
  out = resolve_code(e.current(), typed);
  switch (out.problem) {
    case CodeProblem::kNone: return true;
    case CodeProblem::kAtom:
      e.displayf("(A,I10)", {"ZVDEK0061 - Illegal atom number:", out.bad_value});
      break;
    case CodeProblem::kOperation:
      e.display("ZVDEK0088 - Illegal code (no. of symmetry):" + format_code(out.bad_value));
      break;
  }
  e.abort_silently();
  return false;
}

// `mode` is a set of bits whose steps run in a fixed order: fetch and split a code, then position,
// view, Cartesian, encode. With neither fetch bit set, the atom, digits and operation already in
// `d` are the input.
bool decode(Engine& e, DecoderSlots& d, int mode, int slot, int32_t list_index) {
  Structure& s = e.current();
  // Slots count from 1 and are clamped rather than refused: slot 0 uses index 0, slot 7 uses index
  // 4.
  const size_t j = static_cast<size_t>(std::clamp(slot, 1, 5) - 1);
  // A failure leaves atom 1 with digits 5,5,5 and operation 1 in the slots, so a caller that goes
  // on still finds a well-formed code. Position, view and Cartesian keep their earlier values.
  auto fail = [&d, j] {
    d.atom = 1;
    d.digit = {5, 5, 5};
    d.op = 1;
    d.code[j] = identity_code(1);
    return false;
  };
  // The list entry wins when both fetch bits are set. It is copied as stored, while a typed code
  // must first pass through decode_code.
  if ((mode & kDecodeListEntry) != 0) {
    if (list_index < 1 || list_index > static_cast<int32_t>(s.codes.size())) {
      e.displayf("(A,I10)", {"ZVDEK0061 - Illegal atom number:", list_index});
      e.abort_silently();
      return fail();
    }
    d.code[j] = s.codes[static_cast<size_t>(list_index - 1)];
  } else if ((mode & kDecodeTyped) != 0) {
    ResolvedCode r;
    if (!decode_code(e, d.code[j], r)) return fail();
    d.code[j] = r.code;
  }
  if ((mode & (kDecodeListEntry | kDecodeTyped)) != 0) {
    const CodeParts p = split_code(d.code[j]);
    d.atom = p.atom;
    d.digit = {p.digit[0], p.digit[1], p.digit[2]};
    d.op = p.op;
  }
  CodeParts p;
  p.atom = d.atom;
  for (size_t i = 0; i < 3; ++i) p.digit[i] = d.digit[i];
  p.op = d.op;
  if ((mode & kDecodePosition) != 0) d.position[j] = code_position(s, p);
  // View and Cartesian read the position of this slot, so the position bit must be set in the same
  // call or an earlier call must have filled the slot.
  if ((mode & kDecodeView) != 0) d.view = view_frame(s, d.position[j]);
  if ((mode & kDecodeCartesian) != 0) d.cartesian = cartesian(s, d.position[j]);
  if ((mode & kDecodeEncode) != 0) d.code[j] = make_code(p);
  return true;
}

// `n` counts from 1; a number outside the stored group codes gives 0 instead of an error.
int32_t group_code(const Engine& e, int n) {
  if (n < 1 || n > static_cast<int>(e.group_codes.size())) return 0;
  return e.group_codes[static_cast<size_t>(n - 1)];
}

// Both hooks hold a reference to the engine, so they must not outlive it.
GeneratorHooks generator_hooks(Engine& e) {
  GeneratorHooks h;
  h.line = [&e](const std::string& line) { e.display(line); };
  h.interrupted = [&e] { return e.poll_interrupt() == kInterruptCode; };
  return h;
}

// Zero means success. A negative error ends the command without a message from here, a positive
// one is reported as a message number together with its line; both return false.
bool report_generation(Engine& e, const GenerateResult& r) {
  if (r.error == 0) return true;
  if (r.error < 0) {
    e.abort_silently();
  } else {
    e.fail(Routine::ADD, r.error_line, r.error);
  }
  return false;
}

GenerateRequest generator_request(const Engine& e) {
  GenerateRequest r;
  r.glp_mode = e.settings.glp_mode;
  r.glp_tolerance = e.settings.glp_tol;
  r.announce = e.settings.ao != 0;
  return r;
}

GenerateRequest sphere_request(const Engine& e, const Structure& s, const Vec3& centre,
                               int32_t from, int32_t to, float dmin, float dmax) {
  return sphere_around(generator_request(e), s, centre, from, to, dmin, dmax);
}

namespace {

constexpr Params kCodePair{"2CE", "c1 <,c2>?$"};
constexpr Params kCodeList{"72CE", "codes?$"};
constexpr Params kEntryRange{"2IE", "n1 <,n2>?$"};
constexpr Params kSymbolRange{"A2IE", "symbol <,n1,n2>?$"};
constexpr Params kTranslation{"5IE", "from,to,ta,tb,tc?$"};

// Codes already in the list from the first code of the set.
std::unordered_set<int32_t> codes_of_set(const Structure& s) {
  std::unordered_set<int32_t> set;
  // The start of the set counts from 1, and values below 1 are taken as 1. Codes in front of the
  // set are left out, so the same code may be added again in a later set.
  for (size_t i = static_cast<size_t>(std::max(s.first_code_of_set, 1) - 1); i < s.codes.size();
       ++i)
    set.insert(s.codes[i]);
  return set;
}

// Appends every code whose five parts lie between those of c1 and c2; with `alternate` the
// atom is that of c1 when t1 + t2 + t3 is odd and that of c2 otherwise. False when the list
// filled up.
bool add_code_range(Structure& s, const CodeParts& a, const CodeParts& b, bool alternate,
                    std::unordered_set<int32_t>& present) {
  // When alternating, the atom loop runs just once and the digit sum picks the atom. Otherwise a
  // range whose start exceeds its end in one of the parts adds nothing and still returns true.
  const int32_t n_from = alternate ? 0 : a.atom, n_to = alternate ? 0 : b.atom;
  for (int32_t n = n_from; n <= n_to; ++n)
    for (int32_t d1 = a.digit[0]; d1 <= b.digit[0]; ++d1)
      for (int32_t d2 = a.digit[1]; d2 <= b.digit[1]; ++d2)
        for (int32_t d3 = a.digit[2]; d3 <= b.digit[2]; ++d3)
          for (int32_t k = a.op; k <= b.op; ++k) {
            int32_t atom = n;
            // Digit 5 means no translation, hence the 15. Digits 6,5,5 give 1, odd, so the atom of
            // c1; 5,5,5 give 0, so that of c2. Digits 4,5,5 give -1, whose remainder is -1, which
            // is why the test is against 0 and not 1.
            if (alternate) atom = ((d1 + d2 + d3 - 15) % 2 != 0) ? a.atom : b.atom;
            int32_t code = make_code(atom, d1, d2, d3, k);
            // Repeats are skipped before the limit is tested, so a full list still accepts a range
            // it already holds. Codes appended before the limit is hit stay in the list.
            if (present.count(code) != 0) continue;
            if (static_cast<int32_t>(s.codes.size()) >= kMaxCodes) return false;
            s.codes.push_back(code);
            present.insert(code);
          }
  return true;
}

// Reads "c1 <,c2>" (c2 defaults to c1); the number of codes given, 0 when the command failed.
int read_code_pair(Engine& e, int32_t& c1, int32_t& c2) {
  int32_t typed_c1 = 0, typed_c2 = 0;
  const int n = read_params(e, kCodePair, typed_c1, typed_c2);
  if (read_failed(e, n)) return 0;
  if (n < 1) {
    e.fail(Routine::ASCI, 43, kMsgParams);
    return 0;
  }
  c1 = typed_c1;
  c2 = n >= 2 ? typed_c2 : c1;
  return n;
}

// ACI, ACIZ (alternate 1).
void add_codes(Engine& e, int32_t alternate) {
  Structure& s = e.current();
  int32_t c1 = 0, c2 = 0;
  int n = read_code_pair(e, c1, c2);
  if (n == 0) return;
  if (c1 == 0) c1 = group_code(e, 1);
  // A zero stands for a stored group code. A single 0 adds group code 1 alone, whereas 0,0 runs
  // from group code 1 to group code 2.
  if (c2 == 0) c2 = n >= 2 ? group_code(e, 2) : c1;
  ResolvedCode a, b;
  if (!decode_code(e, c1, a) || !decode_code(e, c2, b)) return;
  auto present = codes_of_set(s);
  if (!add_code_range(s, a.parts, b.parts, alternate != 0, present))
    e.fail(Routine::ASCI, alternate != 0 ? 290 : 78, kMsgCodesFull);
}

void subtract_codes(Engine& e) {
  Structure& s = e.current();
  int32_t c1 = 0, c2 = 0;
  if (read_code_pair(e, c1, c2) == 0) return;
  ResolvedCode a, b;
  if (!decode_code(e, c1, a) || !decode_code(e, c2, b)) return;
  // The five parts are tested separately, so the range is a box and not an interval of code
  // numbers: from digits 5,5,5 to 6,6,5 the code with 5,6,5 goes, but 5,5,6 stays.
  auto inside = [&](int32_t code) {
    CodeParts p = split_code(code);
    if (p.atom < a.parts.atom || p.atom > b.parts.atom || p.op < a.parts.op || p.op > b.parts.op)
      return false;
    for (int i = 0; i < 3; ++i)
      if (p.digit[i] < a.parts.digit[i] || p.digit[i] > b.parts.digit[i]) return false;
    return true;
  };
  s.codes.erase(std::remove_if(s.codes.begin(), s.codes.end(), inside), s.codes.end());
  // Erasing moves later entries to lower indices. The functions here that erase call this
  // afterwards; those that only append do not.
  s.invalidate_positions();
}

void add_code_list(Engine& e) {
  Structure& s = e.current();
  std::array<int32_t, 72> codes{};
  const int n = read_params(e, kCodeList, codes);
  if (read_failed(e, n)) return;
  if (n < 1) {
    e.fail(Routine::ASCI, 138, kMsgParams);
    return;
  }
  // The ACIM lines of a structure file follow each other: the index of the set that the first
  // builds serves the others.
  CodeSetIndex& index = e.code_index;
  const int32_t first = s.first_code_of_set;
  if (!(index.stamp == e.index_stamp(static_cast<int64_t>(s.codes.size()), first, true)))
    index.build(s);
  std::unordered_set<int32_t>& present = index.codes;
  // The destructor stamps the index on every way out, including an error after some codes were
  // added. It reads the list size at that moment, so the stamp matches the index that was extended
  // along with the list.
  struct Restamp {
    Engine& e;
    const Structure& s;
    CodeSetIndex& index;
    int32_t first;
    ~Restamp() { index.stamp = e.index_stamp(static_cast<int64_t>(s.codes.size()), first, false); }
  } restamp{e, s, index, first};
  for (int i = 0; i < n; ++i) {
    int32_t typed = codes[static_cast<size_t>(i)];
    // A positive code followed by a negative one is a range: A,-B,C adds A to B and then C alone.
    // The extra step of `i` below skips the upper end.
    if (i + 1 < n && codes[static_cast<size_t>(i + 1)] < 0 && typed > 0) {
      ResolvedCode a, b;
      if (!decode_code(e, typed, a) ||
          !decode_code(e, negated(codes[static_cast<size_t>(i + 1)]), b))
        return;
      if (!add_code_range(s, a.parts, b.parts, false, present)) {
        e.fail(Routine::ASCI, 163, kMsgCodesFull);
        return;
      }
      ++i;
      continue;
    }
    ResolvedCode a;
    if (!decode_code(e, typed, a)) return;
    if (present.count(a.code) != 0) continue;
    if (static_cast<int32_t>(s.codes.size()) >= kMaxCodes) {
      e.fail(Routine::ASCI, 163, kMsgCodesFull);
      return;
    }
    s.codes.push_back(a.code);
    present.insert(a.code);
  }
}

void erase_entries(Engine& e) {
  Structure& s = e.current();
  int32_t n1 = 0, typed_n2 = 0;
  const int n = read_params(e, kEntryRange, n1, typed_n2);
  if (read_failed(e, n)) return;
  int32_t n2 = n >= 2 ? typed_n2 : n1;
  const int32_t count = static_cast<int32_t>(s.codes.size());
  // The end is clipped before the check: with 10 entries, 2,99 erases 2 to 10, while 11,99 becomes
  // 11,10 and fails, as does any range on an empty list.
  if (n2 > count) n2 = count;
  if (n < 1 || n1 < 1 || n2 < n1) {
    e.fail(Routine::ASCI, 114, kMsgParams);
    return;
  }
  s.codes.erase(s.codes.begin() + n1 - 1, s.codes.begin() + n2);
  s.invalidate_positions();
}

// DCN, DCS (by_symbol 1).
void delete_codes_of_atoms(Engine& e, int32_t by_symbol) {
  Structure& s = e.current();
  Text4 typed_symbol = text4("");
  int32_t n1 = 1, n2 = s.atom_count;
  int n;
  if (by_symbol != 0) {
    n = read_params(e, kSymbolRange, typed_symbol, n1, n2);
  } else {
    n1 = 0;
    n = read_params(e, kEntryRange, n1, n2);
    if (n == 1) n2 = n1;
  }
  if (read_failed(e, n)) return;
  // Swapping must come before clipping: with 10 atoms, 20,3 becomes 3,20 and then 3,10. A range
  // wholly above the last atom, such as 12,15, matches nothing and raises no error.
  if (n1 > n2) std::swap(n1, n2);
  if (n2 > s.atom_count) n2 = s.atom_count;
  if (n1 < 1 || (by_symbol == 0 && n < 1)) {
    e.fail(Routine::ASCI, 189, kMsgParams);
    return;
  }
  const Text4 symbol = upper(typed_symbol);
  auto doomed = [&](int32_t code) {
    int32_t atom = code_atom(code);
    if (atom < n1 || atom > n2) return false;
    // The range test above has already kept the atom number within 1 to the atom count, so this
    // lookup stays inside the atom table.
    return by_symbol == 0 || s.atom(atom).type == symbol;
  };
  s.codes.erase(std::remove_if(s.codes.begin(), s.codes.end(), doomed), s.codes.end());
  s.invalidate_positions();
}

void translate_codes(Engine& e) {
  Structure& s = e.current();
  int32_t from = e.settings.spst, to = s.atom_count;
  std::array<int32_t, 3> shift{0, 0, 0};
  if (!read_or_stop(e, kTranslation, from, to, shift)) return;
  if (from < 1 || to < from || to > s.atom_count) {
    e.fail(Routine::ASCI, 227, kMsgParams);
    return;
  }
  auto present = codes_of_set(s);
  // The count is fixed before the loop because copies are appended to the same list; otherwise
  // they would be translated again.
  const size_t count = s.codes.size();
  bool overflow = false;
  for (size_t i = 0; i < count; ++i) {
    CodeParts p = split_code(s.codes[i]);
    if (p.atom < from || p.atom > to) continue;
    bool out = false;
    for (int j = 0; j < 3; ++j) {
      // A digit must stay within 0 to 9: 7 shifted by 2 gives 9, but by 3 the whole code is
      // skipped. The sum is 64-bit so that a huge typed shift cannot overflow.
      const int64_t d = int64_t{p.digit[j]} + shift[static_cast<size_t>(j)];
      if (d < 0 || d > 9)
        out = true;
      else
        p.digit[j] = static_cast<int32_t>(d);
    }
    if (out) {
      overflow = true;
      continue;
    }
    int32_t code = make_code(p);
    if (present.count(code) != 0) continue;
    if (static_cast<int32_t>(s.codes.size()) >= kMaxCodes) {
      e.fail(Routine::ASCI, 254, kMsgCodesFull);
      return;
    }
    s.codes.push_back(code);
    present.insert(code);
  }
  if (overflow) e.display("ZVASCI0780 - Overflows ignored.");
}

}  // namespace

namespace {

// The number after a shared handler is its second argument: ACI and ACIZ both run add_codes, with
// 0 and 1.
constexpr CommandRow kRows[] = {
    {"ACI", 301, add_codes, 0, {kCodePair, "add codes c1 (to c2) to the code list"}},
    {"SCI", 302, subtract_codes, {kCodePair, "remove codes c1 (to c2) from the code list"}},
    {"EN", 303, erase_entries, {kEntryRange, "erase entries n1 to n2 of the code list"}},
    {"ACIM", 304, add_code_list, {kCodeList, "add a list of codes"}},
    {"DCN", 305, delete_codes_of_atoms, 0, {kEntryRange, "delete the codes of atoms n1 to n2"}},
    {"DCS", 306, delete_codes_of_atoms, 1, {kSymbolRange, "delete the codes of atoms of a symbol"}},
    {"ACT", 307, translate_codes, {kTranslation, "translate the codes of entries from..to"}},
    {"ACIZ", 308, add_codes, 1, {kCodePair, "add codes c1 (to c2), alternating"}},
};

}  // namespace

// Without `extern` a namespace-level constant is local to its source file, and the command table
// could not link to it.
extern const ModuleRows kCodeListModule{3, kRows};

}  // namespace latix
