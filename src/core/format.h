// Output formatter for edit-descriptor formats such as "(A,I4,A,F10.5)": A[w], Iw, Fw.d, Ew.d,
// nX, repeat counts before descriptors and parenthesised groups, quoted literals ('...' or
// "..."), "/" (new line). A number that does not fit its field is printed as asterisks.
// When the values outlast the format, a new line starts and the format reverts to its last
// top-level group (or its start), as formatted output always did.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace latix {

struct FmtArg {
  enum class Kind { kInt, kReal, kText } kind;
  int32_t i = 0;
  float f = 0;
  std::string_view s;
  FmtArg(int v) : kind(Kind::kInt), i(v) {}
  FmtArg(long v) : kind(Kind::kInt), i(static_cast<int32_t>(v)) {}
  FmtArg(float v) : kind(Kind::kReal), f(v) {}
  FmtArg(double v) : kind(Kind::kReal), f(static_cast<float>(v)) {}
  FmtArg(const char* v) : kind(Kind::kText), s(v) {}
  FmtArg(std::string_view v) : kind(Kind::kText), s(v) {}
  FmtArg(const std::string& v) : kind(Kind::kText), s(v) {}
};

// All lines the format produces for the values (at least one line).
std::vector<std::string> format_lines(std::string_view format, std::initializer_list<FmtArg> args);
std::vector<std::string> format_lines(std::string_view format, const std::vector<FmtArg>& args);

// The first line the format produces (the usual case of one output line).
std::string fmt(std::string_view format, std::initializer_list<FmtArg> args = {});
std::string fmt(std::string_view format, const std::vector<FmtArg>& args);

// fmt for lines that are read back (command files): a number that would fill its field or
// overflow it gets a blank before it and the room it needs (exponent form with six digits where
// the fixed form does not fit or has more digits than the reader takes), so that no number
// turns into asterisks, runs into the one before it or reads back as another value. Numbers
// that fit are written exactly as fmt writes them.
std::string fmt_readable(std::string_view format, std::initializer_list<FmtArg> args = {});

// Single descriptors, usable on their own.
std::string format_int(int32_t v, int w);                  // Iw
std::string format_fixed(float v, int w, int d);           // Fw.d
std::string format_exp(float v, int w, int d, int e = 2);  // Ew.d

// Text in apostrophes, an apostrophe inside doubled (a text item of a command line).
std::string quote_text(std::string_view text);

}  // namespace latix
