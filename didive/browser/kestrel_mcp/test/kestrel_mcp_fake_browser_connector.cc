/*
 * Plays the browser side of the bridge in memory, so a test decides what each step answers. Bytes
 * given to Deliver collect in a buffer that ProcessIncoming cuts into lines, parses and passes to
 * the delegate, while Send frames messages and keeps them for the test. The connector models one
 * kept pipe: OpenPipe sets it, VerifyPeer marks its peer verified, and StartChannel uses it up and
 * opens the channel.
 */
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_fake_browser_connector.h"

#include <utility>

namespace kestrel_mcp {

FakeBrowserChannel::FakeBrowserChannel() = default;
FakeBrowserChannel::~FakeBrowserChannel() = default;

bool FakeBrowserChannel::SetMaxIncomingFrame(size_t limit) {
  if (fail_next_limit_) {
    fail_next_limit_ = false;
    return false;
  }
  // The bytes already buffered but not consumed must fit the new limit. With 10 buffered and 4
  // consumed, 6 is accepted and 5 refused.
  if (limit < 1 || limit > kMaxFrameBytes ||
      limit < incoming_.size() - consumed_) {
    return false;
  }
  max_incoming_frame_ = limit;
  return true;
}

bool FakeBrowserChannel::Send(base::Value::Dict message) {
  if (!is_open()) {
    ++sends_while_closed_;
    return false;
  }
  std::optional<std::string> frame = BuildChannelFrame(message);
  if (!frame || fail_next_send_) {
    fail_next_send_ = false;
    Close();
    return false;
  }
  // Drops the line feed that ends the frame, so tests compare bare JSON.
  frame->pop_back();
  written_.push_back(std::move(*frame));
  return true;
}

void FakeBrowserChannel::Close() {
  if (!is_open()) {
    return;
  }
  // The channel is fully reset before the delegate hears of it, because the callback may call
  // Start again at once. Nothing may touch the state after the callback.
  WinChannelDelegate* delegate = delegate_;
  delegate_ = nullptr;
  incoming_.clear();
  consumed_ = 0;
  ++generation_;
  ++closes_;
  delegate->OnChannelClosed();
}

bool FakeBrowserChannel::Start(WinChannelDelegate* delegate) {
  if (is_open() || !delegate) {
    return false;
  }
  delegate_ = delegate;
  ++generation_;
  ++starts_;
  return true;
}

void FakeBrowserChannel::Deliver(std::string_view bytes) {
  if (!is_open()) {
    return;
  }
  incoming_.append(bytes);
  ProcessIncoming();
}

std::vector<std::string> FakeBrowserChannel::TakeWritten() {
  std::vector<std::string> lines(written_.begin() + taken_, written_.end());
  taken_ = written_.size();
  return lines;
}

void FakeBrowserChannel::ProcessIncoming() {
  // A delegate may close and reopen the channel inside OnChannelMessage. is_open() would then be
  // true again, and only the changed generation stops this loop from going on with the new
  // connection.
  const int generation = generation_;
  while (is_open() && generation == generation_) {
    const size_t lf = incoming_.find('\n', consumed_);
    if (lf == std::string::npos) {
      // A partial line of exactly the limit may wait for more bytes; one byte more closes the
      // channel.
      if (incoming_.size() - consumed_ > max_incoming_frame_) {
        Close();
        return;
      }
      incoming_.erase(0, consumed_);
      consumed_ = 0;
      return;
    }
    std::optional<base::Value::Dict> message = ParseChannelLine(
        std::string_view(incoming_).substr(consumed_, lf - consumed_),
        max_incoming_frame_);
    // Advanced before the delegate runs, so a SetMaxIncomingFrame call from the callback does not
    // count the line being handled. For "{}\n{}\n" it goes to 3, then 6.
    consumed_ = lf + 1;
    if (!message) {
      Close();
      return;
    }
    delegate_->OnChannelMessage(std::move(*message));
  }
}

FakeBrowserConnector::FakeBrowserConnector() = default;
FakeBrowserConnector::~FakeBrowserConnector() = default;

void FakeBrowserConnector::LoadRecord(const base::FilePath& record_path,
                                      RecordCallback reply) {
  ++load_calls_;
  loads_.push_back(std::move(reply));
}

BrowserConnector::OpenResult FakeBrowserConnector::OpenPipe(
    std::string_view endpoint) {
  ++open_calls_;
  last_endpoint_ = std::string(endpoint);
  pipe_kept_ = open_result_ == OpenResult::kOpened;
  return open_result_;
}

bool FakeBrowserConnector::VerifyPeer() {
  if (!pipe_kept_ || !verify_result_) {
    pipe_kept_ = false;
    return false;
  }
  peer_verified_ = true;
  return true;
}

bool FakeBrowserConnector::StartChannel(WinChannelDelegate* delegate) {
  if (!pipe_kept_ || !peer_verified_) {
    ++unverified_starts_;
  }
  // The pipe is used up even when the start fails, so another attempt needs a new OpenPipe.
  const bool had_pipe = pipe_kept_;
  pipe_kept_ = false;
  return had_pipe && start_result_ && channel_.Start(delegate);
}

void FakeBrowserConnector::CloseHandles() {
  pipe_kept_ = false;
  peer_verified_ = false;
}

bool FakeBrowserConnector::ReplyToLoad(std::optional<OwnerConfig> record) {
  if (loads_.empty()) {
    return false;
  }
  // Taken out of the list before it runs, since the reply may call LoadRecord and grow the list.
  RecordCallback reply = std::move(loads_.front());
  loads_.erase(loads_.begin());
  std::move(reply).Run(std::move(record));
  return true;
}

}  // namespace kestrel_mcp
