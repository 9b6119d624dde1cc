#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PEER_TOKEN_FACTS_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PEER_TOKEN_FACTS_H_

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrel_mcp {

// The lowest integrity level a browser may run at: medium.
inline constexpr uint32_t kMinimumPeerIntegrityLevel = 0x2000;

// A logon-session LUID, as its two halves.
struct TokenLuid {
  uint32_t low_part = 0;
  int32_t high_part = 0;

  friend bool operator==(const TokenLuid&, const TokenLuid&) = default;
};

// What the process check compares between the browser's access token and
// our own. A fact that could not be read is absent; an absent fact never
// matches.
struct TokenFacts {
  TokenFacts();
  TokenFacts(const TokenFacts&);
  TokenFacts& operator=(const TokenFacts&);
  ~TokenFacts();

  // The token's user, as SID bytes.
  std::optional<std::vector<uint8_t>> user_sid;
  // The group marked as the logon id, as SID bytes.
  std::optional<std::vector<uint8_t>> logon_sid;
  std::optional<uint32_t> session_id;
  // The last sub-authority of the token's mandatory label.
  std::optional<uint32_t> integrity_level;
  std::optional<bool> is_app_container;
  bool is_restricted = false;
  // The logon session of the token's statistics.
  std::optional<TokenLuid> authentication_id;
};

// Whether the browser's token (`peer`) may serve us (`own`): the same user
// and logon SID, the same Windows session, the same integrity level of at
// least medium, no AppContainer, not restricted, and the same logon
// session.
bool PeerTokenMatches(const TokenFacts& own, const TokenFacts& peer);

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PEER_TOKEN_FACTS_H_
