// The CIF tokenizer and the data blocks built from its tokens.
#include "import/cif_tokenizer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace latix::cif {

namespace {

// Newline is absent because lines are already split; carriage return counts, so files with CR LF
// line ends need no special handling.
bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Bytes from 0x80 up pass, so UTF-8 text is accepted. The unsigned parameter matters: a negative
// char would compare as below 0x20.
bool control(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') || c == 0x7f;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Only `s` is folded to lower case, so `word` must be given in lower case.
bool starts_with_word(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
  return true;
}

// Classifies an unquoted run of characters, which must not be empty because the first one is read
// unchecked. Tags are lowered so that later lookups can compare exactly, while block names keep
// their case. Words such as loop_ count only when they stand alone: "loop_x" falls through to the
// default kind, a value.
Token bare(std::string_view text, int line) {
  Token t;
  t.line = line;
  if (text[0] == '_') {
    t.kind = TokenKind::kTag;
    t.text = lower(text);
  } else if (starts_with_word(text, "data_")) {
    t.kind = TokenKind::kData;
    t.text = std::string(text.substr(5));
  } else if (text.size() == 5 && starts_with_word(text, "loop_")) {
    t.kind = TokenKind::kLoop;
  } else if (starts_with_word(text, "save_")) {
    t.kind = TokenKind::kSave;
    t.text = std::string(text.substr(5));
  } else if (text.size() == 7 && starts_with_word(text, "global_")) {
    t.kind = TokenKind::kGlobal;
  } else if (text.size() == 5 && starts_with_word(text, "stop_")) {
    t.kind = TokenKind::kStop;
  } else {
    t.text = std::string(text);
  }
  return t;
}

std::string at_line(int line) {
  return std::to_string(line);
}

}  // namespace

// Appends to `out` without clearing it, and tokens found before an error stay there. Each pass of
// the outer loop handles one line, or a whole text field together with the rest of its closing
// line.
std::optional<SyntaxError> tokenize(std::string_view text, std::vector<Token>& out) {
  size_t pos = 0;
  int line = 1;
  const size_t n = text.size();
  while (pos < n) {
    // one line: [pos, end)
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = n;
    std::string_view l = text.substr(pos, end - pos);
    for (unsigned char c : l)
      if (control(c))
        return SyntaxError{"binary data (character code " + std::to_string(c) + ")", line};
    size_t i = 0;
    if (!l.empty() && l[0] == ';') {
      // A text field: the rest of this line and every line up to one starting with ";".
      const int first = line;
      std::string field(l.substr(1));
      size_t p = end;
      bool closed = false;
      while (p < n) {
        ++p;  // past '\n'
        ++line;
        size_t e2 = text.find('\n', p);
        if (e2 == std::string_view::npos) e2 = n;
        std::string_view l2 = text.substr(p, e2 - p);
        for (unsigned char c : l2)
          if (control(c))
            return SyntaxError{"binary data (character code " + std::to_string(c) + ")", line};
        // The closing line becomes the current line and scanning resumes at index 1, so tokens
        // that follow the semicolon are still read.
        if (!l2.empty() && l2[0] == ';') {
          closed = true;
          l = l2;
          end = e2;
          i = 1;
          break;
        }
        field += '\n';
        field += l2;
        p = e2;
      }
      if (!closed)
        return SyntaxError{"text field opened on line " + at_line(first) + " is not closed", first};
      while (!field.empty() && (field.back() == '\r' || field.back() == ' ')) field.pop_back();
      // The token carries the line where the field opened, although `line` has already moved on to
      // the closing one.
      out.push_back(Token{TokenKind::kValue, std::move(field), first, true});
    }
    while (i < l.size()) {
      char c = l[i];
      if (blank(c)) {
        ++i;
        continue;
      }
      if (c == '#') break;
      if (c == '\'' || c == '"') {
        // A quoted value ends at the same quote followed by a blank or the end of the line.
        size_t j = i + 1;
        while (true) {
          j = l.find(c, j);
          if (j == std::string_view::npos)
            return SyntaxError{std::string("quoted value not closed (") + c + ")", line};
          // A quote inside a word does not close the value: in 'a dog's life' the second quote is
          // followed by s, so the search goes on to the last one. Two quotes in a row before a
          // blank give an empty value.
          if (j + 1 >= l.size() || blank(l[j + 1])) break;
          ++j;
        }
        out.push_back(
            Token{TokenKind::kValue, std::string(l.substr(i + 1, j - i - 1)), line, true});
        i = j + 1;
        continue;
      }
      size_t j = i;
      while (j < l.size() && !blank(l[j])) ++j;
      out.push_back(bare(l.substr(i, j - i), line));
      i = j;
    }
    // If the last line has no newline, `end` is n and this steps past it, which ends the loop.
    pos = end + 1;
    ++line;
  }
  return std::nullopt;
}

int Loop::column(std::string_view tag) const {
  for (size_t i = 0; i < tags.size(); ++i)
    if (tags[i] == tag) return static_cast<int>(i);
  return -1;
}

// The order of `tags` is the order of preference: an earlier name wins even if a later one comes
// first in the file. Among duplicates the first item wins. Names must be in lower case, and the
// pointer refers into this block's own storage.
const Value* Block::find(std::initializer_list<std::string_view> tags) const {
  for (std::string_view t : tags)
    for (const Item& it : items)
      if (it.tag == t) return &it.value;
  return nullptr;
}

// Searches by preference in the same way as find. `column` is left untouched when no loop matches.
const Loop* Block::find_loop(std::initializer_list<std::string_view> tags, int* column) const {
  for (std::string_view t : tags)
    for (const Loop& l : loops) {
      int c = l.column(t);
      if (c >= 0) {
        if (column) *column = c;
        return &l;
      }
    }
  return nullptr;
}

// Groups the tokens into blocks. A tokenizer error leaves `blocks` as it was; a later error leaves
// the blocks built so far in it.
std::optional<SyntaxError> parse(std::string_view text, std::vector<Block>& blocks) {
  std::vector<Token> tokens;
  if (std::optional<SyntaxError> err = tokenize(text, tokens)) return err;
  blocks.clear();
  Block* block = nullptr;
  bool in_save = false;
  size_t i = 0;
  const size_t n = tokens.size();
  auto value_of = [](const Token& t) { return Value{t.text, t.line, t.quoted}; };
  while (i < n) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case TokenKind::kData:
        blocks.push_back(Block{t.text, t.line, {}, {}});
        // Taken again after every push_back, since growth of the vector may move the blocks and
        // leave the old pointer dangling.
        block = &blocks.back();
        in_save = false;
        ++i;
        break;
      case TokenKind::kSave:
        in_save = !t.text.empty();  // "save_name" opens a frame, "save_" closes it
        ++i;
        break;
      case TokenKind::kGlobal:
      case TokenKind::kStop: ++i; break;
      case TokenKind::kValue:
        if (!block) return SyntaxError{"text before the first data block: not a CIF file", t.line};
        // Values belonging to a tag or a loop are consumed in those cases, so one that arrives
        // here has no owner.
        return SyntaxError{"value without a tag: " + t.text.substr(0, 40), t.line};
      case TokenKind::kTag: {
        if (i + 1 >= n || tokens[i + 1].kind != TokenKind::kValue)
          return SyntaxError{"tag without a value: " + t.text, t.line};
        if (!block) return SyntaxError{"text before the first data block: not a CIF file", t.line};
        // Inside a save frame the pair is still checked and skipped, just not stored.
        if (!in_save) block->items.push_back(Item{t.text, value_of(tokens[i + 1])});
        i += 2;
        break;
      }
      case TokenKind::kLoop: {
        if (!block) return SyntaxError{"text before the first data block: not a CIF file", t.line};
        Loop loop;
        loop.line = t.line;
        ++i;
        while (i < n && tokens[i].kind == TokenKind::kTag) loop.tags.push_back(tokens[i++].text);
        if (loop.tags.empty()) return SyntaxError{"loop without tags", t.line};
        int last = t.line;
        // The first token that is not a value ends the loop. A loop with tags but no values passes
        // the check below and has zero rows.
        while (i < n && tokens[i].kind == TokenKind::kValue) {
          last = tokens[i].line;
          loop.values.push_back(value_of(tokens[i++]));
        }
        if (loop.values.size() % loop.tags.size() != 0) {
          // With 3 tags and 7 values, 7 % 3 = 1, so the message reports a last row of 1 value, at
          // the line of the final value read.
          const size_t have = loop.values.size() % loop.tags.size();
          return SyntaxError{"loop of " + std::to_string(loop.tags.size()) + " columns (" +
                                 loop.tags[0] + ") ends with a row of " + std::to_string(have) +
                                 " values",
                             last};
        }
        if (!in_save) block->loops.push_back(std::move(loop));
        break;
      }
    }
  }
  // Reached, for example, when the text is empty or holds only comments.
  if (blocks.empty()) return SyntaxError{"no data block (no line starting with data_)", 1};
  return std::nullopt;
}

std::optional<double> number(const Value& v) {
  if (v.missing()) return std::nullopt;
  std::string_view s = v.text;
  size_t paren = s.find('(');
  if (paren != std::string_view::npos) {
    if (s.back() != ')') return std::nullopt;
    s = s.substr(0, paren);
  }
  if (s.empty()) return std::nullopt;
  // std::from_chars does not accept a leading plus sign.
  if (s[0] == '+') s.remove_prefix(1);
  // A fraction ("3/4") as some programs write special positions.
  if (size_t slash = s.find('/');
      slash != std::string_view::npos && paren == std::string_view::npos) {
    // Each side goes through this function again, so "3/4" gives 0.75 and "?/4" gives nothing. The
    // explicit search for a second slash is needed because "1/2/3" would otherwise be read as 1
    // divided by 2/3.
    std::optional<double> a = number(Value{std::string(s.substr(0, slash)), v.line, false});
    std::optional<double> b = number(Value{std::string(s.substr(slash + 1)), v.line, false});
    if (!a || !b || *b == 0 || s.find('/', slash + 1) != std::string_view::npos)
      return std::nullopt;
    return *a / *b;
  }
  double d = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  // The whole text must be consumed, so "12abc" is rejected and not read as 12.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  // std::from_chars also reads "inf" and "nan", which are no use as numbers here.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace latix::cif
