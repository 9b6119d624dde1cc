/*
 * Runs WinChannel against real named pipes inside the test process. PipeServer creates a connected
 * pair and gives the client end to the channel's Start; the test then plays the peer with raw
 * bytes while RecordingDelegate keeps what the channel reports. The channel's work runs on the
 * test's own thread, so nothing is delivered, and a pending write does not go on, until a helper
 * such as RunUntil pumps the main sequence. ClientGone comes last for a server, because it gives
 * up the handle that UnreadByClient needs. The last two tests cover OpenBrowserPipe alone, one of
 * them against a launched StandinBrowser.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_win_channel.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/json/json_writer.h"
#include "base/rand_util.h"
#include "base/run_loop.h"
#include "base/strings/utf_string_conversions.h"
#include "base/test/task_environment.h"
#include "base/time/time.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_constants.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_pipe_name.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_standin_browser_win.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

// FramingRules sets this on its channels explicitly, so its cases at and over the limit do not
// lean on the channel's default.
constexpr size_t kHandshakeLimit = 16 * 1024;
// Only a failing wait lasts this long; RunUntil returns as soon as its condition holds.
constexpr base::TimeDelta kWaitLimit = base::Seconds(10);

std::string RandomPipeName() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = "\\\\.\\pipe\\kestrel-mcp-";
  // 32 random bytes become 64 hex digits, high half first: 0xa7 gives "a7". A fresh name per
  // server matters because Create insists on being the first instance of its name.
  uint8_t random[32];
  base::RandBytes(random, sizeof(random));
  for (uint8_t b : random) {
    name.push_back(kDigits[b >> 4]);
    name.push_back(kDigits[b & 15]);
  }
  return name;
}

// A JSON object line of exactly `bytes` bytes, LF not counted.
std::string ObjectOfSize(size_t bytes) {
  // The frame is 8 bytes, so ObjectOfSize(100) holds 92 x's. `bytes` must be at least 8: the
  // subtraction is unsigned and would wrap below that.
  const std::string frame = "{\"p\":\"\"}";
  return "{\"p\":\"" + std::string(bytes - frame.size(), 'x') + "\"}";
}

// Runs the main sequence until `done` holds; false when it never does.
bool RunUntil(const std::function<bool()>& done,
              base::TimeDelta limit = kWaitLimit) {
  const base::TimeTicks give_up = base::TimeTicks::Now() + limit;
  for (;;) {
    // Pumps before testing, and tests before looking at the clock, so a condition met by the last
    // pass still counts. `done` runs once per pass and may have side effects, as in
    // ReadWhileRunning.
    base::RunLoop().RunUntilIdle();
    if (done())
      return true;
    if (base::TimeTicks::Now() > give_up)
      return false;
    ::Sleep(1);
  }
}

// Runs the tasks that are due and the notices of objects already signaled,
// such as the completions of I/O that has ended.
void RunUntilIdle() {
  base::RunLoop().RunUntilIdle();
}

// The server end of a pipe, with blocking helpers for the test's side.
class PipeServer {
 public:
  // A connected pair: this end plus a client end opened like the browser's.
  bool Create(DWORD buffer_bytes = 64 * 1024) {
    name_ = RandomPipeName();
    const std::wstring wide = base::UTF8ToWide(name_);
    // One instance at most, so once Create has connected its own client, any further open of the
    // name finds the pipe busy. Overlapped mode is what lets the calls below pass an OVERLAPPED
    // and wait on their own event.
    handle_.Set(
        ::CreateNamedPipeW(wide.c_str(),
                           PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED |
                               FILE_FLAG_FIRST_PIPE_INSTANCE,
                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1,
                           buffer_bytes, buffer_bytes, 0, nullptr));
    if (!handle_.IsValid())
      return false;
    DWORD error = 0;
    // Opening before ConnectNamedPipe lets one thread make both ends: the open succeeds as soon as
    // the instance exists.
    client_ = OpenBrowserPipe(name_, &error);
    if (!client_.IsValid())
      return false;
    // Duplicated now, while this object still owns the client end; after TakeClient the handle
    // belongs to the channel.
    HANDLE peek = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), client_.Get(),
                           ::GetCurrentProcess(), &peek, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
      return false;
    }
    client_peek_.Set(peek);
    OVERLAPPED overlapped = {};
    base::win::ScopedHandle event(
        ::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    overlapped.hEvent = event.Get();
    // With the client already there, this normally returns zero with ERROR_PIPE_CONNECTED, which
    // is success. Other failures fall through to the wait, which reports a pending connect's
    // outcome.
    if (::ConnectNamedPipe(handle_.Get(), &overlapped))
      return true;
    DWORD ignored = 0;
    return ::GetLastError() == ERROR_PIPE_CONNECTED ||
           ::GetOverlappedResult(handle_.Get(), &overlapped, &ignored, TRUE);
  }

  const std::string& name() const { return name_; }
  // Works once per Create: the move leaves client_ invalid. The duplicate stays behind and keeps
  // the client end open until ClientGone.
  base::win::ScopedHandle TakeClient() { return std::move(client_); }

  // Writes all of `data`; it must fit the pipe's buffer.
  bool Write(std::string_view data) {
    OVERLAPPED overlapped = {};
    base::win::ScopedHandle event(
        ::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    overlapped.hEvent = event.Get();
    DWORD written = 0;
    // ERROR_IO_PENDING is not a failure, only a write still under way. The wait below blocks the
    // thread that also runs the channel's tasks, so data that neither the buffer nor a read
    // already posted can take would hang here.
    if (!::WriteFile(handle_.Get(), data.data(),
                     static_cast<DWORD>(data.size()), nullptr, &overlapped) &&
        ::GetLastError() != ERROR_IO_PENDING) {
      return false;
    }
    return ::GetOverlappedResult(handle_.Get(), &overlapped, &written, TRUE) &&
           written == data.size();
  }

  // Reads what is there without waiting, into `out`. False once the client
  // has gone and nothing is left.
  bool ReadAvailable(std::string* out) {
    DWORD available = 0;
    // Peeking first keeps the read from blocking: it asks only for bytes already in the pipe. The
    // peek itself fails once the other end is closed and the pipe is drained.
    if (!::PeekNamedPipe(handle_.Get(), nullptr, 0, nullptr, &available,
                         nullptr)) {
      return false;
    }
    if (available == 0)
      return true;
    std::string chunk(available, '\0');
    OVERLAPPED overlapped = {};
    base::win::ScopedHandle event(
        ::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    overlapped.hEvent = event.Get();
    DWORD read = 0;
    if (!::ReadFile(handle_.Get(), chunk.data(), available, nullptr,
                    &overlapped) &&
        ::GetLastError() != ERROR_IO_PENDING) {
      return false;
    }
    if (!::GetOverlappedResult(handle_.Get(), &overlapped, &read, TRUE))
      return false;
    // Appends, so that repeated calls gather one stream in the caller's string.
    out->append(chunk, 0, read);
    return true;
  }

  // Reads, while running the main sequence, until `bytes` have come.
  std::string ReadWhileRunning(size_t bytes) {
    std::string out;
    // The condition does the reading. It also ends the wait when the pipe breaks, and a timeout is
    // not reported, so the result may be shorter than `bytes`; callers compare the content.
    RunUntil([&] { return !ReadAvailable(&out) || out.size() >= bytes; });
    return out;
  }

  // Bytes written to the client that no read of its end has taken yet; 0
  // once the channel's reads have taken all of them. Only before
  // ClientGone.
  size_t UnreadByClient() {
    DWORD available = 0;
    if (!::PeekNamedPipe(client_peek_.Get(), nullptr, 0, nullptr, &available,
                         nullptr)) {
      // The largest value rather than 0, so that a failed peek cannot pass for "all taken".
      return SIZE_MAX;
    }
    return available;
  }

  // True once the client end is closed. Lets go of the handle that
  // UnreadByClient looks through, which holds the client end open too.
  bool ClientGone() {
    // A pipe end stays open while any handle to it does, so with the duplicate still held the peek
    // below would succeed even after the channel had closed its own.
    client_peek_.Close();
    DWORD available = 0;
    return !::PeekNamedPipe(handle_.Get(), nullptr, 0, nullptr, &available,
                            nullptr) &&
           (::GetLastError() == ERROR_BROKEN_PIPE ||
            ::GetLastError() == ERROR_PIPE_NOT_CONNECTED);
  }

  // Closes the server end only; the channel sees this as its peer going away.
  void Close() { handle_.Close(); }

 private:
  std::string name_;
  base::win::ScopedHandle handle_;
  base::win::ScopedHandle client_;
  // A second handle to the client end, to see what its reads have taken.
  base::win::ScopedHandle client_peek_;
};

// Keeps each message and counts the closes; a count rather than a flag, so that a second close
// notice shows up. The message is stored before on_message runs, so the hook may close or destroy
// the channel and the message is still on record.
class RecordingDelegate : public WinChannelDelegate {
 public:
  void OnChannelMessage(base::Value::Dict message) override {
    messages.push_back(std::move(message));
    if (on_message)
      on_message(messages.back());
  }
  void OnChannelClosed() override { ++closed; }

  std::vector<base::Value::Dict> messages;
  int closed = 0;
  std::function<void(const base::Value::Dict&)> on_message;
};

// Message(2) goes over the pipe as {"n":2} and LF, 8 bytes.
base::Value::Dict Message(int n) {
  base::Value::Dict message;
  message.Set("n", n);
  return message;
}

class WinChannelTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Create()); }

  // Good for one successful start per test, since it takes server_'s only client handle.
  bool StartChannel() {
    return channel_.Start(server_.TakeClient(), &delegate_);
  }

  // Member order matters: members are destroyed in reverse, so channel_ goes first. Destroying an
  // open channel calls the delegate, which must still be alive then, and the task environment
  // outlasts them all.
  base::test::TaskEnvironment task_environment_{
      base::test::TaskEnvironment::MainThreadType::IO};
  PipeServer server_;
  RecordingDelegate delegate_;
  WinChannel channel_;
};

TEST_F(WinChannelTest, MessageSplitOverReadsIsDeliveredOnceWhole) {
  ASSERT_TRUE(StartChannel());
  ASSERT_TRUE(server_.Write("{\"type\":\"chal"));
  // A read has taken the start of the line alone.
  ASSERT_TRUE(RunUntil([&] { return server_.UnreadByClient() == 0; }));
  // Gives a wrongly early delivery the chance to happen before the check that there is none.
  RunUntilIdle();
  EXPECT_TRUE(delegate_.messages.empty());

  // Ends the first message and begins the second, so one read both completes a line and leaves a
  // new partial one.
  ASSERT_TRUE(server_.Write("lenge\",\"n\":1}\n{\"n\":"));
  ASSERT_TRUE(RunUntil([&] { return delegate_.messages.size() == 1; }));
  EXPECT_EQ("challenge", *delegate_.messages[0].FindString("type"));

  ASSERT_TRUE(server_.Write("2}\n"));
  ASSERT_TRUE(RunUntil([&] { return delegate_.messages.size() == 2; }));
  EXPECT_EQ(2, delegate_.messages[1].FindInt("n"));
  // Nothing else comes of those reads: the next message is the next line.
  ASSERT_TRUE(server_.Write("{\"n\":3}\n"));
  ASSERT_TRUE(RunUntil([&] { return delegate_.messages.size() >= 3; }));
  ASSERT_EQ(3u, delegate_.messages.size());
  EXPECT_EQ(3, delegate_.messages[2].FindInt("n"));
  EXPECT_TRUE(channel_.is_open());
  EXPECT_EQ(0, delegate_.closed);
}

TEST_F(WinChannelTest, SeveralMessagesInOneReadArriveInOrder) {
  // Written before Start: the first read completes at once. Written after:
  // it completes later. Both take the same path.
  for (bool before_start : {true, false}) {
    SCOPED_TRACE(before_start ? "ready before start" : "arrives later");
    PipeServer server;
    ASSERT_TRUE(server.Create());
    RecordingDelegate delegate;
    WinChannel channel;
    // The three lines end in LF, in CR LF, and in a space before LF; each has to parse all the
    // same.
    const std::string batch = "{\"n\":1}\n{\"n\":2}\r\n{\"n\":3} \n";
    if (before_start) {
      ASSERT_TRUE(server.Write(batch));
    }
    ASSERT_TRUE(channel.Start(server.TakeClient(), &delegate));
    if (!before_start) {
      // The first read starts and waits.
      RunUntilIdle();
      ASSERT_TRUE(server.Write(batch));
    }
    ASSERT_TRUE(RunUntil([&] { return delegate.messages.size() == 3; }));
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(i + 1, delegate.messages[i].FindInt("n"));
    EXPECT_TRUE(channel.is_open());
  }
}

TEST_F(WinChannelTest, DelegateClosingMidBatchStopsDelivery) {
  ASSERT_TRUE(server_.Write("{\"n\":1}\n{\"n\":2}\n{\"n\":3}\n"));
  delegate_.on_message = [&](const base::Value::Dict&) { channel_.Close(); };
  ASSERT_TRUE(StartChannel());
  ASSERT_TRUE(RunUntil([&] { return delegate_.closed > 0; }));
  // Lets any leftover delivery or second close notice come out before the counts are checked.
  RunUntilIdle();
  EXPECT_EQ(1u, delegate_.messages.size());
  EXPECT_EQ(1, delegate_.closed);
  EXPECT_FALSE(channel_.is_open());
  EXPECT_TRUE(server_.ClientGone());
}

TEST_F(WinChannelTest, DelegateMayDestroyTheChannelMidBatch) {
  auto channel = std::make_unique<WinChannel>();
  ASSERT_TRUE(server_.Write("{\"n\":1}\n{\"n\":2}\n"));
  // The channel is destroyed while its own delivery is still on the stack, so after the callback
  // it must not touch its members.
  delegate_.on_message = [&](const base::Value::Dict&) { channel.reset(); };
  ASSERT_TRUE(channel->Start(server_.TakeClient(), &delegate_));
  ASSERT_TRUE(RunUntil([&] { return !channel; }));
  RunUntilIdle();
  EXPECT_EQ(1u, delegate_.messages.size());
  // Destroying an open channel closes it, which tells the delegate.
  EXPECT_EQ(1, delegate_.closed);
}

TEST_F(WinChannelTest, RaisedLimitAppliesToTheRestOfTheSameRead) {
  // As when "ready" arrives: the lines behind it in the same read are
  // already measured against the new limit.
  for (bool raise : {true, false}) {
    SCOPED_TRACE(raise ? "raised" : "kept");
    PipeServer server;
    ASSERT_TRUE(server.Create());
    RecordingDelegate delegate;
    WinChannel channel;
    // The first line is 16 bytes and fits in 50; the second is 100 bytes and passes only if the
    // limit has been raised by the time it is measured.
    ASSERT_TRUE(channel.SetMaxIncomingFrame(50));
    ASSERT_TRUE(
        server.Write("{\"type\":\"ready\"}\n" + ObjectOfSize(100) + "\n"));
    delegate.on_message = [&](const base::Value::Dict& message) {
      // The 100-byte object has no "type", so the hook raises the limit only for the first line.
      if (raise && message.FindString("type")) {
        EXPECT_TRUE(channel.SetMaxIncomingFrame(kMaxFrameBytes));
      }
    };
    ASSERT_TRUE(channel.Start(server.TakeClient(), &delegate));
    if (raise) {
      ASSERT_TRUE(RunUntil([&] { return delegate.messages.size() == 2; }));
      EXPECT_TRUE(channel.is_open());
    } else {
      ASSERT_TRUE(RunUntil([&] { return delegate.closed == 1; }));
      EXPECT_EQ(1u, delegate.messages.size());
    }
  }
}

TEST_F(WinChannelTest, FramingRules) {
  // The first pass gives {"a":1}, one level, and each further pass wraps one more object around
  // it, so 65 passes give 65 levels.
  std::string deep;
  for (int i = 0; i < 65; ++i)
    deep = "{\"a\":" + (deep.empty() ? std::string("1") : deep) + "}";
  std::string deep_enough;
  for (int i = 0; i < 64; ++i)
    deep_enough =
        "{\"a\":" + (deep_enough.empty() ? std::string("1") : deep_enough) +
        "}";

  // Lines delivered before the offending one stay delivered: the empty line case expects 1
  // message, not 2. The limit leaves out the LF, so 16384 bytes plus LF pass. An unfinished line
  // counts too: 16385 bytes close the channel with no LF in sight. The case across reads splits
  // those 16385 bytes into 9000 and 7385, each well under the limit by itself.
  struct Case {
    const char* name;
    // One write each; the next once the channel's reads have taken it.
    std::vector<std::string> writes;
    size_t messages;  // delivered
    bool closes;
  } cases[] = {
      {"empty line", {"{\"n\":1}\n\n{\"n\":2}\n"}, 1, true},
      {"a carriage return alone", {"\r\n"}, 0, true},
      {"an array", {"[1]\n"}, 0, true},
      {"a string", {"\"x\"\n"}, 0, true},
      {"not JSON", {"hello\n"}, 0, true},
      {"a trailing comma", {"{\"a\":1,}\n"}, 0, true},
      {"a comment", {"{\"a\":1}/**/\n"}, 0, true},
      {"two values on a line", {"{\"a\":1}{\"b\":2}\n"}, 0, true},
      {"nested 65 deep", {deep + "\n"}, 0, true},
      {"nested 64 deep", {deep_enough + "\n"}, 1, false},
      {"line at the limit", {ObjectOfSize(kHandshakeLimit) + "\n"}, 1, false},
      {"line over the limit",
       {ObjectOfSize(kHandshakeLimit + 1) + "\n"},
       0,
       true},
      {"partial line over the limit",
       {ObjectOfSize(kHandshakeLimit + 1)},
       0,
       true},
      {"partial line at the limit, then its end",
       {ObjectOfSize(kHandshakeLimit), "\n"},
       1,
       false},
      {"line over the limit across reads",
       {ObjectOfSize(kHandshakeLimit + 1).substr(0, 9000),
        ObjectOfSize(kHandshakeLimit + 1).substr(9000) + "\n"},
       0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PipeServer server;
    ASSERT_TRUE(server.Create());
    RecordingDelegate delegate;
    WinChannel channel;
    ASSERT_TRUE(channel.SetMaxIncomingFrame(kHandshakeLimit));
    ASSERT_TRUE(channel.Start(server.TakeClient(), &delegate));
    for (const std::string& write : c.writes) {
      ASSERT_TRUE(server.Write(write));
      // Waiting here keeps the writes in separate reads. The test for closed is needed because a
      // channel that has closed takes no more bytes, so the unread count might never reach 0.
      ASSERT_TRUE(RunUntil(
          [&] { return delegate.closed > 0 || server.UnreadByClient() == 0; }));
    }
    if (c.closes) {
      ASSERT_TRUE(RunUntil([&] { return delegate.closed > 0; }));
      RunUntilIdle();
    } else {
      // A line behind the case's writes: once it arrives, whatever those
      // writes make has come.
      ASSERT_TRUE(server.Write("{\"last\":true}\n"));
      // One message more than the case expects means the marker line has arrived, or that a wrong
      // extra message has; the check for "last" tells them apart.
      ASSERT_TRUE(RunUntil([&] {
        return delegate.closed > 0 || delegate.messages.size() > c.messages;
      }));
      ASSERT_FALSE(delegate.messages.empty());
      EXPECT_TRUE(delegate.messages.back().FindBool("last"));
      // Removes the marker, so the count below covers the case's own lines alone.
      delegate.messages.pop_back();
    }
    EXPECT_EQ(c.messages, delegate.messages.size());
    EXPECT_EQ(c.closes ? 1 : 0, delegate.closed);
    EXPECT_EQ(!c.closes, channel.is_open());
    if (c.closes) {
      EXPECT_TRUE(server.ClientGone());
    }
  }
}

// A limit has to lie between 1 and kMaxFrameBytes, both included, and cannot go below the size of
// a partial line the channel already holds.
TEST_F(WinChannelTest, SetMaxIncomingFrameRefusals) {
  EXPECT_FALSE(channel_.SetMaxIncomingFrame(0));
  EXPECT_FALSE(channel_.SetMaxIncomingFrame(kMaxFrameBytes + 1));
  EXPECT_TRUE(channel_.SetMaxIncomingFrame(1));
  EXPECT_TRUE(channel_.SetMaxIncomingFrame(kMaxFrameBytes));

  // A complete line and 100 bytes of the next one, in one read.
  ASSERT_TRUE(server_.Write("{\"n\":1}\n" + std::string(100, ' ')));
  ASSERT_TRUE(StartChannel());
  ASSERT_TRUE(RunUntil([&] { return delegate_.messages.size() == 1; }));
  // 99 would make the 100 bytes already held too long, so it is refused; 100 just covers them.
  EXPECT_FALSE(channel_.SetMaxIncomingFrame(99));
  EXPECT_TRUE(channel_.SetMaxIncomingFrame(100));
  // The refused value changed nothing, and the accepted one holds: one
  // byte more of the partial line is over it.
  ASSERT_TRUE(server_.Write(" "));
  ASSERT_TRUE(RunUntil([&] { return delegate_.closed == 1; }));
}

// The limit belongs to the channel object, not to one connection: set to 20 before the first
// Start, it still rejects a 21-byte line on the second pipe.
TEST_F(WinChannelTest, LimitOutlivesClose) {
  ASSERT_TRUE(channel_.SetMaxIncomingFrame(20));
  ASSERT_TRUE(StartChannel());
  channel_.Close();
  EXPECT_EQ(1, delegate_.closed);

  PipeServer second;
  ASSERT_TRUE(second.Create());
  ASSERT_TRUE(channel_.Start(second.TakeClient(), &delegate_));
  ASSERT_TRUE(second.Write(ObjectOfSize(21) + "\n"));
  ASSERT_TRUE(RunUntil([&] { return delegate_.closed == 2; }));
  EXPECT_TRUE(delegate_.messages.empty());
}

TEST_F(WinChannelTest, SendWritesCompactFramesInOrder) {
  ASSERT_TRUE(StartChannel());
  base::Value::Dict hello;
  hello.Set("version", 1);
  hello.Set("type", "hello");
  EXPECT_TRUE(channel_.Send(std::move(hello)));
  EXPECT_TRUE(channel_.Send(Message(2)));
  // "type" precedes "version" although it was set later, because a Dict keeps its keys sorted.
  const std::string expected =
      "{\"type\":\"hello\",\"version\":1}\n{\"n\":2}\n";
  EXPECT_EQ(expected, server_.ReadWhileRunning(expected.size()));
}

TEST(WinChannelSmallPipeTest, LargeFrameThroughASmallBufferIsContinued) {
  base::test::TaskEnvironment task_environment(
      base::test::TaskEnvironment::MainThreadType::IO);
  PipeServer server;
  ASSERT_TRUE(server.Create(/*buffer_bytes=*/4096));
  RecordingDelegate delegate;
  WinChannel channel;
  ASSERT_TRUE(channel.Start(server.TakeClient(), &delegate));

  std::string text(1024 * 1024, 'x');
  // Marks every 4096th byte with a cycling letter, a at 0, b at 4096, and a again at 26 * 4096, so
  // that a lost, repeated or swapped piece changes the content and not just the length.
  for (size_t i = 0; i < text.size(); i += 4096)
    text[i] = static_cast<char>('a' + (i / 4096) % 26);
  base::Value::Dict large;
  large.Set("p", text);
  // Built before Send, which takes the dict by move.
  const std::string large_frame = *WinChannel::BuildFrame(large);
  // The frame is 256 times the buffer size and nobody is reading yet, so true means accepted, not
  // written. The two short frames must wait behind it.
  EXPECT_TRUE(channel.Send(std::move(large)));
  EXPECT_TRUE(channel.Send(Message(2)));
  EXPECT_TRUE(channel.Send(Message(3)));

  const std::string expected = large_frame + "{\"n\":2}\n{\"n\":3}\n";
  const std::string received = server.ReadWhileRunning(expected.size());
  EXPECT_EQ(expected.size(), received.size());
  // Compared as a bool, so a mismatch does not print two strings of a megabyte each.
  EXPECT_TRUE(received == expected);
  EXPECT_TRUE(channel.is_open());
  EXPECT_EQ(0, delegate.closed);
}

// A refused Send is silent whether the channel was never started or is already closed: it returns
// false and the delegate hears of no further close.
TEST_F(WinChannelTest, SendOnAClosedChannelDoesNothing) {
  EXPECT_FALSE(channel_.Send(Message(1)));
  EXPECT_EQ(0, delegate_.closed);

  ASSERT_TRUE(StartChannel());
  channel_.Close();
  EXPECT_EQ(1, delegate_.closed);
  EXPECT_FALSE(channel_.Send(Message(2)));
  EXPECT_EQ(1, delegate_.closed);
  std::string received;
  server_.ReadAvailable(&received);
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(server_.ClientGone());
}

TEST(WinChannelBacklogTest, BacklogOver32MiBCloses) {
  base::test::TaskEnvironment task_environment(
      base::test::TaskEnvironment::MainThreadType::IO);
  PipeServer server;
  ASSERT_TRUE(server.Create(/*buffer_bytes=*/4096));
  RecordingDelegate delegate;
  WinChannel channel;
  ASSERT_TRUE(channel.Start(server.TakeClient(), &delegate));

  // Nobody reads, and the main sequence does not run between the sends, so
  // nothing counts as written: four frames of 8 MiB each fill the backlog
  // exactly, and the smallest frame more overflows it.
  const std::string text(kMaxFrameBytes - 1 - 8, 'x');
  // The text is 9 bytes short of kMaxFrameBytes: 8 for the {"p":""} around it and 1 for the LF,
  // which the backlog counts.
  for (int i = 0; i < 4; ++i) {
    base::Value::Dict frame;
    frame.Set("p", text);
    ASSERT_EQ(kMaxFrameBytes, WinChannel::BuildFrame(frame)->size());
    EXPECT_TRUE(channel.Send(std::move(frame))) << i;
  }
  EXPECT_EQ(0, delegate.closed);
  // An empty dict makes {} and LF, 3 bytes past a full backlog. The close happens inside Send, so
  // the delegate knows before Send returns.
  EXPECT_FALSE(channel.Send(base::Value::Dict()));
  EXPECT_EQ(1, delegate.closed);
  EXPECT_FALSE(channel.is_open());
}

TEST_F(WinChannelTest, BuildFrameLimits) {
  // With the 8 bytes around it the JSON is exactly kMaxFrameBytes long. The limit leaves out the
  // LF, hence a frame one byte longer than the limit.
  const std::string frame_text(kMaxFrameBytes - 8, 'x');
  base::Value::Dict at_limit;
  at_limit.Set("p", frame_text);
  std::optional<std::string> frame = WinChannel::BuildFrame(at_limit);
  ASSERT_TRUE(frame);
  EXPECT_EQ(kMaxFrameBytes + 1, frame->size());
  EXPECT_EQ('\n', frame->back());

  base::Value::Dict over_limit;
  over_limit.Set("p", frame_text + "x");
  EXPECT_FALSE(WinChannel::BuildFrame(over_limit));

  auto nested = [](int depth) {
    base::Value::Dict dict;
    // Starts at 1 because the empty dict is already one level: nested(3) is {"a":{"a":{}}}. The
    // bound, 64 accepted and 65 refused, matches the one for incoming lines.
    for (int i = 1; i < depth; ++i) {
      base::Value::Dict outer;
      outer.Set("a", std::move(dict));
      dict = std::move(outer);
    }
    return dict;
  };
  EXPECT_TRUE(WinChannel::BuildFrame(nested(64)));
  EXPECT_FALSE(WinChannel::BuildFrame(nested(65)));

  // A message that cannot be framed closes the channel.
  ASSERT_TRUE(StartChannel());
  EXPECT_FALSE(channel_.Send(std::move(over_limit)));
  EXPECT_EQ(1, delegate_.closed);
  EXPECT_TRUE(server_.ClientGone());
}

// Start refuses an invalid handle, a null delegate, and a channel that is already open. It owns
// the handle in each case, so ClientGone turns true only if the refused handle was closed.
TEST_F(WinChannelTest, StartRefusalsCloseTheHandlePassedIn) {
  EXPECT_FALSE(channel_.Start(base::win::ScopedHandle(), &delegate_));

  PipeServer other;
  ASSERT_TRUE(other.Create());
  EXPECT_FALSE(channel_.Start(other.TakeClient(), nullptr));
  EXPECT_TRUE(other.ClientGone());

  ASSERT_TRUE(StartChannel());
  PipeServer third;
  ASSERT_TRUE(third.Create());
  EXPECT_FALSE(channel_.Start(third.TakeClient(), &delegate_));
  EXPECT_TRUE(third.ClientGone());

  // The open channel goes on untouched.
  EXPECT_TRUE(channel_.is_open());
  EXPECT_EQ(0, delegate_.closed);
  // Proves that the channel still reads its first pipe after turning down the third server's.
  ASSERT_TRUE(server_.Write("{\"n\":1}\n"));
  ASSERT_TRUE(RunUntil([&] { return delegate_.messages.size() == 1; }));
}

TEST_F(WinChannelTest, PeerClosingClosesTheChannelOnce) {
  ASSERT_TRUE(StartChannel());
  ASSERT_TRUE(server_.Write("{\"n\":1}\n"));
  ASSERT_TRUE(RunUntil([&] { return delegate_.messages.size() == 1; }));
  server_.Close();
  ASSERT_TRUE(RunUntil([&] { return delegate_.closed == 1; }));
  // A further run would bring out a second close notice, if there were one.
  RunUntilIdle();
  EXPECT_EQ(1, delegate_.closed);
  EXPECT_FALSE(channel_.is_open());
}

TEST(WinChannelRestartTest, CloseWithIoInFlightThenStartAgain) {
  base::test::TaskEnvironment task_environment(
      base::test::TaskEnvironment::MainThreadType::IO);
  PipeServer server;
  ASSERT_TRUE(server.Create(/*buffer_bytes=*/4096));
  RecordingDelegate delegate;
  WinChannel channel;
  ASSERT_TRUE(channel.Start(server.TakeClient(), &delegate));
  RunUntilIdle();  // The read is in flight.
  base::Value::Dict large;
  // 256 KiB cannot fit a 4096-byte buffer that nobody empties, so the write is sure to be
  // unfinished when Close comes.
  large.Set("p", std::string(256 * 1024, 'x'));
  EXPECT_TRUE(channel.Send(std::move(large)));  // So is this write.
  channel.Close();
  EXPECT_EQ(1, delegate.closed);
  EXPECT_FALSE(channel.is_open());
  // Lets the completions of the abandoned read and write come in; they must not report a second
  // close.
  RunUntilIdle();
  EXPECT_EQ(1, delegate.closed);

  PipeServer next;
  ASSERT_TRUE(next.Create());
  ASSERT_TRUE(channel.Start(next.TakeClient(), &delegate));
  ASSERT_TRUE(next.Write("{\"n\":1}\n"));
  ASSERT_TRUE(RunUntil([&] { return delegate.messages.size() == 1; }));
  EXPECT_TRUE(channel.Send(Message(2)));
  // The 8 bytes are the new message alone: nothing of the large frame left over from the first
  // pipe may appear on this one.
  EXPECT_EQ("{\"n\":2}\n", next.ReadWhileRunning(8));
}

TEST(OpenBrowserPipeTest, ReportsTheWindowsError) {
  DWORD error = 0;
  // No server has created this name, so there is nothing to open.
  EXPECT_FALSE(OpenBrowserPipe(RandomPipeName(), &error).IsValid());
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), error);

  // The only instance is taken: the pipe is busy.
  PipeServer server;
  ASSERT_TRUE(server.Create());
  EXPECT_FALSE(OpenBrowserPipe(server.name(), &error).IsValid());
  EXPECT_EQ(static_cast<DWORD>(ERROR_PIPE_BUSY), error);
}

TEST(OpenBrowserPipeTest, BusyBrowserOpensOnceAnInstanceIsFree) {
  ScopedTestDirectory root;
  ASSERT_TRUE(root.Create());
  std::unique_ptr<StandinBrowser> browser = StandinBrowser::Launch(
      root.path(), {L"--busy-ms=300", L"--timeout-ms=20000"});
  ASSERT_TRUE(browser);
  ASSERT_TRUE(IsValidPipeName(base::UTF8ToUTF16(browser->endpoint())));

  DWORD error = 0;
  EXPECT_FALSE(OpenBrowserPipe(browser->endpoint(), &error).IsValid());
  EXPECT_EQ(static_cast<DWORD>(ERROR_PIPE_BUSY), error);

  // Retried the way the bridge does, every 25 ms.
  base::win::ScopedHandle pipe;
  const base::TimeTicks give_up = base::TimeTicks::Now() + kWaitLimit;
  // Only a busy pipe is worth another try; any other error ends the loop at once and is printed by
  // the check below. The first value of `error` comes from the failed open above.
  while (!pipe.IsValid() && error == ERROR_PIPE_BUSY &&
         base::TimeTicks::Now() < give_up) {
    ::Sleep(25);
    pipe = OpenBrowserPipe(browser->endpoint(), &error);
  }
  EXPECT_TRUE(pipe.IsValid()) << error;
}

}  // namespace
}  // namespace kestrel_mcp
