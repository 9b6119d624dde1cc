#include "base/json/json_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace base::internal {
namespace {

// Whether the magnitude of a nonzero number in JSON syntax (with '.' as the
// decimal point) is below 1, judged from its digits and exponent alone.
bool IsBelowOne(std::string_view text) {
  bool seen_nonzero = false;
  bool in_fraction = false;
  int64_t integer_digits = 0;
  int64_t fraction_zeros = 0;
  size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    ++i;
  }
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    char c = text[i];
    if (c == '.') {
      in_fraction = true;
    } else if (!in_fraction) {
      if (c != '0' || seen_nonzero) {
        seen_nonzero = true;
        ++integer_digits;
      }
    } else if (!seen_nonzero) {
      if (c == '0') {
        ++fraction_zeros;
      } else {
        seen_nonzero = true;
      }
    }
  }
  if (!seen_nonzero) {
    return true;  // Zero.
  }
  // The power of ten of the first nonzero digit, before the exponent.
  const int64_t leading_power =
      integer_digits > 0 ? integer_digits - 1 : -(fraction_zeros + 1);

  // The exponent, saturated well beyond any double's range.
  int64_t exponent = 0;
  bool negative_exponent = false;
  if (i < text.size()) {
    ++i;  // 'e' or 'E'
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative_exponent = text[i] == '-';
      ++i;
    }
    for (; i < text.size(); ++i) {
      exponent =
          std::min<int64_t>(exponent * 10 + (text[i] - '0'), int64_t{1} << 40);
    }
  }
  if (negative_exponent) {
    exponent = -exponent;
  }
  return leading_power + exponent < 0;
}

}  // namespace

std::optional<Value> JSONNumberToValue(std::string_view text) {
  const bool integral = text.find_first_of(".eE") == std::string_view::npos;
  const char* const begin = text.data();
  const char* const end = text.data() + text.size();

  if (integral) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc() && ptr == end) {
      return Value(value);
    }
    // Too large for an int: fall through to a double.
  }

  double value = 0.0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports both overflow and underflow this way. Overflow is an
    // error; a value too small for any double rounds to zero.
    if (!IsBelowOne(text)) {
      return std::nullopt;
    }
    value = !text.empty() && text[0] == '-' ? -0.0 : 0.0;
  } else if (ec != std::errc() || ptr != end) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  return Value(value);
}

}  // namespace base::internal
