#ifndef DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_COMPANION_SERVER_TEST_PEER_H_
#define DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_COMPANION_SERVER_TEST_PEER_H_

#include <cstddef>
#include <cstdint>

#include "didive/browser/kestrel_mcp/kestrel_mcp_companion_server.h"

namespace kestrel_mcp {

// Looks into the server's request tables, for tests and the fuzzer.
class CompanionServerTestPeer {
 public:
  static size_t pending_count(const CompanionServer& server) {
    return server.pending_.size();
  }

  // The key table and the pending table hold the same requests: one key
  // entry per pending entry, each naming the other, and every token below
  // the next token.
  static bool TablesAgree(const CompanionServer& server) {
    if (server.keys_.size() != server.pending_.size()) {
      return false;
    }
    for (const auto& [token, pending] : server.pending_) {
      if (token == 0 || token >= server.next_token_) {
        return false;
      }
      auto it = server.keys_.find(pending.id_key);
      if (it == server.keys_.end() || it->second != token) {
        return false;
      }
    }
    return true;
  }
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_COMPANION_SERVER_TEST_PEER_H_
