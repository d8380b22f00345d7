// SHELX instruction files (.ins, .res) as lines: continuation lines joined, instructions
// recognised, atom lines split into their numbers, free-variable references resolved. No I/O.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace latix::shelx {

// One instruction after its continuation lines were joined.
struct Line {
  std::string text;                // the first physical line as written (for messages)
  std::string keyword;             // the first word upper-cased, at most four characters
  std::vector<std::string> words;  // every word after the first (continuations included)
  int number = 0;                  // number of the first physical line (1-based)
};

// Splits a file into instructions; "=" as the last word continues an instruction on the next
// line. `binary_line` receives the number of the first line holding a control character (a
// binary file), 0 when there is none; the lines from there on are not returned.
std::vector<Line> split_lines(std::string_view text, int& binary_line);

// The instructions that are recognised and skipped.
bool skipped_instruction(std::string_view keyword);

// A number of an instruction; empty when the word is not one.
std::optional<double> number(std::string_view word);

// A value of an atom line with its free-variable code: |v| < 5 as it is, 5 <= |v| < 15 fixed
// (|v| - 10, sign kept), |v| >= 15 the free variable m = trunc(|v| / 10) with p = |v| - 10 m:
// p fv(m) for v > 0, (1 - fv(m)) p for v < 0. `fv` holds fv(1), fv(2), ...; a reference beyond
// it leaves the value as it is and sets `bad`.
double resolve(double v, const std::vector<double>& fv, bool& bad);

// The element of an atom: the SFAC entry of its scattering-factor number when there is one,
// otherwise the first character of the name and the second when both are letters.
std::string element(std::string_view name, int sfac, const std::vector<std::string>& sfac_list);

}  // namespace latix::shelx
