/*
 * Turns bytes into URL-safe base64 text and back by handing the work to the shared helpers in
 * base64_internal.h. Each encoder and decoder here comes down to a choice of alphabet and a
 * translation of the public policy: encoding reduces it to a yes or no for padding, decoding maps
 * it through ToPadding(). The string_view encoder forwards to the span one, so both give the same
 * text for the same bytes.
 */
#include "base/base64url.h"

#include "base/base64_internal.h"

namespace base {

namespace {

internal::Base64Padding ToPadding(Base64UrlDecodePolicy policy) {
  switch (policy) {
    case Base64UrlDecodePolicy::REQUIRE_PADDING:
      return internal::Base64Padding::kRequired;
    case Base64UrlDecodePolicy::IGNORE_PADDING:
      return internal::Base64Padding::kOptional;
    case Base64UrlDecodePolicy::DISALLOW_PADDING:
      return internal::Base64Padding::kDisallowed;
  }
  // Reached only if `policy` holds a value that is not one of the enumerators, as each case above
  // returns; such a value is treated like DISALLOW_PADDING.
  return internal::Base64Padding::kDisallowed;
}

}  // namespace

void Base64UrlEncode(span<const uint8_t> input,
                     Base64UrlEncodePolicy policy,
                     std::string* output) {
  internal::Base64EncodeReplacing(
      input, internal::Base64Alphabet::kUrlSafe,
      policy == Base64UrlEncodePolicy::INCLUDE_PADDING, output);
}

void Base64UrlEncode(std::string_view input,
                     Base64UrlEncodePolicy policy,
                     std::string* output) {
  Base64UrlEncode(as_byte_span(input), policy, output);
}

bool Base64UrlDecode(std::string_view input,
                     Base64UrlDecodePolicy policy,
                     std::string* output) {
  return internal::Base64DecodeReplacing(
      input, internal::Base64Alphabet::kUrlSafe, ToPadding(policy), output);
}

std::optional<std::vector<uint8_t>> Base64UrlDecode(
    std::string_view input,
    Base64UrlDecodePolicy policy) {
  return internal::Base64DecodeToBytes(
      input, internal::Base64Alphabet::kUrlSafe, ToPadding(policy));
}

}  // namespace base
