/*
 * Makes a UnixBrowserBridge from the record path and an owner config loader, and hands it to the
 * caller as sole owner behind the BrowserBridge interface.
 */
#include <memory>

#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_bridge.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config_loader_win.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_unix_browser_bridge.h"

namespace kestrel_mcp {

std::unique_ptr<BrowserBridge> CreateBrowserBridge(
    const base::FilePath& record_path) {
  return std::make_unique<UnixBrowserBridge>(record_path,
                                             OwnerConfigLoader::Create());
}

}  // namespace kestrel_mcp
