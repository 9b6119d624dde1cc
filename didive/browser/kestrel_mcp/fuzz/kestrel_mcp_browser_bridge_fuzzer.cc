// Drives UnixBrowserBridge with a script read from the input, against a
// fake connector (a record loader that answers with a fixed record, a pipe
// and a process check that answer as scripted) and a fake channel. The
// input plays the browser: raw bytes, or a challenge, "ready" and relay
// messages built for the connection, each possibly spoilt; and the server:
// starts, stops, requests and cancels in every state, with the channel
// breaking or refusing at any point. After every step:
// - a close is reported once per successful start (never after Stop), with
//   the bridge idle, and never with a milder reason than its state's;
// - nothing reaches the pipe before the process behind it is verified, or
//   while the channel is closed; the first line is "hello", the second
//   "authenticate", and requests and cancels come only after "ready";
// - every request is written at most once, and one cancelled while queued
//   is answered at once, once, and never written;
// - the pre-ready queue stays within 32 entries and 8 MiB, and its byte
//   count is the sum of its frames;
// - an idle bridge holds no record, no nonce, no queue, no channel and no
//   process; after "ready" the credential is zero.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/run_loop.h"
#include "base/task/single_thread_task_executor.h"
#include "base/threading/platform_thread.h"
#include "base/time/time.h"
#include "base/values.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_bridge.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_pipe_protocol.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_proof.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_unix_browser_bridge.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_fake_browser_connector.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_unix_browser_bridge_test_peer.h"

namespace kestrel_mcp {
namespace {

using State = UnixBrowserBridge::State;
using Peer = UnixBrowserBridgeTestPeer;

// Names the failed check's line before aborting.
void Check(bool condition, int line = __builtin_LINE()) {
  if (!condition) {
    fprintf(stderr, "check failed on line %d\n", line);
    abort();
  }
}

constexpr char kEndpoint[] =
    "\\\\.\\pipe\\kestrel-mcp-"
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The fixed record, with the fuzzer's own key.
OwnerConfig MakeRecord() {
  OwnerConfig record;
  record.endpoint = kEndpoint;
  record.pairing_id = "fuzz-pairing";
  record.browser_binding = "fuzz-binding";
  record.profile_key = "fuzz-profile";
  record.profile_incarnation = "7";
  for (size_t i = 0; i < record.credential.size(); ++i) {
    record.credential[i] = static_cast<uint8_t>(0xA0 + i);
  }
  return record;
}

template <size_t N>
bool AllZero(const std::array<uint8_t, N>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](uint8_t b) { return b == 0; });
}

BridgeCloseReason ReasonFor(State state) {
  switch (state) {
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

constexpr const char* kMethods[] = {"tools/list", "tools/call", "x"};

constexpr const char* kTokenTexts[] = {"0",
                                       "+005",
                                       "-1",
                                       " 1",
                                       "1 ",
                                       "1a",
                                       "18446744073709551615",
                                       "18446744073709551616",
                                       ""};

constexpr const char* kEnvelopes[] = {
    R"({"result":{"content":[]}})",
    R"({"error":{"code":1,"message":"m"}})",
    R"({"result":{},"error":{}})",
    R"({})",
};

class Harness : public BrowserBridgeDelegate {
 public:
  Harness() { MakeBridge(); }

  ~Harness() override { DestroyBridge(); }

  void Run(FuzzedDataProvider& provider) {
    provider_ = &provider;
    int steps = 0;
    while (provider.remaining_bytes() > 0 && ++steps < 300) {
      Step(provider);
      CheckInvariants();
    }
    provider_ = nullptr;
  }

  // BrowserBridgeDelegate:
  void OnReady() override {
    Check(bridge_->state() == State::kReady);
    Check(expect_close_);
    Check(!ready_reported_);
    ready_reported_ = true;
    // The credential is gone before the server hears of "ready".
    Check(Peer::record(*bridge_) &&
          AllZero(Peer::record(*bridge_)->credential));
    if (reenter_) {
      SendRequest(PickMethod(), base::Value::Dict());
    }
  }

  void OnResponse(uint64_t token, base::Value::Dict response) override {
    Check(in_delivery_);
    Check(bridge_->state() == State::kReady);
    ++relayed_;
  }

  void OnCancelled(uint64_t token) override {
    if (in_cancel_) {
      // Answered from the queue: the request was queued, is cancelled
      // once, and was never written.
      Check(token == cancel_token_);
      Check(!cancel_answered_);
      cancel_answered_ = true;
      Check(queue_cancelled_.insert(token).second);
      Check(!written_requests_.contains(token));
      return;
    }
    Check(in_delivery_);
    Check(bridge_->state() == State::kReady);
    ++relayed_;
  }

  void OnToolsChanged() override {
    Check(in_delivery_);
    Check(bridge_->state() == State::kReady);
  }

  void OnClosed(BridgeCloseReason reason) override {
    // Stop and destruction report nothing.
    Check(!destroying_);
    // The lines of the connection that ended, while its flags still hold.
    CheckWritten();
    Check(expect_close_);
    expect_close_ = false;
    ++closes_reported_;
    Check(bridge_->state() == State::kIdle);
    Check(static_cast<int>(reason) >=
          static_cast<int>(ReasonFor(state_before_)));
    CheckIdle();
    if (reenter_ && provider_ && provider_->ConsumeBool()) {
      Start();
    }
  }

 private:
  void MakeBridge() {
    auto connector = std::make_unique<FakeBrowserConnector>();
    connector_ = connector.get();
    bridge_ = std::make_unique<UnixBrowserBridge>(
        base::FilePath(FILE_PATH_LITERAL("/fuzz/client.json")),
        std::move(connector));
    expect_close_ = false;
    ready_reported_ = false;
    seen_starts_ = 0;
    hello_nonce_.reset();
    connection_lines_ = 0;
  }

  void DestroyBridge() {
    destroying_ = true;
    bridge_.reset();
    destroying_ = false;
    expect_close_ = false;
  }

  void Start() {
    const bool idle = bridge_->state() == State::kIdle;
    const bool result = bridge_->Start(this);
    Check(result == (idle && connector_->CanLoadRecord()));
    if (result) {
      Check(bridge_->state() == State::kLoading);
      Check(Peer::handshake_timer_running(*bridge_));
      expect_close_ = true;
      ready_reported_ = false;
    }
  }

  const char* PickMethod() { return provider_->PickValueInArray(kMethods); }

  void SendRequest(std::string method, base::Value::Dict params) {
    const uint64_t token = next_token_++;
    const State before = bridge_->state();
    const size_t queued = Peer::queued_requests(*bridge_);
    const int closes = closes_reported_;
    issued_.insert(token);
    bridge_->SendRequest(token, std::move(method), std::move(params));
    // Queued unless it closed the bridge.
    if (before != State::kIdle && before != State::kReady &&
        closes == closes_reported_) {
      Check(Peer::queued_requests(*bridge_) == queued + 1);
    }
  }

  void Deliver(std::string bytes) {
    in_delivery_ = true;
    connector_->fake_channel().Deliver(bytes);
    in_delivery_ = false;
  }

  std::string Line(const base::Value::Dict& message) {
    std::string text;
    base::JSONWriter::Write(message, &text);
    return text + "\n";
  }

  // A challenge for the current hello; `spoil` picks one fault or none.
  std::string Challenge(FuzzedDataProvider& provider) {
    Nonce server_nonce{};
    const std::string bytes = provider.ConsumeBytesAsString(kNonceSize);
    std::copy(bytes.begin(), bytes.end(), server_nonce.begin());
    const Nonce client_nonce = hello_nonce_.value_or(Nonce{});
    const OwnerConfig record = MakeRecord();
    std::optional<std::string> proof = ComputeProof(
        kBrowserProofRole, record.credential, record.browser_binding,
        record.profile_key, record.profile_incarnation, record.pairing_id,
        client_nonce, server_nonce);
    Check(proof.has_value());
    last_server_nonce_ = server_nonce;
    base::Value::Dict message;
    message.Set("type", "challenge");
    message.Set("version", 1);
    message.Set("serverNonce", EncodeNonce(server_nonce));
    message.Set("browserProof", *proof);
    // The writer drops the fraction of 1.0, so a version with a fraction
    // or an exponent is written into the text.
    const char* version_text = nullptr;
    switch (provider.ConsumeIntegralInRange<int>(0, 15)) {
      case 0:
        version_text = "1.0";
        break;
      case 8:
        version_text = "1e0";
        break;
      case 1:
        message.Set("version", "1");
        break;
      case 2:
        message.Set("extra", true);
        break;
      case 3:
        message.Remove("browserProof");
        break;
      case 4: {
        std::string bad = *proof;
        bad[provider.ConsumeIntegralInRange<size_t>(0, bad.size() - 1)] ^= 1;
        message.Set("browserProof", bad);
        break;
      }
      case 5:
        message.Set("serverNonce", EncodeNonce(server_nonce) + "=");
        break;
      case 6:
        message.Set("type", "ready");
        break;
      case 7:
        message.Set("serverNonce", 5);
        break;
      default:
        break;
    }
    std::string line = Line(message);
    if (version_text) {
      const size_t at = line.find("\"version\":1");
      Check(at != std::string::npos);
      line.replace(at + 10, 1, version_text);
    }
    if (provider.ConsumeIntegralInRange<int>(0, 5) == 0) {
      line.insert(line.size() - 1, "\r");
    }
    return line;
  }

  std::string RelayLine(FuzzedDataProvider& provider) {
    base::Value::Dict message;
    std::string token_text = std::to_string(PickToken(provider));
    if (provider.ConsumeIntegralInRange<int>(0, 5) == 0) {
      token_text = provider.PickValueInArray(kTokenTexts);
    }
    switch (provider.ConsumeIntegralInRange<int>(0, 6)) {
      case 0:
        message.Set("type", "toolsChanged");
        break;
      case 1:
        message.Set("type", "cancelled");
        message.Set("requestToken", token_text);
        break;
      case 2:
        message.Set("type", "close");
        break;
      case 3:
        message.Set("type", "response");
        message.Set("requestToken", 5);
        message.Set("response", base::Value::Dict());
        break;
      default: {
        message.Set("type", "response");
        message.Set("requestToken", token_text);
        std::optional<base::Value::Dict> envelope =
            base::JSONReader::ReadDict(provider.PickValueInArray(kEnvelopes));
        message.Set("response", std::move(*envelope));
        break;
      }
    }
    if (provider.ConsumeIntegralInRange<int>(0, 7) == 0) {
      message.Set("extra", 1);
    }
    return Line(message);
  }

  uint64_t PickToken(FuzzedDataProvider& provider) {
    if (issued_.empty() || provider.ConsumeIntegralInRange<int>(0, 7) == 0) {
      return provider.ConsumeIntegral<uint64_t>();
    }
    const uint64_t back = provider.ConsumeIntegralInRange<uint64_t>(
        0, std::min<uint64_t>(issued_.size() - 1, 40));
    return *std::prev(issued_.end(), static_cast<long>(back) + 1);
  }

  void Step(FuzzedDataProvider& provider) {
    state_before_ = bridge_->state();
    switch (provider.ConsumeIntegralInRange<int>(0, 15)) {
      case 0:
        Start();
        break;
      case 1:
        bridge_->Stop();
        expect_close_ = false;
        Check(bridge_->state() == State::kIdle);
        break;
      case 2: {
        std::optional<OwnerConfig> record;
        switch (provider.ConsumeIntegralInRange<int>(0, 5)) {
          case 0:
            break;
          case 1:
            record = MakeRecord();
            record->endpoint = "\\\\.\\pipe\\other";
            break;
          default:
            record = MakeRecord();
            break;
        }
        const bool waiting = connector_->waiting_loads() > 0;
        Check(connector_->ReplyToLoad(std::move(record)) == waiting);
        break;
      }
      case 3:
        switch (provider.ConsumeIntegralInRange<int>(0, 6)) {
          case 0:
            connector_->set_open_result(BrowserConnector::OpenResult::kOpened);
            break;
          case 1:
            // A busy pipe costs a real 25 ms retry; once per input.
            if (!busy_used_) {
              busy_used_ = true;
              connector_->set_open_result(BrowserConnector::OpenResult::kBusy);
            }
            break;
          case 2:
            connector_->set_open_result(BrowserConnector::OpenResult::kFailed);
            break;
          case 3:
            connector_->set_verify_result(provider.ConsumeBool());
            break;
          case 4:
            connector_->set_start_result(provider.ConsumeBool());
            break;
          case 5:
            connector_->set_can_load(provider.ConsumeBool());
            break;
          default:
            reenter_ = provider.ConsumeBool();
            break;
        }
        break;
      case 4:
        if (busy_used_ && !busy_waited_ &&
            bridge_->state() == State::kConnecting) {
          busy_waited_ = true;
          connector_->set_open_result(BrowserConnector::OpenResult::kOpened);
          base::PlatformThread::Sleep(base::Milliseconds(30));
        }
        base::RunLoop().RunUntilIdle();
        break;
      case 5:
      case 6:
        Deliver(Challenge(provider));
        break;
      case 7: {
        std::string line = R"({"type":"ready"})";
        if (provider.ConsumeIntegralInRange<int>(0, 5) == 0) {
          line = R"({"type":"ready","x":1})";
        }
        line += "\n";
        // Lines that come in the same read as "ready".
        if (provider.ConsumeBool()) {
          line += RelayLine(provider);
        }
        Deliver(line);
        break;
      }
      case 8:
        Deliver(provider.ConsumeRandomLengthString(
            provider.ConsumeBool() ? 200 : 20000));
        break;
      case 9:
      case 10: {
        base::Value::Dict params;
        const int size = provider.ConsumeIntegralInRange<int>(0, 9);
        if (size == 9 && large_requests_ < 1) {
          // Once per input, as the JSON of 8 MiB takes its time: a request
          // whose frame cannot be built, or one that a few small ones
          // after it push over the queue's byte limit.
          ++large_requests_;
          params.Set(
              "text",
              std::string(provider.ConsumeIntegralInRange<size_t>(
                              kMaxFrameBytes - 1024, kMaxFrameBytes + 64),
                          'x'));
        } else if (size > 0) {
          params.Set("name", provider.ConsumeRandomLengthString(64));
        }
        SendRequest(PickMethod(), std::move(params));
        break;
      }
      case 11: {
        const uint64_t token = PickToken(provider);
        const State before = bridge_->state();
        in_cancel_ = true;
        cancel_token_ = token;
        cancel_answered_ = false;
        bridge_->CancelRequest(token);
        in_cancel_ = false;
        // Only a queued request is answered at once.
        if (cancel_answered_) {
          Check(before != State::kIdle && before != State::kReady);
        }
        break;
      }
      case 12:
      case 13:
        Deliver(RelayLine(provider));
        break;
      case 14:
        switch (provider.ConsumeIntegralInRange<int>(0, 3)) {
          case 0:
            // The browser ends the connection.
            connector_->fake_channel().Close();
            break;
          case 1:
            connector_->fake_channel().FailNextSend();
            break;
          case 2:
            connector_->fake_channel().FailNextSetMaxIncomingFrame();
            break;
          default:
            Peer::FireHandshakeTimer(*bridge_);
            break;
        }
        break;
      default:
        if (provider.ConsumeBool()) {
          Peer::FireHandshakeTimer(*bridge_);
        } else {
          DestroyBridge();
          MakeBridge();
        }
        break;
    }
  }

  void CheckIdle() {
    Check(!connector_->fake_channel().is_open());
    Check(!connector_->pipe_kept());
    Check(!connector_->peer_verified());
    Check(Peer::queued_requests(*bridge_) == 0);
    Check(Peer::queued_bytes(*bridge_) == 0);
    Check(!Peer::record(*bridge_).has_value());
    Check(AllZero(Peer::client_nonce(*bridge_)));
    Check(AllZero(Peer::server_nonce(*bridge_)));
    Check(!Peer::handshake_timer_running(*bridge_));
  }

  void CheckWritten() {
    FakeBrowserChannel& channel = connector_->fake_channel();
    if (channel.starts() != seen_starts_) {
      seen_starts_ = channel.starts();
      connection_lines_ = 0;
      hello_nonce_.reset();
    }
    for (const std::string& line : channel.TakeWritten()) {
      std::optional<base::Value::Dict> message =
          base::JSONReader::ReadDict(line);
      Check(message.has_value());
      const std::string* type = message->FindString("type");
      Check(type != nullptr);
      ++connection_lines_;
      if (connection_lines_ == 1) {
        Check(*type == "hello");
        Check(message->size() == 4);
        Check(message->FindInt("version") == 1);
        const std::string* pairing = message->FindString("pairingId");
        Check(pairing && *pairing == "fuzz-pairing");
        const std::string* nonce = message->FindString("clientNonce");
        Check(nonce != nullptr);
        hello_nonce_ = DecodeNonce(*nonce);
        Check(hello_nonce_.has_value());
        // Every connection draws a new nonce.
        Check(client_nonces_.insert(*nonce).second);
        continue;
      }
      if (connection_lines_ == 2) {
        Check(*type == "authenticate");
        Check(message->size() == 2);
        const std::string* proof = message->FindString("companionProof");
        Check(proof != nullptr);
        const OwnerConfig record = MakeRecord();
        Check(VerifyProof(kCompanionProofRole, record.credential,
                          record.browser_binding, record.profile_key,
                          record.profile_incarnation, record.pairing_id,
                          *hello_nonce_, last_server_nonce_, *proof));
        continue;
      }
      // Requests and cancels only after "ready".
      Check(ready_reported_);
      const std::string* token_text = message->FindString("requestToken");
      Check(token_text != nullptr);
      // Plain digits; a cancel carries whatever token the server named, 0
      // included.
      Check(!token_text->empty() &&
            token_text->find_first_not_of("0123456789") == std::string::npos);
      std::optional<uint64_t> token = ParseRequestTokenText(*token_text);
      Check(token.has_value() || *type == "cancel");
      if (*type == "request") {
        Check(message->size() == 4);
        Check(issued_.contains(*token));
        Check(!queue_cancelled_.contains(*token));
        Check(written_requests_.insert(*token).second);
      } else {
        Check(*type == "cancel");
        Check(message->size() == 2);
      }
    }
  }

  void CheckInvariants() {
    Check(connector_->fake_channel().sends_while_closed() == 0);
    Check(connector_->unverified_starts() == 0);
    Check(Peer::queued_requests(*bridge_) <=
          UnixBrowserBridge::kMaxQueuedRequests);
    Check(Peer::queued_bytes(*bridge_) <=
          UnixBrowserBridge::kMaxQueuedRequestBytes);
    Check(Peer::queued_bytes_agree(*bridge_));
    CheckWritten();
    // Every close that was reported happened; an open bridge owes one.
    Check(expect_close_ == (bridge_->state() != State::kIdle));
    switch (bridge_->state()) {
      case State::kIdle:
        CheckIdle();
        break;
      case State::kLoading:
      case State::kConnecting:
        Check(!connector_->fake_channel().is_open());
        Check(Peer::handshake_timer_running(*bridge_));
        break;
      case State::kHelloSent:
      case State::kAuthenticateSent:
        Check(connector_->fake_channel().is_open());
        Check(connector_->peer_verified());
        Check(connector_->fake_channel().max_incoming_frame() ==
              kPipeHandshakeLineLimit);
        Check(Peer::handshake_timer_running(*bridge_));
        break;
      case State::kReady:
        Check(connector_->fake_channel().is_open());
        Check(connector_->peer_verified());
        Check(connector_->fake_channel().max_incoming_frame() ==
              kPipeRelayLineLimit);
        Check(!Peer::handshake_timer_running(*bridge_));
        Check(Peer::queued_requests(*bridge_) == 0);
        Check(ready_reported_);
        break;
    }
  }

  FakeBrowserConnector* connector_ = nullptr;
  std::unique_ptr<UnixBrowserBridge> bridge_;
  FuzzedDataProvider* provider_ = nullptr;
  State state_before_ = State::kIdle;
  bool expect_close_ = false;
  bool destroying_ = false;
  int closes_reported_ = 0;
  bool ready_reported_ = false;
  bool reenter_ = false;
  bool in_delivery_ = false;
  bool in_cancel_ = false;
  bool cancel_answered_ = false;
  uint64_t cancel_token_ = 0;
  bool busy_used_ = false;
  bool busy_waited_ = false;
  int large_requests_ = 0;
  int relayed_ = 0;
  int seen_starts_ = 0;
  int connection_lines_ = 0;
  std::optional<Nonce> hello_nonce_;
  Nonce last_server_nonce_{};
  uint64_t next_token_ = 1;
  std::set<uint64_t> issued_;
  std::set<uint64_t> written_requests_;
  std::set<uint64_t> queue_cancelled_;
  std::set<std::string> client_nonces_;
};

}  // namespace
}  // namespace kestrel_mcp

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static base::SingleThreadTaskExecutor* executor =
      new base::SingleThreadTaskExecutor();
  (void)executor;
  FuzzedDataProvider provider(data, size);
  {
    kestrel_mcp::Harness harness;
    harness.Run(provider);
  }
  // Retries and timers of destroyed bridges do nothing; drop them.
  base::RunLoop().RunUntilIdle();
  return 0;
}
