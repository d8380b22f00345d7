// Crystallographic Information Files as text: the tokenizer (tags, values in every quoting,
// text fields, reserved words, comments) and the data blocks it builds (items and loops). No
// I/O: the caller hands over the file's text, whole or in pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace latix::cif {

enum class TokenKind : uint8_t { kTag, kValue, kLoop, kData, kSave, kGlobal, kStop };

struct Token {
  TokenKind kind = TokenKind::kValue;
  // The text without its quotes or text-field delimiters; for kData the block name.
  std::string text;
  int line = 0;         // line where the token starts (1-based)
  bool quoted = false;  // a quoted value or a text field: '?' and '.' are plain text then
};

// A failure of the tokenizer or the block builder: the message and the line it refers to.
struct SyntaxError {
  std::string message;
  int line = 0;
};

// The tokens: comments ("#" where a token may start) are dropped; a line that starts with ";"
// opens a text field that runs to the next line starting with ";". Control characters other
// than tab, carriage return and form feed (a binary file) are a fault of the text, and so are a
// quote or text field that is not closed.

// One value of an item or a loop cell.
struct Value {
  std::string text;
  int line = 0;
  bool quoted = false;
  // '?' (unknown) and '.' (not applicable) when not quoted.
  bool missing() const { return !quoted && (text == "?" || text == "."); }
};

// Values in chunks of 4096: a loop of millions of values grows without moving the values of its
// full chunks (the first chunk grows as a vector does, so a short loop takes little room).
class ValueStore {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Value& operator[](size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  void push_back(Value&& v) {
    if (chunks_.empty() || chunks_.back().size() == kChunk) {
      chunks_.emplace_back();
      if (chunks_.size() > 1) chunks_.back().reserve(kChunk);
    }
    chunks_.back().push_back(std::move(v));
    ++size_;
  }

 private:
  static constexpr size_t kChunk = 4096;
  std::vector<std::vector<Value>> chunks_;
  size_t size_ = 0;
};

struct Loop {
  std::vector<std::string> tags;  // lower case
  // Row after row.
  ValueStore values;
  int line = 0;  // line of "loop_"
  size_t rows() const { return tags.empty() ? 0 : values.size() / tags.size(); }
  // Column of a tag, or -1.
  int column(std::string_view tag) const;
  const Value& at(size_t row, int column) const {
    return values[row * tags.size() + static_cast<size_t>(column)];
  }
};

struct Item {
  std::string tag;  // lower case
  Value value;
};

struct Block {
  std::string name;
  int line = 0;
  std::vector<Item> items;
  std::vector<Loop> loops;
  // The value of a single item (not in a loop) of one of the names, or nullptr.
  const Value* find(std::initializer_list<std::string_view> tags) const;
  // The loop that holds one of the tags, or nullptr; `column` receives the tag's column.
  const Loop* find_loop(std::initializer_list<std::string_view> tags, int* column = nullptr) const;
};

// The data blocks of a file in order (save frames are skipped). Fails on a syntax error, on a
// loop whose values do not fill its last row, and on a file without any data block. A fault of
// the text itself (binary data, an open quote or text field) is reported before a fault of the
// blocks, wherever it lies.
std::optional<SyntaxError> parse(std::string_view text, std::vector<Block>& blocks);

// Which tags a reader wants kept: items of other tags, and loops none of whose tags it wants,
// are checked but not stored (a file's reflection list or embedded data need no memory).
using TagFilter = bool (*)(std::string_view tag);

// parse() in pieces: the text may be handed over in pieces of any size (a line may be cut
// anywhere), and only a line and the kept values are held.
class Parser {
 public:
  explicit Parser(std::vector<Block>& blocks, TagFilter keep = nullptr);
  void feed(std::string_view piece);
  std::optional<SyntaxError> finish();

 private:
  void line(std::string_view l);
  void tokens_of(std::string_view l, size_t from);
  void token(Token&& t);
  void close_loop();
  bool kept(std::string_view tag) const { return keep_ == nullptr || keep_(tag); }
  void block_error(std::string message, int line);

  std::vector<Block>& blocks_;
  TagFilter keep_;
  std::string partial_;  // a line not yet ended by its '\n'
  int line_ = 0;
  std::optional<SyntaxError> text_error_, block_error_;
  // a text field being read
  bool in_field_ = false, field_wanted_ = true;
  int field_line_ = 0;
  std::string field_;
  // what the next token completes
  enum class State : uint8_t { kFree, kAfterTag, kLoopTags, kLoopValues } state_ = State::kFree;
  std::string tag_;  // the tag waiting for its value
  int tag_line_ = 0;
  bool in_save_ = false;
  Loop loop_;
  bool loop_kept_ = false;
  size_t loop_values_ = 0;
  int loop_last_ = 0;
};

// A value as a number: the standard uncertainty in parentheses is dropped ("0.1234(5)").
// Empty for '?', '.', and text that is not a number.
std::optional<double> number(const Value& v);

}  // namespace latix::cif
