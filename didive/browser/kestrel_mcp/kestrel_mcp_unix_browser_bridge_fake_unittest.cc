// The bridge's checks of what the browser sends, against a fake connector
// and channel: the cases a real browser cannot easily be made to produce.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/test/task_environment.h"
#include "base/time/time.h"
#include "base/values.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_bridge.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_pipe_protocol.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_proof.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_unix_browser_bridge.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_fake_browser_connector.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

using State = UnixBrowserBridge::State;
using testing::ElementsAre;
using testing::IsEmpty;

// Drives a UnixBrowserBridge on a mock clock against a fake connector and channel: a test answers
// the record read by hand, delivers lines as the browser's, and compares the delegate's recorded
// calls and the lines written. StartToHello must come before Challenge, because the proof covers
// the client nonce that StartToHello takes from the bridge's "hello"; StartToReady runs both.
// ReplyToLoad and Deliver take effect inside the call, so the state can be checked at once without
// running a loop.
constexpr char kEndpoint[] =
    "\\\\.\\pipe\\kestrel-mcp-"
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Both ends of the handshake use this record: the bridge gets it through ReplyToLoad, and
// Challenge computes the browser's proof from it. The two agree only while every call gives the
// same values.
OwnerConfig MakeRecord() {
  OwnerConfig record;
  record.endpoint = kEndpoint;
  record.pairing_id = "pairing-1";
  record.browser_binding = "binding";
  record.profile_key = "profile";
  record.profile_incarnation = "3";
  for (size_t i = 0; i < record.credential.size(); ++i) {
    record.credential[i] = static_cast<uint8_t>(i + 1);
  }
  return record;
}

// The LF ends the line for the bridge. JSONWriter escapes line breaks within strings, so one
// message stays one line, and it writes a dictionary's keys in sorted order, whatever order they
// were set in.
std::string Line(const base::Value::Dict& message) {
  std::string text;
  base::JSONWriter::Write(message, &text);
  return text + "\n";
}

const char* ReasonName(BridgeCloseReason reason) {
  switch (reason) {
    case BridgeCloseReason::kBeforeHandshake:
      return "kBeforeHandshake";
    case BridgeCloseReason::kDuringHandshake:
      return "kDuringHandshake";
    case BridgeCloseReason::kAfterReady:
      return "kAfterReady";
  }
  return "?";
}

// Turns each call into one line of text, so that a test can compare the calls and their order in
// one ElementsAre. A response becomes its token and its JSON, such as: response 5 {"result":{}}.
class RecordingDelegate : public BrowserBridgeDelegate {
 public:
  std::vector<std::string>& events() { return events_; }
  // Runs after a close is recorded.
  void set_on_closed(std::function<void()> on_closed) {
    on_closed_ = std::move(on_closed);
  }

  void OnReady() override { events_.push_back("ready"); }
  void OnResponse(uint64_t token, base::Value::Dict response) override {
    std::string text;
    base::JSONWriter::Write(response, &text);
    events_.push_back("response " + std::to_string(token) + " " + text);
  }
  void OnCancelled(uint64_t token) override {
    events_.push_back("cancelled " + std::to_string(token));
  }
  void OnToolsChanged() override { events_.push_back("toolsChanged"); }
  void OnClosed(BridgeCloseReason reason) override {
    // Recorded before the hook runs, so that a hook which starts the bridge again finds this close
    // already in the list, ahead of whatever the new start reports.
    events_.push_back(std::string("closed ") + ReasonName(reason));
    if (on_closed_) {
      on_closed_();
    }
  }

 private:
  std::vector<std::string> events_;
  std::function<void()> on_closed_;
};

// Members are public because the case tables hold lambdas that take the fixture by reference: a
// TEST_F body belongs to a derived class, which may not reach protected members through a
// reference to the base.
class UnixBrowserBridgeFakeTest : public testing::Test {
 public:
  UnixBrowserBridgeFakeTest() {
    auto connector = std::make_unique<FakeBrowserConnector>();
    // Taken before the bridge gets ownership below; the pointer is valid for as long as bridge_
    // holds this connector.
    connector_ = connector.get();
    bridge_ = std::make_unique<UnixBrowserBridge>(
        base::FilePath(FILE_PATH_LITERAL("client.json")), std::move(connector));
  }

  FakeBrowserChannel& channel() { return connector_->fake_channel(); }

  // Starts and answers the record read; the bridge has sent "hello".
  void StartToHello() {
    // Clears lines left from an earlier start, since a test may call this more than once on one
    // channel and exactly one line is expected below.
    channel().TakeWritten();
    ASSERT_TRUE(bridge_->Start(&delegate_));
    ASSERT_TRUE(connector_->ReplyToLoad(MakeRecord()));
    ASSERT_EQ(State::kHelloSent, bridge_->state());
    std::vector<std::string> written = channel().TakeWritten();
    ASSERT_EQ(1u, written.size());
    std::optional<base::Value::Dict> hello =
        base::JSONReader::ReadDict(written[0]);
    ASSERT_TRUE(hello);
    // Each start makes a new client nonce, so it has to be read from this very line before
    // Challenge can compute a proof the bridge accepts.
    std::optional<Nonce> nonce =
        DecodeNonce(*hello->FindString(kPipeClientNonceKey));
    ASSERT_TRUE(nonce);
    client_nonce_ = *nonce;
  }

  // A valid "challenge" for the hello just sent.
  base::Value::Dict Challenge() {
    const OwnerConfig record = MakeRecord();
    // Both nonces go into the proof, so it fits only the start whose client nonce StartToHello
    // stored last.
    std::optional<std::string> proof = ComputeProof(
        kBrowserProofRole, record.credential, record.browser_binding,
        record.profile_key, record.profile_incarnation, record.pairing_id,
        client_nonce_, server_nonce_);
    base::Value::Dict challenge;
    challenge.Set("type", "challenge");
    challenge.Set("version", 1);
    challenge.Set("serverNonce", EncodeNonce(server_nonce_));
    challenge.Set("browserProof", *proof);
    return challenge;
  }

  void StartToReady() {
    StartToHello();
    channel().Deliver(Line(Challenge()));
    ASSERT_EQ(State::kAuthenticateSent, bridge_->state());
    channel().Deliver("{\"type\":\"ready\"}\n");
    ASSERT_EQ(State::kReady, bridge_->state());
    // Drops the "authenticate" line and, below, the "ready" event, so that a test starting here
    // sees just what it causes itself.
    channel().TakeWritten();
    delegate_.events().clear();
  }

  // Declared first and so destroyed last, because the bridge's timer and sequence checker depend
  // on it. The bridge also keeps a plain pointer to its delegate, so bridge_ comes after
  // delegate_.
  base::test::TaskEnvironment task_environment_{
      base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  RecordingDelegate delegate_;
  FakeBrowserConnector* connector_ = nullptr;
  std::unique_ptr<UnixBrowserBridge> bridge_;
  Nonce client_nonce_{};
  const Nonce server_nonce_{7, 7, 7};
};

TEST_F(UnixBrowserBridgeFakeTest, RejectedChallengesCloseDuringHandshake) {
  // A case changes either the challenge through spoil or, where spoil is null, the text of the
  // finished line through version_text.
  struct Case {
    const char* name;
    void (*spoil)(base::Value::Dict&);
    // Replaces the version's text.
    const char* version_text = nullptr;
  } cases[] = {
      {"version 2", [](base::Value::Dict& m) { m.Set("version", 2); }},
      // An exponent is put into the line's text below. (1.0 and a fifth
      // key are tried against the stand-in browser.)
      {"version 1e0", nullptr, "1e0"},
      {"version \"1\"", [](base::Value::Dict& m) { m.Set("version", "1"); }},
      {"no proof", [](base::Value::Dict& m) { m.Remove("browserProof"); }},
      {"nonce padded",
       [](base::Value::Dict& m) {
         // The encoded form carries no padding, so one "=" at the end must be enough to have it
         // refused.
         m.Set("serverNonce", *m.FindString("serverNonce") + "=");
       }},
      {"nonce of 44 characters",
       [](base::Value::Dict& m) {
         // One character too many, this time an ordinary letter, so refusing "=" alone would not
         // catch it.
         m.Set("serverNonce", *m.FindString("serverNonce") + "A");
       }},
      {"nonce a number", [](base::Value::Dict& m) { m.Set("serverNonce", 1); }},
      {"toolsChanged instead",
       [](base::Value::Dict& m) {
         m = base::Value::Dict();
         m.Set("type", "toolsChanged");
       }},
      {"ready instead",
       [](base::Value::Dict& m) {
         // Accepting this would make the bridge ready without the browser having proved that it
         // knows the credential.
         m = base::Value::Dict();
         m.Set("type", "ready");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delegate_.events().clear();
    StartToHello();
    base::Value::Dict challenge = Challenge();
    std::string line;
    if (c.spoil) {
      c.spoil(challenge);
      line = Line(challenge);
    } else {
      line = Line(challenge);
      // The quoted key takes 9 characters and the colon 1, so the digit lies at offset 10 of the
      // match. Replacing that one character turns "version":1 into "version":1e0, a form the
      // writer never gives for the integer 1.
      const size_t at = line.find("\"version\":1");
      ASSERT_NE(std::string::npos, at);
      line.replace(at + 10, 1, c.version_text);
    }
    channel().Deliver(line);
    EXPECT_THAT(delegate_.events(), ElementsAre("closed kDuringHandshake"));
    EXPECT_EQ(State::kIdle, bridge_->state());
    // Nothing after "hello", not even an "authenticate".
    EXPECT_TRUE(channel().TakeWritten().empty());
    EXPECT_FALSE(channel().is_open());
  }
}

TEST_F(UnixBrowserBridgeFakeTest, HandshakeLineLimitAndCarriageReturn) {
  // A challenge padded with white space to exactly 16,384 bytes, the last
  // a carriage return, is accepted.
  StartToHello();
  std::string line = Line(Challenge());
  // Takes the LF off so that spaces can follow the closing brace, where JSON allows white space.
  line.pop_back();
  // Fills the line to 16,383 bytes. The CR makes 16,384 and the LF 16,385, so the limit counts the
  // CR but not the LF.
  line.append(kPipeHandshakeLineLimit - 1 - line.size(), ' ');
  line += "\r\n";
  ASSERT_EQ(kPipeHandshakeLineLimit + 1, line.size());
  channel().Deliver(line);
  EXPECT_EQ(State::kAuthenticateSent, bridge_->state());
  // Stop makes no report, which is why the list at the end holds just the close of the second
  // start.
  bridge_->Stop();

  // One byte more, even before its LF arrives, ends the connection.
  StartToHello();
  // With no LF in this input, the bridge has to count bytes that are not yet a line; if it waited
  // for the LF, a line could grow without bound.
  channel().Deliver(std::string(kPipeHandshakeLineLimit + 1, ' '));
  EXPECT_THAT(delegate_.events(), ElementsAre("closed kDuringHandshake"));
}

// Covers the change of line limit in the middle of one read. The second line comes in the same
// Deliver as "ready", and its text of 40,000 characters is far over the handshake's 16,384 bytes,
// so the relay limit has to be in force before the rest of that read is split into lines.
TEST_F(UnixBrowserBridgeFakeTest, LinesInTheReadyReadUseTheRelayLimit) {
  StartToHello();
  channel().Deliver(Line(Challenge()));
  base::Value::Dict result;
  result.Set("text", std::string(40000, 'a'));
  base::Value::Dict response;
  response.Set("result", std::move(result));
  base::Value::Dict message;
  message.Set("type", "response");
  message.Set("requestToken", "9");
  message.Set("response", std::move(response));
  channel().Deliver("{\"type\":\"ready\"}\n" + Line(message));
  // Fatal, since the lines below index both events.
  ASSERT_EQ(2u, delegate_.events().size());
  EXPECT_EQ("ready", delegate_.events()[0]);
  EXPECT_EQ(0u, delegate_.events()[1].rfind("response 9 ", 0));
  EXPECT_EQ(State::kReady, bridge_->state());
}

TEST_F(UnixBrowserBridgeFakeTest, RelayTokensAndEnvelopes) {
  // A null event means that the line must close the bridge. Tokens may have a plus sign and
  // leading zeros, so "+005" is 5, and 18446744073709551615, the largest uint64_t, fits while one
  // more does not. Zero, a minus sign, spaces, trailing letters and a JSON number are refused. The
  // response must be a dictionary, but result and error may both be in it.
  struct Case {
    const char* line;
    const char* event;
  } cases[] = {
      {R"({"type":"response","requestToken":"+005","response":{"result":{}}})",
       R"(response 5 {"result":{}})"},
      {R"({"type":"response","requestToken":"18446744073709551615",)"
       R"("response":{"result":{},"error":{}}})",
       R"(response 18446744073709551615 {"error":{},"result":{}})"},
      {R"({"type":"cancelled","requestToken":"007"})", "cancelled 7"},
      {R"({"type":"toolsChanged"})", "toolsChanged"},
      {R"({"type":"response","requestToken":"0","response":{}})", nullptr},
      {R"({"type":"response","requestToken":"-1","response":{}})", nullptr},
      {R"({"type":"response","requestToken":" 1","response":{}})", nullptr},
      {R"({"type":"response","requestToken":"1 ","response":{}})", nullptr},
      {R"({"type":"response","requestToken":"1a","response":{}})", nullptr},
      {R"({"type":"response","requestToken":"18446744073709551616",)"
       R"("response":{}})",
       nullptr},
      {R"({"type":"response","requestToken":1,"response":{}})", nullptr},
      {R"({"type":"response","requestToken":"1","response":"x"})", nullptr},
      {R"({"type":"response","requestToken":"1","response":[]})", nullptr},
      {R"({"type":"cancelled","requestToken":"1","x":1})", nullptr},
      {R"({"type":"toolsChanged","x":1})", nullptr},
      {R"({"type":"close"})", nullptr},
      {R"({"type":"hello"})", nullptr},
      {R"({"type":7})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Needs an idle bridge each time: a refused line leaves it idle by itself, and after an
    // accepted one the branch below calls Stop.
    StartToReady();
    channel().Deliver(std::string(c.line) + "\n");
    if (c.event) {
      EXPECT_THAT(delegate_.events(), ElementsAre(c.event));
      EXPECT_EQ(State::kReady, bridge_->state());
      bridge_->Stop();
    } else {
      EXPECT_THAT(delegate_.events(), ElementsAre("closed kAfterReady"));
      EXPECT_EQ(State::kIdle, bridge_->state());
    }
  }
}

// Failures of what lies under the bridge, each with its reason; nothing
// is written when the process was not accepted.
TEST_F(UnixBrowserBridgeFakeTest, ConnectFailuresCloseWithTheirReasons) {
  // The expected reasons show where the border lies: until the pipe is open a failure is
  // kBeforeHandshake, and from the process check on it is kDuringHandshake, even though no line
  // has been written yet.
  struct Case {
    const char* name;
    void (*set_up)(FakeBrowserConnector&);
    bool bad_endpoint;
    const char* closed;
    size_t lines_written;
  } cases[] = {
      {"pipe absent",
       [](FakeBrowserConnector& c) {
         c.set_open_result(BrowserConnector::OpenResult::kFailed);
       },
       false, "closed kBeforeHandshake", 0},
      {"record names no valid pipe", [](FakeBrowserConnector&) {}, true,
       "closed kBeforeHandshake", 0},
      {"process refused",
       [](FakeBrowserConnector& c) { c.set_verify_result(false); }, false,
       "closed kDuringHandshake", 0},
      {"channel cannot start",
       [](FakeBrowserConnector& c) { c.set_start_result(false); }, false,
       "closed kDuringHandshake", 0},
      {"hello cannot be written",
       [](FakeBrowserConnector& c) { c.fake_channel().FailNextSend(); }, false,
       "closed kDuringHandshake", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto connector = std::make_unique<FakeBrowserConnector>();
    FakeBrowserConnector& fake = *connector;
    RecordingDelegate delegate;
    UnixBrowserBridge bridge(base::FilePath(FILE_PATH_LITERAL("client.json")),
                             std::move(connector));
    // Has to come before ReplyToLoad, which runs the whole path from the pipe opening to "hello"
    // in one call.
    c.set_up(fake);
    ASSERT_TRUE(bridge.Start(&delegate));
    OwnerConfig record = MakeRecord();
    if (c.bad_endpoint) {
      // Has the right prefix, but 2 characters after it where kEndpoint has 64.
      record.endpoint = "\\\\.\\pipe\\kestrel-mcp-AB";
    }
    ASSERT_TRUE(fake.ReplyToLoad(std::move(record)));
    EXPECT_THAT(delegate.events(), ElementsAre(c.closed));
    EXPECT_EQ(State::kIdle, bridge.state());
    EXPECT_EQ(c.lines_written, fake.fake_channel().written().size());
    // After the close neither the process nor the pipe may still be held, however far the attempt
    // had got.
    EXPECT_FALSE(fake.peer_verified());
    EXPECT_FALSE(fake.pipe_kept());
    // A malformed endpoint is refused before the connector is asked to open it. The other cases
    // open once and are not retried, unlike a busy pipe.
    EXPECT_EQ(c.bad_endpoint ? 0 : 1, fake.open_calls());
  }
}

TEST_F(UnixBrowserBridgeFakeTest, RelayLimitRefusedAtReadyClosesAfterReady) {
  StartToHello();
  channel().Deliver(Line(Challenge()));
  // The bridge is in kAuthenticateSent here, so this request waits in the queue.
  bridge_->SendRequest(1, "tools/list", base::Value::Dict());
  channel().TakeWritten();
  // On "ready" the bridge sets the channel's limit for relay messages before it tells the
  // delegate. When that is refused, the reason is already kAfterReady although OnReady was never
  // called.
  channel().FailNextSetMaxIncomingFrame();
  channel().Deliver("{\"type\":\"ready\"}\n");
  // The server never hears "ready", and the queued request stays unsent.
  EXPECT_THAT(delegate_.events(), ElementsAre("closed kAfterReady"));
  EXPECT_TRUE(channel().TakeWritten().empty());
}

// A failed write closes the channel, which reports the close; a server that
// starts the bridge again from OnClosed keeps that new start. (Found by the
// fuzzer: the failed send then closed the new start too, reporting
// kBeforeHandshake for a connection that had not begun.)
TEST_F(UnixBrowserBridgeFakeTest, RestartFromOnClosedSurvivesTheFailedSend) {
  struct Case {
    const char* name;
    // Brings the bridge to the send that fails, and makes it.
    std::function<void(UnixBrowserBridgeFakeTest&)> fail;
    const char* closed;
  } cases[] = {
      {"hello",
       [](UnixBrowserBridgeFakeTest& t) {
         ASSERT_TRUE(t.bridge_->Start(&t.delegate_));
         // Set before the reply, because "hello" goes out inside ReplyToLoad.
         t.channel().FailNextSend();
         ASSERT_TRUE(t.connector_->ReplyToLoad(MakeRecord()));
       },
       "closed kDuringHandshake"},
      {"authenticate",
       [](UnixBrowserBridgeFakeTest& t) {
         t.StartToHello();
         t.channel().FailNextSend();
         t.channel().Deliver(Line(t.Challenge()));
       },
       "closed kDuringHandshake"},
      {"request",
       [](UnixBrowserBridgeFakeTest& t) {
         t.StartToReady();
         t.channel().FailNextSend();
         t.bridge_->SendRequest(1, "tools/list", base::Value::Dict());
       },
       "closed kAfterReady"},
      {"cancel",
       [](UnixBrowserBridgeFakeTest& t) {
         t.StartToReady();
         t.channel().FailNextSend();
         // No request 1 was sent, yet once ready a cancel is written for whatever token is named,
         // so this reaches the failing send too.
         t.bridge_->CancelRequest(1);
       },
       "closed kAfterReady"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before left the bridge in kHelloSent, and Start refuses a bridge that is running.
    bridge_->Stop();
    delegate_.set_on_closed(nullptr);
    delegate_.events().clear();
    bool restarted = false;
    // Runs inside the failing call, so control returns into that send with the bridge already
    // loading anew. It holds a reference to restarted, so it is removed again before that variable
    // goes out of scope.
    delegate_.set_on_closed([&] { restarted = bridge_->Start(&delegate_); });
    c.fail(*this);
    // A second close here would mean that the failed send had closed the new start as well.
    EXPECT_THAT(delegate_.events(), ElementsAre(c.closed));
    EXPECT_TRUE(restarted);
    EXPECT_EQ(State::kLoading, bridge_->state());
    // The new start goes on to "hello".
    delegate_.set_on_closed(nullptr);
    // Leaves a single read waiting, so that the reply below can only go to that one.
    while (connector_->waiting_loads() > 1) {
      connector_->ReplyToLoad(std::nullopt);
    }
    channel().TakeWritten();
    ASSERT_TRUE(connector_->ReplyToLoad(MakeRecord()));
    EXPECT_EQ(State::kHelloSent, bridge_->state());
    EXPECT_EQ(1u, channel().TakeWritten().size());
  }
}

// The one handshake limit runs from Start, over the record read, the pipe
// opening and the handshake: still waiting at 9,999 ms whatever step it is
// in, closed at 10,000 ms with the reason of that step.
TEST_F(UnixBrowserBridgeFakeTest, HandshakeLimitFromStartInEveryState) {
  struct Case {
    const char* name;
    // Brings the started bridge to `state`, letting time pass on the way.
    void (*advance)(UnixBrowserBridgeFakeTest&);
    State state;
    const char* closed;
  } cases[] = {
      {"record still loading", [](UnixBrowserBridgeFakeTest&) {},
       State::kLoading, "closed kBeforeHandshake"},
      {"pipe busy",
       [](UnixBrowserBridgeFakeTest& t) {
         t.connector_->set_open_result(BrowserConnector::OpenResult::kBusy);
         // Time passes during the record read, so a limit that began only at the pipe opening
         // would end at 13,000 ms instead of 10,000.
         t.task_environment_.FastForwardBy(base::Seconds(3));
         ASSERT_TRUE(t.connector_->ReplyToLoad(MakeRecord()));
       },
       State::kConnecting, "closed kBeforeHandshake"},
      {"hello sent",
       [](UnixBrowserBridgeFakeTest& t) {
         t.task_environment_.FastForwardBy(base::Seconds(3));
         ASSERT_TRUE(t.connector_->ReplyToLoad(MakeRecord()));
       },
       State::kHelloSent, "closed kDuringHandshake"},
      {"authenticate sent",
       [](UnixBrowserBridgeFakeTest& t) {
         t.task_environment_.FastForwardBy(base::Seconds(3));
         ASSERT_TRUE(t.connector_->ReplyToLoad(MakeRecord()));
         // Repeats the steps of StartToHello by hand, since that helper would call Start itself.
         std::vector<std::string> written = t.channel().TakeWritten();
         ASSERT_EQ(1u, written.size());
         std::optional<base::Value::Dict> hello =
             base::JSONReader::ReadDict(written[0]);
         ASSERT_TRUE(hello);
         t.client_nonce_ =
             *DecodeNonce(*hello->FindString(kPipeClientNonceKey));
         // Makes 6 s since Start: 3 for the read and 3 waiting for the challenge. Neither step may
         // begin the limit again.
         t.task_environment_.FastForwardBy(base::Seconds(3));
         t.channel().Deliver(Line(t.Challenge()));
       },
       State::kAuthenticateSent, "closed kDuringHandshake"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto connector = std::make_unique<FakeBrowserConnector>();
    connector_ = connector.get();
    bridge_ = std::make_unique<UnixBrowserBridge>(
        base::FilePath(FILE_PATH_LITERAL("client.json")), std::move(connector));
    delegate_.events().clear();

    const base::TimeTicks started = task_environment_.NowTicks();
    ASSERT_TRUE(bridge_->Start(&delegate_));
    c.advance(*this);
    ASSERT_EQ(c.state, bridge_->state());
    // Goes forward by what is left until 9,999 ms after Start: all of it in the first case, 6,999
    // ms where 3 s have passed and 3,999 ms where 6 s have.
    task_environment_.FastForwardBy(started + base::Milliseconds(9999) -
                                    task_environment_.NowTicks());
    EXPECT_EQ(c.state, bridge_->state());
    EXPECT_THAT(delegate_.events(), IsEmpty());

    task_environment_.FastForwardBy(base::Milliseconds(1));
    EXPECT_THAT(delegate_.events(), ElementsAre(c.closed));
    EXPECT_EQ(State::kIdle, bridge_->state());
    EXPECT_FALSE(channel().is_open());
    EXPECT_FALSE(connector_->pipe_kept());
    // Nothing is left to run: no retry, no second close.
    EXPECT_EQ(base::TimeDelta::Max(),
              task_environment_.NextMainThreadPendingTaskDelay());
    // A record read answered after the close goes nowhere.
    const int opens = connector_->open_calls();
    // Just the first case still has a read waiting; the others were answered on the way, so the
    // return value is not checked.
    connector_->ReplyToLoad(MakeRecord());
    EXPECT_EQ(opens, connector_->open_calls());
    EXPECT_THAT(delegate_.events(), ElementsAre(c.closed));
  }
}

// Every instance of the pipe taken: the opening is tried again every 25 ms,
// with no count limit, until the handshake limit closes the bridge.
TEST_F(UnixBrowserBridgeFakeTest, BusyPipeIsRetriedEveryTwentyFiveMs) {
  connector_->set_open_result(BrowserConnector::OpenResult::kBusy);
  const base::TimeTicks started = task_environment_.NowTicks();
  ASSERT_TRUE(bridge_->Start(&delegate_));
  ASSERT_TRUE(connector_->ReplyToLoad(MakeRecord()));
  EXPECT_EQ(1, connector_->open_calls());
  EXPECT_EQ(kEndpoint, connector_->last_endpoint());

  // The next attempt falls due exactly 25 ms after the last, every time.
  for (int attempt = 2; attempt <= 4; ++attempt) {
    EXPECT_EQ(base::Milliseconds(25),
              task_environment_.NextMainThreadPendingTaskDelay());
    // Stops 1 ms short of the retry and then steps onto it, so that an early and a late attempt
    // would both show.
    task_environment_.FastForwardBy(base::Milliseconds(24));
    EXPECT_EQ(attempt - 1, connector_->open_calls());
    task_environment_.FastForwardBy(base::Milliseconds(1));
    EXPECT_EQ(attempt, connector_->open_calls());
  }

  // Attempts at 0, 25, ..., 9,975 ms: 400, and still connecting.
  task_environment_.FastForwardBy(started + base::Milliseconds(9999) -
                                  task_environment_.NowTicks());
  EXPECT_EQ(400, connector_->open_calls());
  EXPECT_EQ(State::kConnecting, bridge_->state());
  EXPECT_THAT(delegate_.events(), IsEmpty());

  // The limit falls due before the retry of the same moment, which never
  // runs.
  task_environment_.FastForwardBy(base::Milliseconds(1));
  EXPECT_THAT(delegate_.events(), ElementsAre("closed kBeforeHandshake"));
  EXPECT_EQ(State::kIdle, bridge_->state());
  // A retry left behind by the close would run here and raise the count to 401.
  task_environment_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(400, connector_->open_calls());
  EXPECT_TRUE(channel().written().empty());
}

// A busy pipe that frees up before the limit is opened, and the handshake
// goes on.
TEST_F(UnixBrowserBridgeFakeTest, BusyPipeThatFreesUpIsOpened) {
  connector_->set_open_result(BrowserConnector::OpenResult::kBusy);
  ASSERT_TRUE(bridge_->Start(&delegate_));
  ASSERT_TRUE(connector_->ReplyToLoad(MakeRecord()));
  // 5,000 is a multiple of 25, so an attempt has just found the pipe busy. The next one, at 5,025
  // ms, sees the new result.
  task_environment_.FastForwardBy(base::Milliseconds(5000));
  connector_->set_open_result(BrowserConnector::OpenResult::kOpened);
  task_environment_.FastForwardBy(base::Milliseconds(25));
  EXPECT_EQ(State::kHelloSent, bridge_->state());
  EXPECT_EQ(1u, channel().written().size());
  EXPECT_TRUE(connector_->peer_verified());
  EXPECT_THAT(delegate_.events(), IsEmpty());
}

// "ready" ends the limit: a ready bridge stays open however long it is idle.
TEST_F(UnixBrowserBridgeFakeTest, ReadyStopsTheHandshakeLimit) {
  StartToReady();
  task_environment_.FastForwardBy(base::Minutes(5));
  EXPECT_EQ(State::kReady, bridge_->state());
  EXPECT_THAT(delegate_.events(), IsEmpty());
  EXPECT_EQ(base::TimeDelta::Max(),
            task_environment_.NextMainThreadPendingTaskDelay());
}

TEST_F(UnixBrowserBridgeFakeTest, StartWithoutLoaderFails) {
  // Start has to ask this before it changes state or requests a record, so that a refusal leaves
  // nothing to undo.
  connector_->set_can_load(false);
  EXPECT_FALSE(bridge_->Start(&delegate_));
  EXPECT_EQ(State::kIdle, bridge_->state());
  EXPECT_EQ(0, connector_->load_calls());
}

}  // namespace
}  // namespace kestrel_mcp
