#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_OWNER_CONFIG_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_OWNER_CONFIG_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "base/values.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_constants.h"

namespace kestrel_mcp {

inline constexpr std::string_view kOwnerRecordFileName = "client.json";
inline constexpr size_t kMaxOwnerRecordBytes = 16 * 1024;
inline constexpr size_t kMaxPairingIdLength = 128;
// The record is a flat object; nothing in it nests.
inline constexpr size_t kOwnerRecordNestingLimit = 4;
inline constexpr size_t kOwnerRecordKeyCount = 8;
// Unpadded Base64url of the 32-byte credential.
inline constexpr size_t kCredentialTextLength = 43;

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

// The same checks on an object that is already parsed. The credential text
// inside `record` is zero-filled whatever the outcome.
std::optional<OwnerConfig> ParseOwnerConfigDict(base::Value::Dict& record);

// ParseOwnerConfig, then zero-fills `text` (the file's contents) whatever
// the outcome.
std::optional<OwnerConfig> ParseAndWipeOwnerConfigText(std::string& text);

// `root`\`pairing_id`\client.json. Nothing unless `root` is absolute and
// has no component that climbs to a parent, and `pairing_id` is valid.
std::optional<base::FilePath> BuildOwnerConfigPath(const base::FilePath& root,
                                                   std::string_view pairing_id);

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_OWNER_CONFIG_H_
