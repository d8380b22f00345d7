// Atom codes: n*200000 + (t1+5)*20000 + (t2+5)*2000 + (t3+5)*200 + k. Their typed and printed
// mixed-radix form, their parts, and the position a code names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/structure.h"

namespace latix {

inline constexpr int32_t kCodeAtomFactor = 200000;

// The parts of a code: atom number, translation digits (0..9, translation = digit - 5) and
// operation number.
struct CodeParts {
  int32_t atom = 0;
  int32_t digit[3] = {5, 5, 5};
  int32_t op = 1;
};

constexpr int32_t make_code(int32_t atom, int32_t d1, int32_t d2, int32_t d3, int32_t op) {
  return atom * kCodeAtomFactor + d1 * 20000 + d2 * 2000 + d3 * 200 + op;
}
inline int32_t make_code(const CodeParts& p) {
  return make_code(p.atom, p.digit[0], p.digit[1], p.digit[2], p.op);
}
constexpr int32_t identity_code(int32_t atom) {
  return make_code(atom, 5, 5, 5, 1);
}
constexpr int32_t code_atom(int32_t code) {
  return code / kCodeAtomFactor;
}
CodeParts split_code(int32_t code);

// Reads the typed form at `pos` (an optional "-", then the run of "0123456789ABCDEFGHIJ",
// lower case accepted): one to four characters are a plain decimal number, six or more a code
// whose second-to-last character is a base-20 digit. `pos` ends behind the run; on failure it
// stands on the offending character (or behind a five-character run).
std::optional<int32_t> parse_code_text(std::string_view text, size_t& pos);

// The printed form without padding: mixed radix above 100000, plain decimal otherwise.
std::string code_text(int32_t code);
// The printed form right-aligned in `width` columns (10 unless stated).
std::string format_code(int32_t code, int width = 10);

// Position named by the parts: W_k x_n + t_k + (d - 5).
Vec3 code_position(const Structure& s, const CodeParts& p);
inline Vec3 code_position(const Structure& s, int32_t code) {
  return code_position(s, split_code(code));
}
// Cartesian coordinates M x and the view-frame coordinates V (x - view centre).
Vec3 cartesian(const Structure& s, const Vec3& frac);
Vec3 view_frame(const Structure& s, const Vec3& frac);

// What a typed code value names: -i is code-list entry i, 1..9999 the identity copy of that
// atom, a larger value a code.
enum class CodeProblem { kNone, kAtom, kOperation };
struct ResolvedCode {
  CodeProblem problem = CodeProblem::kNone;
  int32_t bad_value = 0;  // the atom number or the code that was refused
  int32_t code = 0;
  CodeParts parts;
};
ResolvedCode resolve_code(const Structure& s, int32_t typed);

// Recomputes the cached fractional positions of the entries behind `positions valid`.
void refresh_positions(Structure& s);

// Label of an atom as printed: Name and ext side by side (eight characters).
inline std::string atom_label(const Atom& a) {
  return to_string(a.name) + to_string(a.ext);
}

}  // namespace latix
