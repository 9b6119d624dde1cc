// What the bridge reaches the browser through on Windows: the record loader,
// the named pipe, the check of the process that serves it, and the WinChannel
// on it.

#include <windows.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "base/win/scoped_handle.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_connector.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config_loader_win.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_peer_verifier_win.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_unix_browser_bridge.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_win_channel.h"

namespace kestrel_mcp {
namespace {

// Gives the bridge its Windows connection in fixed steps: load the record, open the pipe, check
// the process serving it, then hand the pipe to the channel. Each step needs the one before, since
// the check and the channel both work on the handle in pipe_. CloseHandles lets go of the process
// and of a pipe not yet handed over.
class WinBrowserConnector : public BrowserConnector {
 public:
  explicit WinBrowserConnector(std::unique_ptr<OwnerConfigLoader> loader)
      : loader_(std::move(loader)) {}
  WinBrowserConnector(const WinBrowserConnector&) = delete;
  WinBrowserConnector& operator=(const WinBrowserConnector&) = delete;
  ~WinBrowserConnector() override = default;

  // BrowserConnector:
  bool CanLoadRecord() const override { return loader_ != nullptr; }

  void LoadRecord(const base::FilePath& record_path,
                  RecordCallback reply) override {
    // Uses the loader unchecked, so CanLoadRecord must have returned true.
    loader_->Load(record_path, std::move(reply));
  }

  OpenResult OpenPipe(std::string_view endpoint) override {
    DWORD error = ERROR_SUCCESS;
    pipe_ = OpenBrowserPipe(endpoint, &error);
    if (pipe_.IsValid())
      return OpenResult::kOpened;
    // ERROR_PIPE_BUSY means that the pipe exists but all its instances are taken, so trying again
    // can help.
    return error == ERROR_PIPE_BUSY ? OpenResult::kBusy : OpenResult::kFailed;
  }

  bool VerifyPeer() override {
    base::win::ScopedHandle peer =
        VerifyPipePeer(pipe_.Get(), ExpectedBrowserPath());
    if (!peer.IsValid()) {
      pipe_.Close();
      return false;
    }
    // Kept until CloseHandles: while a handle to it is open, Windows does not give its process id
    // to another process.
    peer_process_ = std::move(peer);
    return true;
  }

  bool StartChannel(WinChannelDelegate* delegate) override {
    // The move empties pipe_, so a later CloseHandles cannot close the handle the channel uses.
    return channel_.Start(std::move(pipe_), delegate);
  }

  BrowserChannel& channel() override { return channel_; }

  void CloseHandles() override {
    peer_process_.Close();
    pipe_.Close();
  }

 private:
  std::unique_ptr<OwnerConfigLoader> loader_;
  // Opened and not yet handed to the channel.
  base::win::ScopedHandle pipe_;
  base::win::ScopedHandle peer_process_;
  WinChannel channel_;
};

}  // namespace

UnixBrowserBridge::UnixBrowserBridge(base::FilePath record_path,
                                     std::unique_ptr<OwnerConfigLoader> loader)
    : UnixBrowserBridge(
          std::move(record_path),
          std::make_unique<WinBrowserConnector>(std::move(loader))) {}

}  // namespace kestrel_mcp
