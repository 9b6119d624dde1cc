/*
 * Connects to a browser through a named pipe, authenticates with a nonce handshake, then relays
 * requests, cancellations, responses and tool changes between a delegate and the pipe. `state_`
 * drives everything: Start loads the record, Connect opens and verifies the pipe and sends the
 * hello, and each incoming message is then read as the challenge, the ready message or relay
 * traffic, depending on the state. Requests made before the bridge is ready wait in a bounded
 * queue that HandleReady empties. A failure after Start goes through CloseAndReport, which returns
 * the bridge to idle before telling the delegate, so it can be started again. Calls and callbacks
 * must arrive on one sequence.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_unix_browser_bridge.h"

#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/memory/secure_zero.h"
#include "base/rand_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/sequenced_task_runner.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_pipe_name.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_pipe_protocol.h"

namespace kestrel_mcp {

UnixBrowserBridge::UnixBrowserBridge(
    base::FilePath record_path,
    std::unique_ptr<BrowserConnector> connector)
    : record_path_(std::move(record_path)), connector_(std::move(connector)) {}

// Dropping the delegate first keeps the teardown silent: no OnClosed call is made from here.
UnixBrowserBridge::~UnixBrowserBridge() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  delegate_ = nullptr;
  Close();
}

// False means nothing has changed and the delegate will hear nothing. A running bridge refuses a
// second start. Passing these checks is what lets later steps use `connector_` without testing it.
bool UnixBrowserBridge::Start(BrowserBridgeDelegate* delegate) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!delegate || state_ != State::kIdle || !connector_ ||
      !connector_->CanLoadRecord()) {
    return false;
  }
  delegate_ = delegate;
  ++starts_;
  state_ = State::kLoading;
  // One timer covers the whole path from loading the record to the ready message, and only
  // HandleReady or Close stops it.
  handshake_timer_.Start(FROM_HERE, kHandshakeTimeout, this,
                         &UnixBrowserBridge::OnHandshakeTimeout);
  connector_->LoadRecord(record_path_,
                         base::BindOnce(&UnixBrowserBridge::OnRecordLoaded,
                                        weak_factory_.GetWeakPtr()));
  return true;
}

// The caller gets no OnClosed for a stop it asked for. Queued requests are dropped without a
// report, and stopping an idle bridge does nothing.
void UnixBrowserBridge::Stop() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  delegate_ = nullptr;
  Close();
}

void UnixBrowserBridge::OnHandshakeTimeout() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CloseAndReport();
}

void UnixBrowserBridge::OnRecordLoaded(std::optional<OwnerConfig> record) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // `record` is destroyed when this returns, which wipes its credential;
  // the stored copy is a separate object.
  if (state_ == State::kIdle)
    return;
  if (!record) {
    // The reason is passed explicitly because ReasonForState would still answer kBeforeHandshake
    // in the loading state.
    CloseAndReport(BridgeCloseReason::kDuringHandshake);
    return;
  }
  if (state_ != State::kLoading) {
    CloseAndReport();
    return;
  }
  record_ = std::move(record);
  if (!IsValidPipeName(base::UTF8ToUTF16(record_->endpoint))) {
    CloseAndReport();
    return;
  }
  Connect();
}

// Runs once after the record loads and again after each busy result, which is why kConnecting is
// accepted as well as kLoading.
void UnixBrowserBridge::Connect() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (state_ != State::kLoading && state_ != State::kConnecting)
    return;
  state_ = State::kConnecting;

  switch (connector_->OpenPipe(record_->endpoint)) {
    case BrowserConnector::OpenResult::kOpened:
      break;
    case BrowserConnector::OpenResult::kBusy:
      // Retries are not counted; the handshake timer ends them. The weak pointer keeps a retry
      // from an earlier start from running in a later one.
      base::SequencedTaskRunner::GetCurrentDefault()->PostDelayedTask(
          FROM_HERE,
          base::BindOnce(&UnixBrowserBridge::Connect,
                         weak_factory_.GetWeakPtr()),
          kBusyPipeRetryDelay);
      return;
    case BrowserConnector::OpenResult::kFailed:
      CloseAndReport(BridgeCloseReason::kBeforeHandshake);
      return;
  }

  // Nothing is written to the pipe before the process behind it passed.
  if (!connector_->VerifyPeer()) {
    CloseAndReport(BridgeCloseReason::kDuringHandshake);
    return;
  }

  // Set before the channel starts, so that a close or message from here on is judged as part of
  // the handshake. The small line limit is also in place before the first incoming frame.
  state_ = State::kHelloSent;
  if (!channel().SetMaxIncomingFrame(kPipeHandshakeLineLimit) ||
      !connector_->StartChannel(this)) {
    CloseAndReport(BridgeCloseReason::kDuringHandshake);
    return;
  }

  base::RandBytes(client_nonce_);
  SendOrClose(BuildHelloMessage(record_->pairing_id, client_nonce_),
              BridgeCloseReason::kDuringHandshake);
}

void UnixBrowserBridge::OnChannelMessage(base::Value::Dict message) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  switch (state_) {
    case State::kIdle:
      return;
    case State::kLoading:
    case State::kConnecting:
      CloseAndReport(BridgeCloseReason::kBeforeHandshake);
      return;
    case State::kHelloSent:
      HandleChallenge(message);
      return;
    case State::kAuthenticateSent:
      HandleReady(message);
      return;
    case State::kReady:
      HandleRelayMessage(std::move(message));
      return;
  }
}

// Answers the hello: the challenge is checked against the record and the nonce sent in the hello,
// and only then is the authenticate message built from both nonces.
void UnixBrowserBridge::HandleChallenge(const base::Value::Dict& message) {
  Nonce server_nonce{};
  if (!CheckChallengeMessage(message, *record_, client_nonce_, &server_nonce)) {
    CloseAndReport(BridgeCloseReason::kDuringHandshake);
    return;
  }
  server_nonce_ = server_nonce;
  // Only the local copy is wiped here; the member is needed for the next message and is wiped in
  // Close.
  base::SecureZeroBuffer(server_nonce);
  std::optional<base::Value::Dict> authenticate =
      BuildAuthenticateMessageForRecord(*record_, client_nonce_, server_nonce_);
  if (!authenticate) {
    CloseAndReport(BridgeCloseReason::kDuringHandshake);
    return;
  }
  // The state moves before the send, so the next message is taken as the answer to authenticate.
  state_ = State::kAuthenticateSent;
  SendOrClose(std::move(*authenticate), BridgeCloseReason::kDuringHandshake);
}

void UnixBrowserBridge::HandleReady(const base::Value::Dict& message) {
  if (!IsReadyMessage(message)) {
    CloseAndReport(BridgeCloseReason::kDuringHandshake);
    return;
  }
  // Set before OnReady, so a request the delegate makes from that call is sent directly instead of
  // being queued.
  state_ = State::kReady;
  handshake_timer_.Stop();
  // The credential is not needed once the handshake is done.
  base::SecureZeroBuffer(record_->credential);
  if (!channel().SetMaxIncomingFrame(kPipeRelayLineLimit)) {
    CloseAndReport(BridgeCloseReason::kAfterReady);
    return;
  }
  delegate_->OnReady();
  // The state is tested on every turn because OnReady or a failed send can close the bridge, which
  // also clears the queue. Each request is therefore moved out and its bytes subtracted before it
  // is sent.
  while (state_ == State::kReady && !queue_.empty()) {
    QueuedRequest request = std::move(queue_.front());
    queue_.pop_front();
    queued_bytes_ -= request.frame_length;
    SendNow(request.token, std::move(request.method),
            std::move(request.params));
  }
}

void UnixBrowserBridge::HandleRelayMessage(base::Value::Dict message) {
  std::optional<RelayMessage> relay = ParseRelayMessage(std::move(message));
  if (!relay) {
    CloseAndReport(BridgeCloseReason::kAfterReady);
    return;
  }
  switch (relay->kind) {
    case RelayMessageKind::kToolsChanged:
      delegate_->OnToolsChanged();
      return;
    case RelayMessageKind::kCancelled:
      delegate_->OnCancelled(relay->request_token);
      return;
    case RelayMessageKind::kResponse:
      delegate_->OnResponse(relay->request_token, std::move(relay->response));
      return;
  }
}

void UnixBrowserBridge::OnChannelClosed() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CloseAndReport();
}

// Sends at once when ready, otherwise queues in order of arrival. On an idle bridge the request is
// dropped without a report.
void UnixBrowserBridge::SendRequest(uint64_t request_token,
                                    std::string method,
                                    base::Value::Dict params) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!delegate_ || state_ == State::kIdle)
    return;
  if (state_ == State::kReady) {
    SendNow(request_token, std::move(method), std::move(params));
    return;
  }
  // Only the frame's length is kept; the frame is built again when sent.
  base::Value::Dict message =
      BuildRequestMessage(request_token, method, std::move(params));
  std::optional<std::string> frame = BuildChannelFrame(message);
  // A request over either limit closes the whole bridge, losing those already queued; a total
  // exactly at the byte limit still fits.
  if (!frame || queue_.size() >= kMaxQueuedRequests ||
      queued_bytes_ + frame->size() > kMaxQueuedRequestBytes) {
    CloseAndReport();
    return;
  }
  const size_t frame_length = frame->size();
  frame.reset();
  // The params were moved into the message to measure the frame, so they are taken back out
  // instead of being copied. This relies on BuildRequestMessage storing them as a dictionary under
  // this key.
  std::optional<base::Value> taken = message.Extract(kPipeParamsKey);
  queued_bytes_ += frame_length;
  queue_.push_back(QueuedRequest{request_token, std::move(method),
                                 std::move(*taken).TakeDict(), frame_length});
}

void UnixBrowserBridge::SendNow(uint64_t request_token,
                                std::string method,
                                base::Value::Dict params) {
  SendOrClose(
      BuildRequestMessage(request_token, std::move(method), std::move(params)),
      ReasonForState());
}

void UnixBrowserBridge::SendOrClose(base::Value::Dict message,
                                    BridgeCloseReason reason) {
  // If the delegate restarts the bridge during the send, `starts_` goes from, say, 1 to 2, and the
  // mismatch leaves the new start alone.
  const uint64_t start = starts_;
  if (channel().Send(std::move(message)))
    return;
  // A failed send closes the channel, whose close has been reported
  // already; the delegate may have started the bridge again from there,
  // and that new start is not this send's to end.
  if (starts_ == start)
    CloseAndReport(reason);
}

// Once ready, the browser is told and its answer comes back as a relay message. Before that the
// request is removed from the queue here, and a token not found there is ignored.
void UnixBrowserBridge::CancelRequest(uint64_t request_token) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!delegate_ || state_ == State::kIdle)
    return;
  if (state_ == State::kReady) {
    SendOrClose(BuildCancelMessage(request_token), ReasonForState());
    return;
  }
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (it->token != request_token)
      continue;
    // With frames of 300 and 200 bytes queued, cancelling the first takes `queued_bytes_` from 500
    // to 200. The delegate is called last, when queue and total agree again.
    queued_bytes_ -= it->frame_length;
    queue_.erase(it);
    // The request never reaches the browser.
    delegate_->OnCancelled(request_token);
    return;
  }
}

// Maps the current state to a close reason, so it must be asked before Close sets the state to
// idle.
BridgeCloseReason UnixBrowserBridge::ReasonForState() const {
  switch (state_) {
    case State::kIdle:
    case State::kLoading:
    case State::kConnecting:
      return BridgeCloseReason::kBeforeHandshake;
    case State::kHelloSent:
    case State::kAuthenticateSent:
      return BridgeCloseReason::kDuringHandshake;
    case State::kReady:
      return BridgeCloseReason::kAfterReady;
  }
  return BridgeCloseReason::kBeforeHandshake;
}

void UnixBrowserBridge::CloseAndReport() {
  CloseAndReport(ReasonForState());
}

void UnixBrowserBridge::CloseAndReport(BridgeCloseReason reason) {
  if (state_ == State::kIdle)
    return;
  // Close clears `delegate_`, so the pointer is saved first. It is null when nobody is to be told.
  BrowserBridgeDelegate* delegate = delegate_;
  Close();
  // The bridge is idle and consistent when the delegate hears of it.
  if (delegate)
    delegate->OnClosed(reason);
}

void UnixBrowserBridge::Close() {
  if (state_ == State::kIdle)
    return;
  // Going idle first makes any callback raised by the steps below return early, so a close is
  // neither repeated nor reported twice.
  state_ = State::kIdle;
  // Cancels a pending record load or busy retry.
  weak_factory_.InvalidateWeakPtrs();
  connector_->CloseHandles();
  queue_.clear();
  queued_bytes_ = 0;
  handshake_timer_.Stop();
  // The channel reports its close while the state is already idle.
  channel().Close();
  // No record is held if the bridge closes while still loading.
  if (record_) {
    base::SecureZeroBuffer(record_->credential);
    record_.reset();
  }
  base::SecureZeroBuffer(client_nonce_);
  base::SecureZeroBuffer(server_nonce_);
  delegate_ = nullptr;
}

}  // namespace kestrel_mcp
