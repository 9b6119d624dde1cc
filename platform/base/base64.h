#ifndef BASE_BASE64_H_
#define BASE_BASE64_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/span.h"

namespace base {

// Base64 with the standard alphabet of RFC 4648 section 4 ('+' and '/').
// Encoding always pads with '=' to a multiple of 4 characters. For the URL
// and file name safe alphabet see base64url.h.

std::string Base64Encode(span<const uint8_t> input);
std::string Base64Encode(std::string_view input);

// Replaces the contents of `output` with the encoding of `input`, wiping
// what it held before. `input` may point into `output`.
void Base64Encode(std::string_view input, std::string* output);

enum class Base64DecodePolicy {
  // Only what Base64Encode() produces: the standard alphabet, padded with
  // the right number of '=' to a multiple of 4 characters, no whitespace.
  kStrict,
  // The WHATWG "forgiving-base64 decode", as atob() and data: URLs use it.
  // ASCII whitespace (TAB, LF, FF, CR, SPACE) is dropped wherever it is;
  // then, when the length is a multiple of 4, one or two trailing '=' are
  // allowed, and input without padding is accepted. A length of 4n+1 still
  // fails.
  kForgiving,
};

// Decodes `input`. Under both policies the bits of the last character that
// do not make a whole byte are dropped, whatever they hold ("Zh==" decodes
// like "Zg=="). On success replaces the contents of `output`, wiping what it
// held before, and returns true; on failure returns false and leaves
// `output` as it was. `input` may point into `output`.
[[nodiscard]] bool Base64Decode(
    std::string_view input,
    std::string* output,
    Base64DecodePolicy policy = Base64DecodePolicy::kStrict);

// Decodes `input` under Base64DecodePolicy::kStrict.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view input);

}  // namespace base

#endif  // BASE_BASE64_H_
