// Drives CompanionServer with a script read from the input: client lines
// (raw bytes, or well-formed requests built from a small vocabulary), and a
// browser bridge and a transport that answer, cancel, report tools changed,
// refuse a write or close at any step. After every step:
// - no client request id is answered more often than it was sent;
// - the browser never has more than kMaxPendingRequests requests in flight;
// - no bridge token is used twice;
// - the server's key table and pending table hold the same requests, at
//   most kMaxPendingRequests of them;
// - every line written is one JSON-RPC 2.0 object.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/json/json_reader.h"
#include "base/values.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_companion_server.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_companion_server_test_peer.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_fake_browser_bridge.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_fake_stdio_transport.h"

namespace kestrel_mcp {
namespace {

// Uses abort() rather than assert(), so a failed check stops the run in a build with NDEBUG too,
// and the fuzzer records the input as a crash.
void Check(bool condition) {
  if (!condition) {
    abort();
  }
}

// "tools/list" stands twice, so two picks in eight ask for it.
constexpr const char* kMethods[] = {"initialize",
                                    "ping",
                                    "tools/list",
                                    "tools/call",
                                    "notifications/initialized",
                                    "notifications/cancelled",
                                    "resources/list",
                                    "tools/list"};

// Raw JSON texts, pasted unquoted after "id": or "requestId":. They mix numbers, strings and types
// that are not plain ids; 1 and "1" differ only in type, and 2147483648 is one past the int32
// range.
constexpr const char* kIds[] = {"0",    "1",    "2",   "3",    "\"a\"",
                                "\"\"", "null", "1.5", "-1",   "2147483648",
                                "true", "[]",   "1e0", "\"1\""};

// Each entry is empty or starts with a comma, since it is pasted straight after the method's
// closing quote.
constexpr const char* kParams[] = {
    "",
    R"(,"params":{})",
    R"(,"params":{"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"c","version":"1"}})",
    R"(,"params":{"protocolVersion":"1999-01-01","capabilities":{},)"
    R"("clientInfo":{"name":"c","version":"1"}})",
    R"(,"params":{"name":"kestrel_echo","arguments":{"text":"hi"}})",
    R"(,"params":{"name":"kestrel_echo","_meta":{"progressToken":1}})",
    R"(,"params":{"cursor":"x"})",
    R"(,"params":[])",
};

constexpr const char* kEnvelopes[] = {
    R"({"result":{"content":[{"type":"text","text":"ok"}]}})",
    R"({"result":{"tools":[]}})",
    R"({"result":[]})",
    R"({"error":{"code":7,"message":"no"}})",
    R"({"error":{"code":-32602,"message":"bad","data":{}}})",
    R"({"bogus":{}})",
    R"({})",
};

// Owns the server and both fakes and plays client and browser against them. Run draws steps from
// the input; the fakes' callbacks keep live_ and used_tokens_ current, ClientLine counts the ids
// sent, and CheckInvariants compares these records with the server's tables and with the frames it
// wrote.
class Harness {
 public:
  Harness()
      : server_(&transport_,
                &bridge_,
                base::BindRepeating(&Harness::OnQuit, base::Unretained(this))) {
    transport_.Open(&server_);
    bridge_.set_on_send_request(
        base::BindRepeating(&Harness::OnSend, base::Unretained(this)));
    bridge_.set_on_cancel_request(
        base::BindRepeating(&Harness::OnCancel, base::Unretained(this)));
  }

  ~Harness() {
    // Shuts down while every member still exists: the bridge's callbacks touch live_ and
    // used_tokens_, which are destroyed before server_. The check after it covers whatever
    // shutdown wrote.
    server_.Shutdown();
    CheckInvariants();
  }

  void Run(FuzzedDataProvider& provider) {
    int steps = 0;
    // The counter is raised before the comparison, so one input runs at most 399 steps.
    while (provider.remaining_bytes() > 0 && !quit_ && ++steps < 400) {
      Step(provider);
      CheckInvariants();
    }
  }

 private:
  void Step(FuzzedDataProvider& provider) {
    switch (provider.ConsumeIntegralInRange<int>(0, 14)) {
      case 0:
        ClientLine(provider.ConsumeRandomLengthString(2000));
        break;
      case 1:
      case 2:
      case 3: {
        std::string line = R"({"jsonrpc":"2.0")";
        // One value in five leaves the id out, which makes the line a notification whatever its
        // method.
        if (provider.ConsumeIntegralInRange<int>(0, 4) != 0) {
          line += R"(,"id":)";
          line += provider.PickValueInArray(kIds);
        }
        line += R"(,"method":")";
        const std::string method = provider.PickValueInArray(kMethods);
        line += method;
        line += "\"";
        // The id to cancel comes from the same list as request ids, so it can hit a request sent
        // earlier.
        if (method == "notifications/cancelled") {
          line += R"(,"params":{"requestId":)";
          line += provider.PickValueInArray(kIds);
          line += "}";
        } else {
          line += provider.PickValueInArray(kParams);
        }
        line += "}";
        ClientLine(line);
        break;
      }
      case 4:
        bridge_.ReportReady();
        break;
      case 5:
      case 6: {
        const uint64_t token = PickToken(provider);
        std::optional<base::Value::Dict> envelope;
        if (provider.ConsumeIntegralInRange<int>(0, 3) == 0) {
          envelope = base::JSONReader::ReadDict(
              provider.ConsumeRandomLengthString(500));
        } else {
          envelope =
              base::JSONReader::ReadDict(provider.PickValueInArray(kEnvelopes));
        }
        // Text that is not a JSON object reports nothing, and the token stays in live_.
        if (envelope) {
          live_.erase(token);
          bridge_.ReportResponse(token, std::move(*envelope));
        }
        break;
      }
      case 7: {
        const uint64_t token = PickToken(provider);
        // Erasing a token that is not in live_ does nothing, so stale and invented tokens are fine
        // here.
        live_.erase(token);
        bridge_.ReportCancelled(token);
        break;
      }
      case 8:
        bridge_.ReportToolsChanged();
        break;
      case 9:
        // Cleared before the report, so that a request sent from inside it would still be counted.
        live_.clear();
        // 0 to 2 covers the three BridgeCloseReason values.
        bridge_.ReportClosed(static_cast<BridgeCloseReason>(
            provider.ConsumeIntegralInRange<int>(0, 2)));
        break;
      case 10:
        switch (provider.ConsumeIntegralInRange<int>(0, 3)) {
          case 0:
            transport_.CloseOnNextSend();
            break;
          case 1:
            transport_.RefuseNextSend();
            break;
          case 2:
            transport_.set_hold_writes(provider.ConsumeBool());
            break;
          default:
            transport_.MarkAllWritten();
            break;
        }
        break;
      case 11:
        transport_.CloseNow();
        break;
      case 12:
        // Calls the server directly, so it can hear of a close while the transport is still open,
        // or more than once.
        server_.OnTransportClosed();
        break;
      case 13: {
        // A burst of calls with fresh ids, enough to pass the pending limit.
        // At most three bursts' worth per input keeps each run short.
        const int count = provider.ConsumeIntegralInRange<int>(1, 40);
        // next_fresh_id_ lasts for the whole input, so these ids run from 1000 to 1119 and match
        // none in kIds. Once they are used up, a burst sends nothing.
        for (int i = 0; i < count && next_fresh_id_ < 120; ++i) {
          ClientLine(R"({"jsonrpc":"2.0","id":)" +
                     std::to_string(1000 + next_fresh_id_++) +
                     R"(,"method":"tools/call","params":{"name":"t"}})");
          // Checked after each line, because a limit passed in mid-burst could be hidden by the
          // end of the step.
          CheckInvariants();
        }
        break;
      }
      default:
        server_.Shutdown();
        break;
    }
    // A Stop during the step ends every request in flight without a cancel for each, so live_ is
    // emptied here.
    if (bridge_.stop_calls() != seen_stop_calls_) {
      seen_stop_calls_ = bridge_.stop_calls();
      live_.clear();
    }
  }

  // A token the bridge was given, or now and then one it never saw.
  uint64_t PickToken(FuzzedDataProvider& provider) {
    const auto& requests = bridge_.requests();
    if (requests.empty() || provider.ConsumeIntegralInRange<int>(0, 7) == 0) {
      return provider.ConsumeIntegral<uint64_t>();
    }
    // Reaches back over at most the 41 newest requests: with 100 of them, back is 0 to 40 and the
    // index 99 down to 59.
    const size_t back = provider.ConsumeIntegralInRange<size_t>(
        0, std::min<size_t>(requests.size() - 1, 40));
    return requests[requests.size() - 1 - back].token;
  }

  void ClientLine(std::string line) {
    if (!transport_.open()) {
      return;
    }
    // Counted before the line is moved into the server. An id that gives no key is not counted, so
    // no answer may carry it.
    if (std::optional<base::Value::Dict> message =
            base::JSONReader::ReadDict(line)) {
      if (const base::Value* id = message->Find("id")) {
        if (std::optional<RequestIdKey> key = GetRequestIdKey(*id)) {
          ++sent_[*key];
        }
      }
    }
    server_.OnLine(std::move(line));
  }

  void OnSend(uint64_t token) {
    // Tokens are never removed from used_tokens_, so reuse is caught even after the first request
    // has ended.
    Check(used_tokens_.insert(token).second);
    live_.insert(token);
  }

  void OnCancel(uint64_t token) { live_.erase(token); }

  void OnQuit() { quit_ = true; }

  void CheckInvariants() {
    // live_ is the browser's side of the limit; pending_count below is the server's own.
    Check(live_.size() <= kMaxPendingRequests);
    Check(CompanionServerTestPeer::TablesAgree(server_));
    Check(CompanionServerTestPeer::pending_count(server_) <=
          kMaxPendingRequests);
    for (FakeStdioTransport::Frame& frame : transport_.TakeFrames()) {
      const std::string* version = frame.message.FindString("jsonrpc");
      Check(version && *version == "2.0");
      // A line feed inside the JSON would split one message into two lines.
      Check(frame.json.find('\n') == std::string::npos);
      Check(base::JSONReader::ReadDict(frame.json).has_value());
      const base::Value* id = frame.message.Find("id");
      if (!id || frame.message.Find("method")) {
        continue;
      }
      Check(frame.message.Find("result") || frame.message.Find("error"));
      // A null id marks an error that could not be tied to a request, so it counts against none.
      if (id->is_none()) {
        continue;
      }
      std::optional<RequestIdKey> key = GetRequestIdKey(*id);
      Check(key.has_value());
      // An id sent twice may be answered twice, but a third answer aborts. For an id never sent,
      // sent_ yields 0 and the first answer fails.
      Check(++answered_[*key] <= sent_[*key]);
    }
  }

  FakeStdioTransport transport_;
  FakeBrowserBridge bridge_;
  // Declared after the transport and the bridge, whose addresses it is given, so it is built after
  // them and destroyed before them.
  CompanionServer server_;
  bool quit_ = false;
  int seen_stop_calls_ = 0;
  int next_fresh_id_ = 0;
  std::set<uint64_t> used_tokens_;
  // Tokens sent to the browser and not yet answered, cancelled or dropped by a close or Stop.
  std::set<uint64_t> live_;
  std::map<RequestIdKey, int> sent_;
  std::map<RequestIdKey, int> answered_;
};

}  // namespace
}  // namespace kestrel_mcp

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  // A new harness for each input keeps runs independent; its destructor makes the last checks.
  kestrel_mcp::Harness harness;
  harness.Run(provider);
  return 0;
}
