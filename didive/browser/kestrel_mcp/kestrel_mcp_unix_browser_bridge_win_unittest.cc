// The bridge against the stand-in browser kestrel.exe, which lies next to
// this test program where ExpectedBrowserPath looks for the browser. The
// stand-in's --print-messages output shows what reached the pipe.

#include "didive/browser/kestrel_mcp/kestrel_mcp_unix_browser_bridge.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/run_loop.h"
#include "base/test/task_environment.h"
#include "base/time/time.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_browser_bridge.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_standin_browser_win.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_unix_browser_bridge_test_peer.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_wine_testing_owner_config_loader.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {

namespace {

using State = UnixBrowserBridge::State;
using Peer = UnixBrowserBridgeTestPeer;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr base::TimeDelta kWaitLimit = base::Seconds(10);

// Tells a wiped secret from one in use. That a random nonce is all zero by chance is too unlikely
// to matter.
template <size_t N>
bool AllZero(const std::array<uint8_t, N>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](uint8_t b) { return b == 0; });
}

// Runs the main thread's due tasks until `done`; false if that takes longer
// than `limit`. The limit is measured on the system's own tick count, which
// the mock clock does not stop, and only guards against a hang.
bool RunUntil(const std::function<bool()>& done,
              base::TimeDelta limit = kWaitLimit) {
  const ULONGLONG give_up = ::GetTickCount64() + limit.InMilliseconds();
  for (;;) {
    // Runs what is due without moving a mock clock forward, so waiting here uses up none of the
    // bridge's handshake limit in the mock time test.
    base::RunLoop().RunUntilIdle();
    if (done())
      return true;
    // Checked after done, so a result that arrives in the last round still counts.
    if (::GetTickCount64() > give_up)
      return false;
    ::Sleep(1);
  }
}

// The writer sorts dictionary keys, so equal dictionaries give equal text and can be compared as
// strings.
std::string Json(const base::Value::Dict& value) {
  std::string text;
  base::JSONWriter::Write(value, &text);
  return text;
}

base::Value::Dict EchoParams(std::string text) {
  base::Value::Dict arguments;
  arguments.Set("text", std::move(text));
  base::Value::Dict params;
  params.Set("name", "kestrel_echo");
  params.Set("arguments", std::move(arguments));
  return params;
}

// The answer the stand-in gives to kestrel_echo with `text`.
std::string EchoResponse(uint64_t token, const std::string& text) {
  // The text goes in without JSON escaping, so this matches only texts that need none, such as
  // "two". The keys stand in the writer's sorted order, text before type.
  return "response " + std::to_string(token) +
         " {\"result\":{\"content\":[{\"text\":\"" + text +
         "\",\"type\":\"text\"}]}}";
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

// Records every call as one line of text, and what the bridge looked like
// at that moment.
class RecordingDelegate : public BrowserBridgeDelegate {
 public:
  // Has to be called before the bridge can report anything, because OnReady and OnClosed look into
  // the bridge through this pointer.
  void set_bridge(UnixBrowserBridge* bridge) { bridge_ = bridge; }

  const std::vector<std::string>& events() const { return events_; }
  bool Has(const std::string& event) const {
    // Looks for the whole line, so a response has to be given with its token and its exact JSON.
    return std::find(events_.begin(), events_.end(), event) != events_.end();
  }
  bool closed() const { return closed_; }
  bool idle_when_closed() const { return idle_when_closed_; }
  bool credential_wiped_when_ready() const {
    return credential_wiped_when_ready_;
  }

  // Run inside OnReady, after it is recorded.
  void set_on_ready(std::function<void()> on_ready) {
    on_ready_ = std::move(on_ready);
  }

  // BrowserBridgeDelegate:
  void OnReady() override {
    events_.push_back("ready");
    const std::optional<OwnerConfig>& record = Peer::record(*bridge_);
    // Looked at inside the call, because the credential must be gone by the time the server hears
    // of "ready". The pairing id must still be there, which tells a wiped credential from a record
    // that was emptied altogether.
    credential_wiped_when_ready_ = bridge_->state() == State::kReady &&
                                   record && AllZero(record->credential) &&
                                   !record->pairing_id.empty();
    if (on_ready_)
      on_ready_();
  }
  void OnResponse(uint64_t request_token, base::Value::Dict response) override {
    events_.push_back("response " + std::to_string(request_token) + " " +
                      Json(response));
  }
  void OnCancelled(uint64_t request_token) override {
    events_.push_back("cancelled " + std::to_string(request_token));
  }
  void OnToolsChanged() override { events_.push_back("toolsChanged"); }
  void OnClosed(BridgeCloseReason reason) override {
    events_.push_back(std::string("closed ") + ReasonName(reason));
    closed_ = true;
    // The bridge must have finished closing before it reports, since the delegate may start it
    // again from this very call. Hence the state, the record and both nonces are checked here and
    // not after the call returns.
    idle_when_closed_ = bridge_->state() == State::kIdle &&
                        !Peer::record(*bridge_) &&
                        AllZero(Peer::client_nonce(*bridge_)) &&
                        AllZero(Peer::server_nonce(*bridge_));
  }

 private:
  UnixBrowserBridge* bridge_ = nullptr;
  std::vector<std::string> events_;
  bool closed_ = false;
  bool idle_when_closed_ = false;
  bool credential_wiped_when_ready_ = false;
  std::function<void()> on_ready_;
};

// What the stand-in received, one summary per line: the type, then the
// token and the method or tool name where the message has them.
std::vector<std::string> Summaries(const std::vector<std::string>& lines) {
  // A call of kestrel_echo with token 4 becomes "request 4 tools/call kestrel_echo", and a "hello"
  // just its type. The token is read as a string only, so one sent as a JSON number would be
  // missing from the summary and fail the comparison.
  std::vector<std::string> summaries;
  for (const std::string& line : lines) {
    std::optional<base::Value::Dict> message = base::JSONReader::ReadDict(line);
    if (!message) {
      // Kept in the list instead of skipped, so that a broken line makes the comparison fail and
      // shows its text.
      summaries.push_back("unreadable " + line);
      continue;
    }
    const std::string* type = message->FindString("type");
    std::string summary = type ? *type : "?";
    if (const std::string* token = message->FindString("requestToken"))
      summary += " " + *token;
    if (const std::string* method = message->FindString("method"))
      summary += " " + *method;
    if (const base::Value::Dict* params = message->FindDict("params")) {
      if (const std::string* name = params->FindString("name"))
        summary += " " + *name;
    }
    summaries.push_back(summary);
  }
  return summaries;
}

class UnixBrowserBridgeTest : public testing::Test {
 protected:
  using TaskEnvironment = base::test::TaskEnvironment;

  // The system clock is the default, because the other process works in real time; the mock time
  // fixture below passes its own choice.
  explicit UnixBrowserBridgeTest(TaskEnvironment::TimeSource time_source =
                                     TaskEnvironment::TimeSource::SYSTEM_TIME)
      : task_environment_(TaskEnvironment::MainThreadType::IO, time_source) {}

  void SetUp() override { ASSERT_TRUE(root_.Create()); }

  // The stand-in with `switches`, serving one connection unless told
  // otherwise.
  std::unique_ptr<StandinBrowser> LaunchBrowser(
      std::vector<std::wstring> switches = {}) {
    // Twice kWaitLimit, so that the waits in the test give up first and report the failure.
    switches.push_back(L"--timeout-ms=20000");
    return StandinBrowser::Launch(root_.path(), switches);
  }

  void MakeBridge(const base::FilePath& record_path) {
    bridge_ = std::make_unique<UnixBrowserBridge>(
        record_path, CreateOwnerConfigLoaderForWineTesting());
    // Goes with every new bridge, or the delegate would look into the one just destroyed.
    delegate_.set_bridge(bridge_.get());
  }

  // Waits for the next "ready" or close.
  bool WaitForReady() {
    // Events recorded before the call do not count, so a test can wait for a second "ready" after
    // a restart. The call must therefore come before the loop is turned again after Start.
    const size_t seen = delegate_.events().size();
    auto settled = [&] {
      for (size_t i = seen; i < delegate_.events().size(); ++i) {
        // A close settles the wait too, so a failed handshake returns false at once instead of
        // after 10 s.
        if (delegate_.events()[i] == "ready" ||
            delegate_.events()[i].rfind("closed", 0) == 0) {
          return true;
        }
      }
      return false;
    };
    // The first new event itself has to be "ready": anything recorded ahead of it, such as a
    // response, makes this false. The index is valid because RunUntil returned true only after a
    // new event had been found.
    return RunUntil(settled) && delegate_.events()[seen] == "ready";
  }

  // The lines the stand-in received, once it has ended.
  static std::vector<std::string> Received(StandinBrowser& browser) {
    EXPECT_TRUE(browser.WaitForExit(kWaitLimit));
    std::vector<std::string> lines;
    static constexpr char kPrefix[] = "received ";
    while (std::optional<std::string> line = browser.ReadLine()) {
      if (line->rfind(kPrefix, 0) == 0)
        lines.push_back(line->substr(sizeof(kPrefix) - 1));
    }
    return lines;
  }

  // The order of the members matters when they are destroyed: the bridge goes first, while the
  // delegate it points to and the task environment it runs on still exist.
  TaskEnvironment task_environment_;
  ScopedTestDirectory root_;
  RecordingDelegate delegate_;
  std::unique_ptr<UnixBrowserBridge> bridge_;
};

TEST_F(UnixBrowserBridgeTest, RequestsBeforeReadyAreWrittenInOrderAfterReady) {
  std::unique_ptr<StandinBrowser> browser =
      LaunchBrowser({L"--print-messages"});
  ASSERT_TRUE(browser);
  MakeBridge(browser->record_path());

  // Nothing of the queue may be on the pipe when the server hears of
  // "ready".
  delegate_.set_on_ready([&] {
    EXPECT_THAT(delegate_.events(), ElementsAre("ready"));
    EXPECT_EQ(3u, Peer::queued_requests(*bridge_));
  });
  // The loop is not turned until WaitForReady, so the three requests below are certain to arrive
  // in kLoading and be queued.
  ASSERT_TRUE(bridge_->Start(&delegate_));
  EXPECT_EQ(State::kLoading, bridge_->state());
  bridge_->SendRequest(1, "tools/list", base::Value::Dict());
  bridge_->SendRequest(2, "tools/call", EchoParams("two"));
  bridge_->SendRequest(3, "tools/call", EchoParams("three"));
  ASSERT_TRUE(WaitForReady());
  // The queue is flushed after OnReady returns, within the same round of the loop: the hook above
  // still saw all three requests.
  EXPECT_EQ(0u, Peer::queued_requests(*bridge_));
  EXPECT_TRUE(delegate_.credential_wiped_when_ready());
  ASSERT_TRUE(Peer::record(*bridge_));
  EXPECT_TRUE(AllZero(Peer::record(*bridge_)->credential));
  // The nonces outlive the handshake and are wiped when the bridge is stopped, while the
  // credential is already gone here.
  EXPECT_FALSE(AllZero(Peer::client_nonce(*bridge_)));
  EXPECT_FALSE(AllZero(Peer::server_nonce(*bridge_)));

  // After "ready" requests go out at once, and a cancel goes out for any
  // token the server names.
  bridge_->SendRequest(4, "tools/call", EchoParams("four"));
  bridge_->CancelRequest(99);
  // Waits for "ready" and four responses. The exact count is checked separately, so that a sixth
  // event, such as an answer to the cancel, would show.
  ASSERT_TRUE(RunUntil([&] { return delegate_.events().size() >= 5; }));
  ASSERT_EQ(5u, delegate_.events().size());
  EXPECT_EQ(0u, delegate_.events()[1].rfind(
                    "response 1 {\"result\":{\"tools\":[", 0));
  EXPECT_EQ(EchoResponse(2, "two"), delegate_.events()[2]);
  EXPECT_EQ(EchoResponse(3, "three"), delegate_.events()[3]);
  EXPECT_EQ(EchoResponse(4, "four"), delegate_.events()[4]);

  // Stop reports nothing and wipes the nonces.
  bridge_->Stop();
  EXPECT_EQ(State::kIdle, bridge_->state());
  EXPECT_FALSE(Peer::record(*bridge_));
  EXPECT_TRUE(AllZero(Peer::client_nonce(*bridge_)));
  EXPECT_TRUE(AllZero(Peer::server_nonce(*bridge_)));
  // Gives a report posted by Stop the chance to arrive before the count is checked again.
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(5u, delegate_.events().size());

  // The order shows that the queue went out before request 4, which was sent directly. 99 was
  // never a request, yet its cancel is on the pipe.
  EXPECT_THAT(Summaries(Received(*browser)),
              ElementsAre("hello", "authenticate", "request 1 tools/list",
                          "request 2 tools/call kestrel_echo",
                          "request 3 tools/call kestrel_echo",
                          "request 4 tools/call kestrel_echo", "cancel 99"));
}

TEST_F(UnixBrowserBridgeTest, CancelledQueuedRequestNeverReachesTheBrowser) {
  std::unique_ptr<StandinBrowser> browser =
      LaunchBrowser({L"--print-messages"});
  ASSERT_TRUE(browser);
  MakeBridge(browser->record_path());
  ASSERT_TRUE(bridge_->Start(&delegate_));
  bridge_->SendRequest(1, "tools/call", EchoParams("one"));
  bridge_->SendRequest(2, "tools/call", EchoParams("two"));
  bridge_->SendRequest(3, "tools/call", EchoParams("three"));

  // Answered inside the call; a token that is not queued does nothing.
  bridge_->CancelRequest(2);
  EXPECT_THAT(delegate_.events(), ElementsAre("cancelled 2"));
  // The first cancel took the request out of the queue, so the same token is now as unknown as 7.
  bridge_->CancelRequest(2);
  bridge_->CancelRequest(7);
  EXPECT_THAT(delegate_.events(), ElementsAre("cancelled 2"));

  ASSERT_TRUE(WaitForReady());
  // Four events are all there can be: the cancel's answer, "ready" and the answers to 1 and 3.
  ASSERT_TRUE(RunUntil([&] { return delegate_.events().size() >= 4; }));
  EXPECT_THAT(delegate_.events(),
              ElementsAre("cancelled 2", "ready", EchoResponse(1, "one"),
                          EchoResponse(3, "three")));
  bridge_->Stop();
  EXPECT_THAT(
      Summaries(Received(*browser)),
      ElementsAre("hello", "authenticate", "request 1 tools/call kestrel_echo",
                  "request 3 tools/call kestrel_echo"));
}

// What a request may not do before "ready": each case closes the bridge
// with the state's reason.
TEST_F(UnixBrowserBridgeTest, QueueLimitsCloseWithTheStatesReason) {
  // Each case goes over one limit. The bridge holds at most 32 requests, so the 33rd closes it.
  // Frames of 5 MiB and 3.5 MiB would each fit alone but make 8.5 MiB together, over the 8 MiB for
  // the whole queue. A text of 8 MiB is too long for a single frame once the JSON around it is
  // added.
  struct Case {
    const char* name;
    bool after_hello;
    std::function<void(UnixBrowserBridge&)> send;
    size_t requests_before_close;
  } cases[] = {
      {"33rd request while loading", false,
       [](UnixBrowserBridge& bridge) {
         for (uint64_t token = 1; token <= 33; ++token)
           bridge.SendRequest(token, "tools/list", base::Value::Dict());
       },
       32},
      {"33rd request after hello", true,
       [](UnixBrowserBridge& bridge) {
         for (uint64_t token = 1; token <= 33; ++token)
           bridge.SendRequest(token, "tools/list", base::Value::Dict());
       },
       32},
      {"queued frames over 8 MiB", false,
       [](UnixBrowserBridge& bridge) {
         bridge.SendRequest(1, "tools/call",
                            EchoParams(std::string(5 * 1024 * 1024, 'a')));
         bridge.SendRequest(
             2, "tools/call",
             EchoParams(std::string(3 * 1024 * 1024 + 512 * 1024, 'b')));
       },
       1},
      {"a request whose frame cannot be built", false,
       [](UnixBrowserBridge& bridge) {
         bridge.SendRequest(1, "tools/call",
                            EchoParams(std::string(8 * 1024 * 1024, 'c')));
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDelegate delegate;
    std::unique_ptr<StandinBrowser> browser;
    // Nothing exists at this path, which does not matter to the loading cases: the loop is not
    // turned between Start and send, so the read's reply cannot arrive before the limit is passed.
    base::FilePath record_path = root_.path().Append(L"none\\client.json");
    if (c.after_hello) {
      // Never answers "hello", so the bridge stays in kHelloSent while the requests are queued.
      browser = LaunchBrowser({L"--misbehave=silent"});
      ASSERT_TRUE(browser);
      record_path = browser->record_path();
    }
    UnixBrowserBridge bridge(record_path,
                             CreateOwnerConfigLoaderForWineTesting());
    delegate.set_bridge(&bridge);
    ASSERT_TRUE(bridge.Start(&delegate));
    if (c.after_hello) {
      ASSERT_TRUE(RunUntil([&] {
        // A close ends the wait as well, so that a failed start shows at once in the assertion
        // below.
        return bridge.state() == State::kHelloSent || delegate.closed();
      }));
      ASSERT_EQ(State::kHelloSent, bridge.state());
    }
    const std::string expected =
        c.after_hello ? "closed kDuringHandshake" : "closed kBeforeHandshake";
    c.send(bridge);
    // The close is reported inside the call that overflowed.
    EXPECT_THAT(delegate.events(), ElementsAre(expected));
    EXPECT_TRUE(delegate.idle_when_closed());
    EXPECT_EQ(State::kIdle, bridge.state());
    // Nothing more arrives, not even the record read's reply.
    task_environment_.RunUntilIdle();
    EXPECT_THAT(delegate.events(), ElementsAre(expected));
  }
}

TEST_F(UnixBrowserBridgeTest, MissingRecordThenStartReadsTheRecordAgain) {
  // The stand-in writes the record at this path, but only later.
  const base::FilePath record_path =
      root_.path().Append(L"late-pairing").Append(L"client.json");
  MakeBridge(record_path);
  ASSERT_TRUE(bridge_->Start(&delegate_));
  // A second start while one runs changes nothing.
  RecordingDelegate other;
  // Both calls must leave the first delegate in place; the close further down goes to it, and the
  // other one hears nothing.
  EXPECT_FALSE(bridge_->Start(&other));
  EXPECT_FALSE(bridge_->Start(nullptr));
  EXPECT_EQ(State::kLoading, bridge_->state());

  ASSERT_TRUE(RunUntil([&] { return delegate_.closed(); }));
  EXPECT_THAT(delegate_.events(), ElementsAre("closed kDuringHandshake"));
  EXPECT_TRUE(delegate_.idle_when_closed());
  EXPECT_THAT(other.events(), IsEmpty());

  std::unique_ptr<StandinBrowser> browser = LaunchBrowser(
      {L"--pairing-id=late-pairing", L"--print-messages", L"--connections=2"});
  ASSERT_TRUE(browser);
  ASSERT_EQ(record_path.value(), browser->record_path().value());
  // The same bridge is used again after its close. It connects only if this start reads the record
  // anew instead of keeping the earlier failure.
  ASSERT_TRUE(bridge_->Start(&delegate_));
  ASSERT_TRUE(WaitForReady());
  EXPECT_THAT(delegate_.events(),
              ElementsAre("closed kDuringHandshake", "ready"));

  // Every start uses a new client nonce.
  bridge_->Stop();
  ASSERT_TRUE(bridge_->Start(&delegate_));
  ASSERT_TRUE(WaitForReady());
  EXPECT_THAT(delegate_.events(),
              ElementsAre("closed kDuringHandshake", "ready", "ready"));
  bridge_->Stop();

  std::vector<std::string> lines = Received(*browser);
  ASSERT_THAT(Summaries(lines),
              ElementsAre("hello", "authenticate", "hello", "authenticate"));
  EXPECT_NE(lines[0], lines[2]);
}

TEST_F(UnixBrowserBridgeTest, StopWhileLoadingDropsTheRecordReply) {
  std::unique_ptr<StandinBrowser> browser =
      LaunchBrowser({L"--print-messages"});
  ASSERT_TRUE(browser);
  MakeBridge(browser->record_path());
  ASSERT_TRUE(bridge_->Start(&delegate_));
  bridge_->SendRequest(1, "tools/list", base::Value::Dict());
  // Drops the queued request along with the start, without a cancelled or closed report for it.
  bridge_->Stop();
  EXPECT_EQ(State::kIdle, bridge_->state());

  // The read finishes on the pool and its reply is dropped: no report, no
  // connection.
  task_environment_.RunUntilIdle();
  base::RunLoop().RunUntilIdle();
  EXPECT_THAT(delegate_.events(), IsEmpty());
  EXPECT_EQ(State::kIdle, bridge_->state());
  EXPECT_FALSE(Peer::record(*bridge_));
  // Calls on an idle bridge are dropped without a report.
  bridge_->SendRequest(2, "tools/list", base::Value::Dict());
  bridge_->CancelRequest(1);
  EXPECT_THAT(delegate_.events(), IsEmpty());

  // A start while the stopped start's read is still running: only the new
  // read's reply counts.
  ASSERT_TRUE(bridge_->Start(&delegate_));
  // Two reads may now be under way for the same path. If the first reply were taken for the second
  // start's, the bridge could connect twice or be disturbed after "ready".
  bridge_->Stop();
  ASSERT_TRUE(bridge_->Start(&delegate_));
  ASSERT_TRUE(WaitForReady());
  task_environment_.RunUntilIdle();
  base::RunLoop().RunUntilIdle();
  EXPECT_THAT(delegate_.events(), ElementsAre("ready"));
  bridge_->Stop();
  // A single "hello": the starts that were stopped never got as far as the pipe.
  EXPECT_THAT(Summaries(Received(*browser)),
              ElementsAre("hello", "authenticate"));
}

// The browser's misbehaviours, by the phase they break.
TEST_F(UnixBrowserBridgeTest, BrowserMisbehaviourClosesWithItsReason) {
  // Where reaches_ready is false the fault lies in the handshake and the delegate never hears
  // "ready"; otherwise it comes with the first request. 16,385 bytes is one more than a handshake
  // line may have.
  struct Case {
    const wchar_t* switch_text;
    bool reaches_ready;
    const char* closed;
  } cases[] = {
      {L"--misbehave=challenge-version", false, "closed kDuringHandshake"},
      {L"--misbehave=challenge-extra-key", false, "closed kDuringHandshake"},
      {L"--misbehave=wrong-proof", false, "closed kDuringHandshake"},
      {L"--misbehave=ready-extra-key", false, "closed kDuringHandshake"},
      {L"--misbehave=drop-on-hello", false, "closed kDuringHandshake"},
      {L"--challenge-line-bytes=16385", false, "closed kDuringHandshake"},
      {L"--misbehave=close-on-request", true, "closed kAfterReady"},
      {L"--misbehave=drop-on-request", true, "closed kAfterReady"},
      {L"--misbehave=response-extra-key", true, "closed kAfterReady"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.switch_text);
    std::unique_ptr<StandinBrowser> browser = LaunchBrowser({c.switch_text});
    ASSERT_TRUE(browser);
    RecordingDelegate delegate;
    UnixBrowserBridge bridge(browser->record_path(),
                             CreateOwnerConfigLoaderForWineTesting());
    delegate.set_bridge(&bridge);
    ASSERT_TRUE(bridge.Start(&delegate));
    bridge.SendRequest(1, "tools/list", base::Value::Dict());
    ASSERT_TRUE(RunUntil([&] { return delegate.closed(); }));
    if (c.reaches_ready)
      EXPECT_THAT(delegate.events(), ElementsAre("ready", c.closed));
    else
      EXPECT_THAT(delegate.events(), ElementsAre(c.closed));
    EXPECT_TRUE(delegate.idle_when_closed());
  }
}

// A pipe served by a program other than the browser next to us: the
// process check refuses it before anything is written.
TEST_F(UnixBrowserBridgeTest, PipeServedByAnotherProgramIsRefused) {
  // The copy has the same contents and file name as the expected browser and differs only in its
  // directory, so a check of the name alone would let it pass.
  const base::FilePath elsewhere = root_.path().Append(L"elsewhere");
  ASSERT_TRUE(::CreateDirectoryW(elsewhere.value().c_str(), nullptr));
  const base::FilePath copy = elsewhere.Append(L"kestrel.exe");
  ASSERT_TRUE(::CopyFileW(StandinBrowser::ExecutablePath().value().c_str(),
                          copy.value().c_str(), TRUE));

  // Makes both ends of the output pipe inheritable. The child needs the write end; the read end is
  // taken out of inheritance again below, so that the child does not hold it.
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, &inheritable, 0));
  base::win::ScopedHandle output(read_end);
  base::win::ScopedHandle child_output(write_end);
  ::SetHandleInformation(output.Get(), HANDLE_FLAG_INHERIT, 0);
  // Not const, because CreateProcessW may write into the command line it is given. The quotes keep
  // paths with spaces in one argument.
  std::wstring command_line = L"\"" + copy.value() + L"\" \"--root=" +
                              root_.path().value() +
                              L"\" --print-messages --timeout-ms=20000";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = child_output.Get();
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info = {};
  ASSERT_TRUE(::CreateProcessW(copy.value().c_str(), command_line.data(),
                               nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &info));
  ::CloseHandle(info.hThread);
  base::win::ScopedHandle process(info.hProcess);
  // The child has its own copy by now. While this one stayed open, reading to the end below would
  // never finish, even after the child had exited.
  child_output.Close();
  // A failed ASSERT returns from the test early and would leave the child running with its program
  // file in the test directory. Being declared after process, this is destroyed first, while the
  // handle is still open; a child that has already ended is left alone.
  struct EndsItOnFailure {
    ~EndsItOnFailure() {
      if (::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process, 99);
        ::WaitForSingleObject(process, INFINITE);
      }
    }
    HANDLE process;
  } ends_it{process.Get()};

  // Everything it prints until it ends: "ready <record path>" first.
  auto read_output = [&](bool until_end) {
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while ((until_end || text.find('\n') == std::string::npos) &&
           ::ReadFile(output.Get(), buffer, sizeof(buffer), &read, nullptr) &&
           read > 0) {
      text.append(buffer, read);
    }
    return text;
  };
  const std::string ready = read_output(false);
  ASSERT_EQ(0u, ready.rfind("ready ", 0));
  // Skips the 6 characters of "ready " and stops at the CR or LF, whichever comes first.
  const std::string record_path =
      ready.substr(6, ready.find_first_of("\r\n") - 6);

  MakeBridge(base::FilePath::FromUTF8Unsafe(record_path));
  ASSERT_TRUE(bridge_->Start(&delegate_));
  bridge_->SendRequest(1, "tools/list", base::Value::Dict());
  ASSERT_TRUE(RunUntil([&] { return delegate_.closed(); }));
  // The pipe did open and the process behind it was refused after that, hence this reason and not
  // kBeforeHandshake.
  EXPECT_THAT(delegate_.events(), ElementsAre("closed kDuringHandshake"));
  EXPECT_TRUE(delegate_.idle_when_closed());

  // It saw a connection that said nothing.
  EXPECT_EQ(WAIT_OBJECT_0,
            ::WaitForSingleObject(process.Get(), kWaitLimit.InMilliseconds()));
  EXPECT_EQ(std::string::npos, read_output(true).find("received"));
}

TEST_F(UnixBrowserBridgeTest, BusyPipeIsRetriedUntilFree) {
  // 300 ms is about 12 retries at 25 ms each, well inside the 10 s limit, which runs on the system
  // clock here.
  std::unique_ptr<StandinBrowser> browser = LaunchBrowser({L"--busy-ms=300"});
  ASSERT_TRUE(browser);
  MakeBridge(browser->record_path());
  ASSERT_TRUE(bridge_->Start(&delegate_));
  ASSERT_TRUE(WaitForReady());
  EXPECT_THAT(delegate_.events(), ElementsAre("ready"));
  bridge_->Stop();
}

// The handshake limit on the mock clock, while the system's pipe answers
// every opening as busy.
class UnixBrowserBridgeMockTimeTest : public UnixBrowserBridgeTest {
 protected:
  UnixBrowserBridgeMockTimeTest()
      : UnixBrowserBridgeTest(TaskEnvironment::TimeSource::MOCK_TIME) {}
};

TEST_F(UnixBrowserBridgeMockTimeTest,
       PipeBusyUntilTheLimitClosesBeforeHandshake) {
  // Busy far longer than the test takes in real time.
  std::unique_ptr<StandinBrowser> browser = LaunchBrowser({L"--busy-ms=15000"});
  ASSERT_TRUE(browser);
  MakeBridge(browser->record_path());
  const base::TimeTicks started = task_environment_.NowTicks();
  ASSERT_TRUE(bridge_->Start(&delegate_));
  bridge_->SendRequest(1, "tools/list", base::Value::Dict());
  // The record is read on the pool; the first opening finds the pipe busy.
  ASSERT_TRUE(RunUntil([&] { return bridge_->state() == State::kConnecting; }));
  // The clock has not moved during the wait, so the whole 10 s are still to come and the steps
  // below can be counted from Start.
  EXPECT_EQ(started, task_environment_.NowTicks());

  task_environment_.FastForwardBy(base::Milliseconds(9999));
  EXPECT_EQ(State::kConnecting, bridge_->state());
  EXPECT_THAT(delegate_.events(), IsEmpty());

  // Reaches exactly 10,000 ms. The queued request is dropped with the close, which stays the only
  // event.
  task_environment_.FastForwardBy(base::Milliseconds(1));
  EXPECT_THAT(delegate_.events(), ElementsAre("closed kBeforeHandshake"));
  EXPECT_TRUE(delegate_.idle_when_closed());
}

}  // namespace
}  // namespace kestrel_mcp
