#include "base/base64_internal.h"

#include <array>
#include <cstddef>

#include "base/memory/secure_zero.h"

namespace base::internal {

namespace {

constexpr char kStandardChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafeChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr uint8_t kInvalid = 0xff;

constexpr std::array<uint8_t, 256> MakeDecodeTable(const char* chars) {
  std::array<uint8_t, 256> table{};
  for (auto& entry : table)
    entry = kInvalid;
  for (uint8_t i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(chars[i])] = i;
  return table;
}

constexpr std::array<uint8_t, 256> kStandardTable =
    MakeDecodeTable(kStandardChars);
constexpr std::array<uint8_t, 256> kUrlSafeTable =
    MakeDecodeTable(kUrlSafeChars);

const char* EncodeChars(Base64Alphabet alphabet) {
  return alphabet == Base64Alphabet::kStandard ? kStandardChars : kUrlSafeChars;
}

const std::array<uint8_t, 256>& DecodeTable(Base64Alphabet alphabet) {
  return alphabet == Base64Alphabet::kStandard ? kStandardTable : kUrlSafeTable;
}

// The ASCII whitespace the forgiving decode drops: TAB, LF, FF, CR, SPACE.
bool IsForgivingWhitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

size_t DecodedSize(size_t data_length) {
  return data_length / 4 * 3 + (data_length % 4 == 0 ? 0 : data_length % 4 - 1);
}

// The forgiving decode's checks. Returns the decoded size, or nullopt.
std::optional<size_t> CheckedForgivingSize(
    std::string_view input,
    const std::array<uint8_t, 256>& table) {
  size_t length = 0;
  for (char c : input) {
    if (!IsForgivingWhitespace(c))
      ++length;
  }

  // Up to two '=' may end the input, but only when they complete it to a
  // multiple of 4.
  size_t padding = 0;
  if (length % 4 == 0) {
    for (size_t i = input.size(); i > 0 && padding < 2; --i) {
      const char c = input[i - 1];
      if (IsForgivingWhitespace(c))
        continue;
      if (c != '=')
        break;
      ++padding;
    }
  }
  const size_t data_length = length - padding;
  if (data_length % 4 == 1)
    return std::nullopt;

  // Everything before the padding must be in the alphabet; that includes
  // any further '='.
  size_t seen = 0;
  for (char c : input) {
    if (seen == data_length)
      break;
    if (IsForgivingWhitespace(c))
      continue;
    if (table[static_cast<unsigned char>(c)] == kInvalid)
      return std::nullopt;
    ++seen;
  }
  return DecodedSize(data_length);
}

// Checks `input` against `padding` and returns the number of bytes it
// decodes to, or nullopt when it is not valid.
std::optional<size_t> CheckedDecodedSize(std::string_view input,
                                         Base64Alphabet alphabet,
                                         Base64Padding padding) {
  const std::array<uint8_t, 256>& table = DecodeTable(alphabet);
  if (padding == Base64Padding::kForgiving)
    return CheckedForgivingSize(input, table);

  // Split off the padding: every '=' must sit in one run at the end.
  size_t data_length = input.find('=');
  if (data_length == std::string_view::npos)
    data_length = input.size();
  const size_t pad_length = input.size() - data_length;
  for (size_t i = data_length; i < input.size(); ++i) {
    if (input[i] != '=')
      return std::nullopt;
  }

  if (pad_length > 0) {
    if (padding == Base64Padding::kDisallowed)
      return std::nullopt;
    // Padding, when present, completes the last group exactly.
    if (input.size() % 4 != 0 || pad_length > 2 ||
        (data_length % 4) + pad_length != 4) {
      return std::nullopt;
    }
  } else if (padding == Base64Padding::kRequired && data_length % 4 != 0) {
    return std::nullopt;
  }

  // One character carries only 6 bits, not a whole byte.
  if (data_length % 4 == 1)
    return std::nullopt;

  for (size_t i = 0; i < data_length; ++i) {
    if (table[static_cast<unsigned char>(input[i])] == kInvalid)
      return std::nullopt;
  }
  return DecodedSize(data_length);
}

// Decodes the already checked `input` into `out`, which holds exactly the
// size CheckedDecodedSize() returned. What is left to skip after the checks
// is whitespace (forgiving decode only) and the trailing padding.
void DecodeInto(std::string_view input, Base64Alphabet alphabet, uint8_t* out) {
  const std::array<uint8_t, 256>& table = DecodeTable(alphabet);
  uint32_t bits = 0;
  int bit_count = 0;
  for (char c : input) {
    const uint8_t value = table[static_cast<unsigned char>(c)];
    if (value == kInvalid)
      continue;
    bits = (bits << 6) | value;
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

void Base64EncodeReplacing(span<const uint8_t> input,
                           Base64Alphabet alphabet,
                           bool pad,
                           std::string* output) {
  const char* const chars = EncodeChars(alphabet);
  const size_t full_groups = input.size() / 3;
  const size_t remainder = input.size() % 3;
  size_t length = full_groups * 4;
  if (remainder != 0)
    length += pad ? 4 : remainder + 1;
  // Built aside so that `input` may point into `output`.
  std::string result(length, '\0');
  char* out = result.data();
  const uint8_t* in = input.data();
  for (size_t i = 0; i < full_groups; ++i, in += 3) {
    const uint32_t group =
        (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | uint32_t{in[2]};
    *out++ = chars[(group >> 18) & 0x3f];
    *out++ = chars[(group >> 12) & 0x3f];
    *out++ = chars[(group >> 6) & 0x3f];
    *out++ = chars[group & 0x3f];
  }
  if (remainder != 0) {
    uint32_t group = uint32_t{in[0]} << 16;
    if (remainder == 2)
      group |= uint32_t{in[1]} << 8;
    *out++ = chars[(group >> 18) & 0x3f];
    *out++ = chars[(group >> 12) & 0x3f];
    if (remainder == 2)
      *out++ = chars[(group >> 6) & 0x3f];
    if (pad) {
      *out++ = '=';
      if (remainder == 1)
        *out++ = '=';
    }
  }
  ReplaceAndWipe(result, output);
}

bool Base64DecodeReplacing(std::string_view input,
                           Base64Alphabet alphabet,
                           Base64Padding padding,
                           std::string* output) {
  // Everything is checked before anything is written, so a failure leaves
  // no partly decoded secret behind.
  std::optional<size_t> size = CheckedDecodedSize(input, alphabet, padding);
  if (!size)
    return false;
  // Built aside so that `input` may point into `output`.
  std::string result(*size, '\0');
  DecodeInto(input, alphabet, reinterpret_cast<uint8_t*>(result.data()));
  ReplaceAndWipe(result, output);
  return true;
}

std::optional<std::vector<uint8_t>> Base64DecodeToBytes(std::string_view input,
                                                        Base64Alphabet alphabet,
                                                        Base64Padding padding) {
  std::optional<size_t> size = CheckedDecodedSize(input, alphabet, padding);
  if (!size)
    return std::nullopt;
  std::optional<std::vector<uint8_t>> result(std::in_place, *size);
  DecodeInto(input, alphabet, result->data());
  return result;
}

}  // namespace base::internal
