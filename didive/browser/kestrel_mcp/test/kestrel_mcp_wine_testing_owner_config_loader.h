#ifndef DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_WINE_TESTING_OWNER_CONFIG_LOADER_H_
#define DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_WINE_TESTING_OWNER_CONFIG_LOADER_H_

#include <windows.h>

#include <memory>

#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config_loader_win.h"

namespace kestrel_mcp {

// Wine derives a file's security from its Unix mode and always adds an entry
// for SYSTEM, so nothing under Wine is owner-only in the strict sense. For
// tests that must read real records under Wine, this accepts, besides the
// strict form, what Wine reports for a file or directory that only its
// owner may use (mode 0600 or 0700): owned by `user`, and exactly two
// access-allowed entries with all file access rights, one for `user` and one
// for SYSTEM, with no flags but object and container inheritance. A record
// that others may read is still refused.
bool IsOwnerOnlyAsWineReportsIt(PSECURITY_DESCRIPTOR security_descriptor,
                                PSID user);

// The system's file queries with the security check above. Lives for the
// rest of the process.
const RecordSources& WineTestingRecordSources();

// A loader that reads through `sources`, which must outlive every read (see
// RecordSources).
std::unique_ptr<OwnerConfigLoader> CreateOwnerConfigLoaderWithSources(
    const RecordSources& sources);

// A loader that differs from OwnerConfigLoader::Create only in the security
// check. Never linked into the shipped program.
std::unique_ptr<OwnerConfigLoader> CreateOwnerConfigLoaderForWineTesting();

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_TEST_KESTREL_MCP_WINE_TESTING_OWNER_CONFIG_LOADER_H_
