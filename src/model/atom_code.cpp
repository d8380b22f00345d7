/*
 * Converts packed atom codes to and from text and turns them into places in the structure. Typed
 * text becomes a number in parse_code_text, resolve_code turns that number into a checked code
 * with its parts, and code_position places the parts in fractional coordinates, from where
 * cartesian or view_frame take them further. refresh_positions does the same placement for the
 * whole code list and caches it in the structure.
 */
#include "model/atom_code.h"

#include <cstdlib>

namespace latix {

namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJ";

int digit_value(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  size_t i = kDigits.find(c);
  return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

}  // namespace

CodeParts split_code(int32_t code) {
  // Each remainder strips the larger units. For 311001 the atom is 1 and the rest 111001, which
  // gives the digits 5, 5, 5 and operation 1: atom 1 where it stands.
  CodeParts p;
  p.atom = code / kCodeAtomFactor;
  int32_t rest = code % kCodeAtomFactor;
  p.digit[0] = rest / 20000;
  p.digit[1] = rest % 20000 / 2000;
  p.digit[2] = rest % 2000 / 200;
  p.op = rest % 200;
  return p;
}

std::optional<int32_t> parse_code_text(std::string_view text, size_t& pos) {
  bool negative = false;
  if (pos < text.size() && text[pos] == '-') {
    negative = true;
    ++pos;
  }
  const size_t start = pos;
  while (pos < text.size() && digit_value(text[pos]) >= 0) ++pos;
  const size_t length = pos - start;
  // A code with atom 1 or higher is at least 200000 and takes six characters or more, so five
  // characters fit neither form.
  if (length == 0 || length == 5) return std::nullopt;
  int64_t value = 0;
  for (size_t i = start; i < pos; ++i) {
    int d = digit_value(text[i]);
    // Only the second-to-last place counts in twenties: "155501" runs 1555, then 1555 * 20 + 0 =
    // 31100, then 31100 * 10 + 1 = 311001.
    bool base20 = length >= 6 && i == pos - 2;
    if (d >= (base20 ? 20 : 10)) {
      pos = i;
      return std::nullopt;
    }
    value = value * (base20 ? 20 : 10) + d;
    // Tested after each digit, so the 64-bit value cannot overflow however long the run is.
    if (value > 2147483647) {
      pos = i;
      return std::nullopt;
    }
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::string code_text(int32_t code) {
  // Widened first, because the most negative 32-bit value has no positive counterpart in 32 bits.
  int64_t v = std::llabs(static_cast<int64_t>(code));
  std::string s;
  if (v > 100000) {
    s = std::to_string(v / 200);
    s += kDigits[static_cast<size_t>(v / 10 % 20)];
    s += static_cast<char>('0' + v % 10);
  } else {
    s = std::to_string(v);
  }
  return code < 0 ? "-" + s : s;
}

std::string format_code(int32_t code, int width) {
  std::string s = code_text(code);
  if (static_cast<int>(s.size()) >= width) return s;
  return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

Vec3 code_position(const Structure& s, const CodeParts& p) {
  // Entries that outlived their atom or operation are placed as well as they can be.
  const SymOp& op = p.op >= 1 && p.op <= kMaxSymOps ? s.op(p.op) : s.op(1);
  const Atom& atom = p.atom >= 1 && p.atom <= kMaxAtoms ? s.atom(p.atom) : s.atom(1);
  Vec3 x = op.apply(atom.position());
  for (int i = 0; i < 3; ++i) x[static_cast<size_t>(i)] += static_cast<float>(p.digit[i] - 5);
  return x;
}

Vec3 cartesian(const Structure& s, const Vec3& frac) {
  return s.basis * frac;
}

Vec3 view_frame(const Structure& s, const Vec3& frac) {
  Vec3 d{frac[0] - s.view_centre[0], frac[1] - s.view_centre[1], frac[2] - s.view_centre[2]};
  return s.view * d;
}

ResolvedCode resolve_code(const Structure& s, int32_t typed) {
  ResolvedCode r;
  int32_t code = typed;
  // Entries count from 1, so -1 is codes[0]. The fetched code then passes the same checks as a
  // typed one.
  if (typed < 0) {
    int32_t i = -typed;
    if (i < 1 || i > static_cast<int32_t>(s.codes.size())) {
      r.problem = CodeProblem::kAtom;
      r.bad_value = typed;
      return r;
    }
    code = s.codes[static_cast<size_t>(i - 1)];
  }
  if (code <= kMaxAtoms) {
    if (code < 1 || code > s.atom_count) {
      r.problem = CodeProblem::kAtom;
      r.bad_value = code;
      return r;
    }
    code = identity_code(code);
  }
  CodeParts p = split_code(code);
  if (p.op < 1 || p.op > s.op_count) {
    // A plain atom number always names the identity in slot 1.
    if (!(p.op == 1 && typed > 0 && typed <= kMaxAtoms)) {
      r.problem = CodeProblem::kOperation;
      r.bad_value = code;
      return r;
    }
  }
  if (p.atom < 1 || p.atom > s.atom_count) {
    r.problem = CodeProblem::kAtom;
    r.bad_value = p.atom;
    return r;
  }
  r.code = code;
  r.parts = p;
  return r;
}

void refresh_positions(Structure& s) {
  const int32_t count = static_cast<int32_t>(s.codes.size());
  if (s.code_positions.size() < s.codes.size()) s.code_positions.resize(s.codes.size());
  // Entries below positions_valid are kept as they are, so a change to their atoms or operations
  // shows only if that count was lowered beforehand.
  for (int32_t i = s.positions_valid < 0 ? 0 : s.positions_valid; i < count; ++i)
    s.code_positions[static_cast<size_t>(i)] = code_position(s, s.codes[static_cast<size_t>(i)]);
  s.positions_valid = count;
  s.invalidate_frame_positions();
}

}  // namespace latix
