/*
 * Builds the messages sent to the browser and checks those received, all as dictionaries. In the
 * handshake the client nonce goes out in the hello, CheckChallengeMessage verifies a proof made
 * over it and yields the server nonce, and BuildAuthenticateMessageForRecord needs both nonces for
 * our own proof. Requests and cancels then carry a token as decimal text, which ParseRelayMessage
 * reads back from replies. Incoming messages must have an exact number of keys, so one with an
 * extra key is refused.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_pipe_protocol.h"

#include <limits>
#include <utility>

#include "base/memory/secure_zero.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"

namespace kestrel_mcp {

namespace {

// A type that is missing or not a string counts as no match.
bool HasType(const base::Value::Dict& message, std::string_view type) {
  const std::string* value = message.FindString(kPipeTypeKey);
  return value && *value == type;
}

}  // namespace

std::string FormatRequestToken(uint64_t token) {
  // Sent as text because a base::Value integer is an int, too narrow for 64 bits. A token of 0
  // would format as "0", which the parser refuses, so callers need a nonzero one.
  return std::to_string(token);
}

std::optional<uint64_t> ParseRequestTokenText(std::string_view text) {
  // One leading plus is tolerated: "+5" gives 5, while "+" and "++5" are refused. Leading zeros
  // pass too, so "007" gives 7.
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  if (text.empty())
    return std::nullopt;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  uint64_t token = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests for overflow before multiplying. At 1844674407370955161 a further digit 5 still fits
    // and gives the maximum, 18446744073709551615; for a 6 the limit drops to 1844674407370955160
    // and the text is refused.
    if (token > (kMax - digit) / 10)
      return std::nullopt;
    token = token * 10 + digit;
  }
  // Zero is never a valid token, however many zeros spell it.
  if (token == 0)
    return std::nullopt;
  return token;
}

std::optional<uint64_t> ParseRequestToken(const base::Value& value) {
  const std::string* text = value.GetIfString();
  // A numeric token is refused even when its value would fit.
  if (!text)
    return std::nullopt;
  return ParseRequestTokenText(*text);
}

base::Value::Dict BuildHelloMessage(
    std::string_view pairing_id,
    base::span<const uint8_t, kNonceSize> client_nonce) {
  base::Value::Dict message;
  message.Set(kPipeTypeKey, kPipeHelloType);
  message.Set(kPipeVersionKey, kPipeProtocolVersion);
  message.Set(kPipePairingIdKey, pairing_id);
  // CheckChallengeMessage must later be given this same nonce, since the browser's proof is
  // verified against it.
  message.Set(kPipeClientNonceKey, EncodeNonce(client_nonce));
  return message;
}

base::Value::Dict BuildAuthenticateMessage(std::string_view companion_proof) {
  base::Value::Dict message;
  message.Set(kPipeTypeKey, kPipeAuthenticateType);
  message.Set(kPipeCompanionProofKey, companion_proof);
  return message;
}

std::optional<base::Value::Dict> BuildAuthenticateMessageForRecord(
    const OwnerConfig& record,
    base::span<const uint8_t, kNonceSize> client_nonce,
    base::span<const uint8_t, kNonceSize> server_nonce) {
  // The role comes first in the proof's input and differs from the one used to verify the browser,
  // so the two sides prove different roles over the same nonces.
  std::optional<std::string> proof = ComputeProof(
      kCompanionProofRole, record.credential, record.browser_binding,
      record.profile_key, record.profile_incarnation, record.pairing_id,
      client_nonce, server_nonce);
  if (!proof)
    return std::nullopt;
  base::Value::Dict message = BuildAuthenticateMessage(*proof);
  // The message has its own copy by now; wiping any earlier would send a blanked proof.
  base::SecureZeroBuffer(*proof);
  return message;
}

base::Value::Dict BuildRequestMessage(uint64_t request_token,
                                      std::string method,
                                      base::Value::Dict params) {
  base::Value::Dict message;
  message.Set(kPipeTypeKey, kPipeRequestType);
  message.Set(kPipeRequestTokenKey, FormatRequestToken(request_token));
  message.Set(kPipeMethodKey, std::move(method));
  message.Set(kPipeParamsKey, std::move(params));
  return message;
}

base::Value::Dict BuildCancelMessage(uint64_t request_token) {
  base::Value::Dict message;
  message.Set(kPipeTypeKey, kPipeCancelType);
  // Must be the token of the request being cancelled, in the same text form that
  // BuildRequestMessage sends.
  message.Set(kPipeRequestTokenKey, FormatRequestToken(request_token));
  return message;
}

bool CheckChallengeMessage(const base::Value::Dict& message,
                           const OwnerConfig& record,
                           base::span<const uint8_t, kNonceSize> client_nonce,
                           Nonce* server_nonce) {
  // The type, version, nonce and proof are all looked up here, so a count of four leaves no room
  // for an unknown key.
  if (message.size() != 4 || !HasType(message, kPipeChallengeType))
    return false;
  // Only an integer counts: 1.0 and "1" do not.
  const base::Value* version = message.Find(kPipeVersionKey);
  if (!version || !version->is_int() ||
      version->GetInt() != kPipeProtocolVersion) {
    return false;
  }
  const std::string* nonce_text = message.FindString(kPipeServerNonceKey);
  const std::string* browser_proof = message.FindString(kPipeBrowserProofKey);
  if (!nonce_text || !browser_proof)
    return false;

  std::optional<Nonce> nonce = DecodeNonce(*nonce_text);
  if (!nonce)
    return false;
  // The result is kept in a variable so that the wipe below runs on success and failure alike.
  const bool verified =
      VerifyProof(kBrowserProofRole, record.credential, record.browser_binding,
                  record.profile_key, record.profile_incarnation,
                  record.pairing_id, client_nonce, *nonce, *browser_proof);
  // Written only once the proof holds; after a false return the caller's nonce is unchanged.
  if (verified)
    *server_nonce = *nonce;
  base::SecureZeroBuffer(*nonce);
  return verified;
}

bool IsReadyMessage(const base::Value::Dict& message) {
  // A ready message has nothing but its type.
  return message.size() == 1 && HasType(message, kPipeReadyType);
}

RelayMessage::RelayMessage() = default;
RelayMessage::RelayMessage(RelayMessage&&) noexcept = default;
RelayMessage& RelayMessage::operator=(RelayMessage&&) noexcept = default;
RelayMessage::~RelayMessage() = default;

// Takes the message by value so that a response can be moved out instead of copied. Anything
// malformed gives nullopt, never a partly filled result.
std::optional<RelayMessage> ParseRelayMessage(base::Value::Dict message) {
  const std::string* type = message.FindString(kPipeTypeKey);
  if (!type)
    return std::nullopt;

  RelayMessage relay;
  if (*type == kPipeToolsChangedType) {
    // This kind carries no token, so it returns before the token is looked up.
    if (message.size() != 1)
      return std::nullopt;
    relay.kind = RelayMessageKind::kToolsChanged;
    return relay;
  }

  // Counts the type key as well: a cancellation adds the token, and a response adds the token and
  // the response body.
  size_t key_count;
  if (*type == kPipeCancelledType) {
    relay.kind = RelayMessageKind::kCancelled;
    key_count = 2;
  } else if (*type == kPipeResponseType) {
    relay.kind = RelayMessageKind::kResponse;
    key_count = 3;
  } else {
    // "close" and every unknown type.
    return std::nullopt;
  }
  if (message.size() != key_count)
    return std::nullopt;
  const base::Value* token_value = message.Find(kPipeRequestTokenKey);
  if (!token_value)
    return std::nullopt;
  std::optional<uint64_t> token = ParseRequestToken(*token_value);
  if (!token)
    return std::nullopt;
  relay.request_token = *token;

  if (relay.kind == RelayMessageKind::kResponse) {
    base::Value::Dict* response = message.FindDict(kPipeResponseKey);
    if (!response)
      return std::nullopt;
    // Moved last, after every check has passed, because it empties that part of the message.
    relay.response = std::move(*response);
  }
  return relay;
}

}  // namespace kestrel_mcp
