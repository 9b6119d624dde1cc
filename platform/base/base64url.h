#ifndef BASE_BASE64URL_H_
#define BASE_BASE64URL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/span.h"

namespace base {

// Base64 with the URL and file name safe alphabet: '-' and '_' stand in for
// '+' and '/'.

enum class Base64UrlEncodePolicy {
  // Pads the output with '=' to a multiple of 4 characters.
  INCLUDE_PADDING,
  // Leaves the padding off.
  OMIT_PADDING,
};

enum class Base64UrlDecodePolicy {
  // Accepts only input padded to a multiple of 4 characters.
  REQUIRE_PADDING,
  // Accepts padded and unpadded input; padding that is there must be right.
  IGNORE_PADDING,
  // Refuses any '='.
  DISALLOW_PADDING,
};

// Replaces the contents of `output` with the encoding of `input`.
void Base64UrlEncode(span<const uint8_t> input,
                     Base64UrlEncodePolicy policy,
                     std::string* output);
void Base64UrlEncode(std::string_view input,
                     Base64UrlEncodePolicy policy,
                     std::string* output);

// Decodes `input`, which must use only the URL-safe alphabet: no whitespace,
// no '+' or '/'. On success replaces the contents of `output` and returns
// true; on failure returns false and leaves `output` as it was.
[[nodiscard]] bool Base64UrlDecode(std::string_view input,
                                   Base64UrlDecodePolicy policy,
                                   std::string* output);
std::optional<std::vector<uint8_t>> Base64UrlDecode(
    std::string_view input,
    Base64UrlDecodePolicy policy);

}  // namespace base

#endif  // BASE_BASE64URL_H_
