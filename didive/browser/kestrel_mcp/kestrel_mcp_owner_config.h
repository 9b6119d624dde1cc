#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_OWNER_CONFIG_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_OWNER_CONFIG_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "didive/browser/kestrel_mcp/kestrel_mcp_constants.h"

namespace kestrel_mcp {

inline constexpr std::string_view kOwnerRecordFileName = "client.json";
inline constexpr size_t kMaxOwnerRecordBytes = 16 * 1024;
inline constexpr size_t kMaxPairingIdLength = 128;

// The owner record in memory. A value that is moved, never shared: the
// credential is zero-filled on destruction, when moved from, and before it
// is overwritten. The strings are not secret.
struct OwnerConfig {
  OwnerConfig();
  OwnerConfig(OwnerConfig&& other) noexcept;
  OwnerConfig& operator=(OwnerConfig&& other) noexcept;
  OwnerConfig(const OwnerConfig&) = delete;
  OwnerConfig& operator=(const OwnerConfig&) = delete;
  ~OwnerConfig();

  bool IsValid() const;

  int32_t version = 1;
  std::string product{kProductId};
  std::string endpoint;
  std::string pairing_id;
  std::string browser_binding;
  std::string profile_key;
  std::string profile_incarnation;
  std::array<uint8_t, 32> credential{};
};

// 1 to 128 characters of A-Z, a-z, 0-9, "_" and "-".
bool IsValidPairingId(std::string_view pairing_id);

// The record's JSON text: exactly the eight keys, strictly typed. Every
// copy of the credential text and bytes made on the way is zero-filled.
std::optional<OwnerConfig> ParseOwnerConfig(std::string_view text);

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_OWNER_CONFIG_H_
