// The stand-in browser against the companion's own channel, record parser
// and proofs: what the bridge's and the server's tests rely on.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/rand_util.h"
#include "base/run_loop.h"
#include "base/test/task_environment.h"
#include "base/time/time.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_proof.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_win_channel.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_standin_browser_win.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_wine_testing_owner_config_loader.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

constexpr base::TimeDelta kWaitLimit = base::Seconds(10);

// Makes a single read of at most 16 KiB, so the file must fit in that. An empty file gives an
// empty string; nothing is returned only when opening or reading fails.
std::optional<std::string> ReadFileText(const base::FilePath& path) {
  base::win::ScopedHandle file(::CreateFileW(path.value().c_str(), GENERIC_READ,
                                             FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
  if (!file.IsValid())
    return std::nullopt;
  std::string text(16 * 1024, '\0');
  DWORD read = 0;
  if (!::ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()),
                  &read, nullptr)) {
    return std::nullopt;
  }
  text.resize(read);
  return text;
}

// The companion's side of one connection, driven step by step.
class Companion : public WinChannelDelegate {
 public:
  // Closes the channel while the whole object is still alive. channel_ is declared before
  // received_ and closed_, so those two are already gone when its own destructor runs, and a late
  // callback would write to them.
  ~Companion() override { channel_.Close(); }

  // Starts the stand-in with `switches`, reads its record and connects.
  bool Connect(const std::vector<std::wstring>& switches) {
    if (!root_.Create())
      return false;
    std::vector<std::wstring> all = switches;
    all.push_back(L"--timeout-ms=20000");
    browser_ = StandinBrowser::Launch(root_.path(), all);
    if (!browser_)
      return false;
    std::optional<std::string> text = ReadFileText(browser_->record_path());
    if (!text)
      return false;
    record_ = ParseOwnerConfig(*text);
    if (!record_)
      return false;
    DWORD error = 0;
    base::win::ScopedHandle pipe = OpenBrowserPipe(record_->endpoint, &error);
    // The limit is set before the channel starts, so it already holds for the first incoming
    // frame. 16 KiB applies during the handshake, and Handshake raises it once "ready" has come.
    return channel_.SetMaxIncomingFrame(16 * 1024) &&
           channel_.Start(std::move(pipe), this);
  }

  // Sends "hello".
  bool SendHello() {
    // Each hello draws a new nonce and keeps it, because checking the browser's proof and making
    // our own both need the same value later.
    base::RandBytes(client_nonce_);
    base::Value::Dict hello;
    hello.Set("type", "hello");
    hello.Set("version", 1);
    hello.Set("pairingId", record_->pairing_id);
    hello.Set("clientNonce", EncodeNonce(client_nonce_));
    return channel_.Send(std::move(hello));
  }

  // Sends "hello" and returns the browser's answer.
  std::optional<base::Value::Dict> Hello() {
    if (!SendHello())
      return std::nullopt;
    return Next();
  }

  bool Send(base::Value::Dict message) {
    return channel_.Send(std::move(message));
  }

  // Checks the browser's proof and, on the way, stores the server nonce that Authenticate needs
  // for its own proof. A challenge with a missing or malformed nonce, or without a proof, fails
  // before anything is stored.
  bool ChallengeVerifies(const base::Value::Dict& challenge) {
    const std::string* nonce = challenge.FindString("serverNonce");
    const std::string* proof = challenge.FindString("browserProof");
    std::optional<Nonce> server_nonce =
        nonce ? DecodeNonce(*nonce) : std::nullopt;
    if (!server_nonce || !proof)
      return false;
    server_nonce_ = *server_nonce;
    return VerifyProof(kBrowserProofRole, record_->credential,
                       record_->browser_binding, record_->profile_key,
                       record_->profile_incarnation, record_->pairing_id,
                       client_nonce_, server_nonce_, *proof);
  }

  // Sends "authenticate" with our proof, or with `proof` when given.
  std::optional<base::Value::Dict> Authenticate(
      std::optional<std::string> proof = std::nullopt) {
    // Our own proof covers the stored server nonce, so ChallengeVerifies has to run first. A proof
    // passed in is sent as it stands, which lets a test send a wrong one.
    if (!proof) {
      proof = ComputeProof(kCompanionProofRole, record_->credential,
                           record_->browser_binding, record_->profile_key,
                           record_->profile_incarnation, record_->pairing_id,
                           client_nonce_, server_nonce_);
    }
    base::Value::Dict authenticate;
    authenticate.Set("type", "authenticate");
    authenticate.Set("companionProof", *proof);
    return SendAndWait(std::move(authenticate));
  }

  // Runs the handshake to "ready".
  bool Handshake() {
    // The browser has to prove itself before our proof goes out: a challenge that does not verify
    // ends the handshake with no "authenticate" sent.
    std::optional<base::Value::Dict> challenge = Hello();
    if (!challenge || !ChallengeVerifies(*challenge))
      return false;
    std::optional<base::Value::Dict> ready = Authenticate();
    // "ready" must hold its type and nothing else, so one extra key fails the handshake. The
    // larger frame limit comes last in the chain and is set only after that check.
    return ready && ready->size() == 1 &&
           *ready->FindString("type") == "ready" &&
           channel_.SetMaxIncomingFrame(kMaxFrameBytes);
  }

  // Only sends: true means the channel took the message, and the answer has to be fetched with
  // Next. The token travels as decimal text, so 3 is sent as "3" and comes back in that form.
  bool Request(int token,
               std::string method,
               base::Value::Dict params = base::Value::Dict()) {
    base::Value::Dict request;
    request.Set("type", "request");
    request.Set("requestToken", std::to_string(token));
    request.Set("method", std::move(method));
    request.Set("params", std::move(params));
    return channel_.Send(std::move(request));
  }

  // Wraps a tool call as a "tools/call" request, with the tool's name and arguments nested inside
  // params.
  bool Call(int token, std::string name, base::Value::Dict arguments) {
    base::Value::Dict params;
    params.Set("name", std::move(name));
    params.Set("arguments", std::move(arguments));
    return Request(token, "tools/call", std::move(params));
  }

  // Names the request to stop by the token it was sent with. Nothing is awaited here, since a
  // cancel that comes too late gets no answer.
  bool Cancel(int token) {
    base::Value::Dict cancel;
    cancel.Set("type", "cancel");
    cancel.Set("requestToken", std::to_string(token));
    return channel_.Send(std::move(cancel));
  }

  std::optional<base::Value::Dict> SendAndWait(base::Value::Dict message) {
    if (!channel_.Send(std::move(message)))
      return std::nullopt;
    return Next();
  }

  // The next message; nothing when the channel closes or none comes.
  std::optional<base::Value::Dict> Next() {
    // Callbacks arrive only while the main sequence runs, so this alternates between running it
    // until idle and sleeping for a millisecond. It stops at the first message, at the close, or
    // after kWaitLimit.
    const base::TimeTicks give_up = base::TimeTicks::Now() + kWaitLimit;
    while (received_.empty() && !closed_ && base::TimeTicks::Now() < give_up) {
      base::RunLoop().RunUntilIdle();
      if (received_.empty())
        ::Sleep(1);
    }
    // The queue decides and not closed_, so messages that came in before the pipe ended can still
    // be fetched after the close.
    if (received_.empty())
      return std::nullopt;
    // Taken from the front so that messages come out in the order they arrived; the moved-from
    // entry is then removed.
    base::Value::Dict message = std::move(received_.front());
    received_.erase(received_.begin());
    return message;
  }

  // Runs the main sequence until the browser prints `line` (it must have
  // been started with --print-messages); false when it never does.
  bool WaitForPrinted(const std::string& line) {
    // Lines that do not match are read and dropped, so a later ReadLine will not see them. The
    // main sequence is kept running because the channel may still have work to do there.
    const base::TimeTicks give_up = base::TimeTicks::Now() + kWaitLimit;
    while (base::TimeTicks::Now() < give_up) {
      base::RunLoop().RunUntilIdle();
      // Takes all lines printed so far before sleeping, so a burst of output does not cost a
      // millisecond per line.
      while (std::optional<std::string> printed =
                 browser_->ReadLineIfPrinted()) {
        if (*printed == line)
          return true;
      }
      ::Sleep(1);
    }
    return false;
  }

  // Ends the connection as the bridge does: by closing the pipe.
  void Close() { channel_.Close(); }

  bool closed() const { return closed_; }
  StandinBrowser& browser() { return *browser_; }

  // WinChannelDelegate:
  void OnChannelMessage(base::Value::Dict message) override {
    received_.push_back(std::move(message));
  }
  void OnChannelClosed() override { closed_ = true; }

 private:
  ScopedTestDirectory root_;
  std::unique_ptr<StandinBrowser> browser_;
  std::optional<OwnerConfig> record_;
  Nonce client_nonce_ = {};
  Nonce server_nonce_ = {};
  WinChannel channel_;
  std::vector<base::Value::Dict> received_;
  bool closed_ = false;
};

// Gives an empty string for no message as well as for one without a type, so a test that expected
// an answer fails on a plain comparison and not on a null pointer.
std::string TypeOf(const std::optional<base::Value::Dict>& message) {
  const std::string* type = message ? message->FindString("type") : nullptr;
  return type ? *type : std::string();
}

// Follows response, result, content, first entry, text without checking any level. Callers must
// know that the message is a successful tool answer; an error answer has no result to follow.
std::string ResultText(const base::Value::Dict& response) {
  const base::Value::List* content =
      response.FindDict("response")->FindDict("result")->FindList("content");
  return *content->front().GetDict().FindString("text");
}

// Needs a successful "tools/list" answer, as no level on the way to the list is checked.
size_t ToolCount(const base::Value::Dict& response) {
  return response.FindDict("response")
      ->FindDict("result")
      ->FindList("tools")
      ->size();
}

class StandinBrowserTest : public testing::Test {
 protected:
  // Companion has no thread of its own: it runs this main-thread loop from inside its waits, and
  // the IO type lets the loop handle I/O completions.
  base::test::TaskEnvironment task_environment_{
      base::test::TaskEnvironment::MainThreadType::IO};
};

TEST_F(StandinBrowserTest, ServesAWholeSession) {
  Companion companion;
  ASSERT_TRUE(companion.Connect({L"--print-messages"}));
  ASSERT_TRUE(companion.Handshake());

  ASSERT_TRUE(companion.Request(1, "tools/list"));
  std::optional<base::Value::Dict> list = companion.Next();
  ASSERT_EQ("response", TypeOf(list));
  EXPECT_EQ("1", *list->FindString("requestToken"));
  // The count to compare with later: after kestrel_change_tools the list has six.
  EXPECT_EQ(5u, ToolCount(*list));

  base::Value::Dict echo;
  echo.Set("text", "Hello, Kestrel");
  ASSERT_TRUE(companion.Call(2, "kestrel_echo", std::move(echo)));
  std::optional<base::Value::Dict> echoed = companion.Next();
  ASSERT_EQ("response", TypeOf(echoed));
  EXPECT_EQ("Hello, Kestrel", ResultText(*echoed));

  // A slow call answers "cancelled" once cancelled; a quick one after it is
  // not held up.
  base::Value::Dict slow;
  // As long as kWaitLimit, so a quick answer can only come from the cancel. If the cancel were
  // ignored, the type below would be "response" or empty.
  slow.Set("ms", 10000);
  ASSERT_TRUE(companion.Call(3, "kestrel_slow", std::move(slow)));
  ASSERT_TRUE(companion.Cancel(3));
  std::optional<base::Value::Dict> cancelled = companion.Next();
  ASSERT_EQ("cancelled", TypeOf(cancelled));
  EXPECT_EQ("3", *cancelled->FindString("requestToken"));

  ASSERT_TRUE(companion.Call(4, "kestrel_change_tools", base::Value::Dict()));
  // The order matters: the call is answered first, and the notice that the tools changed follows
  // as a message of its own.
  EXPECT_EQ("response", TypeOf(companion.Next()));
  EXPECT_EQ("toolsChanged", TypeOf(companion.Next()));
  ASSERT_TRUE(companion.Request(5, "tools/list"));
  std::optional<base::Value::Dict> changed = companion.Next();
  ASSERT_EQ("response", TypeOf(changed));
  EXPECT_EQ(6u, ToolCount(*changed));

  ASSERT_TRUE(companion.Call(6, "kestrel_nope", base::Value::Dict()));
  std::optional<base::Value::Dict> unknown = companion.Next();
  ASSERT_EQ("response", TypeOf(unknown));
  // An unknown tool still gets an ordinary "response"; the failure sits inside it as the JSON-RPC
  // code for invalid params.
  EXPECT_EQ(-32602,
            unknown->FindDict("response")->FindDict("error")->FindInt("code"));

  // Disconnecting: the answer, then "close", then the pipe ends.
  ASSERT_TRUE(companion.Call(7, "kestrel_disconnect", base::Value::Dict()));
  EXPECT_EQ("response", TypeOf(companion.Next()));
  EXPECT_EQ("close", TypeOf(companion.Next()));
  companion.Close();
  EXPECT_EQ(0u, companion.browser().WaitForExit(kWaitLimit));

  // Every line the companion sent was printed, in order.
  std::vector<std::string> printed;
  // Read after the exit, when the output is complete.
  while (std::optional<std::string> line = companion.browser().ReadLine())
    printed.push_back(*line);
  ASSERT_EQ(10u, printed.size());
  // Compares only the start of the line, because the nonce that follows is random. The keys are
  // printed in sorted order, which puts clientNonce first.
  EXPECT_EQ(0u, printed[0].rfind("received {\"clientNonce\":", 0));
  EXPECT_NE(std::string::npos, printed[4].find("\"kestrel_slow\""));
  EXPECT_EQ("received {\"requestToken\":\"3\",\"type\":\"cancel\"}",
            printed[5]);
}

TEST_F(StandinBrowserTest, SlowCallAnswersWhenNotCancelled) {
  Companion companion;
  ASSERT_TRUE(companion.Connect({}));
  ASSERT_TRUE(companion.Handshake());
  base::Value::Dict slow;
  // Long enough for the echo sent right behind it to overtake, and far below kWaitLimit.
  slow.Set("ms", 200);
  ASSERT_TRUE(companion.Call(1, "kestrel_slow", std::move(slow)));
  // A quick call sent behind it is answered first: the slow one takes its
  // time.
  base::Value::Dict echo;
  echo.Set("text", "quick");
  ASSERT_TRUE(companion.Call(2, "kestrel_echo", std::move(echo)));
  std::optional<base::Value::Dict> quick = companion.Next();
  ASSERT_EQ("response", TypeOf(quick));
  EXPECT_EQ("2", *quick->FindString("requestToken"));
  std::optional<base::Value::Dict> done = companion.Next();
  ASSERT_EQ("response", TypeOf(done));
  EXPECT_EQ("1", *done->FindString("requestToken"));
  EXPECT_EQ("Finished after 200 ms.", ResultText(*done));
  // A cancel that crosses the answer is ignored: what comes next answers
  // the request sent behind it.
  ASSERT_TRUE(companion.Cancel(1));
  // Gives Next something to wait for. Had the late cancel been answered, that answer would come
  // first and the token check would fail.
  ASSERT_TRUE(companion.Request(3, "tools/list"));
  std::optional<base::Value::Dict> list = companion.Next();
  ASSERT_EQ("response", TypeOf(list));
  EXPECT_EQ("3", *list->FindString("requestToken"));
  EXPECT_FALSE(companion.closed());
}

TEST_F(StandinBrowserTest, HandshakeMisbehaviours) {
  struct Case {
    std::vector<std::wstring> switches;
    std::function<void(Companion&)> check;
  } cases[] = {
      {{L"--misbehave=challenge-version"},
       [](Companion& c) {
         std::optional<base::Value::Dict> challenge = c.Hello();
         ASSERT_EQ("challenge", TypeOf(challenge));
         EXPECT_TRUE(challenge->Find("version")->is_double());
         // The proof does not cover the version sent in the challenge, so it still verifies, and a
         // companion has to check the version separately.
         EXPECT_TRUE(c.ChallengeVerifies(*challenge));
       }},
      {{L"--misbehave=challenge-extra-key"},
       [](Companion& c) {
         std::optional<base::Value::Dict> challenge = c.Hello();
         ASSERT_EQ("challenge", TypeOf(challenge));
         // One more than the four keys of a normal challenge. The proof alone would not reveal the
         // extra one.
         EXPECT_EQ(5u, challenge->size());
       }},
      {{L"--misbehave=wrong-proof"},
       [](Companion& c) {
         std::optional<base::Value::Dict> challenge = c.Hello();
         ASSERT_EQ("challenge", TypeOf(challenge));
         EXPECT_EQ(4u, challenge->size());
         EXPECT_FALSE(c.ChallengeVerifies(*challenge));
       }},
      {{L"--misbehave=ready-extra-key"},
       [](Companion& c) {
         std::optional<base::Value::Dict> challenge = c.Hello();
         ASSERT_TRUE(challenge && c.ChallengeVerifies(*challenge));
         std::optional<base::Value::Dict> ready = c.Authenticate();
         ASSERT_EQ("ready", TypeOf(ready));
         EXPECT_EQ(2u, ready->size());
       }},
      {{L"--misbehave=silent", L"--print-messages"},
       [](Companion& c) {
         // Uses SendHello because Hello would wait out the full kWaitLimit for an answer that does
         // not come.
         ASSERT_TRUE(c.SendHello());
         // Once the browser has taken a line sent behind the hello, it has
         // handled the hello, and anything it answered is in the pipe
         // ahead of the end its exit makes.
         base::Value::Dict behind;
         behind.Set("type", "ping");
         ASSERT_TRUE(c.Send(std::move(behind)));
         ASSERT_TRUE(c.WaitForPrinted("received {\"type\":\"ping\"}"));
         EXPECT_FALSE(c.closed());
         // Ending the process breaks the pipe, so the next wait finishes on the close and not on
         // the time limit.
         c.browser().Terminate();
         EXPECT_FALSE(c.Next());
         EXPECT_TRUE(c.closed());
       }},
      {{L"--misbehave=drop-on-hello"},
       [](Companion& c) {
         EXPECT_FALSE(c.Hello());
         EXPECT_TRUE(c.closed());
       }},
      {{L"--challenge-line-bytes=16384"},
       [](Companion& c) {
         // 16384 is exactly the 16 * 1024 set in Connect, so the frame is still accepted. The next
         // case is one byte longer and closes the channel.
         std::optional<base::Value::Dict> challenge = c.Hello();
         ASSERT_EQ("challenge", TypeOf(challenge));
         EXPECT_TRUE(c.ChallengeVerifies(*challenge));
       }},
      {{L"--challenge-line-bytes=16385"},
       [](Companion& c) {
         EXPECT_FALSE(c.Hello());
         EXPECT_TRUE(c.closed());
       }},
      {{},  // A wrong companion proof gets no answer at all.
       [](Companion& c) {
         std::optional<base::Value::Dict> challenge = c.Hello();
         ASSERT_TRUE(challenge && c.ChallengeVerifies(*challenge));
         // Sends the browser's own proof back. It is well formed and was made with the right key
         // and nonces, but for the other role, so it has to be refused.
         EXPECT_FALSE(c.Authenticate(*challenge->FindString("browserProof")));
         EXPECT_TRUE(c.closed());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.switches.empty() ? L"" : c.switches[0].c_str()));
    Companion companion;
    ASSERT_TRUE(companion.Connect(c.switches));
    c.check(companion);
  }
}

// These switches take effect only after the handshake, so each case first completes a normal one
// and then sends a single request to set off the behaviour.
TEST_F(StandinBrowserTest, RelayMisbehaviours) {
  struct Case {
    const wchar_t* switch_text;
    std::function<void(Companion&)> check;
  } cases[] = {
      {L"--misbehave=response-extra-key",
       [](Companion& c) {
         std::optional<base::Value::Dict> response = c.Next();
         ASSERT_EQ("response", TypeOf(response));
         // One key more than the type, requestToken and response of a normal answer.
         EXPECT_EQ(4u, response->size());
       }},
      {L"--misbehave=close-on-request",
       [](Companion& c) {
         EXPECT_EQ("close", TypeOf(c.Next()));
         c.Close();
         EXPECT_EQ(0u, c.browser().WaitForExit(kWaitLimit));
       }},
      {L"--misbehave=drop-on-request",
       [](Companion& c) {
         EXPECT_FALSE(c.Next());
         EXPECT_TRUE(c.closed());
       }},
      {L"--response-line-bytes=100000",
       [](Companion& c) { EXPECT_EQ("response", TypeOf(c.Next())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.switch_text);
    Companion companion;
    ASSERT_TRUE(companion.Connect({c.switch_text}));
    // Also raises the frame limit; without that, the 100000-byte answer in the last case would be
    // over the 16 KiB used during the handshake.
    ASSERT_TRUE(companion.Handshake());
    ASSERT_TRUE(companion.Request(1, "tools/list"));
    c.check(companion);
  }
}

TEST_F(StandinBrowserTest, ServesConnectionsOneAfterAnother) {
  ScopedTestDirectory root;
  ASSERT_TRUE(root.Create());
  std::unique_ptr<StandinBrowser> browser = StandinBrowser::Launch(
      root.path(), {L"--connections=2", L"--timeout-ms=20000"});
  ASSERT_TRUE(browser);
  for (int i = 0; i < 2; ++i) {
    DWORD error = 0;
    // Declared inside the loop so that each connection ends with its round, before the next one is
    // tried.
    base::win::ScopedHandle pipe;
    // The pipe may not be ready yet, at the start or between two connections, so opening is
    // retried: 400 tries 25 ms apart, about 10 seconds.
    for (int attempt = 0; attempt < 400 && !pipe.IsValid(); ++attempt) {
      pipe = OpenBrowserPipe(browser->endpoint(), &error);
      if (!pipe.IsValid())
        ::Sleep(25);
    }
    ASSERT_TRUE(pipe.IsValid()) << error;
  }
  EXPECT_EQ(0u, browser->WaitForExit(kWaitLimit));
}

// The strict owner-only check cannot pass under Wine, which reports every
// file's access list from its Unix mode; the loader for Wine testing
// accepts what Wine reports for an owner-only file.
TEST_F(StandinBrowserTest, RecordPassesTheCompanionsChecks) {
  ScopedTestDirectory root;
  ASSERT_TRUE(root.Create());
  std::unique_ptr<StandinBrowser> browser =
      StandinBrowser::Launch(root.path(), {L"--timeout-ms=5000"});
  ASSERT_TRUE(browser);
  // Goes through the loader, unlike Connect, which parses the file's text directly and so skips
  // the checks on the file itself.
  std::optional<OwnerConfig> record = OwnerConfigLoader::ReadTaskWithSources(
      WineTestingRecordSources(), browser->record_path());
  ASSERT_TRUE(record);
  EXPECT_EQ(browser->endpoint(), record->endpoint);
}

}  // namespace
}  // namespace kestrel_mcp
