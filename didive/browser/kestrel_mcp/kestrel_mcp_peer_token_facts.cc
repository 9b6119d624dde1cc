/*
 * Compares two sets of token facts in a chain of checks that stops at the first mismatch.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_peer_token_facts.h"

namespace kestrel_mcp {

namespace {

template <typename T>
bool BothEqual(const std::optional<T>& a, const std::optional<T>& b) {
  // Plain optional equality would call two absent values equal, so presence is tested first.
  return a.has_value() && b.has_value() && *a == *b;
}

}  // namespace

TokenFacts::TokenFacts() = default;
TokenFacts::TokenFacts(const TokenFacts&) = default;
TokenFacts& TokenFacts::operator=(const TokenFacts&) = default;
TokenFacts::~TokenFacts() = default;

bool PeerTokenMatches(const TokenFacts& own, const TokenFacts& peer) {
  if (!BothEqual(own.user_sid, peer.user_sid))
    return false;
  if (!BothEqual(own.logon_sid, peer.logon_sid))
    return false;
  if (!BothEqual(own.session_id, peer.session_id))
    return false;
  // Equality alone is not enough: two tokens at 0x1fff match each other yet are refused.
  if (!peer.integrity_level ||
      *peer.integrity_level < kMinimumPeerIntegrityLevel ||
      !BothEqual(own.integrity_level, peer.integrity_level)) {
    return false;
  }
  // Absent is refused just like true, and our own value is not consulted.
  if (!peer.is_app_container || *peer.is_app_container)
    return false;
  if (peer.is_restricted)
    return false;
  return BothEqual(own.authentication_id, peer.authentication_id);
}

}  // namespace kestrel_mcp
