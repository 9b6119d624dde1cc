#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_CONSTANTS_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_CONSTANTS_H_

#include <cstddef>
#include <string_view>

namespace kestrel_mcp {

// The product id: the owner record's `product`, a field of every proof and
// the MCP server name.
inline constexpr std::string_view kProductId = "com.corvid.kestrel.mcp";

// The first field of every handshake proof. The browser uses the same text;
// changing it breaks every pairing.
inline constexpr std::string_view kProofContextLabel =
    "com.corvid.kestrel.mcp/pipe-handshake/v1/hmac";
static_assert(kProofContextLabel.size() == 45);

// Line and queue limits shared by the stdio side and the pipe side.
inline constexpr size_t kMaxFrameBytes = 8 * 1024 * 1024;
inline constexpr size_t kMaxQueuedBytes = 32 * 1024 * 1024;
inline constexpr size_t kJsonNestingLimit = 64;

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_CONSTANTS_H_
