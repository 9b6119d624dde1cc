#ifndef BASE_BASE64_INTERNAL_H_
#define BASE_BASE64_INTERNAL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/span.h"

// The codec behind base64.h and base64url.h. Not for use elsewhere.

namespace base::internal {

enum class Base64Alphabet {
  // RFC 4648 section 4: '+' and '/'.
  kStandard,
  // RFC 4648 section 5: '-' and '_'.
  kUrlSafe,
};

enum class Base64Padding {
  // '=' padding to a multiple of 4 characters must be there.
  kRequired,
  // Padding may be left off; padding that is there must be right.
  kOptional,
  // No '=' at all.
  kDisallowed,
  // The WHATWG forgiving decode: ASCII whitespace anywhere is dropped, then
  // up to two '=' may end input whose length is a multiple of 4, and input
  // without padding is fine too.
  kForgiving,
};

// Replaces the contents of `output` with the encoding of `input`, wiping
// what `output` held before. `input` may point into `output`.
void Base64EncodeReplacing(span<const uint8_t> input,
                           Base64Alphabet alphabet,
                           bool pad,
                           std::string* output);

// Decodes `input`. Leftover bits of the last character are dropped,
// whatever they hold. On success replaces the contents of `output`, wiping
// what it held before, and returns true; on failure returns false and
// leaves `output` as it was. `input` may point into `output`.
bool Base64DecodeReplacing(std::string_view input,
                           Base64Alphabet alphabet,
                           Base64Padding padding,
                           std::string* output);

std::optional<std::vector<uint8_t>> Base64DecodeToBytes(std::string_view input,
                                                        Base64Alphabet alphabet,
                                                        Base64Padding padding);

}  // namespace base::internal

#endif  // BASE_BASE64_INTERNAL_H_
