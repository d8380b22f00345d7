// Crystallographic Information Files as text: the tokenizer (tags, values in every quoting,
// text fields, reserved words, comments) and the data blocks it builds (items and loops). No
// I/O: the caller hands over the whole file.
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

// Splits the text into tokens. Comments ("#" where a token may start) are dropped; a line that
// starts with ";" opens a text field that runs to the next line starting with ";". Fails on a
// quote or text field that is not closed, and on control characters other than tab, carriage
// return and form feed (a binary file).
std::optional<SyntaxError> tokenize(std::string_view text, std::vector<Token>& out);

// One value of an item or a loop cell.
struct Value {
  std::string text;
  int line = 0;
  bool quoted = false;
  // '?' (unknown) and '.' (not applicable) when not quoted.
  bool missing() const { return !quoted && (text == "?" || text == "."); }
};

struct Loop {
  std::vector<std::string> tags;  // lower case
  std::vector<Value> values;      // row after row
  int line = 0;                   // line of "loop_"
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
// loop whose values do not fill its last row, and on a file without any data block.
std::optional<SyntaxError> parse(std::string_view text, std::vector<Block>& blocks);

// A value as a number: the standard uncertainty in parentheses is dropped ("0.1234(5)").
// Empty for '?', '.', and text that is not a number.
std::optional<double> number(const Value& v);

}  // namespace latix::cif
