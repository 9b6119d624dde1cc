/*
 * Turns an extension id into the hexadecimal text of its SHA-1 and checks whether a given text has
 * that form.
 */
#include "extensions/common/hashed_extension_id.h"

#include <optional>

#include "crypto/sha1.h"

namespace extensions {

HashedExtensionId::HashedExtensionId(std::string_view extension_id) {
  std::optional<std::array<uint8_t, crypto::kSHA1Length>> digest =
      crypto::SHA1Hash(extension_id);
  if (!digest)
    return;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  value_.reserve(2 * crypto::kSHA1Length);
  for (uint8_t byte : *digest) {
    // The high half of the byte comes first, so 0x3A becomes "3A".
    value_ += kDigits[byte >> 4];
    value_ += kDigits[byte & 0xf];
  }
}

bool IsValidHashedExtensionId(std::string_view value) {
  if (value.size() != 2 * crypto::kSHA1Length)
    return false;
  for (char c : value) {
    // Lowercase digits are refused because the constructor writes only uppercase ones.
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
      return false;
  }
  return true;
}

}  // namespace extensions
