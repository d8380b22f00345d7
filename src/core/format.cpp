#include "core/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace latix {

namespace {

// One parsed element of a format.
struct Item {
  enum Kind { kA, kI, kF, kE, kX, kLiteral, kSlash, kGroup } kind = kLiteral;
  int repeat = 1;
  int w = 0, d = 0, e = 2;  // kA: w = 0 means the value's own length
  std::string literal;
  std::vector<Item> group;
};

Item make(Item::Kind kind) {
  Item it;
  it.kind = kind;
  return it;
}

struct Parsed {
  std::vector<Item> items;
  size_t reversion = 0;  // index of the last top-level group (restart point)
};

class Parser {
 public:
  explicit Parser(std::string_view f) : f_(f) {}

  Parsed parse() {
    Parsed p;
    skip_blanks();
    bool outer = pos_ < f_.size() && f_[pos_] == '(';
    if (outer) ++pos_;
    p.items = parse_list(outer);
    for (size_t i = 0; i < p.items.size(); ++i)
      if (p.items[i].kind == Item::kGroup) p.reversion = i;
    return p;
  }

 private:
  std::string_view f_;
  size_t pos_ = 0;

  void skip_blanks() {
    while (pos_ < f_.size() && f_[pos_] == ' ') ++pos_;
  }
  int number() {
    int n = 0;
    while (pos_ < f_.size() && f_[pos_] >= '0' && f_[pos_] <= '9') n = n * 10 + (f_[pos_++] - '0');
    return n;
  }
  bool digit() const { return pos_ < f_.size() && f_[pos_] >= '0' && f_[pos_] <= '9'; }

  std::vector<Item> parse_list(bool until_paren) {
    std::vector<Item> items;
    while (true) {
      skip_blanks();
      if (pos_ >= f_.size()) break;
      char c = f_[pos_];
      if (c == ')') {
        ++pos_;
        if (until_paren) break;
        continue;
      }
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == '/') {
        ++pos_;
        items.push_back(make(Item::kSlash));
        continue;
      }
      if (c == '\'' || c == '"') {
        char q = c;
        ++pos_;
        Item it = make(Item::kLiteral);
        while (pos_ < f_.size()) {
          if (f_[pos_] == q) {
            if (pos_ + 1 < f_.size() && f_[pos_ + 1] == q) {
              it.literal += q;
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          it.literal += f_[pos_++];
        }
        items.push_back(std::move(it));
        continue;
      }
      int rep = digit() ? number() : 1;
      skip_blanks();
      if (pos_ >= f_.size()) break;
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(f_[pos_])));
      if (c == '(') {
        ++pos_;
        Item it = make(Item::kGroup);
        it.repeat = rep;
        it.group = parse_list(true);
        items.push_back(std::move(it));
        continue;
      }
      ++pos_;
      Item it = make(Item::kLiteral);
      it.repeat = rep;
      switch (c) {
        case 'X':
          it.kind = Item::kX;
          it.w = rep;
          it.repeat = 1;
          break;
        case 'A':
          it.kind = Item::kA;
          it.w = digit() ? number() : 0;
          break;
        case 'I':
          it.kind = Item::kI;
          it.w = number();
          break;
        case 'F':
        case 'E':
          it.kind = c == 'F' ? Item::kF : Item::kE;
          it.w = number();
          if (pos_ < f_.size() && f_[pos_] == '.') {
            ++pos_;
            it.d = number();
          }
          if (c == 'E' && pos_ < f_.size() && (f_[pos_] == 'E' || f_[pos_] == 'e')) {
            ++pos_;
            it.e = number();
          }
          break;
        default: continue;  // unknown descriptor: ignored
      }
      items.push_back(std::move(it));
    }
    return items;
  }
};

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

const Parsed& parsed(std::string_view format) {
  // A command writes its lines with one format after the other: the last one a thread used
  // is looked up without the lock.
  thread_local std::string last_format;
  thread_local const Parsed* last = nullptr;
  if (last != nullptr && format == last_format) return *last;
  static std::mutex mutex;
  static std::unordered_map<std::string, std::unique_ptr<Parsed>, TextHash, std::equal_to<>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(format);
  if (it == cache.end())
    it = cache.emplace(std::string(format), std::make_unique<Parsed>(Parser(format).parse())).first;
  last_format.assign(format);
  last = it->second.get();
  return *last;
}

// Whether the parameter reader takes every digit of a number: it stops adding digits once its
// integer mantissa has reached 16777215, so a longer digit string loses its last digits.
bool reader_keeps_digits(std::string_view number) {
  int64_t mantissa = 0;
  for (char c : number) {
    if (c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (mantissa >= 16777215) {
      if (c != '0') return false;
    } else {
      mantissa = mantissa * 10 + (c - '0');
    }
  }
  return true;
}

// A number of a line that is read back: where the field would be filled (so that it ran into
// the text before it) or overflow into asterisks, the number gets a blank before it and the
// room it needs. A real that does not fit, or whose digits the reader would not all take, is
// written in exponent form with six digits, which reads back as the value that writes it again.
template <class OtherForm>
void append_readable_number(std::string& line, const std::string& field, bool keeps,
                            OtherForm&& other_form) {
  if (!keeps || field.find('*') != std::string::npos) {
    line += ' ';
    other_form(line);
    return;
  }
  if (!field.empty() && field[0] != ' ') line += ' ';
  line += field;
}

class Writer {
 public:
  Writer(const std::vector<FmtArg>& args, bool readable = false)
      : args_(args), readable_(readable) {}

  std::vector<std::string> run(const Parsed& p) {
    lines_.emplace_back();
    // First pass over the whole format, then reversion while values remain.
    bool stop = false;
    walk(p.items, 0, stop);
    while (!stop && next_ < args_.size()) {
      if (!consumed_any_) break;  // a format without data descriptors cannot consume values
      pending_blanks_ = 0;
      lines_.emplace_back();
      walk(p.items, p.reversion, stop);
    }
    return std::move(lines_);
  }

 private:
  const std::vector<FmtArg>& args_;
  bool readable_ = false;
  size_t next_ = 0;
  bool consumed_any_ = false;
  std::vector<std::string> lines_;

  size_t pending_blanks_ = 0;

  std::string& line() {
    if (pending_blanks_ > 0) {
      lines_.back().append(pending_blanks_, ' ');
      pending_blanks_ = 0;
    }
    return lines_.back();
  }

  void walk(const std::vector<Item>& items, size_t from, bool& stop) {
    for (size_t k = from; k < items.size() && !stop; ++k) {
      const Item& it = items[k];
      switch (it.kind) {
        case Item::kLiteral:
          for (int r = 0; r < it.repeat; ++r) line() += it.literal;
          break;
        case Item::kX:
          pending_blanks_ += static_cast<size_t>(it.w);  // position editing: blanks appear
          break;                                         // only before later characters
        case Item::kSlash:
          pending_blanks_ = 0;
          lines_.emplace_back();
          break;
        case Item::kGroup:
          for (int r = 0; r < it.repeat && !stop; ++r) walk(it.group, 0, stop);
          break;
        default:
          for (int r = 0; r < it.repeat; ++r) {
            if (next_ >= args_.size()) {
              stop = true;
              return;
            }
            consumed_any_ = true;
            data(it, args_[next_++]);
          }
      }
    }
  }

  void data(const Item& it, const FmtArg& a) {
    switch (it.kind) {
      case Item::kA: {
        std::string_view s = a.kind == FmtArg::Kind::kText ? a.s : std::string_view();
        std::string num;
        if (a.kind == FmtArg::Kind::kInt) num = std::to_string(a.i);
        if (a.kind == FmtArg::Kind::kReal) num = format_fixed(a.f, 12, 5);
        if (a.kind != FmtArg::Kind::kText) s = num;
        if (it.w == 0) {
          line() += s;
        } else if (static_cast<int>(s.size()) >= it.w) {
          line() += s.substr(0, static_cast<size_t>(it.w));
        } else {
          line().append(static_cast<size_t>(it.w) - s.size(), ' ');
          line() += s;
        }
        break;
      }
      case Item::kI: {
        int32_t v = a.kind == FmtArg::Kind::kInt ? a.i : static_cast<int32_t>(a.f);
        if (readable_ && it.w > 0) {
          append_readable_number(line(), format_int(v, it.w), true,
                                 [v](std::string& l) { l += std::to_string(v); });
        } else {
          line() += format_int(v, it.w);
        }
        break;
      }
      case Item::kF: {
        float v = a.kind == FmtArg::Kind::kReal ? a.f : static_cast<float>(a.i);
        if (readable_ && std::isfinite(v)) {
          const std::string fixed = format_fixed(v, it.w, it.d);
          append_readable_number(line(), fixed, reader_keeps_digits(fixed), [v](std::string& l) {
            char wide[32];
            const int n = std::snprintf(wide, sizeof wide, "%.5E", static_cast<double>(v));
            l.append(wide, static_cast<size_t>(n));
          });
        } else {
          line() += format_fixed(v, it.w, it.d);
        }
        break;
      }
      case Item::kE: {
        float v = a.kind == FmtArg::Kind::kReal ? a.f : static_cast<float>(a.i);
        line() += format_exp(v, it.w, it.d, it.e);
        break;
      }
      default: break;
    }
  }
};

}  // namespace

namespace {

// The digits of a non-negative float rounded to d decimals (0 <= d <= 9), as "%.*f" writes
// them: the float is m 2^e exactly, so m 10^d 2^e is rounded to an integer exactly (half to
// even, as the C library rounds a tie). Empty when the value is too large for 64 bits.
std::optional<size_t> fixed_digits(float value, int d, char* out) {
  if (d > 9) return std::nullopt;
  int e = 0;
  const float fraction = std::frexp(value, &e);  // value = fraction 2^e, 0.5 <= fraction < 1
  const uint64_t m = static_cast<uint64_t>(std::ldexp(fraction, 24));  // value = m 2^(e-24)
  e -= 24;
  static constexpr uint64_t kTen[10] = {1,      10,      100,      1000,      10000,
                                        100000, 1000000, 10000000, 100000000, 1000000000};
  uint64_t scaled = m * kTen[d];  // below 2^24 10^9 < 2^54
  if (e >= 0) {
    if (e > 9) return std::nullopt;
    scaled <<= e;
  } else if (e <= -60) {
    scaled = 0;  // below 2^54 2^-60: rounds to zero
  } else {
    const unsigned shift = static_cast<unsigned>(-e);
    const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1), half = uint64_t{1} << (shift - 1);
    scaled >>= shift;
    if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
  }
  const uint64_t whole = scaled / kTen[d], part = scaled % kTen[d];
  size_t n = static_cast<size_t>(std::to_chars(out, out + 24, whole).ptr - out);
  if (d > 0) {
    out[n++] = '.';
    uint64_t p = part;
    for (int i = d - 1; i >= 0; --i) {
      out[n + static_cast<size_t>(i)] = static_cast<char>('0' + p % 10);
      p /= 10;
    }
    n += static_cast<size_t>(d);
  }
  return n;
}

}  // namespace

std::string format_int(int32_t v, int w) {
  char buf[16];
  const size_t n = static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
  if (w <= 0) return std::string(buf, n);
  const size_t width = static_cast<size_t>(w);
  if (n > width) return std::string(width, '*');
  std::string out(width - n, ' ');
  out.append(buf, n);
  return out;
}

// Fixed-point output: the value rounded to d decimals (exactly, as the C library's "%.*f"
// rounds the binary value); the leading zero of a value below 1 is written only where the
// field has room for it; a value that rounds to zero has no sign.
std::string format_fixed(float value, int w, int d) {
  const size_t width = static_cast<size_t>(std::max(w, 0));
  if (std::isnan(value) || std::isinf(value)) return std::string(width, '*');
  double x = value;
  bool negative = x < 0;
  x = std::fabs(x);  // also turns a negative zero into zero
  if (d < 0) d = 6;  // as "%.*f" takes a negative precision
  // what does not fit in 63 characters is too wide for any field
  char buf[64];
  size_t n = 0;
  if (const auto fast = fixed_digits(static_cast<float>(x), d, buf)) {
    n = *fast;
  } else {
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, x, std::chars_format::fixed, d);
    if (r.ec != std::errc()) return std::string(width, '*');
    n = static_cast<size_t>(r.ptr - buf);
  }
  if (d == 0) buf[n++] = '.';
  const char* digits = buf;
  if (negative) {
    negative = false;
    for (size_t i = 0; i < n; ++i)
      if (buf[i] != '0' && buf[i] != '.') negative = true;
  }
  size_t len = n + (negative ? 1 : 0);
  if (len > width) {
    if (n > 1 && buf[0] == '0' && buf[1] == '.' && len - 1 == width) {
      ++digits;
      --n;
      --len;
    } else {
      return std::string(width, '*');
    }
  }
  std::string out(width - len, ' ');
  if (negative) out += '-';
  out.append(digits, n);
  return out;
}

std::string format_exp(float value, int w, int d, int e) {
  if (std::isnan(value) || std::isinf(value)) return std::string(static_cast<size_t>(w), '*');
  double x = value;
  bool negative = x < 0;
  x = std::fabs(x);
  int exponent = 0;
  std::string mant;
  if (x != 0.0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", d > 0 ? d - 1 : 0, x);  // d.ddde+xx
    std::string s(buf);
    size_t epos = s.find('e');
    exponent = std::stoi(s.substr(epos + 1)) + 1;
    std::string dig;
    for (size_t i = 0; i < epos; ++i)
      if (s[i] != '.') dig += s[i];
    dig.resize(static_cast<size_t>(d), '0');
    mant = "." + dig;
  } else {
    mant = "." + std::string(static_cast<size_t>(d), '0');
  }
  char ebuf[16];
  int ae = exponent < 0 ? -exponent : exponent;
  std::snprintf(ebuf, sizeof ebuf, "%0*d", e, ae);
  std::string exp_text = std::string("E") + (exponent < 0 ? "-" : "+") + ebuf;
  if (static_cast<int>(std::string(ebuf).size()) > e)
    return std::string(static_cast<size_t>(w), '*');
  std::string body = mant + exp_text;
  size_t len = body.size() + (negative ? 1 : 0);
  if (len > static_cast<size_t>(w)) return std::string(static_cast<size_t>(w), '*');
  bool lead_zero = len + 1 <= static_cast<size_t>(w);
  if (lead_zero) ++len;
  std::string out(static_cast<size_t>(w) - len, ' ');
  if (negative) out += '-';
  if (lead_zero) out += '0';
  out += body;
  return out;
}

std::vector<std::string> format_lines(std::string_view format, const std::vector<FmtArg>& args) {
  return Writer(args).run(parsed(format));
}

std::vector<std::string> format_lines(std::string_view format, std::initializer_list<FmtArg> args) {
  return format_lines(format, std::vector<FmtArg>(args));
}

std::string fmt(std::string_view format, const std::vector<FmtArg>& args) {
  return format_lines(format, args).front();
}

std::string fmt(std::string_view format, std::initializer_list<FmtArg> args) {
  return fmt(format, std::vector<FmtArg>(args));
}

std::string fmt_readable(std::string_view format, std::initializer_list<FmtArg> args) {
  const std::vector<FmtArg> values(args);
  return Writer(values, true).run(parsed(format)).front();
}

std::string quote_text(std::string_view text) {
  std::string q = "'";
  for (char c : text) {
    q += c;
    if (c == '\'') q += '\'';
  }
  return q + "'";
}

}  // namespace latix
