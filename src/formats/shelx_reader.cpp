// SHELX instruction lines.
#include "formats/shelx_reader.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace latix::shelx {

namespace {

// The line end is not among these because split_lines has already cut there. Carriage return is,
// so files with CR LF line ends need no special handling.
bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Words are separated by blanks alone; a "!" starts a comment only at the beginning of a word, so
// "C1!x" remains one word.
std::vector<std::string> words_of(std::string_view l) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < l.size()) {
    while (i < l.size() && blank(l[i])) ++i;
    if (i >= l.size() || l[i] == '!') break;  // a comment runs to the end of the line
    size_t j = i;
    while (j < l.size() && !blank(l[j])) ++j;
    w.emplace_back(l.substr(i, j - i));
    i = j;
  }
  return w;
}

// The 72 instructions that are read past, and some that later versions of the refinement
// program added.
constexpr std::array<std::string_view, 72> kSkipped = {
    "ACTA", "AFIX", "AFLS", "ANIS", "ATOM", "BASF", "BIND", "BLOC", "BOND", "CHIV", "CONF", "CONN",
    "DAMP", "DELU", "DFIX", "DISP", "EADP", "EQIV", "EXTI", "EXYZ", "FEND", "FLAT", "FMAP", "FRAG",
    "FREE", "GRID", "HFIX", "HKLF", "ISOR", "L.S.", "LAUE", "LIST", "MERG", "MOLE", "MORE", "MPLA",
    "OMIT", "PART", "PLAN", "REM",  "RESI", "RTAB", "SADI", "SAME", "SFAC", "SHEL", "SIMU", "SIZE",
    "SPEC", "SUMP", "TEMP", "TIME", "TWIN", "UNIT", "VFIL", "VOID", "WGHT", "ZERR", "ABSC", "FACE",
    "$H",   "BUMP", "CGLS", "DEFS", "EMPI", "HOPE", "LAMI", "MOVE", "SKIP", "SLIM", "SWAT", "WPDB"};
constexpr std::array<std::string_view, 14> kLaterSkipped = {"RIGU", "DANG", "HTAB", "ABIN", "NEUT",
                                                            "BEDE", "LONE", "STIR", "SPIN", "TWST",
                                                            "XNPD", "NCSY", "ANSC", "ANSR"};

}  // namespace

// Joins continued lines into one Line, which keeps the number and text of its first line.
// `binary_line` is 0 on a full reading; otherwise it is the number of the line with a control
// character, and only the lines before it are returned.
std::vector<Line> split_lines(std::string_view text, int& binary_line) {
  std::vector<Line> out;
  binary_line = 0;
  size_t pos = 0;
  int number = 0;
  bool continued = false;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    for (unsigned char c : l)
      if ((c < 0x20 && !blank(static_cast<char>(c))) || c == 0x7f) {
        binary_line = number;
        return out;
      }
    while (!l.empty() && blank(l.back())) l.remove_suffix(1);
    std::vector<std::string> w = words_of(l);
    // The sign must be a separate word, so "0.05=" does not continue. A comment after it does no
    // harm, as words_of has dropped it.
    const bool more = !w.empty() && w.back() == "=";
    if (more) w.pop_back();
    // Continuation words are added whether or not the line starts with a blank. An empty line adds
    // nothing and ends the continuation.
    if (continued && !out.empty()) {
      for (std::string& x : w) out.back().words.push_back(std::move(x));
    } else {
      Line line;
      // The text keeps what the words lose: the spacing and anything after "!", which matters for
      // a title.
      line.text = std::string(l);
      line.number = number;
      if (!w.empty() && !blank(l.empty() ? ' ' : l[0])) {
        // The keyword is cut to four characters and put in upper case, which skipped_instruction
        // relies on. For an atom line it is the start of the atom's name, and `words` begins after
        // it.
        std::string k = w[0].substr(0, 4);
        for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        line.keyword = k;
        line.words.assign(w.begin() + 1, w.end());
      } else {
        line.words = std::move(w);  // a line starting with a blank has no instruction
      }
      out.push_back(std::move(line));
    }
    // A title or remark ends at its line; everything else may go on after "=".
    const std::string& k = out.back().keyword;
    continued = more && k != "TITL" && k != "REM";
  }
  return out;
}

// Compares exactly, so the caller passes an upper-case keyword of at most four characters. The
// SHELX writer uses this too, to keep atom names clear of instructions.
bool skipped_instruction(std::string_view keyword) {
  for (std::string_view k : kSkipped)
    if (k == keyword) return true;
  for (std::string_view k : kLaterSkipped)
    if (k == keyword) return true;
  return false;
}

std::optional<double> number(std::string_view w) {
  // std::from_chars takes a minus sign but no plus sign.
  if (!w.empty() && w[0] == '+') w.remove_prefix(1);
  if (w.empty()) return std::nullopt;
  double d = 0;
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), d);
  // The whole word must be a number, so "0.5(2)" gives no value; neither do out-of-range numbers
  // nor "inf" and "nan", which from_chars itself accepts.
  if (ec != std::errc() || p != w.data() + w.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

double resolve(double v, const std::vector<double>& fv, bool& bad) {
  bad = false;
  const double a = std::fabs(v);
  if (a < 5) return v;
  // A fixed value is stored with 10 added to its size: 10.5 gives 0.5 and -10.5 gives -0.5.
  if (a < 15) return v > 0 ? a - 10 : -(a - 10);
  // The tens name the free variable, counted from 1. If the second is 0.7, then 21 gives 0.7 and
  // -21 gives 1 - 0.7 = 0.3. With only two variables, 31 sets `bad` and comes back unchanged.
  const double m = std::trunc(a / 10);
  if (m > static_cast<double>(fv.size())) {
    bad = true;
    return v;
  }
  const double p = a - 10 * m;
  const double f = fv[static_cast<size_t>(m) - 1];
  return v > 0 ? p * f : (1 - f) * p;
}

// The SFAC entry decides when the number is in range and the entry starts with a letter; otherwise
// the name does, so "Cl2" gives "Cl" and "C1" gives "C". The case of the letters is left as found.
std::string element(std::string_view name, int sfac, const std::vector<std::string>& sfac_list) {
  if (sfac >= 1 && static_cast<size_t>(sfac) <= sfac_list.size()) {
    std::string e;
    for (char c : sfac_list[static_cast<size_t>(sfac) - 1]) {
      if (!letter(c) || e.size() == 2) break;
      e += c;
    }
    if (!e.empty()) return e;
  }
  std::string e;
  if (!name.empty()) e += name[0];
  if (name.size() >= 2 && letter(name[0]) && letter(name[1])) e += name[1];
  return e;
}

}  // namespace latix::shelx
