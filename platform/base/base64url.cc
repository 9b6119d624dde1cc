#include "base/base64url.h"

#include <array>
#include <cstddef>

#include "base/memory/secure_zero.h"

namespace base {

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr uint8_t kInvalid = 0xff;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> table{};
  for (auto& entry : table)
    entry = kInvalid;
  for (uint8_t i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

constexpr std::array<uint8_t, 256> kDecodeTable = MakeDecodeTable();

// Checks `input` against `policy` and returns the number of bytes it decodes
// to, or nullopt when it is not valid.
std::optional<size_t> CheckedDecodedSize(std::string_view input,
                                         Base64UrlDecodePolicy policy) {
  // Split off the padding: every '=' must sit in one run at the end.
  size_t data_length = input.find('=');
  if (data_length == std::string_view::npos)
    data_length = input.size();
  const size_t padding = input.size() - data_length;
  for (size_t i = data_length; i < input.size(); ++i) {
    if (input[i] != '=')
      return std::nullopt;
  }

  if (padding > 0) {
    if (policy == Base64UrlDecodePolicy::DISALLOW_PADDING)
      return std::nullopt;
    // Padding, when present, completes the last group exactly.
    if (input.size() % 4 != 0 || padding > 2 ||
        (data_length % 4) + padding != 4) {
      return std::nullopt;
    }
  } else if (policy == Base64UrlDecodePolicy::REQUIRE_PADDING &&
             data_length % 4 != 0) {
    return std::nullopt;
  }

  // One character carries only 6 bits, not a whole byte.
  if (data_length % 4 == 1)
    return std::nullopt;

  for (size_t i = 0; i < data_length; ++i) {
    if (kDecodeTable[static_cast<unsigned char>(input[i])] == kInvalid)
      return std::nullopt;
  }

  return data_length / 4 * 3 + (data_length % 4 == 0 ? 0 : data_length % 4 - 1);
}

// Decodes the already checked `input` into `out`, which holds exactly the
// size CheckedDecodedSize() returned.
void DecodeInto(std::string_view input, uint8_t* out) {
  uint32_t bits = 0;
  int bit_count = 0;
  for (char c : input) {
    if (c == '=')
      break;
    bits = (bits << 6) | kDecodeTable[static_cast<unsigned char>(c)];
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      *out++ = static_cast<uint8_t>(bits >> bit_count);
    }
  }
  // Leftover bits of the last character are dropped, whatever they hold.
}

// Moves `result` into `output` and wipes what `output` held before, which
// may be the secret the result was made from.
void ReplaceAndWipe(std::string& result, std::string* output) {
  output->swap(result);
  SecureZeroBuffer(result);
}

}  // namespace

void Base64UrlEncode(span<const uint8_t> input,
                     Base64UrlEncodePolicy policy,
                     std::string* output) {
  const size_t full_groups = input.size() / 3;
  const size_t remainder = input.size() % 3;
  size_t length = full_groups * 4;
  if (remainder != 0) {
    length +=
        policy == Base64UrlEncodePolicy::INCLUDE_PADDING ? 4 : remainder + 1;
  }
  // Built aside so that `input` may point into `output`.
  std::string result(length, '\0');
  char* out = result.data();
  const uint8_t* in = input.data();
  for (size_t i = 0; i < full_groups; ++i, in += 3) {
    const uint32_t group =
        (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | uint32_t{in[2]};
    *out++ = kAlphabet[(group >> 18) & 0x3f];
    *out++ = kAlphabet[(group >> 12) & 0x3f];
    *out++ = kAlphabet[(group >> 6) & 0x3f];
    *out++ = kAlphabet[group & 0x3f];
  }
  if (remainder != 0) {
    uint32_t group = uint32_t{in[0]} << 16;
    if (remainder == 2)
      group |= uint32_t{in[1]} << 8;
    *out++ = kAlphabet[(group >> 18) & 0x3f];
    *out++ = kAlphabet[(group >> 12) & 0x3f];
    if (remainder == 2)
      *out++ = kAlphabet[(group >> 6) & 0x3f];
    if (policy == Base64UrlEncodePolicy::INCLUDE_PADDING) {
      *out++ = '=';
      if (remainder == 1)
        *out++ = '=';
    }
  }
  ReplaceAndWipe(result, output);
}

void Base64UrlEncode(std::string_view input,
                     Base64UrlEncodePolicy policy,
                     std::string* output) {
  Base64UrlEncode(as_byte_span(input), policy, output);
}

bool Base64UrlDecode(std::string_view input,
                     Base64UrlDecodePolicy policy,
                     std::string* output) {
  // Everything is checked before anything is written, so a failure leaves
  // no partly decoded secret behind.
  std::optional<size_t> size = CheckedDecodedSize(input, policy);
  if (!size)
    return false;
  // Built aside so that `input` may point into `output`.
  std::string result(*size, '\0');
  DecodeInto(input, reinterpret_cast<uint8_t*>(result.data()));
  ReplaceAndWipe(result, output);
  return true;
}

std::optional<std::vector<uint8_t>> Base64UrlDecode(
    std::string_view input,
    Base64UrlDecodePolicy policy) {
  std::optional<size_t> size = CheckedDecodedSize(input, policy);
  if (!size)
    return std::nullopt;
  std::optional<std::vector<uint8_t>> result(std::in_place, *size);
  DecodeInto(input, result->data());
  return result;
}

}  // namespace base
