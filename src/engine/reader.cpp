// The typed parameter reader: every command name and every parameter is read here, from the
// current line, with prompts in dialog mode, defaults kept for items not given, and the
// system's messages for malformed input.
#include <cstdint>
#include <limits>
#include <string>

#include "core/format.h"
#include "engine/engine.h"
#include "model/atom_code.h"

namespace latix {

namespace {

// peek() gives this when no column is left, so the scanners need no separate test for the end of
// the line.
constexpr char kEol = '\n';

// One letter of a type string with its repeat count: "9FE" gives {F, 9} and {E, 1}.
struct Letter {
  char c;
  int n;
};

enum class Between { kItem, kSkip, kEnd, kEof };
// kNotStarted is how the optional letters J and G say that no number stands here; the position is
// unchanged, so the next letter can take the text.
enum class ItemResult { kOk, kNotStarted, kError, kEof };

bool is_digit(char c, int radix) {
  if (c >= '0' && c <= '9') return true;
  return radix == 16 && c >= 'A' && c <= 'F';
}

}  // namespace

class ReaderImpl {
 public:
  ReaderImpl(Engine& e, std::span<Word> values, std::string_view type)
      : e_(e), r_(e.reader), values_(values), type_(type) {}

  int run(std::string_view prompt);

 private:
  Engine& e_;
  ReaderState& r_;
  std::span<Word> values_;
  std::string_view type_;
  std::vector<Letter> letters_;
  std::string error_message_;

  // `pos` counts the columns already consumed, so the next character is column pos + 1, at index
  // pos of the line.
  char peek() const {
    int col = r_.pos + 1;
    if (col > r_.last_col || col > kLineLength || col < 1) return kEol;
    return r_.line[static_cast<size_t>(col - 1)];
  }
  bool rest_blank() const {
    for (int col = r_.pos + 1; col <= r_.last_col; ++col)
      if (r_.line[static_cast<size_t>(col - 1)] != ' ') return false;
    return true;
  }
  bool next_line();  // false at end of file (after the end-of-file rule)
  bool parse_type();
  Between between(bool& separator);
  bool skip_comment();
  ItemResult read_integer(char letter, int32_t& out);
  ItemResult read_code(int32_t& out);
  ItemResult read_real(char letter, float& out);
  ItemResult read_number_part(float& out, bool& any, bool allow_slash);
  ItemResult read_text(char letter, int words, Word* out, int& count, bool& too_long);
  void error(const std::string& message);
  void after_error();
  bool end_letter(char c);
  // A type string may ask for more words than the caller's span holds; the surplus is read from
  // the line but not stored.
  void store_word(size_t index, Word w) {
    if (index < values_.size()) values_[index] = w;
  }
};

bool ReaderImpl::parse_type() {
  int rep = 0;
  for (char c : type_) {
    if (c >= '0' && c <= '9') {
      // The count stops growing at six digits, so a long run of digits cannot overflow it.
      if (rep < 100000) rep = rep * 10 + (c - '0');
      continue;
    }
    switch (c) {
      case 'I':
      case 'J':
      case 'Z':
      case 'F':
      case 'G':
      case 'C':
      case 'A':
      case 'B':
      case 'E':
      case 'S':
      case 'R':
        letters_.push_back({c, rep == 0 ? 1 : rep});
        rep = 0;
        break;
      default: return false;
    }
  }
  return true;
}

bool ReaderImpl::next_line() {
  std::string line;
  if (!e_.read_line(line)) return false;
  line.resize(kLineLength, ' ');
  r_.line = std::move(line);
  r_.pos = r_.first_col - 1;
  return true;
}

void ReaderImpl::error(const std::string& message) {
  e_.show_error_marker_only();
  e_.output_line(r_.msg_unit, message);
}

// After a number or text error: dialog mode drops the rest of the line, otherwise the rest of
// the command is skipped as an S call would.
void ReaderImpl::after_error() {
  if (r_.dialog) {
    r_.pos = r_.last_col;
    return;
  }
  while (true) {
    char c = peek();
    if (c == kEol) {
      r_.pos = r_.last_col;
      return;
    }
    ++r_.pos;
    if (c == ';' || c == '/') return;
  }
}

// Entered with the "(" still unread, so the first pass raises depth to 1. Parentheses nest,
// "(a(b)c)" ending at its last ")", and a comment may run over several lines. False means that the
// input ended inside it.
bool ReaderImpl::skip_comment() {
  int depth = 0;
  while (true) {
    char c = peek();
    if (c == kEol) {
      if (!next_line()) return false;
      continue;
    }
    ++r_.pos;
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return true;
  }
}

// Passes blanks, comments and continuations to reach the next item. `separator` belongs to the
// caller and lives across calls: the first comma after a value only separates, the second skips an
// item. In "1,,3" the second item thus keeps its default, and "1*3" reads the same way.
Between ReaderImpl::between(bool& separator) {
  while (true) {
    char c = peek();
    switch (c) {
      case kEol:
      case '!': r_.pos = r_.last_col; return Between::kEnd;
      case ' ': ++r_.pos; break;
      case ',':
        ++r_.pos;
        if (separator) return Between::kSkip;
        separator = true;
        break;
      case '*':
        ++r_.pos;
        separator = true;
        return Between::kSkip;
      case '/':
        if (r_.file_name) return Between::kItem;
        ++r_.pos;
        return Between::kEnd;
      case ';': ++r_.pos; return Between::kEnd;
      case '=':
        // Whatever follows "=" on this line is ignored; the search goes on in the next line.
        ++r_.pos;
        if (!next_line()) return Between::kEof;
        break;
      case '(':
        if (!skip_comment()) return Between::kEof;
        break;
      default: return Between::kItem;
    }
  }
}

ItemResult ReaderImpl::read_integer(char letter, int32_t& out) {
  int radix = letter == 'Z' ? 16 : 10;
  int start = r_.pos;
  char c = peek();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++r_.pos;
    c = peek();
  }
  if (!is_digit(c, radix)) {
    if (letter == 'J') {
      // Gives back a sign already taken, so that the next letter sees the text whole.
      r_.pos = start;
      return ItemResult::kNotStarted;
    }
    ++r_.pos;
    error(" Illegal character in integer number.");
    return ItemResult::kError;
  }
  int64_t v = 0;
  bool overflow = false;
  while (is_digit(c = peek(), radix)) {
    ++r_.pos;
    int digit = c <= '9' ? c - '0' : c - 'A' + 10;
    v = v * radix + digit;
    // The negative limit is one larger: -2147483648 is accepted, 2147483648 is not. Setting v back
    // to 0 keeps the 64-bit sum from overflowing while the remaining digits are still consumed.
    if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0)) {
      overflow = true;
      v = 0;
    }
  }
  if (overflow) {
    error(" Illegal character in integer number.");
    return ItemResult::kError;
  }
  out = static_cast<int32_t>(negative ? -v : v);
  return ItemResult::kOk;
}

// An atom code in its typed form (plain numbers of up to four digits, codes of six or more).
ItemResult ReaderImpl::read_code(int32_t& out) {
  // The view ends at last_col, so a code cannot run on into columns that are not read.
  std::string_view text(r_.line.data(), static_cast<size_t>(r_.last_col));
  size_t pos = static_cast<size_t>(r_.pos);
  std::optional<int32_t> v = parse_code_text(text, pos);
  if (!v) {
    r_.pos = static_cast<int>(pos) + 1;
    error(" Illegal character in integer number.");
    return ItemResult::kError;
  }
  r_.pos = static_cast<int>(pos);
  out = *v;
  return ItemResult::kOk;
}

// One number of the real syntax (sign, digits with one point, E exponent); `any` tells whether
// it started like a number.
ItemResult ReaderImpl::read_number_part(float& out, bool& any, bool allow_slash) {
  static const double kSmall[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  static const double kLarge[4] = {1e0, 1e10, 1e20, 1e30};
  char c = peek();
  bool negative = false;
  any = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++r_.pos;
    any = true;
  }
  // Digits gather in an integer while `shift` keeps track of the point: "12.5E2" gives mantissa
  // 125, shift -1 and exponent 2, hence 125 * 10 = 1250.
  int64_t mantissa = 0;
  int shift = 0;
  bool point = false;
  while (true) {
    c = peek();
    if (c >= '0' && c <= '9') {
      ++r_.pos;
      any = true;
      // From this size on digits are dropped, and those before the point are made up for by
      // `shift`: "1234567891" becomes 123456789 with shift 1, that is 1234567890.
      if (mantissa >= 16777215) {
        if (!point) ++shift;
      } else {
        mantissa = mantissa * 10 + (c - '0');
        if (point) --shift;
      }
    } else if (c == '.') {
      ++r_.pos;
      any = true;
      if (point) {
        error(" Illegal character in floating point number.");
        return ItemResult::kError;
      }
      point = true;
    } else {
      break;
    }
  }
  if (!any) return ItemResult::kNotStarted;
  int exponent = 0;
  if (peek() == 'E') {
    ++r_.pos;
    bool eneg = false;
    c = peek();
    if (c == '+' || c == '-') {
      eneg = c == '-';
      ++r_.pos;
    }
    while ((c = peek()) >= '0' && c <= '9') {
      ++r_.pos;
      // The cap prevents overflow; further digits are still consumed, so that they are not left
      // over as another item.
      if (exponent < 1000) exponent = exponent * 10 + (c - '0');
    }
    if (eneg) exponent = -exponent;
  }
  int e = exponent + shift;
  // This range also keeps the table indexes valid, since ae / 10 is at most 3. For ae = 25 the
  // power is 1e5 * 1e20.
  if (e < -38 || e > 38) {
    error(" Number too large.");
    return ItemResult::kError;
  }
  int ae = e < 0 ? -e : e;
  double power = kSmall[ae % 10] * kLarge[ae / 10];
  // Negative exponents divide by a power of ten, because 0.1 and its like have no exact binary
  // form and would add a rounding error.
  double value =
      e >= 0 ? static_cast<double>(mantissa) * power : static_cast<double>(mantissa) / power;
  // An exponent in range can still be too much for a float, as in "9E38". The test must come
  // before the cast, which is undefined for a value out of range.
  if (value > std::numeric_limits<float>::max()) {
    error(" Number too large.");
    return ItemResult::kError;
  }
  out = static_cast<float>(negative ? -value : value);
  // Only the denominator is read with allow_slash false, so "1/2/3" is an error and its second "/"
  // does not end the command.
  if (peek() == '/' && !allow_slash) {
    ++r_.pos;
    error(" Illegal character in floating point number.");
    return ItemResult::kError;
  }
  return ItemResult::kOk;
}

// Takes a number or a fraction of two numbers, each with its own sign, point and exponent: "1/4"
// gives 0.25 and "1/-2" gives -0.5.
ItemResult ReaderImpl::read_real(char letter, float& out) {
  int start = r_.pos;
  char c = peek();
  if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) {
    if (letter == 'G') {
      r_.pos = start;
      return ItemResult::kNotStarted;
    }
    ++r_.pos;
    error(" Illegal character in floating point number.");
    return ItemResult::kError;
  }
  bool any = false;
  float numerator = 0;
  ItemResult res = read_number_part(numerator, any, true);
  if (res == ItemResult::kError) return res;
  if (peek() == '/') {
    int slash = r_.pos;
    ++r_.pos;
    c = peek();
    // Looking one character ahead decides what the "/" means: a fraction bar before a number,
    // otherwise the end of the command.
    if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
      float denominator = 0;
      res = read_number_part(denominator, any, false);
      if (res == ItemResult::kError) return res;
      if (denominator == 0.0f) {
        error(" Number too large.");
        return ItemResult::kError;
      }
      numerator = numerator / denominator;
    } else {
      r_.pos = slash;  // a "/" not followed by a number ends the command
    }
  }
  out = numerator;
  return ItemResult::kOk;
}

// Quoted or unquoted text into `words` words of 4 (A) or 1 (B) characters.
ItemResult ReaderImpl::read_text(char letter, int words, Word* out, int& count, bool& too_long) {
  const int per_word = letter == 'A' ? 4 : 1;
  const size_t capacity = static_cast<size_t>(words) * static_cast<size_t>(per_word);
  std::string text;
  std::string whole;
  too_long = false;
  // Characters beyond the capacity do not reach the words. With keep_long_text the full text is
  // kept beside them and nothing is reported; otherwise too_long lets run() report it.
  auto add = [&](char ch) {
    if (r_.keep_long_text) whole += ch;
    if (text.size() < capacity) {
      text += ch;
    } else if (!r_.keep_long_text) {
      too_long = true;
    }
  };
  if (peek() == '\'') {
    ++r_.pos;
    while (true) {
      char c = peek();
      if (c == kEol) {
        if (r_.in_unit == 5 && r_.dialog) {
          // Typed at the keyboard, the end of the line ends the text: the next line is a
          // command again.
          e_.show_error_marker_only();
          e_.output_line(r_.msg_unit, " Missing closing quote.");
          break;
        }
        if (text.size() >= capacity) {
          e_.show_error_marker_only();
          e_.output_line(r_.msg_unit, " Missing closing quote.");
        }
        // the rest of the line up to the last column belongs to the text
        for (int col = r_.pos + 1; col <= r_.last_col; ++col) add(' ');
        if (!next_line()) return ItemResult::kEof;
        continue;
      }
      ++r_.pos;
      if (c == '\'') {
        // Two quotes in a row stand for one quote within the text: 'it''s' gives it's.
        if (peek() == '\'') {
          ++r_.pos;
          add('\'');
          continue;
        }
        break;
      }
      add(c);
    }
  } else {
    while (true) {
      char c = peek();
      // A "/" inside unquoted text belongs to it; it ends a command only where between() meets it
      // in front of an item. For a file name, commas, "*" and "!" belong to the text too.
      if (c == kEol || c == ' ' || c == ';') break;
      if (!r_.file_name && (c == ',' || c == '*' || c == '!')) break;
      ++r_.pos;
      add(c);
    }
  }
  if (r_.keep_long_text) r_.long_text = std::move(whole);
  // Counts words, not characters, rounding up: five characters of type A give (5 + 3) / 4 = 2.
  count = static_cast<int>((text.size() + static_cast<size_t>(per_word) - 1) /
                           static_cast<size_t>(per_word));
  for (int w = 0; w < words; ++w) {
    Word word = Word::of_text("    ");
    if (letter == 'A') {
      size_t from = static_cast<size_t>(w) * 4;
      if (from < text.size()) word.set_text(std::string_view(text).substr(from, 4));
    } else if (static_cast<size_t>(w) < text.size()) {
      word.set_char(0, text[static_cast<size_t>(w)]);
    }
    out[w] = word;
  }
  return ItemResult::kOk;
}

// E (or S) where the command should end. Returns false when the call must return at once.
bool ReaderImpl::end_letter(char letter) {
  while (true) {
    // No items are left to skip here, so commas are passed over like blanks.
    char c = peek();
    switch (c) {
      case kEol:
      case '!': r_.pos = r_.last_col; return true;
      case ' ':
      case ',': ++r_.pos; break;
      case ';':
      case '/': ++r_.pos; return true;
      case '(':
        if (!skip_comment()) return false;
        break;
      case '=':
        ++r_.pos;
        if (!next_line()) return false;
        break;
      default:
        if (letter == 'S') {
          after_error();  // skips up to ";" or "/" or the end of the line
          return true;
        }
        // Consuming the character puts the error marker under it. after_error then drops the rest,
        // which would otherwise be read as the next command.
        ++r_.pos;
        error(" Unexpected information.");
        after_error();
        return false;
    }
  }
}

// Parses the type string, makes sure that a line with input is at hand, then serves the letters in
// order. The result is the count of the first letter, or -1 at the end of the input; the counts of
// the other letters are found in r_.counts.
int ReaderImpl::run(std::string_view prompt) {
  if (!parse_type()) {
    e_.output_line(r_.msg_unit, " Format error: " + std::string(type_.substr(0, 8)));
    return r_.counts[0];
  }
  if (letters_.empty()) return 0;
  // E, S and R leave their slot alone, so a call with only "E" returns the count of the call
  // before it.
  for (size_t i = 0; i < letters_.size() && i < r_.counts.size(); ++i) {
    char c = letters_[i].c;
    if (c != 'E' && c != 'S' && c != 'R') r_.counts[i] = 0;
  }
  int prompt_budget = 100;
  // A pending request for a new line is met by marking the current one as used up, which makes the
  // loop below fetch another.
  if (r_.new_line) {
    r_.pos = r_.last_col;
    r_.new_line = false;
  }
  if (r_.pos < 0 || r_.pos > kLineLength) {
    e_.output_line(r_.msg_unit, fmt("(A,I6)", {" Ill. adr. on buffer:", r_.pos}));
    return r_.counts[0];
  }
  const char first = letters_[0].c;
  const bool ends_only = first == 'E' || first == 'S';
  // A line is needed when the current one is used up (or, in dialog mode, holds nothing more).
  while (r_.pos >= r_.last_col || (r_.dialog && rest_blank())) {
    // The end of the line has already ended the command, so a closing call must not prompt or read
    // ahead.
    if (ends_only) return r_.counts[0];
    if (r_.dialog) {
      r_.line.assign(kLineLength, ' ');
      // Only the keyboard has a budget of empty answers; a command file skips its blank lines.
      if (r_.in_unit == 5 && --prompt_budget <= 0) {
        r_.line.replace(0, 3, "END");
        r_.pos = r_.first_col - 1;
        break;
      }
      size_t dollar = prompt.find('$');
      std::string_view text =
          prompt.substr(0, dollar == std::string_view::npos ? prompt.size() : dollar);
      if (text.size() > 72) text = text.substr(0, 72);
      e_.output_line(-r_.msg_unit, text);
    }
    if (!next_line()) {
      r_.counts[0] = -1;
      return -1;
    }
    if (!r_.dialog) break;
  }

  // Advances by the full repeat count even when items are left out, so each letter has fixed
  // words: with "2I3FE" the reals start at word 2 although only one integer was typed.
  size_t vi = 0;  // next value word
  bool ended = false;
  for (size_t li = 0; li < letters_.size(); ++li) {
    const Letter L = letters_[li];
    // Letters beyond the size of `counts` share its last slot.
    int32_t& count = r_.counts[li < r_.counts.size() ? li : r_.counts.size() - 1];
    if (L.c == 'E' || L.c == 'S' || L.c == 'R') {
      if (L.c == 'R') return r_.counts[0];
      // between() has already consumed the end of the command, so looking for another would eat
      // into the next command on the line. Clearing the flag lets letters behind this one read on
      // from there.
      if (ended) {
        ended = false;
        continue;
      }
      if (!end_letter(L.c)) return r_.counts[0];
      continue;
    }
    const size_t first_word = vi;
    vi += static_cast<size_t>(L.n);
    if (ended) continue;
    // Starts afresh for each letter, so the comma behind the previous letter's last value is a
    // plain separator and skips nothing.
    bool separator = false;
    if (L.c == 'A' || L.c == 'B') {
      Between b = between(separator);
      if (b == Between::kEof) {
        r_.counts[0] = -1;
        return -1;
      }
      if (b == Between::kEnd) {
        ended = true;
        continue;
      }
      if (b == Between::kSkip) {
        // A skipped text counts as given in full while its words keep their defaults.
        count = L.n;
        continue;
      }
      std::vector<Word> words(static_cast<size_t>(L.n));
      int n = 0;
      bool too_long = false;
      ItemResult res = read_text(L.c, L.n, words.data(), n, too_long);
      if (res == ItemResult::kEof) {
        r_.counts[0] = -1;
        return -1;
      }
      // All words of the letter are stored, the unused ones as blanks, so a short text leaves
      // nothing of a longer default behind it.
      for (size_t w = 0; w < words.size(); ++w) store_word(first_word + w, words[w]);
      count = n;
      // The message does not end the call: the shortened text stays stored and the next letter is
      // read.
      if (too_long) error(" String too long.");
      continue;
    }
    for (int k = 0; k < L.n; ++k) {
      Between b = between(separator);
      if (b == Between::kEof) {
        r_.counts[0] = -1;
        return -1;
      }
      if (b == Between::kEnd) {
        ended = true;
        break;
      }
      if (b == Between::kSkip) {
        // A skipped item counts as well, so "1,,3" gives 3 and the count tells how far the list
        // went, not how many values were typed.
        ++count;
        continue;
      }
      ItemResult res;
      Word w;
      if (L.c == 'F' || L.c == 'G') {
        float v = 0;
        res = read_real(L.c, v);
        w.set_real(v);
      } else {
        int32_t v = 0;
        res = L.c == 'C' ? read_code(v) : read_integer(L.c, v);
        w.set_int(v);
      }
      // Ends this letter only; the next one tries the same characters, which lets a type string
      // offer a number or else a text.
      if (res == ItemResult::kNotStarted) break;
      if (res == ItemResult::kError) {
        // The mark goes to the letter that failed, so the value returned is -1 only if that was
        // the first letter. Values stored before the error stay.
        count = -1;
        after_error();
        return r_.counts[0];
      }
      store_word(first_word + static_cast<size_t>(k), w);
      ++count;
      // Each value needs a comma of its own before another comma can skip an item.
      separator = false;
    }
  }
  return r_.counts[0];
}

// `values` holds the defaults on entry, and items that are not given leave them untouched.
int Engine::read(std::span<Word> values, std::string_view type, std::string_view prompt) {
  if (read_observer) read_observer(type, prompt);
  ReaderImpl impl(*this, values, type);
  return impl.run(prompt);
}

bool Engine::read_answer_line(std::string& text, std::string_view prompt) {
  if (reader.dialog) {
    const size_t dollar = prompt.find('$');
    output_line(-reader.msg_unit,
                prompt.substr(0, dollar == std::string_view::npos ? prompt.size() : dollar));
  }
  std::string line;
  if (!read_line(line)) return false;
  // Copied before the padding, so the caller gets the line as it was read.
  text = line;
  line.resize(kLineLength, ' ');
  reader.line = std::move(line);
  // Marks the line as used up: the next read() fetches another, while this one remains for the
  // error marker to show.
  reader.pos = reader.last_col;
  reader.new_line = false;
  return true;
}

void Engine::reader_options(const ReaderOptions& o) {
  // Units and columns that are not positive keep the present setting, but 0 is a valid echo unit.
  // The dialog and trace flags are taken over on every call.
  if (o.input_unit > 0) reader.in_unit = o.input_unit;
  if (o.display_unit > 0) reader.msg_unit = o.display_unit;
  if (o.echo_unit >= 0) reader.echo_unit = o.echo_unit;
  reader.dialog = o.dialog;
  reader.trace = o.trace;
  if (o.first_column > 0) reader.first_col = o.first_column;
  if (o.last_column > 0)
    reader.last_col = o.last_column > kLineLength ? kLineLength : o.last_column;
  // A pending request for a new line is settled here: the old text is blanked and counts as used
  // up.
  if (reader.new_line) {
    reader.line.assign(kLineLength, ' ');
    reader.pos = reader.last_col;
    reader.new_line = false;
  }
}

void Engine::show_error_marker_only() {
  int j = static_cast<int>(rtrim(reader.line).size());
  if (j < 1) j = 1;
  // The marker never goes beyond the last non-blank column. Both prefixes are laid out so that "$"
  // stands under column `pos`, the last one consumed: 13 characters come before the text, 12
  // before the blanks.
  int i = reader.pos < j ? reader.pos : j;
  if (i < 0) i = 0;
  // The line is shown in whole words of four columns: 10 used columns give 3 words, hence 12
  // columns.
  int words = (j + 3) / 4;
  output_line(
      reader.msg_unit,
      fmt("(A,I5,A,A)", {" Line ", reader.lines_read, "->",
                         std::string_view(reader.line).substr(0, static_cast<size_t>(words) * 4)}));
  output_line(reader.msg_unit, " **** Error " + std::string(static_cast<size_t>(i), ' ') + "$");
}

void Engine::show_error_marker() {
  show_error_marker_only();
  if (reader.dialog) reader.pos = reader.last_col;
}

// Replaces the current line and whatever was unread on it, so the next read() takes this text
// without prompting; text beyond kLineLength is cut off.
void Engine::inject_line(std::string_view text) {
  reader.line.assign(kLineLength, ' ');
  reader.line.replace(0, text.size() < kLineLength ? text.size() : kLineLength,
                      text.substr(0, kLineLength));
  reader.pos = 0;
  // Left set, the flag would make run() treat the injected text as used up and pass over it.
  reader.new_line = false;
}

}  // namespace latix
