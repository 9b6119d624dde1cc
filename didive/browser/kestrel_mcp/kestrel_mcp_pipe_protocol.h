#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PIPE_PROTOCOL_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PIPE_PROTOCOL_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/containers/span.h"
#include "base/values.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_constants.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_proof.h"

namespace kestrel_mcp {

struct OwnerConfig;

// The messages between the companion and the browser on the pipe, one JSON
// object a line. Every message has exactly the keys listed for its type.
// The companion builds "hello", "authenticate", "request" and "cancel"; it
// checks "challenge" and "ready" in the handshake and "response",
// "cancelled" and "toolsChanged" afterwards. Anything else ends the
// connection.

inline constexpr int kPipeProtocolVersion = 1;

// Incoming line limits, LF not counted: until "ready" has been accepted,
// and from then on.
inline constexpr size_t kPipeHandshakeLineLimit = 16 * 1024;
inline constexpr size_t kPipeRelayLineLimit = kMaxFrameBytes;

inline constexpr std::string_view kPipeTypeKey = "type";
inline constexpr std::string_view kPipeVersionKey = "version";
inline constexpr std::string_view kPipePairingIdKey = "pairingId";
inline constexpr std::string_view kPipeClientNonceKey = "clientNonce";
inline constexpr std::string_view kPipeServerNonceKey = "serverNonce";
inline constexpr std::string_view kPipeBrowserProofKey = "browserProof";
inline constexpr std::string_view kPipeCompanionProofKey = "companionProof";
inline constexpr std::string_view kPipeRequestTokenKey = "requestToken";
inline constexpr std::string_view kPipeMethodKey = "method";
inline constexpr std::string_view kPipeParamsKey = "params";
inline constexpr std::string_view kPipeResponseKey = "response";

inline constexpr std::string_view kPipeHelloType = "hello";
inline constexpr std::string_view kPipeChallengeType = "challenge";
inline constexpr std::string_view kPipeAuthenticateType = "authenticate";
inline constexpr std::string_view kPipeReadyType = "ready";
inline constexpr std::string_view kPipeRequestType = "request";
inline constexpr std::string_view kPipeCancelType = "cancel";
inline constexpr std::string_view kPipeResponseType = "response";
inline constexpr std::string_view kPipeCancelledType = "cancelled";
inline constexpr std::string_view kPipeToolsChangedType = "toolsChanged";
inline constexpr std::string_view kPipeCloseType = "close";

// Request tokens travel as decimal text. Written as plain digits; read as
// digits with an optional leading "+" (leading zeros allowed), 1 to
// 18446744073709551615.
std::string FormatRequestToken(uint64_t token);
std::optional<uint64_t> ParseRequestTokenText(std::string_view text);
// The token in a message: a JSON string as above; a JSON number is refused.
std::optional<uint64_t> ParseRequestToken(const base::Value& value);

// Companion to browser.

base::Value::Dict BuildHelloMessage(
    std::string_view pairing_id,
    base::span<const uint8_t, kNonceSize> client_nonce);
// `companion_proof` is the proof text of ComputeProof. The caller wipes its
// own copy once the message holds it.
base::Value::Dict BuildAuthenticateMessage(std::string_view companion_proof);
// The companion's proof (role 2) over `record` and both nonces, in an
// "authenticate" message. The proof text made on the way is zero-filled.
// Nothing when the proof cannot be computed.
std::optional<base::Value::Dict> BuildAuthenticateMessageForRecord(
    const OwnerConfig& record,
    base::span<const uint8_t, kNonceSize> client_nonce,
    base::span<const uint8_t, kNonceSize> server_nonce);
base::Value::Dict BuildRequestMessage(uint64_t request_token,
                                      std::string method,
                                      base::Value::Dict params);
base::Value::Dict BuildCancelMessage(uint64_t request_token);

// Browser to companion, during the handshake.

// Accepts a "challenge" of exactly the four keys: `type` "challenge",
// `version` the JSON integer 1, `serverNonce` a string that decodes to 32
// bytes, and `browserProof` the browser's proof (role 1) over `record`, the
// client nonce and that server nonce. On success the decoded server nonce
// is written to `server_nonce`; on failure it is left untouched.
bool CheckChallengeMessage(const base::Value::Dict& message,
                           const OwnerConfig& record,
                           base::span<const uint8_t, kNonceSize> client_nonce,
                           Nonce* server_nonce);
// Exactly one key, `type` "ready".
bool IsReadyMessage(const base::Value::Dict& message);

// Browser to companion, after "ready".

enum class RelayMessageKind {
  kToolsChanged,
  kCancelled,
  kResponse,
};

struct RelayMessage {
  RelayMessage();
  RelayMessage(RelayMessage&&) noexcept;
  RelayMessage& operator=(RelayMessage&&) noexcept;
  ~RelayMessage();

  RelayMessageKind kind = RelayMessageKind::kToolsChanged;
  // For kCancelled and kResponse.
  uint64_t request_token = 0;
  // For kResponse: the `response` object, unchecked; the server checks it.
  base::Value::Dict response;
};

// "toolsChanged" with one key, "cancelled" with two keys and a valid token,
// or "response" with three keys, a valid token and a `response` object.
// Nothing for everything else, "close" included: the connection ends.
std::optional<RelayMessage> ParseRelayMessage(base::Value::Dict message);

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PIPE_PROTOCOL_H_
