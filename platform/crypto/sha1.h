#ifndef CRYPTO_SHA1_H_
#define CRYPTO_SHA1_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/containers/span.h"

namespace crypto {

inline constexpr size_t kSHA1Length = 20;

// The SHA-1 digest of `data`; nullopt if the system's cryptography fails.
// SHA-1 is kept for the engine's identifiers that are defined by it (hashed
// extension ids); it is no protection against a chosen collision.
std::optional<std::array<uint8_t, kSHA1Length>> SHA1Hash(
    base::span<const uint8_t> data);

inline std::optional<std::array<uint8_t, kSHA1Length>> SHA1Hash(
    std::string_view data) {
  return SHA1Hash(base::as_byte_span(data));
}

}  // namespace crypto

#endif  // CRYPTO_SHA1_H_
