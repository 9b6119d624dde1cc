/*
 * Binds the shared codec to the standard alphabet. Encoding always asks for '=' padding, and
 * decoding translates the public policy into the codec's padding mode. Validation, overlap of
 * input and output, and wiping are all left to the codec.
 */
#include "base/base64.h"

#include "base/base64_internal.h"

namespace base {

std::string Base64Encode(span<const uint8_t> input) {
  std::string output;
  // The two bytes fb ff, for instance, split into the 6-bit values 62, 63 and 60 and give "+/8=".
  internal::Base64EncodeReplacing(input, internal::Base64Alphabet::kStandard,
                                  /*pad=*/true, &output);
  return output;
}

std::string Base64Encode(std::string_view input) {
  return Base64Encode(as_byte_span(input));
}

void Base64Encode(std::string_view input, std::string* output) {
  internal::Base64EncodeReplacing(as_byte_span(input),
                                  internal::Base64Alphabet::kStandard,
                                  /*pad=*/true, output);
}

bool Base64Decode(std::string_view input,
                  std::string* output,
                  Base64DecodePolicy policy) {
  return internal::Base64DecodeReplacing(
      input, internal::Base64Alphabet::kStandard,
      policy == Base64DecodePolicy::kForgiving
          ? internal::Base64Padding::kForgiving
          : internal::Base64Padding::kRequired,
      output);
}

// Empty input succeeds with an empty vector; only invalid input gives nullopt.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view input) {
  return internal::Base64DecodeToBytes(input,
                                       internal::Base64Alphabet::kStandard,
                                       internal::Base64Padding::kRequired);
}

}  // namespace base
