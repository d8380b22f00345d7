// The CIF tokenizer and the data blocks built from its tokens.
#include "formats/cif_tokenizer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace latix::cif {

namespace {

// Turns CIF text into data blocks: pieces are joined into lines, lines are cut into tokens, and a
// small state machine assembles the tokens into items and loops in the caller's vector. Text
// fields are the one token that spans lines, so the line step handles them before the rest of a
// line is split. Two faults are kept apart: one in the text stops the reading, one in the block
// structure stops only the building. finish() has to follow the last feed(), because it takes in a
// last line without a newline and closes a loop still open.
bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The unsigned parameter keeps bytes above 127 (UTF-8, Latin-1) from counting as negative, and so
// as control characters.
bool control(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') || c == 0x7f;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Only s is folded to lower case, so word has to be given in lower case.
bool starts_with_word(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
  return true;
}

// Classifies an unquoted word, which must not be empty. Quoted values bypass this, so 'data_x' in
// quotes stays a value. loop_, global_ and stop_ must match in full: "loop_1" is a plain value.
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

// The parser holds a reference to the vector, which must outlive it, and drops what the vector
// held before.
Parser::Parser(std::vector<Block>& blocks, TagFilter keep) : blocks_(blocks), keep_(keep) {
  blocks_.clear();
}

void Parser::feed(std::string_view piece) {
  while (!text_error_ && !piece.empty()) {
    const size_t end = piece.find('\n');
    if (end == std::string_view::npos) {
      partial_ += piece;
      return;
    }
    // A line that lies whole in the piece is passed on without a copy; only a line cut between
    // pieces goes through partial_.
    if (partial_.empty()) {
      line(piece.substr(0, end));
    } else {
      partial_ += piece.substr(0, end);
      line(partial_);
      partial_.clear();
    }
    piece.remove_prefix(end + 1);
  }
}

std::optional<SyntaxError> Parser::finish() {
  if (!text_error_ && !partial_.empty()) line(partial_);
  partial_.clear();
  if (!text_error_ && in_field_)
    text_error_ = SyntaxError{
        "text field opened on line " + at_line(field_line_) + " is not closed", field_line_};
  // A text fault is returned first, even when a block fault was met on an earlier line.
  if (text_error_) return text_error_;
  if (state_ == State::kAfterTag) block_error("tag without a value: " + tag_, tag_line_);
  if (state_ == State::kLoopTags || state_ == State::kLoopValues) close_loop();
  if (!block_error_ && blocks_.empty())
    block_error("no data block (no line starting with data_)", 1);
  return block_error_;
}

void Parser::block_error(std::string message, int line) {
  // The first fault wins; later ones are often just its consequences.
  if (!block_error_) block_error_ = SyntaxError{std::move(message), line};
}

void Parser::line(std::string_view l) {
  ++line_;
  // Runs before the text-field test, so binary data inside a field is found too, even in a field
  // that is not collected.
  for (unsigned char c : l)
    if (control(c)) {
      text_error_ = SyntaxError{"binary data (character code " + std::to_string(c) + ")", line_};
      return;
    }
  if (in_field_) {
    if (l.empty() || l[0] != ';') {
      if (field_wanted_) {
        field_ += '\n';
        field_ += l;
      }
      return;
    }
    // the line that closes the field
    in_field_ = false;
    while (!field_.empty() && (field_.back() == '\r' || field_.back() == ' ')) field_.pop_back();
    // The token is passed on even when the field was not collected (its text is then empty), so
    // that a waiting tag gets its value and a loop's count stays right.
    token(Token{TokenKind::kValue, std::move(field_), field_line_, true});
    field_.clear();
    // Starts after the closing ';', since more tokens may follow it on the same line.
    tokens_of(l, 1);
    return;
  }
  if (!l.empty() && l[0] == ';') {
    in_field_ = true;
    field_line_ = line_;
    // A field that no kept item or loop takes (an embedded reflection file) is not collected.
    field_wanted_ = block_error_                 ? false
                    : state_ == State::kAfterTag ? !in_save_ && kept(tag_)
                    : state_ == State::kFree     ? true
                                                 : loop_kept_ || loop_.tags.empty();
    field_.clear();
    if (field_wanted_) field_.assign(l.substr(1));
    return;
  }
  tokens_of(l, 0);
}

void Parser::tokens_of(std::string_view l, size_t i) {
  while (i < l.size() && !text_error_) {
    char c = l[i];
    if (blank(c)) {
      ++i;
      continue;
    }
    // Tested only where a token starts, so "a#b" remains one word.
    if (c == '#') break;
    if (c == '\'' || c == '"') {
      // A quoted value ends at the same quote followed by a blank or the end of the line.
      size_t j = i + 1;
      // In 'a'b' the second quote is followed by b, so the search goes on, and the value is a'b.
      while (true) {
        j = l.find(c, j);
        if (j == std::string_view::npos) {
          text_error_ = SyntaxError{std::string("quoted value not closed (") + c + ")", line_};
          return;
        }
        if (j + 1 >= l.size() || blank(l[j + 1])) break;
        ++j;
      }
      token(Token{TokenKind::kValue, std::string(l.substr(i + 1, j - i - 1)), line_, true});
      i = j + 1;
      continue;
    }
    size_t j = i;
    while (j < l.size() && !blank(l[j])) ++j;
    token(bare(l.substr(i, j - i), line_));
    i = j;
  }
}

int Loop::column(std::string_view tag) const {
  for (size_t i = 0; i < tags.size(); ++i)
    if (tags[i] == tag) return static_cast<int>(i);
  return -1;
}

// The order of the names decides, not the order in the file; of items with the same tag the first
// is returned. The pointer leads into items and lasts only as long as that vector is unchanged.
const Value* Block::find(std::initializer_list<std::string_view> tags) const {
  for (std::string_view t : tags)
    for (const Item& it : items)
      if (it.tag == t) return &it.value;
  return nullptr;
}

// The column is left untouched when no loop matches.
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

void Parser::close_loop() {
  if (loop_.tags.empty()) {
    block_error("loop without tags", loop_.line);
  } else if (loop_values_ % loop_.tags.size() != 0) {
    // Ten values under four tags leave 10 % 4 = 2 in the last row. The count includes values that
    // were not stored, so dropped loops are checked as well.
    const size_t have = loop_values_ % loop_.tags.size();
    block_error("loop of " + std::to_string(loop_.tags.size()) + " columns (" + loop_.tags[0] +
                    ") ends with a row of " + std::to_string(have) + " values",
                loop_last_);
  } else if (!in_save_ && loop_kept_ && !block_error_) {
    blocks_.back().loops.push_back(std::move(loop_));
  }
  loop_ = Loop{};
  state_ = State::kFree;
}

// The block structure: a tag takes the value that follows it; "loop_" takes the tags and then
// the values that follow it. Once the blocks have a fault, the rest of the text is only
// tokenized (a fault of the text further on is still found).
void Parser::token(Token&& t) {
  if (block_error_) return;
  if (state_ == State::kAfterTag) {
    if (t.kind != TokenKind::kValue) {
      block_error("tag without a value: " + tag_, tag_line_);
      return;
    }
    state_ = State::kFree;
    // A tag ahead of any data block is reported only here, once its value has arrived.
    if (blocks_.empty()) {
      block_error("text before the first data block: not a CIF file", tag_line_);
    } else if (!in_save_ && kept(tag_)) {
      blocks_.back().items.push_back(
          Item{std::move(tag_), Value{std::move(t.text), t.line, t.quoted}});
    }
    return;
  }
  if (state_ == State::kLoopTags && t.kind == TokenKind::kTag) {
    loop_.tags.push_back(std::move(t.text));
    // One wanted tag keeps the whole loop with its other columns, because cells are addressed by
    // row times number of tags.
    loop_kept_ = loop_kept_ || kept(loop_.tags.back());
    return;
  }
  if (state_ == State::kLoopTags || state_ == State::kLoopValues) {
    if (t.kind == TokenKind::kValue && !loop_.tags.empty()) {
      state_ = State::kLoopValues;
      ++loop_values_;
      loop_last_ = t.line;
      if (loop_kept_) loop_.values.push_back(Value{std::move(t.text), t.line, t.quoted});
      return;
    }
    // The token that ends the loop is not used up: with the state free again, it goes on to the
    // switch below.
    close_loop();
    if (block_error_) return;
  }
  switch (t.kind) {
    case TokenKind::kData:
      blocks_.push_back(Block{std::move(t.text), t.line, {}, {}});
      // A new block also ends a save frame left open; otherwise its items would be skipped.
      in_save_ = false;
      break;
    case TokenKind::kSave: in_save_ = !t.text.empty(); break;  // "save_name" opens, "save_" closes
    case TokenKind::kGlobal:
    case TokenKind::kStop: break;
    case TokenKind::kValue:
      if (blocks_.empty()) {
        block_error("text before the first data block: not a CIF file", t.line);
      } else {
        block_error("value without a tag: " + t.text.substr(0, 40), t.line);
      }
      break;
    case TokenKind::kTag:
      tag_ = std::move(t.text);
      tag_line_ = t.line;
      state_ = State::kAfterTag;
      break;
    case TokenKind::kLoop:
      if (blocks_.empty()) {
        block_error("text before the first data block: not a CIF file", t.line);
        break;
      }
      // Clears the counters along with the loop, as close_loop() leaves them standing.
      loop_ = Loop{};
      loop_.line = t.line;
      loop_kept_ = false;
      loop_values_ = 0;
      loop_last_ = t.line;
      state_ = State::kLoopTags;
      break;
  }
}

std::optional<SyntaxError> parse(std::string_view text, std::vector<Block>& blocks) {
  Parser parser(blocks);
  parser.feed(text);
  return parser.finish();
}

std::optional<double> number(const Value& v) {
  if (v.missing()) return std::nullopt;
  std::string_view s = v.text;
  size_t paren = s.find('(');
  if (paren != std::string_view::npos) {
    // Text after the closing parenthesis, as in "1.2(3)x", makes the value no number.
    if (s.back() != ')') return std::nullopt;
    s = s.substr(0, paren);
  }
  if (s.empty()) return std::nullopt;
  // std::from_chars does not accept a leading plus sign.
  if (s[0] == '+') s.remove_prefix(1);
  // A fraction ("3/4") as some programs write special positions.
  if (size_t slash = s.find('/');
      slash != std::string_view::npos && paren == std::string_view::npos) {
    std::optional<double> a = number(Value{std::string(s.substr(0, slash)), v.line, false});
    std::optional<double> b = number(Value{std::string(s.substr(slash + 1)), v.line, false});
    // "3/4" gives 0.75. In "1/2/3" the right part would itself read as a fraction, so a second
    // slash is refused here.
    if (!a || !b || *b == 0 || s.find('/', slash + 1) != std::string_view::npos)
      return std::nullopt;
    return *a / *b;
  }
  double d = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  // The whole text must be used up: "1.5x" is refused, and so is a value out of range such as
  // "1e999".
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  // std::from_chars also reads "inf" and "nan", which are not wanted as numbers.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace latix::cif
