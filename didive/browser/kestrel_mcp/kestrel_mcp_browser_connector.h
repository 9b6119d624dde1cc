#ifndef DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_BROWSER_CONNECTOR_H_
#define DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_BROWSER_CONNECTOR_H_

#include <optional>
#include <string_view>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_channel.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"

namespace kestrel_mcp {

// How the bridge reaches the browser: it reads the owner record, opens the
// browser's pipe, checks the process behind it, and runs the channel on
// the pipe. The shipped one uses OwnerConfigLoader, OpenBrowserPipe,
// VerifyPipePeer and a WinChannel. Used on the main sequence.
class BrowserConnector {
 public:
  using RecordCallback = base::OnceCallback<void(std::optional<OwnerConfig>)>;

  enum class OpenResult {
    kOpened,
    // Every instance of the pipe is taken; it may be tried again.
    kBusy,
    kFailed,
  };

  virtual ~BrowserConnector() = default;

  // False when there is nothing to read the record with.
  virtual bool CanLoadRecord() const = 0;
  // Reads the record at `record_path` off the main sequence and runs
  // `reply` with it on the calling sequence.
  virtual void LoadRecord(const base::FilePath& record_path,
                          RecordCallback reply) = 0;

  // Opens the pipe `endpoint` (UTF-8) and keeps it for VerifyPeer and
  // StartChannel.
  virtual OpenResult OpenPipe(std::string_view endpoint) = 0;
  // Checks the process that serves the kept pipe. On success keeps a handle
  // to it, replacing an earlier one, until CloseHandles; on failure closes
  // the kept pipe.
  virtual bool VerifyPeer() = 0;
  // Starts channel() on the kept pipe with `delegate`. False when it cannot;
  // the pipe is closed then.
  virtual bool StartChannel(WinChannelDelegate* delegate) = 0;
  // The channel, the same one for every connection.
  virtual BrowserChannel& channel() = 0;
  // Closes the verified process's handle and a pipe still kept.
  virtual void CloseHandles() = 0;
};

}  // namespace kestrel_mcp

#endif  // DIDIVE_BROWSER_KESTREL_MCP_KESTREL_MCP_BROWSER_CONNECTOR_H_
