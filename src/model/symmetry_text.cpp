/*
 * Converts symmetry operations between text such as "1/2+X, -Y, Z" and their numbers. Reading goes
 * character by character through three comma-separated components, gathering a sign and digits
 * until a variable, sign or separator shows what the number was. Writing snaps the numbers to
 * 24ths and integers and refuses what does not fit. Both directions return an error number with
 * the result, to be tested before the result is used.
 */
#include "model/symmetry_text.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace latix {

namespace {

// Fraction table: the digits of numerator and denominator written together -> twelfths.
int fraction_twelfths(int64_t digits) {
  // The slash leaves the digits running on, so 1/12 arrives as 112. Unreduced forms such as 2/4
  // (24) are not in the table and give -1.
  switch (digits) {
    case 112: return 1;
    case 16: return 2;
    case 14: return 3;
    case 13: return 4;
    case 512: return 5;
    case 12: return 6;
    case 712: return 7;
    case 23: return 8;
    case 34: return 9;
    case 56: return 10;
    case 1112: return 11;
    default: return -1;
  }
}

constexpr std::array<const char*, 23> kFractions = {
    "1/24",  "1/12", "1/8", "1/6", "5/24",  "1/4", "7/24",  "1/3", "3/8", "5/12",  "11/24", "1/2",
    "13/24", "7/12", "5/8", "2/3", "17/24", "3/4", "19/24", "5/6", "7/8", "11/12", "23/24"};

// Accumulators saturate instead of overflowing; such numbers are never valid anyway.
constexpr int64_t kAccumulatorLimit = 1000000000000LL;

// Tells what the pending digits are: a possible coefficient, or a translation with a point or a
// slash.
enum class NumberState { kPlain, kDecimal, kFraction };

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {
    while (!text_.empty() && text_.back() == ' ') text_.remove_suffix(1);
  }

  ParsedSymOp run() {
    ParsedSymOp result;
    int error = 0;
    for (int comp = 0; comp < 3 && error == 0; ++comp) error = component(comp);
    // A misplaced sign is held back during parsing and reported only if no other error occurred.
    if (error == 0) error = sign_error_;
    result.error = error;
    if (error == 0) {
      for (int r = 0; r < 3; ++r) {
        result.op.t(r) = static_cast<float>(trans_[r]) / kTranslationDenominator;
        for (int c = 0; c < 3; ++c) result.op.w(r, c) = static_cast<float>(mat_[r][c]);
      }
    }
    return result;
  }

 private:
  void reset_term() {
    sign_ = 0;
    acc_ = 0;
    divisor_ = 1;
    digits_ = false;
    state_ = NumberState::kPlain;
  }

  // Finishes a pending "/" or "." number as the component's translation.
  int finish_translation(int comp) {
    int error = 0;
    // A component may hold one translation, and it may not be negative.
    if (trans_seen_) {
      error = 6;
    } else if (sign_ < 0) {
      error = 7;
    } else if (state_ == NumberState::kFraction) {
      int v = fraction_twelfths(acc_);
      if (v < 0)
        error = 3;
      else
        trans_[comp] = v;
    } else {
      // Rounds to the nearest unit: 0.25 has acc_ 25 and divisor_ 100, so 12 units per cell give
      // (300 + 50) / 100 = 3. The cap keeps the value within int.
      trans_[comp] = static_cast<int>(std::min<int64_t>(
          (acc_ * kTranslationDenominator + divisor_ / 2) / divisor_, 1000000000LL));
    }
    trans_seen_ = true;
    reset_term();
    return error;
  }

  int component(int comp) {
    if (pos_ >= text_.size()) return 9;
    trans_seen_ = false;
    var_seen_ = {false, false, false};
    reset_term();
    for (;;) {
      if (pos_ >= text_.size()) {
        if (comp < 2) return 9;
        return end_component(comp);
      }
      char ch = text_[pos_++];
      if (ch == ' ') continue;
      if (ch == ',') return end_component(comp);
      if (ch >= '0' && ch <= '9') {
        // A nonzero sign_ marks a term as begun, so an unsigned number counts as positive.
        if (sign_ == 0) sign_ = 1;
        // Both stop growing at the same digit, which keeps their ratio meaningful.
        if (acc_ < kAccumulatorLimit && divisor_ < kAccumulatorLimit) {
          acc_ = acc_ * 10 + (ch - '0');
          divisor_ *= 10;
        }
        digits_ = true;
        continue;
      }
      if (ch == '+' || ch == '-') {
        if (sign_ != 0) {
          // In "1/2+x" the sign ends the fraction. After a plain number or another sign it is an
          // error, but reading goes on so that a more specific error can take precedence.
          if (state_ != NumberState::kPlain) {
            if (int e = finish_translation(comp)) return e;
          } else {
            sign_error_ = 8;
          }
        }
        sign_ = ch == '+' ? 1 : -1;
        continue;
      }
      if (ch == '.') {
        state_ = NumberState::kDecimal;
        // Restarts the divisor so that it counts decimal places only, while acc_ keeps the digits
        // before the point.
        divisor_ = 1;
        if (sign_ == 0) sign_ = 1;
        continue;
      }
      if (ch == '/') {
        state_ = NumberState::kFraction;
        continue;
      }
      int var = -1;
      if (ch == 'x' || ch == 'X') var = 0;
      if (ch == 'y' || ch == 'Y') var = 1;
      if (ch == 'z' || ch == 'Z') var = 2;
      if (var < 0) return 5;
      // A translation may be followed directly by a variable: "1/2x" reads as 1/2 + x, not as half
      // of x.
      if (state_ != NumberState::kPlain) {
        if (int e = finish_translation(comp)) return e;
      }
      if (var_seen_[static_cast<size_t>(var)]) return 6;
      var_seen_[static_cast<size_t>(var)] = true;
      // Without digits the coefficient is 1, so "-x" gives -1 and "2x" gives 2.
      int64_t coefficient = digits_ ? acc_ : 1;
      if (coefficient > 1000000) coefficient = 1000000;
      mat_[comp][var] = static_cast<int>((sign_ < 0 ? -1 : 1) * coefficient);
      reset_term();
    }
  }

  int end_component(int comp) {
    if (state_ != NumberState::kPlain) {
      if (int e = finish_translation(comp)) return e;
    }
    // A term still open here is a dangling sign or a plain number, as in "x+" or "x+1".
    if (sign_ != 0) return 1;
    // A translation alone, such as "1/2", is no valid component.
    if (!var_seen_[0] && !var_seen_[1] && !var_seen_[2]) return 1;
    return 0;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int trans_[3] = {0, 0, 0};
  int mat_[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  bool trans_seen_ = false;
  std::array<bool, 3> var_seen_{};
  int sign_ = 0;
  int64_t acc_ = 0, divisor_ = 1;
  bool digits_ = false;
  NumberState state_ = NumberState::kPlain;
  int sign_error_ = 0;
};

}  // namespace

ParsedSymOp parse_symop(std::string_view text) {
  return Parser(text).run();
}

SymOpText write_symop(const SymOp& op) {
  constexpr float kTol = 0.0083f;
  SymOpText out;
  out.snapped = op;
  for (int r = 0; r < 3; ++r) {
    std::string row;
    float t = op.t(r);
    // Refuses NaN and keeps the conversion to int below in range.
    if (!(std::fabs(t) < 100.0f)) {
      out.error = 1;
      return out;
    }
    // The tolerance lifts values just under a step before truncation: 24 * 0.333 = 7.992 becomes
    // 8, and the test after it confirms that the distance is small enough.
    int h = static_cast<int>(std::trunc(24.0f * t + kTol));
    if (std::fabs(static_cast<float>(h) - 24.0f * t) >= kTol || h < 0 || h >= 24) {
      out.error = 1;
      return out;
    }
    if (h != 0) row += kFractions[static_cast<size_t>(h - 1)];
    out.snapped.t(r) = static_cast<float>(h) / 24.0f;
    for (int c = 0; c < 3; ++c) {
      float e = op.w(r, c);
      if (!std::isfinite(e)) {
        out.error = 3;
        return out;
      }
      // Truncates the magnitude and restores the sign later, so -0.999 snaps to -1 just as 0.999
      // does to 1.
      float m = std::trunc(std::fabs(e) + kTol);
      if (m > 1e6f) {
        out.error = 2;
        return out;
      }
      int k = static_cast<int>(m);
      if (e < 0) k = -k;
      if (std::fabs(static_cast<float>(k) - e) >= kTol) {
        out.error = 3;
        return out;
      }
      out.snapped.w(r, c) = static_cast<float>(k);
      if (k == 0) continue;
      if (k < 0)
        row += '-';
      else if (!row.empty())
        row += '+';
      // Coefficients are written as one digit.
      if (std::abs(k) >= 10) {
        out.error = 2;
        return out;
      }
      if (std::abs(k) > 1) row += static_cast<char>('0' + std::abs(k));
      row += static_cast<char>('X' + c);
    }
    if (row.empty()) row = "0";
    if (r > 0) out.text += ", ";
    out.text += row;
  }
  return out;
}

std::string symmetry_file_line(const SymOp& op) {
  SymOpText t = write_symop(op);
  // An operation that cannot be written gives an empty string, which callers have to tell from a
  // line.
  return t.error == 0 ? "SY '" + t.text + "'" : std::string();
}

}  // namespace latix
