#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PEER_VERIFIER_WIN_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PEER_VERIFIER_WIN_H_

#include <windows.h>

#include "base/files/file_path.h"
#include "base/win/scoped_handle.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_peer_token_facts.h"

namespace kestrel_mcp {

// The access the verified browser process handle carries:
// SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION.
inline constexpr DWORD kPeerProcessAccess = 0x101000;
static_assert(kPeerProcessAccess ==
              (SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION));

// The browser executable that must serve the pipe: "kestrel.exe" next to
// the running program, else "didive.exe" there; empty when neither exists
// as a file.
base::FilePath ExpectedBrowserPath();
// The same choice within `directory`.
base::FilePath ExpectedBrowserPathIn(const base::FilePath& directory);

// The facts of `token` (opened for query). Facts that cannot be read are
// left absent.
TokenFacts ReadTokenFacts(HANDLE token);

// Checks the process that serves the pipe behind `pipe` (our client end):
// it must run `expected_image` (compared without regard to case), still be
// alive, and pass PeerTokenMatches against our own token. Returns a handle
// to it with kPeerProcessAccess, or an invalid handle when any step fails.
base::win::ScopedHandle VerifyPipePeer(HANDLE pipe,
                                       const base::FilePath& expected_image);

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_PEER_VERIFIER_WIN_H_
