/*
 * Drives CompanionServer with whole JSON-RPC lines on one side and scripted bridge reports on the
 * other, and compares the JSON frames that come out. ServerHarness wires a fake transport and a
 * fake bridge to one server and offers steps that bring it to a given state; small builders
 * compose input lines and expected texts. The tests cover id keys, the table of errors, the
 * initialization sequence, parameter checks, cancellation and bridge restarts, as well as cases
 * where a send or a bridge call re-enters the server. The tests issue the bridge reports
 * themselves, so the order of events is fixed.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_companion_server.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/functional/bind.h"
#include "base/json/json_reader.h"
#include "base/values.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_fake_browser_bridge.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_fake_stdio_transport.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Id 0 is a usable id, not a missing one: a later repeat of this line comes back as an error under
// id 0.
constexpr char kInitializeLine[] =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":)"
    R"({"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"client","version":"1.0"}}})";
constexpr char kInitializedLine[] =
    R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
// Members stand in alphabetical order here and in the expected texts built below, since
// base::Value::Dict keeps its keys sorted and the frames are compared as text.
constexpr char kToolsChangedJson[] =
    R"({"jsonrpc":"2.0","method":"notifications/tools/list_changed"})";

// Being a separate copy of the server's text, it makes a test fail when the wording the client
// sees changes by accident.
constexpr char kNotRunning[] =
    "Kestrel is not running, or Local MCP is turned off. Open Kestrel, then "
    "try again.";
constexpr char kRefused[] =
    "Kestrel refused the connection. Check Local MCP in Kestrel Settings, then "
    "try again.";
constexpr char kClosed[] = "Kestrel browser bridge closed";

// id and params are raw JSON, put in unchecked: a string id needs its own quotes, and params may
// be deliberately wrong, such as "[]". An empty params leaves the member out.
std::string Request(std::string_view id,
                    std::string_view method,
                    std::string_view params = {}) {
  std::string line = R"({"jsonrpc":"2.0","id":)";
  line.append(id);
  line.append(R"(,"method":")");
  line.append(method);
  line.append("\"");
  if (!params.empty()) {
    line.append(R"(,"params":)");
    line.append(params);
  }
  line.append("}");
  return line;
}

std::string ToolsList(std::string_view id) {
  return Request(id, "tools/list");
}

// rest is appended directly after the name, so it has to begin with a comma, for example
// ,"arguments":{}.
std::string ToolsCall(std::string_view id,
                      std::string_view name,
                      std::string_view rest = {}) {
  std::string params = R"({"name":")";
  params.append(name);
  params.append("\"");
  params.append(rest);
  params.append("}");
  return Request(id, "tools/call", params);
}

// Carries a reason next to requestId. The server does not read it, so extra members do not spoil a
// cancellation.
std::string Cancel(std::string_view id) {
  std::string line =
      R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)";
  line.append(id);
  line.append(R"(,"reason":"user"}})");
  return line;
}

// id is raw JSON, "null" for errors without a usable id. text goes in without escaping and so must
// not contain quotes or backslashes.
std::string ErrorJson(std::string_view id, int code, std::string_view text) {
  return R"({"error":{"code":)" + std::to_string(code) + R"(,"message":")" +
         std::string(text) + R"("},"id":)" + std::string(id) +
         R"(,"jsonrpc":"2.0"})";
}

std::string ResultJson(std::string_view id, std::string_view result) {
  return R"({"id":)" + std::string(id) + R"(,"jsonrpc":"2.0","result":)" +
         std::string(result) + "}";
}

// Reports bad JSON as a test failure but returns an empty dictionary, so the test can run on
// instead of reading an empty optional.
base::Value::Dict Dict(std::string_view json) {
  std::optional<base::Value::Dict> dict = base::JSONReader::ReadDict(json);
  EXPECT_TRUE(dict) << json;
  return dict ? std::move(*dict) : base::Value::Dict();
}

// The server with a fake transport and a scripted bridge.
class ServerHarness {
 public:
  // Unretained holds because the server, which keeps the closure, is a member and dies with the
  // harness. The transport and the bridge are declared before the server and so outlive it, which
  // matters because its destructor still stops a started bridge.
  ServerHarness()
      : server(&transport,
               &bridge,
               base::BindRepeating(&ServerHarness::OnQuit,
                                   base::Unretained(this))) {
    // Done in the constructor body, when the server that is handed out as delegate is fully built.
    transport.Open(&server);
  }

  void Line(std::string_view line) { server.OnLine(std::string(line)); }

  // The JSON texts of the frames sent since the last call.
  std::vector<std::string> Take() {
    // Taking empties the fake's list. Take and TakeMarks draw on the same frames, so a test gets
    // either the texts or the marks of a frame from them, not both.
    std::vector<std::string> texts;
    for (FakeStdioTransport::Frame& frame : transport.TakeFrames()) {
      texts.push_back(std::move(frame.json));
    }
    return texts;
  }
  // The relay marks of the frames sent since the last call.
  std::vector<int32_t> TakeMarks() {
    std::vector<int32_t> marks;
    for (FakeStdioTransport::Frame& frame : transport.TakeFrames()) {
      marks.push_back(frame.relay_mark);
    }
    return marks;
  }

  // Ends in kInitializeAnswered. The result is counted and removed, so that later Take calls start
  // empty.
  void Initialize() {
    Line(kInitializeLine);
    EXPECT_EQ(Take().size(), 1u);
  }
  // Does not start the bridge, so the first forwarded request has to do that on demand.
  void MakeOperational() {
    Initialize();
    Line(kInitializedLine);
    EXPECT_THAT(Take(), IsEmpty());
  }
  // Started at start-up, then initialized.
  void MakeConnected() {
    // OnReady is not reported here, so a close right after this step still yields the not-running
    // or refused text. Tests that need a ready connection call ReportReady themselves.
    EXPECT_TRUE(server.StartBridge());
    MakeOperational();
  }
  // Forwards a tools/list and answers it, so that the first answer of the
  // connection has been relayed.
  void AnswerOne() {
    // The string id keeps clear of the numeric ids in the tests. One frame is expected, which
    // holds for a start-up connection; on a restarted one a tools-changed notice would follow the
    // first answer.
    Line(ToolsList("\"warm-up\""));
    bridge.ReportResult(bridge.last_token(), Dict(R"({"tools":[]})"));
    EXPECT_EQ(Take().size(), 1u);
  }

  int quits() const { return quits_; }

  FakeStdioTransport transport;
  FakeBrowserBridge bridge;
  CompanionServer server;

 private:
  void OnQuit() { ++quits_; }

  int quits_ = 0;
};

// Equal numbers must give one key whatever their spelling: 5, 5.0 and 5e0 become "n:5". 2147483648
// does not fit an int and takes the double path. 9007199254740991 is the last magnitude accepted,
// and the next integer is refused.
TEST(RequestIdKeyTest, KeysAndInvalidIds) {
  const struct {
    const char* json;
    std::optional<std::string> key;
  } kCases[] = {
      {"5", "n:5"},
      {"5.0", "n:5"},
      {"5e0", "n:5"},
      {"1E3", "n:1000"},
      {"0", "n:0"},
      {"-0", "n:0"},
      {"-0.0", "n:0"},
      {"-17", "n:-17"},
      {"2147483648", "n:2147483648"},
      {"9007199254740991", "n:9007199254740991"},
      {"-9007199254740991", "n:-9007199254740991"},
      {"9007199254740992", std::nullopt},
      {"-9007199254740992", std::nullopt},
      {"1e300", std::nullopt},
      {"1.5", std::nullopt},
      {"\"\"", "s:"},
      {"\"5\"", "s:5"},
      {"null", std::nullopt},
      {"true", std::nullopt},
      {"[1]", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& c : kCases) {
    std::optional<base::Value> id = base::JSONReader::Read(c.json);
    ASSERT_TRUE(id) << c.json;
    EXPECT_EQ(GetRequestIdKey(*id), c.key) << c.json;
  }

  // Both sides of the length limit. The two characters of the prefix do not count towards it.
  EXPECT_EQ(GetRequestIdKey(base::Value(std::string(4096, 'a'))),
            "s:" + std::string(4096, 'a'));
  EXPECT_EQ(GetRequestIdKey(base::Value(std::string(4097, 'a'))), std::nullopt);
}

// The near misses show that the match covers the whole string: one character short, a trailing
// space and a trailing newline fail.
TEST(ProtocolVersionTest, ExactMatchesOnly) {
  for (const char* version :
       {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05", "2024-10-07"}) {
    EXPECT_TRUE(IsSupportedProtocolVersion(version)) << version;
  }
  for (const char* version :
       {"", "2025-11-2", "2025-11-25 ", "2026-01-01", "2025-11-25\n"}) {
    EXPECT_FALSE(IsSupportedProtocolVersion(version)) << version;
  }
}

// One row per error the client can receive, with the id it comes back with.
TEST(CompanionServerErrorTableTest, EveryCodeAndText) {
  using Step = void (*)(ServerHarness&);
  // Captureless lambdas convert to the plain function pointer type Step, so the steps can sit in a
  // constant table.
  const Step kFresh = [](ServerHarness&) {};
  const Step kAnswered = [](ServerHarness& h) { h.Initialize(); };
  const Step kOperational = [](ServerHarness& h) { h.MakeOperational(); };
  const Step kConnected = [](ServerHarness& h) { h.MakeConnected(); };
  // A null step: nothing happens between the line and the check, apart from the envelope if the
  // row has one.
  const Step kRespond = nullptr;

  const struct {
    const char* name;
    Step setup;
    std::string line;
    Step after;
    // The browser's answer envelope for the request on `line`, if any.
    const char* envelope;
    std::string expected;
  } kRows[] = {
      {"parse error", kFresh, R"({"jsonrpc":"2.0","id":1,"method":"ping")",
       kRespond, nullptr, ErrorJson("null", -32700, "Parse error")},
      {"empty line", kFresh, "", kRespond, nullptr,
       ErrorJson("null", -32700, "Parse error")},
      {"batch", kFresh, "[" + Request("1", "ping") + "]", kRespond, nullptr,
       ErrorJson("null", -32600, "Invalid Request")},
      {"scalar", kFresh, "42", kRespond, nullptr,
       ErrorJson("null", -32600, "Invalid Request")},
      {"wrong jsonrpc", kFresh, R"({"jsonrpc":2.0,"id":1,"method":"ping"})",
       kRespond, nullptr, ErrorJson("null", -32600, "Invalid Request")},
      {"missing method", kFresh, R"({"jsonrpc":"2.0","id":1})", kRespond,
       nullptr, ErrorJson("null", -32600, "Invalid Request")},
      {"invalid id", kFresh, Request("1.5", "ping"), kRespond, nullptr,
       ErrorJson("null", -32600, "Invalid request id")},
      {"id beyond 2^53-1", kFresh, Request("9007199254740992", "ping"),
       kRespond, nullptr, ErrorJson("null", -32600, "Invalid request id")},
      {"duplicate pending id",
       [](ServerHarness& h) {
         // Id 5 stays pending because it is not answered. The ping with 5.0 maps to the same key
         // and is refused under a null id, although ping itself is not forwarded.
         h.MakeConnected();
         h.Line(ToolsList("5"));
       },
       Request("5.0", "ping"), kRespond, nullptr,
       ErrorJson("null", -32600, "Duplicate pending request id")},
      {"params not an object", kFresh, Request("\"p\"", "ping", "[]"), kRespond,
       nullptr, ErrorJson("\"p\"", -32602, "params must be an object")},
      {"not initialized", kAnswered, ToolsList("-7"), kRespond, nullptr,
       ErrorJson("-7", -32000, "Server not initialized")},
      {"method not found", kOperational,
       Request("9007199254740991", "resources/list"), kRespond, nullptr,
       ErrorJson("9007199254740991", -32601, "Method not found")},
      {"already initialized", kAnswered,
       Request("4", "initialize",
               R"({"protocolVersion":"2025-06-18","capabilities":{},)"
               R"("clientInfo":{"name":"c","version":"1"}})"),
       kRespond, nullptr,
       ErrorJson("4", -32600, "Server is already initialized")},
      {"invalid initialize params", kFresh,
       Request("\"init\"", "initialize",
               R"({"protocolVersion":"2025-06-18","capabilities":{},)"
               R"("clientInfo":{"name":"c"}})"),
       kRespond, nullptr,
       ErrorJson("\"init\"", -32602, "Invalid initialize params")},
      {"tools/list cursor", kOperational,
       Request("6", "tools/list", R"({"cursor":"x"})"), kRespond, nullptr,
       ErrorJson("6", -32602,
                 "tools/list cursors and extra params are unsupported")},
      {"tools/call empty name", kOperational, ToolsCall("7", ""), kRespond,
       nullptr, ErrorJson("7", -32602, "Invalid tools/call params")},
      {"bridge unavailable",
       [](ServerHarness& h) {
         // A disconnect result followed by a close leaves kBridgeDisconnected, the state in which
         // tools/list may not restart the bridge.
         h.MakeConnected();
         h.Line(ToolsCall("\"d\"", "kestrel_disconnect"));
         h.bridge.ReportResult(h.bridge.last_token(), base::Value::Dict());
         h.bridge.ReportClosed(BridgeCloseReason::kAfterReady);
       },
       ToolsList("\"after\""), kRespond, nullptr,
       ErrorJson("\"after\"", -32000, "Kestrel browser bridge is unavailable")},
      {"bridge refuses to start",
       [](ServerHarness& h) {
         // StartBridge has not been called, so the request of this row makes the first Start call
         // and meets the refusal.
         h.MakeOperational();
         h.bridge.set_start_result(false);
       },
       ToolsList("8"), kRespond, nullptr, ErrorJson("8", -32000, kNotRunning)},
      {"browser not reached", kConnected, ToolsList("8"),
       [](ServerHarness& h) {
         // Readiness was not reported, so this reason selects the not-running text.
         h.bridge.ReportClosed(BridgeCloseReason::kBeforeHandshake);
       },
       nullptr, ErrorJson("8", -32000, kNotRunning)},
      {"too many pending",
       [](ServerHarness& h) {
         h.MakeConnected();
         // Fills the table to its limit of 32 with ids 100 to 131; the request of the row would be
         // number 33.
         for (int i = 0; i < 32; ++i) {
           h.Line(ToolsList(std::to_string(100 + i)));
         }
       },
       ToolsList("200"), kRespond, nullptr,
       ErrorJson("200", -32000, "Too many pending requests")},
      {"refused during handshake", kConnected, ToolsList("9"),
       [](ServerHarness& h) {
         // The same moment as in the row for an unreached browser; the reason alone turns the text
         // into a refusal.
         h.bridge.ReportClosed(BridgeCloseReason::kDuringHandshake);
       },
       nullptr, ErrorJson("9", -32000, kRefused)},
      {"closed after ready before an answer",
       [](ServerHarness& h) {
         // Ready but without a first answer: awaiting_first_response_ is still set, so the close
         // counts as a refusal.
         h.MakeConnected();
         h.bridge.ReportReady();
       },
       ToolsList("9"),
       [](ServerHarness& h) {
         h.bridge.ReportClosed(BridgeCloseReason::kAfterReady);
       },
       nullptr, ErrorJson("9", -32000, kRefused)},
      {"closed later",
       [](ServerHarness& h) {
         // With readiness and one answer behind it, the connection counts as established and its
         // close gets the plain text.
         h.MakeConnected();
         h.bridge.ReportReady();
         h.AnswerOne();
       },
       ToolsList("10"),
       [](ServerHarness& h) {
         h.bridge.ReportClosed(BridgeCloseReason::kAfterReady);
       },
       nullptr, ErrorJson("10", -32000, kClosed)},
      {"both result and error", kConnected, ToolsList("11"), kRespond,
       R"({"result":{},"error":{"code":1,"message":"m"}})",
       ErrorJson("11", -32603, "Invalid browser response envelope")},
      {"extra envelope member", kConnected, ToolsList("11"), kRespond,
       R"({"result":{},"meta":1})",
       ErrorJson("11", -32603, "Invalid browser response envelope")},
      {"neither result nor error", kConnected, ToolsList("11"), kRespond,
       R"({})", ErrorJson("11", -32603, "Invalid browser response envelope")},
      {"error not an object", kConnected, ToolsList("11"), kRespond,
       R"({"error":"boom"})",
       ErrorJson("11", -32603, "Invalid browser response envelope")},
      {"result not an object", kConnected, ToolsList("12"), kRespond,
       R"({"result":42})",
       ErrorJson("12", -32603, "Browser response exceeds the MCP frame limit")},
      {"error with data", kConnected, ToolsList("13"), kRespond,
       R"({"error":{"code":-32602,"message":"m","data":{}}})",
       ErrorJson("13", -32603, "Invalid browser error envelope")},
      {"fractional error code", kConnected, ToolsList("13"), kRespond,
       R"({"error":{"code":-32602.5,"message":"m"}})",
       ErrorJson("13", -32603, "Invalid browser error envelope")},
      {"error message not a string", kConnected, ToolsList("13"), kRespond,
       R"({"error":{"code":-32602,"message":7}})",
       ErrorJson("13", -32603, "Invalid browser error envelope")},
      {"browser error relayed", kConnected, ToolsCall("\"c\"", "navigate"),
       kRespond, R"({"error":{"code":-32602,"message":"Unknown tool"}})",
       ErrorJson("\"c\"", -32602, "Unknown tool")},
  };

  // Each row gets a server of its own, so pending ids and state cannot leak from one row into the
  // next.
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    ServerHarness h;
    row.setup(h);
    // Drops what the setup produced, such as the disconnect result in the bridge-unavailable row,
    // so that the check below sees the row's own frame.
    h.Take();
    h.Line(row.line);
    if (row.after) {
      row.after(h);
    }
    // Answers the request just sent, whose token is the latest one the bridge has been given.
    if (row.envelope) {
      h.bridge.ReportResponse(h.bridge.last_token(), Dict(row.envelope));
    }
    // Exactly one frame: an error must not be doubled or followed by a notice. The run goes on
    // after it, so the quit closure stays untouched.
    EXPECT_THAT(h.Take(), ElementsAre(row.expected));
    EXPECT_EQ(h.quits(), 0);
  }
}

// Ping comes before the state check, so it is tried while awaiting initialize, after the answer
// and when operational. The id 2.0 is expected back as 2.
TEST(CompanionServerTest, PingInEveryStateBeforeShutdown) {
  ServerHarness h;
  h.Line(Request("1", "ping"));
  EXPECT_THAT(h.Take(), ElementsAre(R"({"id":1,"jsonrpc":"2.0","result":{}})"));
  h.Initialize();
  h.Line(Request("\"x\"", "ping", "{}"));
  EXPECT_THAT(h.Take(),
              ElementsAre(R"({"id":"x","jsonrpc":"2.0","result":{}})"));
  h.Line(kInitializedLine);
  h.Line(Request("2.0", "ping"));
  EXPECT_THAT(h.Take(), ElementsAre(R"({"id":2,"jsonrpc":"2.0","result":{}})"));
}

// An unknown or empty version falls back to 2025-11-25. The extra member x and the contents of
// capabilities do not matter, since the checks look just for the members they need.
TEST(CompanionServerTest, InitializeResultAndVersions) {
  const struct {
    const char* asked;
    const char* chosen;
  } kCases[] = {
      {"2025-11-25", "2025-11-25"}, {"2025-06-18", "2025-06-18"},
      {"2025-03-26", "2025-03-26"}, {"2024-11-05", "2024-11-05"},
      {"2024-10-07", "2024-10-07"}, {"1999-01-01", "2025-11-25"},
      {"", "2025-11-25"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.asked);
    ServerHarness h;
    h.Line(Request("\"i\"", "initialize",
                   std::string(R"({"protocolVersion":")") + c.asked +
                       R"(","capabilities":{"roots":{}},)"
                       R"("clientInfo":{"name":"c","version":"2"},"x":1})"));
    EXPECT_THAT(
        h.Take(),
        ElementsAre(ResultJson(
            "\"i\"",
            std::string(R"({"capabilities":{"tools":{"listChanged":true}},)"
                        R"("protocolVersion":")") +
                c.chosen +
                R"(","serverInfo":{"name":"com.corvid.kestrel.mcp",)"
                R"("title":"Kestrel","version":"160.0.8195.20"}})")));
  }
}

// The empty object lacks everything; the other entries break one requirement at a time: a missing
// or numeric version, capabilities as a list, a numeric client name, clientInfo as a string.
TEST(CompanionServerTest, InitializeParamsChecks) {
  for (const char* params : {
           R"({})",
           R"({"capabilities":{},"clientInfo":{"name":"c","version":"1"}})",
           R"({"protocolVersion":5,"capabilities":{},)"
           R"("clientInfo":{"name":"c","version":"1"}})",
           R"({"protocolVersion":"2025-06-18","capabilities":[],)"
           R"("clientInfo":{"name":"c","version":"1"}})",
           R"({"protocolVersion":"2025-06-18","capabilities":{},)"
           R"("clientInfo":{"name":1,"version":"1"}})",
           R"({"protocolVersion":"2025-06-18","capabilities":{},)"
           R"("clientInfo":"c"})",
       }) {
    SCOPED_TRACE(params);
    ServerHarness h;
    h.Line(Request("1", "initialize", params));
    EXPECT_THAT(h.Take(), ElementsAre(ErrorJson("1", -32602,
                                                "Invalid initialize params")));
    // Still awaiting initialize.
    h.Line(kInitializeLine);
    EXPECT_EQ(h.Take().size(), 1u);
  }
}

TEST(CompanionServerTest, InitializeAdvancesOnlyWhenQueued) {
  ServerHarness h;
  // SendResult returns false for the next line, so state_ has to remain at kAwaitingInitialize.
  h.transport.RefuseNextSend();
  h.Line(kInitializeLine);
  EXPECT_THAT(h.Take(), IsEmpty());
  // Ignored because no initialize result was queued; the tools request that follows shows it by
  // getting the state error.
  h.Line(kInitializedLine);
  h.Line(ToolsList("1"));
  EXPECT_THAT(h.Take(),
              ElementsAre(ErrorJson("1", -32000, "Server not initialized")));
  // The refused answer did not count: initialize is still accepted.
  h.Line(kInitializeLine);
  EXPECT_EQ(h.Take().size(), 1u);
  h.Line(Request("2", "initialize",
                 R"({"protocolVersion":"x","capabilities":{},)"
                 R"("clientInfo":{"name":"c","version":"1"}})"));
  EXPECT_THAT(h.Take(), ElementsAre(ErrorJson(
                            "2", -32600, "Server is already initialized")));
}

TEST(CompanionServerTest, StateMachine) {
  ServerHarness h;
  EXPECT_TRUE(h.server.StartBridge());
  // An early `initialized` is ignored.
  h.Line(kInitializedLine);
  // An unknown method shows which check comes first: before kOperational the state error wins, and
  // afterwards the same method is reported as not found.
  h.Line(Request("1", "unknown/method"));
  EXPECT_THAT(h.Take(),
              ElementsAre(ErrorJson("1", -32000, "Server not initialized")));
  h.Initialize();
  h.Line(ToolsList("2"));
  EXPECT_THAT(h.Take(),
              ElementsAre(ErrorJson("2", -32000, "Server not initialized")));
  h.Line(kInitializedLine);
  h.Line(Request("3", "unknown/method"));
  EXPECT_THAT(h.Take(),
              ElementsAre(ErrorJson("3", -32601, "Method not found")));
  h.Line(kInitializeLine);
  EXPECT_THAT(h.Take(), ElementsAre(ErrorJson(
                            "0", -32600, "Server is already initialized")));
  // No frame means that the request was passed on; its answer is now up to the bridge.
  h.Line(ToolsList("4"));
  EXPECT_THAT(h.Take(), IsEmpty());
  ASSERT_EQ(h.bridge.requests().size(), 1u);
  EXPECT_EQ(h.bridge.requests()[0].method, "tools/list");
}

// A missing id silences parameter errors too: params given as a list would be an error for a
// request. tools/list without an id is not forwarded either, since HandleNotification does not
// know that method.
TEST(CompanionServerTest, NotificationsAreNeverAnswered) {
  ServerHarness h;
  h.MakeConnected();
  for (
      const char* line : {
          R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":[]})",
          R"({"jsonrpc":"2.0","method":"notifications/cancelled"})",
          R"({"jsonrpc":"2.0","method":"notifications/progress","params":{}})",
          R"({"jsonrpc":"2.0","method":"tools/list"})",
          R"({"jsonrpc":"2.0","method":""})",
      }) {
    h.Line(line);
  }
  EXPECT_THAT(h.Take(), IsEmpty());
  EXPECT_THAT(h.bridge.requests(), IsEmpty());
}

// The two valid forms reach the bridge with empty params, so _meta is not passed on. Id 3 can be
// reused in the loop because a rejected request is not entered in the tables.
TEST(CompanionServerTest, ToolsListParams) {
  ServerHarness h;
  h.MakeConnected();
  h.Line(Request("1", "tools/list", R"({"_meta":{"progressToken":1}})"));
  h.Line(Request("2", "tools/list", R"({})"));
  // A _meta that is not an object, a cursor beside a valid _meta, and a single unknown member
  // whose value is null. The last one has the right size and fails because it is not _meta.
  for (const char* params :
       {R"({"_meta":[]})", R"({"_meta":{},"cursor":"c"})", R"({"x":null})"}) {
    h.Line(Request("3", "tools/list", params));
    EXPECT_THAT(h.Take(),
                ElementsAre(ErrorJson(
                    "3", -32602,
                    "tools/list cursors and extra params are unsupported")))
        << params;
  }
  ASSERT_EQ(h.bridge.requests().size(), 2u);
  for (const FakeBrowserBridge::Request& request : h.bridge.requests()) {
    EXPECT_EQ(request.method, "tools/list");
    EXPECT_TRUE(request.params.empty());
  }
}

TEST(CompanionServerTest, ToolsCallParams) {
  ServerHarness h;
  h.MakeConnected();
  // An explicit null for arguments is present but not an object, so it is rejected, unlike leaving
  // the member out. The entry with extra fails on the member count.
  for (const char* params : {
           R"({})",
           R"({"name":""})",
           R"({"name":5})",
           R"({"name":"t","extra":1})",
           R"({"name":"t","arguments":[]})",
           R"({"name":"t","arguments":null})",
           R"({"name":"t","_meta":"m"})",
           R"({"arguments":{}})",
       }) {
    h.Line(Request("1", "tools/call", params));
    EXPECT_THAT(h.Take(), ElementsAre(ErrorJson("1", -32602,
                                                "Invalid tools/call params")))
        << params;
  }
  EXPECT_THAT(h.bridge.requests(), IsEmpty());

  // The arguments have to arrive unchanged, nested list included, while _meta is dropped from both
  // requests.
  h.Line(Request("2", "tools/call",
                 R"({"name":"open","arguments":{"url":"x","n":[1,2]},)"
                 R"("_meta":{"progressToken":"p"}})"));
  h.Line(Request("3", "tools/call", R"({"name":"list","_meta":{}})"));
  EXPECT_THAT(h.Take(), IsEmpty());
  ASSERT_EQ(h.bridge.requests().size(), 2u);
  EXPECT_EQ(h.bridge.requests()[0].method, "tools/call");
  EXPECT_EQ(h.bridge.requests()[0].params,
            Dict(R"({"name":"open","arguments":{"url":"x","n":[1,2]}})"));
  EXPECT_EQ(h.bridge.requests()[1].params, Dict(R"({"name":"list"})"));
  // Tokens count from 1.
  EXPECT_EQ(h.bridge.requests()[0].token, 1u);
  // Tokens 1 and 2 also show that the eight rejected calls before them used up none.
  EXPECT_EQ(h.bridge.requests()[1].token, 2u);
}

// Answers are matched by token, so the order in which they arrive sets the order of the output:
// -3, then "a", then 5.
TEST(CompanionServerTest, RelaysAnswersUnderTheClientsId) {
  ServerHarness h;
  h.MakeConnected();
  h.Line(ToolsCall("\"a\"", "t1"));
  h.Line(ToolsCall("5.0", "t2"));
  h.Line(ToolsList("-3"));
  const uint64_t first = h.bridge.requests()[0].token;
  const uint64_t second = h.bridge.requests()[1].token;
  const uint64_t third = h.bridge.requests()[2].token;
  // In the browser's order, not the client's.
  h.bridge.ReportResult(third, Dict(R"({"tools":[{"name":"t1"}]})"));
  h.bridge.ReportResult(first, Dict(R"({"content":[],"isError":false})"));
  h.bridge.ReportResponse(second,
                          Dict(R"({"error":{"code":7,"message":"no"}})"));
  // A second answer for the same token, and one for an unknown token.
  h.bridge.ReportResult(first, base::Value::Dict());
  // The first token left the table with its answer, so the repeat above is dropped just like the
  // unknown 99: three frames, not five.
  h.bridge.ReportResult(99, base::Value::Dict());
  ASSERT_EQ(h.transport.frames().size(), 3u);
  EXPECT_EQ(h.transport.frames()[0].relay_mark, kRelayMarkRelayed);
  EXPECT_EQ(h.transport.frames()[1].relay_mark, kRelayMarkRelayed);
  EXPECT_EQ(h.transport.frames()[2].relay_mark, kRelayMarkRelayed);
  EXPECT_THAT(
      h.Take(),
      ElementsAre(ResultJson("-3", R"({"tools":[{"name":"t1"}]})"),
                  ResultJson("\"a\"", R"({"content":[],"isError":false})"),
                  ErrorJson("5", 7, "no")));
  // The ids are free again.
  h.Line(ToolsList("5"));
  EXPECT_THAT(h.Take(), IsEmpty());
  EXPECT_EQ(h.bridge.requests().size(), 4u);
}

// A result that is a list and an envelope with an unknown member are both replaced by the server's
// own error. Such errors go out unmarked, since they do not carry the browser's answer.
TEST(CompanionServerTest, RelayedErrorsUseMarkZeroAndBadResultsAreReplaced) {
  ServerHarness h;
  h.MakeConnected();
  h.Line(ToolsList("1"));
  h.bridge.ReportResponse(h.bridge.last_token(), Dict(R"({"result":[]})"));
  h.Line(ToolsList("2"));
  h.bridge.ReportResponse(h.bridge.last_token(), Dict(R"({"bogus":{}})"));
  EXPECT_THAT(h.TakeMarks(), ElementsAre(0, 0));
}

TEST(CompanionServerTest, OversizedBrowserAnswersBecomeFrameLimitErrors) {
  ServerHarness h;
  h.MakeConnected();
  // As long as a whole frame by itself, so with the JSON around it the message cannot fit.
  const std::string huge(kMaxFrameBytes, 'x');

  h.Line(ToolsCall("1", "big"));
  base::Value::Dict result;
  result.Set("text", huge);
  h.bridge.ReportResult(h.bridge.last_token(), std::move(result));

  // The same on the error path, where the browser's message text is too long. The client gets the
  // server's short error in its place, so the request still ends.
  h.Line(ToolsCall("2", "big"));
  base::Value::Dict error;
  error.Set("code", -1);
  error.Set("message", huge);
  base::Value::Dict response;
  response.Set("error", std::move(error));
  h.bridge.ReportResponse(h.bridge.last_token(), std::move(response));

  EXPECT_THAT(
      h.Take(),
      ElementsAre(ErrorJson("1", -32603,
                            "Browser response exceeds the MCP frame limit"),
                  ErrorJson("2", -32603,
                            "Browser response exceeds the MCP frame limit")));
  // An oversized answer costs one request its result, not the client its connection.
  EXPECT_TRUE(h.transport.open());
}

TEST(CompanionServerTest, TheThirtyThirdRequest) {
  ServerHarness h;
  h.MakeConnected();
  for (int i = 1; i <= 32; ++i) {
    h.Line(ToolsList(std::to_string(i)));
  }
  EXPECT_THAT(h.Take(), IsEmpty());
  ASSERT_EQ(h.bridge.requests().size(), 32u);

  h.Line(ToolsCall("33", "t"));
  EXPECT_THAT(h.Take(), ElementsAre(ErrorJson("33", -32000,
                                              "Too many pending requests")));
  EXPECT_EQ(h.bridge.requests().size(), 32u);

  // Index 4 is the fifth request, id 5. Its answer brings the table down to 31 entries and makes
  // room for one more.
  h.bridge.ReportResult(h.bridge.requests()[4].token, base::Value::Dict());
  EXPECT_THAT(h.Take(), ElementsAre(ResultJson("5", "{}")));
  h.Line(ToolsCall("33", "t"));
  EXPECT_THAT(h.Take(), IsEmpty());
  ASSERT_EQ(h.bridge.requests().size(), 33u);
  // The refused attempt did not consume a token, so the 33rd request sent has token 33.
  EXPECT_EQ(h.bridge.requests()[32].token, 33u);

  // A cancelled request still counts until the browser confirms it.
  h.Line(Cancel("1"));
  h.Line(ToolsList("34"));
  EXPECT_THAT(h.Take(), ElementsAre(ErrorJson("34", -32000,
                                              "Too many pending requests")));
  // The confirmation removes the entry, 31 are left, and the same id 34 now goes through.
  h.bridge.ReportCancelled(h.bridge.requests()[0].token);
  h.Line(ToolsList("34"));
  EXPECT_THAT(h.Take(), IsEmpty());
  EXPECT_EQ(h.bridge.requests().size(), 34u);
}

TEST(CompanionServerTest, Cancellation) {
  ServerHarness h;
  h.MakeConnected();
  h.Line(ToolsCall("\"a\"", "slow"));
  h.Line(ToolsCall("\"b\"", "slow"));
  const uint64_t a = h.bridge.requests()[0].token;
  const uint64_t b = h.bridge.requests()[1].token;

  // Of the five notifications that start here, this one alone reaches the bridge.
  h.Line(Cancel("\"a\""));
  h.Line(Cancel("\"a\""));    // Already cancelled: not sent again.
  h.Line(Cancel("\"zzz\""));  // Not pending.
  h.Line(Cancel("true"));     // No key.
  h.Line(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{}})");
  EXPECT_THAT(h.bridge.cancels(), ElementsAre(a));
  EXPECT_THAT(h.Take(), IsEmpty());

  // The browser's "cancelled" for a request the client did not cancel is
  // ignored; the request stays pending.
  h.bridge.ReportCancelled(b);
  // The ping is a probe: the duplicate error shows that "b" is still in the table.
  h.Line(Request("\"b\"", "ping"));
  EXPECT_THAT(h.Take(), ElementsAre(ErrorJson("null", -32600,
                                              "Duplicate pending request id")));

  // A cancelled request that the browser still answers is relayed.
  h.bridge.ReportResult(a, Dict(R"({"late":true})"));
  EXPECT_THAT(h.Take(), ElementsAre(ResultJson("\"a\"", R"({"late":true})")));

  h.Line(Cancel("\"b\""));
  h.bridge.ReportCancelled(b);
  EXPECT_THAT(h.Take(), IsEmpty());
  h.bridge.ReportResult(b, base::Value::Dict());  // Gone: dropped.
  EXPECT_THAT(h.Take(), IsEmpty());
  h.Line(ToolsList("\"b\""));  // The id is free again.
  EXPECT_THAT(h.Take(), IsEmpty());
}

// No state check guards cancellations. The lookup in an empty table is what stops this one, even
// with the bridge started.
TEST(CompanionServerTest, CancelledNotificationBeforeInitialization) {
  ServerHarness h;
  EXPECT_TRUE(h.server.StartBridge());
  h.Line(Cancel("1"));
  EXPECT_THAT(h.bridge.cancels(), IsEmpty());
  EXPECT_THAT(h.Take(), IsEmpty());
}

// The errors follow the order of forwarding, 3, 1, 2, and not the order of the ids. The cancelled
// "x" is removed without an error.
TEST(CompanionServerTest, CloseFailsPendingInForwardingOrder) {
  ServerHarness h;
  h.MakeConnected();
  h.bridge.ReportReady();
  h.AnswerOne();
  h.Line(ToolsList("3"));
  h.Line(ToolsList("1"));
  h.Line(ToolsList("\"x\""));
  h.Line(ToolsList("2"));
  h.Line(Cancel("\"x\""));
  h.bridge.ReportClosed(BridgeCloseReason::kAfterReady);
  EXPECT_THAT(h.Take(), ElementsAre(ErrorJson("3", -32000, kClosed),
                                    ErrorJson("1", -32000, kClosed),
                                    ErrorJson("2", -32000, kClosed)));
  EXPECT_EQ(h.quits(), 0);
  EXPECT_TRUE(h.transport.open());
  // A late report for a failed request is dropped.
  h.server.OnResponse(h.bridge.last_token(), Dict(R"({"result":{}})"));
  EXPECT_THAT(h.Take(), IsEmpty());
}

// How far the connection got matters as well as the reason. A before-handshake close reads as not
// running, refused or closed, depending on whether readiness and a first answer came before it.
TEST(CompanionServerTest, CloseTextsByReasonAndProgress) {
  const struct {
    const char* name;
    bool ready;
    bool answered;
    BridgeCloseReason reason;
    const char* text;
  } kCases[] = {
      {"unreachable", false, false, BridgeCloseReason::kBeforeHandshake,
       kNotRunning},
      {"refused", false, false, BridgeCloseReason::kDuringHandshake, kRefused},
      {"ready, no answer, before-handshake reason", true, false,
       BridgeCloseReason::kBeforeHandshake, kRefused},
      {"ready, no answer", true, false, BridgeCloseReason::kAfterReady,
       kRefused},
      {"answered", true, true, BridgeCloseReason::kAfterReady, kClosed},
      {"answered, before-handshake reason", true, true,
       BridgeCloseReason::kBeforeHandshake, kClosed},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ServerHarness h;
    h.MakeConnected();
    if (c.ready) {
      h.bridge.ReportReady();
    }
    // The warm-up answer clears awaiting_first_response_; without it the close would read as a
    // refusal.
    if (c.answered) {
      h.AnswerOne();
    }
    h.Line(ToolsList("1"));
    h.bridge.ReportClosed(c.reason);
    EXPECT_THAT(h.Take(), ElementsAre(ErrorJson("1", -32000, c.text)));
  }
}

TEST(CompanionServerTest, RestartAfterCloseAnnouncesToolsChanged) {
  ServerHarness h;
  h.MakeConnected();
  h.bridge.ReportReady();
  // The first answer of the start-up connection is not announced.
  h.AnswerOne();
  h.bridge.ReportClosed(BridgeCloseReason::kAfterReady);
  EXPECT_EQ(h.bridge.start_calls(), 1);

  // The next request starts the bridge again.
  h.Line(ToolsList("1"));
  EXPECT_EQ(h.bridge.start_calls(), 2);
  EXPECT_TRUE(h.bridge.started());
  // Two requests are open on the new connection and the later one is answered first. The notice
  // follows the first answer to arrive, here that of id 2, and is not repeated after id 1.
  h.Line(ToolsList("2"));
  h.bridge.ReportReady();
  // Index 0 is the warm-up request of the old connection, so index 2 belongs to id 2 and index 1
  // to id 1.
  h.bridge.ReportResult(h.bridge.requests()[2].token, Dict(R"({"n":2})"));
  h.bridge.ReportResult(h.bridge.requests()[1].token, Dict(R"({"n":1})"));
  EXPECT_THAT(h.Take(),
              ElementsAre(ResultJson("2", R"({"n":2})"), kToolsChangedJson,
                          ResultJson("1", R"({"n":1})")));
}

// This close leaves kBridgeClosed, so ordinary requests may start the bridge. The refused start
// keeps bridge_started_ false, and thus the second request tries again instead of being sent to a
// bridge that is not running.
TEST(CompanionServerTest, RestartRefusedByTheBridge) {
  ServerHarness h;
  h.MakeConnected();
  h.bridge.ReportClosed(BridgeCloseReason::kBeforeHandshake);
  h.bridge.set_start_result(false);
  h.Line(ToolsList("1"));
  EXPECT_THAT(h.Take(), ElementsAre(ErrorJson("1", -32000, kNotRunning)));
  h.bridge.set_start_result(true);
  h.Line(ToolsList("2"));
  EXPECT_THAT(h.Take(), IsEmpty());
  EXPECT_TRUE(h.bridge.started());
}

// A refusal may be retried, a success may not, and after Shutdown the result stays false. The one
// Stop call belongs to the successful start; the refused one left nothing to stop.
TEST(CompanionServerTest, StartBridgeOnlyOnce) {
  ServerHarness h;
  h.bridge.set_start_result(false);
  EXPECT_FALSE(h.server.StartBridge());
  h.bridge.set_start_result(true);
  EXPECT_TRUE(h.server.StartBridge());
  EXPECT_FALSE(h.server.StartBridge());
  h.server.Shutdown();
  EXPECT_FALSE(h.server.StartBridge());
  EXPECT_EQ(h.bridge.stop_calls(), 1);
}

TEST(CompanionServerTest, DisconnectThenConnect) {
  ServerHarness h;
  h.MakeConnected();
  h.bridge.ReportReady();
  // Left unanswered so that the close further down has a request to fail.
  h.Line(ToolsCall("\"other\"", "slow"));
  h.Line(ToolsCall("\"dis\"", "kestrel_disconnect", R"(,"arguments":{})"));
  // Relaying this result sets disconnect_requested_, which the close below turns into
  // kBridgeDisconnected.
  h.bridge.ReportResult(h.bridge.last_token(), Dict(R"({"content":[]})"));
  // The disconnect result is the browser's, but is not marked as relayed:
  // the close that follows must not drop the other errors.
  EXPECT_EQ(h.transport.frames().back().relay_mark, kRelayMarkNone);
  h.bridge.ReportClosed(BridgeCloseReason::kAfterReady);
  EXPECT_THAT(h.Take(), ElementsAre(ResultJson("\"dis\"", R"({"content":[]})"),
                                    ErrorJson("\"other\"", -32000, kClosed)));
  EXPECT_EQ(h.quits(), 0);

  // Only kestrel_connect starts the bridge again.
  h.Line(ToolsList("1"));
  h.Line(ToolsCall("2", "navigate"));
  // A second disconnect is refused as well: there is no connection to end, and the call must not
  // open one.
  h.Line(ToolsCall("3", "kestrel_disconnect"));
  EXPECT_THAT(
      h.Take(),
      ElementsAre(
          ErrorJson("1", -32000, "Kestrel browser bridge is unavailable"),
          ErrorJson("2", -32000, "Kestrel browser bridge is unavailable"),
          ErrorJson("3", -32000, "Kestrel browser bridge is unavailable")));
  EXPECT_EQ(h.bridge.start_calls(), 1);

  // The tool name alone lets this call past the availability check; after that it is forwarded
  // like other calls.
  h.Line(ToolsCall("4", "kestrel_connect"));
  EXPECT_EQ(h.bridge.start_calls(), 2);
  ASSERT_TRUE(h.bridge.started());
  EXPECT_EQ(h.bridge.requests().back().params,
            Dict(R"({"name":"kestrel_connect"})"));
  h.bridge.ReportReady();
  // The first answer on a restarted bridge, hence the tools-changed notice after it.
  h.bridge.ReportResult(h.bridge.last_token(), Dict(R"({"content":[]})"));
  EXPECT_THAT(h.Take(), ElementsAre(ResultJson("4", R"({"content":[]})"),
                                    kToolsChangedJson));

  // Back to normal: a later close leaves requests able to restart it.
  h.bridge.ReportClosed(BridgeCloseReason::kAfterReady);
  h.Line(ToolsList("5"));
  EXPECT_THAT(h.Take(), IsEmpty());
  EXPECT_EQ(h.bridge.start_calls(), 3);
}

// A non-empty arguments object keeps is_disconnect false. Two effects show it: the answer is
// marked as relayed, and the next request restarts the bridge after the close.
TEST(CompanionServerTest, DisconnectWithArgumentsIsAnOrdinaryCall) {
  ServerHarness h;
  h.MakeConnected();
  h.Line(ToolsCall("1", "kestrel_disconnect", R"(,"arguments":{"all":true})"));
  h.bridge.ReportResult(h.bridge.last_token(), base::Value::Dict());
  EXPECT_THAT(h.TakeMarks(), ElementsAre(kRelayMarkRelayed));
  h.bridge.ReportClosed(BridgeCloseReason::kAfterReady);
  h.Line(ToolsList("2"));
  EXPECT_THAT(h.Take(), IsEmpty());
  EXPECT_EQ(h.bridge.start_calls(), 2);
}

// A result sets disconnect_requested_, an error does not. The close here therefore counts as an
// ordinary one, and tools/list starts the bridge a second time.
TEST(CompanionServerTest, DisconnectAnsweredWithAnErrorKeepsAvailability) {
  ServerHarness h;
  h.MakeConnected();
  h.Line(ToolsCall("1", "kestrel_disconnect"));
  h.bridge.ReportResponse(h.bridge.last_token(),
                          Dict(R"({"error":{"code":1,"message":"no"}})"));
  h.bridge.ReportClosed(BridgeCloseReason::kAfterReady);
  h.Take();
  h.Line(ToolsList("2"));
  EXPECT_THAT(h.Take(), IsEmpty());
  EXPECT_EQ(h.bridge.start_calls(), 2);
}

// Three notices before kOperational shrink to one flag and so to one message. The second
// initialized line is ignored because the state has moved on, and a notice in kOperational is sent
// straight away.
TEST(CompanionServerTest, ToolsChangedNotices) {
  ServerHarness h;
  EXPECT_TRUE(h.server.StartBridge());
  h.bridge.ReportReady();
  h.bridge.ReportToolsChanged();
  h.bridge.ReportToolsChanged();
  h.Initialize();
  h.bridge.ReportToolsChanged();
  EXPECT_THAT(h.Take(), IsEmpty());
  // Sent right after `initialized`, once.
  h.Line(kInitializedLine);
  EXPECT_THAT(h.Take(), ElementsAre(kToolsChangedJson));
  h.Line(kInitializedLine);
  EXPECT_THAT(h.Take(), IsEmpty());
  h.bridge.ReportToolsChanged();
  EXPECT_THAT(h.Take(), ElementsAre(kToolsChangedJson));
}

TEST(CompanionServerTest, BridgeClosesWithARelayedAnswerQueued) {
  ServerHarness h;
  // Frames stay queued instead of counting as written, which is the situation CloseIfRelayQueued
  // looks for. The initialize result is held too, but it has no relayed mark.
  h.transport.set_hold_writes(true);
  h.MakeConnected();
  h.bridge.ReportReady();
  h.Line(ToolsList("1"));
  h.Line(ToolsList("2"));
  h.bridge.ReportResult(h.bridge.requests()[0].token, base::Value::Dict());
  // The answer is still waiting to be written when the bridge closes.
  h.bridge.ReportClosed(BridgeCloseReason::kAfterReady);
  // OnClosed returns after the transport has closed. That close shuts the server down and runs the
  // quit closure once.
  EXPECT_EQ(h.transport.closes(), 1);
  EXPECT_EQ(h.quits(), 1);
  // No error for the other pending request.
  EXPECT_THAT(h.Take(), ElementsAre(ResultJson("1", "{}")));
  h.Line(ToolsList("3"));
  EXPECT_THAT(h.Take(), IsEmpty());
}

TEST(CompanionServerTest, BridgeClosesAfterTheRelayedAnswerWasWritten) {
  ServerHarness h;
  h.transport.set_hold_writes(true);
  h.MakeConnected();
  h.bridge.ReportReady();
  h.Line(ToolsList("1"));
  h.Line(ToolsList("2"));
  h.bridge.ReportResult(h.bridge.requests()[0].token, base::Value::Dict());
  // The one step that differs from the test above: with the answer written, CloseIfRelayQueued
  // finds nothing to wait for, and request 2 gets its error.
  h.transport.MarkAllWritten();
  h.bridge.ReportClosed(BridgeCloseReason::kAfterReady);
  EXPECT_EQ(h.quits(), 0);
  EXPECT_THAT(h.Take(), ElementsAre(ResultJson("1", "{}"),
                                    ErrorJson("2", -32000, kClosed)));
}

// The reply to the ping closes the transport, so OnTransportClosed runs while OnLine is still
// active. The nested call has to leave the server shut down, the bridge stopped and the closure
// run once.
TEST(CompanionServerTest, ReplyThatClosesTheTransportWhileALineIsHandled) {
  ServerHarness h;
  h.MakeConnected();
  h.transport.CloseOnNextSend();
  h.Line(Request("1", "ping"));
  EXPECT_EQ(h.quits(), 1);
  EXPECT_EQ(h.bridge.stop_calls(), 1);
  EXPECT_FALSE(h.bridge.started());
  // Shut down: lines and bridge reports are ignored, the bridge is not
  // started again, and closing twice quits once.
  h.Line(ToolsList("2"));
  h.bridge.ReportToolsChanged();
  h.server.OnTransportClosed();
  h.server.Shutdown();
  EXPECT_THAT(h.Take(), IsEmpty());
  EXPECT_EQ(h.quits(), 1);
  EXPECT_EQ(h.bridge.start_calls(), 1);
  EXPECT_EQ(h.bridge.stop_calls(), 1);
}

// The state must still be kShutDown after the nested close. Had HandleInitialize gone on to
// kInitializeAnswered, the ping would be answered.
TEST(CompanionServerTest, InitializeResultThatClosesTheTransport) {
  ServerHarness h;
  h.transport.CloseOnNextSend();
  h.Line(kInitializeLine);
  EXPECT_EQ(h.quits(), 1);
  h.Line(kInitializedLine);
  h.Line(Request("1", "ping"));
  EXPECT_THAT(h.Take(), IsEmpty());
}

// The first error closes the transport, which clears both tables, so the loop in FailAllPending
// has to end there and must not reach for requests 2 and 3.
TEST(CompanionServerTest, ErrorThatClosesTheTransportDuringFailAll) {
  ServerHarness h;
  h.MakeConnected();
  h.Line(ToolsList("1"));
  h.Line(ToolsList("2"));
  h.Line(ToolsList("3"));
  h.transport.CloseOnNextSend();
  h.bridge.ReportClosed(BridgeCloseReason::kDuringHandshake);
  EXPECT_EQ(h.quits(), 1);
  EXPECT_THAT(h.Take(), IsEmpty());
}

// OnResponse still has the announcement to make when its answer closes the transport. It looks at
// state_ again and leaves the notice out.
TEST(CompanionServerTest, AnswerThatClosesTheTransportSkipsTheAnnouncement) {
  ServerHarness h;
  h.MakeConnected();
  h.bridge.ReportClosed(BridgeCloseReason::kAfterReady);
  h.Line(ToolsList("1"));  // Restart: its first answer would be announced.
  h.transport.CloseOnNextSend();
  h.bridge.ReportResult(h.bridge.last_token(), base::Value::Dict());
  EXPECT_EQ(h.quits(), 1);
  EXPECT_THAT(h.Take(), IsEmpty());
}

// The hook reports a close from within SendRequest while request 1 is already waiting. Both errors
// come out in token order, which requires request 2 to be in the tables before it is sent.
TEST(CompanionServerTest, BridgeClosesInsideSendRequest) {
  ServerHarness h;
  h.MakeConnected();
  h.Line(ToolsList("1"));
  h.bridge.set_on_send_request(base::BindRepeating(
      [](FakeBrowserBridge* bridge, uint64_t) {
        bridge->ReportClosed(BridgeCloseReason::kBeforeHandshake);
      },
      &h.bridge));
  // The new request is already pending when the bridge gives up on it.
  h.Line(ToolsList("2"));
  EXPECT_THAT(h.Take(), ElementsAre(ErrorJson("1", -32000, kNotRunning),
                                    ErrorJson("2", -32000, kNotRunning)));
  EXPECT_FALSE(h.bridge.started());

  // The next request starts it again (and fails the same way, once).
  h.Line(ToolsList("2"));
  EXPECT_THAT(h.Take(), ElementsAre(ErrorJson("2", -32000, kNotRunning)));
  // One start at start-up and one for the repeated request, whose close in turn left the bridge
  // stopped.
  EXPECT_EQ(h.bridge.start_calls(), 2);
}

// The entry is erased while HandleCancelledNotification is still running. OnCancelled accepts the
// confirmation because the cancelled flag was set before CancelRequest was called.
TEST(CompanionServerTest, BridgeConfirmsCancelInsideCancelRequest) {
  ServerHarness h;
  h.MakeConnected();
  h.bridge.set_on_cancel_request(base::BindRepeating(
      [](FakeBrowserBridge* bridge, uint64_t token) {
        bridge->ReportCancelled(token);
      },
      &h.bridge));
  h.Line(ToolsList("1"));
  h.Line(ToolsList("2"));
  h.Line(Cancel("1"));
  EXPECT_THAT(h.bridge.cancels(), ElementsAre(1u));
  // Gone at once: its id is free, and a close does not mention it.
  h.Line(ToolsList("1"));
  h.bridge.ReportClosed(BridgeCloseReason::kDuringHandshake);
  // The reused id 1 has token 3, so its error comes after that of id 2, which has token 2.
  EXPECT_THAT(h.Take(), ElementsAre(ErrorJson("2", -32000, kRefused),
                                    ErrorJson("1", -32000, kRefused)));
}

// Request 2 is marked before the bridge is told, so the nested close finds the mark and skips it.
// Marked later, it would get an error for a request the client had given up.
TEST(CompanionServerTest, BridgeClosesInsideCancelRequest) {
  ServerHarness h;
  h.MakeConnected();
  h.bridge.set_on_cancel_request(base::BindRepeating(
      [](FakeBrowserBridge* bridge, uint64_t) {
        bridge->ReportClosed(BridgeCloseReason::kDuringHandshake);
      },
      &h.bridge));
  h.Line(ToolsList("1"));
  h.Line(ToolsList("2"));
  h.Line(Cancel("2"));
  // The cancelled request vanishes without a message.
  EXPECT_THAT(h.Take(), ElementsAre(ErrorJson("1", -32000, kRefused)));
  h.Line(ToolsList("2"));
  EXPECT_THAT(h.Take(), IsEmpty());
  // The close was not preceded by a disconnect, so an ordinary request may restart the bridge.
  EXPECT_EQ(h.bridge.start_calls(), 2);
}

// Token 1 is that of the forgotten request. The callbacks find kShutDown and do nothing, so no
// answer goes out and the bridge is not stopped a second time.
TEST(CompanionServerTest, ShutdownStopsTheBridgeAndForgetsPending) {
  ServerHarness h;
  h.MakeConnected();
  h.Line(ToolsList("1"));
  h.server.OnTransportClosed();
  EXPECT_EQ(h.quits(), 1);
  EXPECT_EQ(h.bridge.stop_calls(), 1);
  // Reports that still arrive are ignored.
  h.bridge.ReportResult(1, base::Value::Dict());
  h.server.OnResponse(1, Dict(R"({"result":{}})"));
  h.server.OnClosed(BridgeCloseReason::kAfterReady);
  h.server.OnToolsChanged();
  h.server.OnReady();
  h.server.OnCancelled(1);
  EXPECT_THAT(h.Take(), IsEmpty());
  EXPECT_EQ(h.bridge.stop_calls(), 1);
}

// The client reuses id 1 while the tokens run from 1 to 4. The restart does not reset the counter,
// so a late report from the old connection cannot match a new request.
TEST(CompanionServerTest, TokensAreNeverReused) {
  ServerHarness h;
  h.MakeConnected();
  for (int i = 0; i < 3; ++i) {
    h.Line(ToolsList("1"));
    h.bridge.ReportResult(h.bridge.last_token(), base::Value::Dict());
  }
  h.bridge.ReportClosed(BridgeCloseReason::kAfterReady);
  h.Line(ToolsList("1"));
  ASSERT_EQ(h.bridge.requests().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(h.bridge.requests()[i].token, i + 1);
  }
}

}  // namespace
}  // namespace kestrel_mcp
