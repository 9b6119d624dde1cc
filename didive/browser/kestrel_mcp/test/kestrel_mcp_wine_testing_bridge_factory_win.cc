// The bridge of the Wine test build of kestrel-mcp: the shipped bridge with
// the owner-record loader whose security check accepts what Wine reports
// for an owner-only file. Linked only into kestrel-mcp-wine-testing.exe.

#include <memory>

#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_bridge.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_unix_browser_bridge.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_wine_testing_owner_config_loader.h"

namespace kestrel_mcp {

std::unique_ptr<BrowserBridge> CreateBrowserBridge(
    const base::FilePath& record_path) {
  return std::make_unique<UnixBrowserBridge>(
      record_path, CreateOwnerConfigLoaderForWineTesting());
}

}  // namespace kestrel_mcp
