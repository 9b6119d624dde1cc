#include "didive/browser/kestrel_mcp/kestrel_mcp_stdio_transport_win.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/task/single_thread_task_runner.h"
#include "base/test/task_environment.h"
#include "base/time/time.h"
#include "base/values.h"
#include "base/win/scoped_handle.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_companion_server.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_fake_browser_bridge.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

using testing::ElementsAre;

// Longest a test waits for the transport before it gives up.
constexpr base::TimeDelta kTimeout = base::Seconds(10);

struct Pipe {
  base::win::ScopedHandle read;
  base::win::ScopedHandle write;
};

Pipe MakePipe(DWORD buffer_size) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  EXPECT_TRUE(::CreatePipe(&read, &write, nullptr, buffer_size));
  return Pipe{base::win::ScopedHandle(read), base::win::ScopedHandle(write)};
}

// A message-mode pipe: every write reaches the reader as one message, so
// the reader sees the size of each write.
Pipe MakeMessagePipe() {
  static int counter = 0;
  const std::wstring name = L"\\\\.\\pipe\\kestrel-mcp-stdio-test-" +
                            std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(++counter);
  HANDLE server =
      ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                         PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                         1, 0, 1 << 20, 0, nullptr);
  EXPECT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE client = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(client, INVALID_HANDLE_VALUE);
  return Pipe{base::win::ScopedHandle(server), base::win::ScopedHandle(client)};
}

// Points the process's standard input and output at `input` and `output`
// for its own lifetime.
class ScopedStdHandles {
 public:
  ScopedStdHandles(HANDLE input, HANDLE output)
      : old_input_(::GetStdHandle(STD_INPUT_HANDLE)),
        old_output_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
    ::SetStdHandle(STD_INPUT_HANDLE, input);
    ::SetStdHandle(STD_OUTPUT_HANDLE, output);
  }
  ScopedStdHandles(const ScopedStdHandles&) = delete;
  ScopedStdHandles& operator=(const ScopedStdHandles&) = delete;
  ~ScopedStdHandles() {
    ::SetStdHandle(STD_INPUT_HANDLE, old_input_);
    ::SetStdHandle(STD_OUTPUT_HANDLE, old_output_);
  }

 private:
  HANDLE old_input_;
  HANDLE old_output_;
};

// Reads a pipe on a thread of its own until it breaks, keeping the bytes
// and the size of every read.
class PipeDrainer {
 public:
  // Runs on the drainer's thread after every read, with the bytes read so
  // far.
  using OnRead = std::function<void(size_t total)>;

  explicit PipeDrainer(HANDLE pipe, OnRead on_read = nullptr)
      : on_read_(std::move(on_read)), thread_([this, pipe] { Run(pipe); }) {}
  // Also runs `callback` on the drainer's thread once `bytes` have arrived.
  PipeDrainer(HANDLE pipe, size_t bytes, base::RepeatingClosure callback)
      : PipeDrainer(pipe,
                    [bytes, callback, done = false](size_t total) mutable {
                      if (!done && total >= bytes) {
                        done = true;
                        callback.Run();
                      }
                    }) {}
  ~PipeDrainer() { Join(); }

  void Join() {
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  const std::string& data() const { return data_; }
  const std::vector<size_t>& reads() const { return reads_; }

 private:
  void Run(HANDLE pipe) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
      DWORD read = 0;
      if (!::ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()),
                      &read, nullptr) ||
          read == 0) {
        return;
      }
      reads_.push_back(read);
      data_.append(buffer.data(), read);
      if (on_read_) {
        on_read_(data_.size());
      }
    }
  }

  OnRead on_read_;
  std::string data_;
  std::vector<size_t> reads_;
  std::thread thread_;
};

// Something another thread reports, which the main thread waits for while
// it runs its tasks (the write completions among them).
class MainLoopWaiter {
 public:
  MainLoopWaiter()
      : main_runner_(base::SingleThreadTaskRunner::GetCurrentDefault()) {}

  // Reports the event; callable on any thread, also before Wait.
  base::RepeatingClosure Signaller() {
    return base::BindRepeating(
        [](std::atomic<bool>* signaled, base::RepeatingClosure quit) {
          signaled->store(true);
          quit.Run();
        },
        &signaled_, run_loop_.QuitClosure());
  }
  // Runs the main loop until the event, or the time runs out; true on the
  // event.
  bool Wait() {
    main_runner_->PostDelayedTask(FROM_HERE, run_loop_.QuitClosure(), kTimeout);
    run_loop_.Run();
    return signaled_.load();
  }

 private:
  const scoped_refptr<base::SingleThreadTaskRunner> main_runner_;
  std::atomic<bool> signaled_{false};
  base::RunLoop run_loop_;
};

void WriteAll(HANDLE pipe, const std::string& data) {
  size_t offset = 0;
  while (offset < data.size()) {
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(pipe, data.data() + offset,
                            static_cast<DWORD>(data.size() - offset), &written,
                            nullptr));
    offset += written;
  }
}

// Echoes every line as {"line": ...} and quits the loop once it has seen
// `quit_after_lines` lines or the close.
class EchoDelegate : public StdioTransportDelegate {
 public:
  void OnLine(std::string line) override {
    base::Value::Dict reply;
    reply.Set("line", line);
    lines.push_back(std::move(line));
    transport->Send(reply, kRelayMarkNone);
    if (lines.size() == quit_after_lines && quit) {
      quit.Run();
    }
  }
  void OnTransportClosed() override {
    ++closes;
    if (quit) {
      quit.Run();
    }
  }

  StdioTransport* transport = nullptr;
  std::vector<std::string> lines;
  size_t quit_after_lines = 0;
  int closes = 0;
  base::RepeatingClosure quit;
};

class StdioTransportWinTest : public testing::Test {
 protected:
  // Runs the loop until `delegate` quits it, or the time runs out.
  void RunFor(EchoDelegate* delegate) {
    base::RunLoop run_loop;
    delegate->quit = run_loop.QuitClosure();
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
        FROM_HERE, run_loop.QuitClosure(), kTimeout);
    run_loop.Run();
    delegate->quit.Reset();
  }

  base::test::TaskEnvironment task_environment_{
      base::test::TaskEnvironment::MainThreadType::IO};
};

TEST_F(StdioTransportWinTest, LinesInAndFramesOut) {
  Pipe input = MakePipe(0);
  Pipe output = MakePipe(0);
  ScopedStdHandles std_handles(input.read.Get(), output.write.Get());
  EchoDelegate delegate;
  StdioTransport transport;
  delegate.transport = &transport;
  ASSERT_TRUE(transport.Start(&delegate));
  // The transport works on its own duplicates.
  input.read.Close();
  output.write.Close();
  const std::string expected =
      "{\"line\":\"first\"}\n{\"line\":\"second\"}\n{\"line\":\"\"}\n";
  MainLoopWaiter answers_out;
  PipeDrainer drainer(output.read.Get(), expected.size(),
                      answers_out.Signaller());

  delegate.quit_after_lines = 3;
  WriteAll(input.write.Get(), "first\r\nsec");
  WriteAll(input.write.Get(), "ond\n\nnot a whole line");
  RunFor(&delegate);
  EXPECT_THAT(delegate.lines, ElementsAre("first", "second", ""));
  EXPECT_EQ(delegate.closes, 0);

  // The client closes its end once the answers are out (the loop runs the
  // write completions meanwhile): the transport closes, and the partial
  // line is never handed on.
  ASSERT_TRUE(answers_out.Wait());
  input.write.Close();
  RunFor(&delegate);
  EXPECT_EQ(delegate.closes, 1);
  EXPECT_TRUE(transport.is_closed());
  EXPECT_EQ(delegate.lines.size(), 3u);
  drainer.Join();
  EXPECT_EQ(drainer.data(), expected);
}

TEST_F(StdioTransportWinTest, WritesInPiecesOf16K) {
  Pipe input = MakePipe(0);
  Pipe output = MakeMessagePipe();
  ScopedStdHandles std_handles(input.read.Get(), output.write.Get());
  EchoDelegate delegate;
  StdioTransport transport;
  delegate.transport = &transport;
  ASSERT_TRUE(transport.Start(&delegate));
  output.write.Close();
  MainLoopWaiter frames_out;
  PipeDrainer drainer(output.read.Get(), 20008, frames_out.Signaller());

  // {"p":"..."} and the line feed: 20,000 bytes.
  base::Value::Dict message;
  message.Set("p", std::string(20000 - 9, 'x'));
  ASSERT_TRUE(transport.Send(message, kRelayMarkNone));
  base::Value::Dict small;
  small.Set("n", 1);
  ASSERT_TRUE(transport.Send(small, kRelayMarkNone));

  // The input end closes after the frames are out; the loop runs the write
  // completions meanwhile.
  ASSERT_TRUE(frames_out.Wait());
  input.write.Close();
  RunFor(&delegate);
  EXPECT_EQ(delegate.closes, 1);
  drainer.Join();
  EXPECT_THAT(drainer.reads(), ElementsAre(16384u, 3616u, 8u));
  EXPECT_EQ(drainer.data().size(), 20008u);
  EXPECT_EQ(drainer.data().substr(19990), "xxxxxxx\"}\n{\"n\":1}\n");
}

// Frames queued together all go out while the main thread has nothing else
// to wake it: only the last write's completion may wait for a later wake.
TEST_F(StdioTransportWinTest, FramesQueuedTogetherAllGoOut) {
  Pipe input = MakePipe(0);
  Pipe output = MakePipe(0);
  ScopedStdHandles std_handles(input.read.Get(), output.write.Get());
  EchoDelegate delegate;
  StdioTransport transport;
  delegate.transport = &transport;
  ASSERT_TRUE(transport.Start(&delegate));
  output.write.Close();

  std::string expected;
  for (int round = 0; round < 3; ++round) {
    for (int n = 0; n < 4; ++n) {
      expected += "{\"n\":" + std::to_string(n) + "}\n";
    }
  }
  // Three bursts of four, each {"n":0} to {"n":3}, eight bytes a frame.
  // The later ones are sent as the first frame of the one before comes out,
  // so while its other writes are in flight.
  constexpr size_t kFrameBytes = 8;
  scoped_refptr<base::SingleThreadTaskRunner> main_runner =
      base::SingleThreadTaskRunner::GetCurrentDefault();
  base::RepeatingClosure send_burst = base::BindRepeating(
      [](StdioTransport* transport) {
        base::Value::Dict message;
        for (int n = 0; n < 4; ++n) {
          message.Set("n", n);
          transport->Send(message, kRelayMarkNone);
        }
      },
      &transport);
  MainLoopWaiter all_read;
  PipeDrainer drainer(
      output.read.Get(),
      [&, bursts_sent = 1,
       all_read_signal = all_read.Signaller()](size_t total) mutable {
        while (bursts_sent < 3 &&
               total >= (bursts_sent - 1) * 4 * kFrameBytes + kFrameBytes) {
          main_runner->PostTask(FROM_HERE, send_burst);
          ++bursts_sent;
        }
        if (total >= expected.size()) {
          all_read_signal.Run();
        }
      });
  send_burst.Run();
  EXPECT_TRUE(all_read.Wait());

  input.write.Close();
  RunFor(&delegate);
  drainer.Join();
  EXPECT_EQ(drainer.data(), expected);
}

// Forwards to the main runner. After the first post that leaves the main
// thread asleep, it runs `step` on the main thread and waits for it there,
// as if the writer thread were preempted right after that post.
class PausingRunner : public base::SingleThreadTaskRunner {
 public:
  explicit PausingRunner(scoped_refptr<base::SingleThreadTaskRunner> main)
      : main_(std::move(main)) {}

  void set_step(base::OnceClosure step) { step_ = std::move(step); }

  bool PostDelayedTask(const base::Location& from_here,
                       base::OnceClosure task,
                       base::TimeDelta delay) override {
    return main_->PostDelayedTask(from_here, std::move(task), delay);
  }
  bool PostTaskWithoutWake(const base::Location& from_here,
                           base::OnceClosure task) override {
    if (!main_->PostTaskWithoutWake(from_here, std::move(task))) {
      return false;
    }
    if (step_) {
      base::WaitableEvent done;
      main_->PostTask(
          FROM_HERE, base::BindOnce(
                         [](base::OnceClosure step, base::WaitableEvent* done) {
                           std::move(step).Run();
                           done->Signal();
                         },
                         std::move(step_), &done));
      done.Wait();
    }
    return true;
  }
  bool RunsTasksInCurrentSequence() const override {
    return main_->RunsTasksInCurrentSequence();
  }

 private:
  ~PausingRunner() override = default;

  const scoped_refptr<base::SingleThreadTaskRunner> main_;
  base::OnceClosure step_;
};

// The main sequence takes a completion left without a wake and hands over
// the next frame, with one more behind it, before the writer looks whether
// a frame waits: that frame's completion must still wake the main thread.
TEST_F(StdioTransportWinTest, FrameQueuedWhileTheWriterLooksAgainGoesOut) {
  Pipe input = MakePipe(0);
  Pipe output = MakePipe(0);
  ScopedStdHandles std_handles(input.read.Get(), output.write.Get());
  EchoDelegate delegate;
  auto runner = base::MakeRefCounted<PausingRunner>(
      base::SingleThreadTaskRunner::GetCurrentDefault());
  StdioTransport transport(base::BindRepeating(
      [](scoped_refptr<PausingRunner> runner,
         base::WeakPtr<StdioTransport> transport,
         scoped_refptr<base::SingleThreadTaskRunner>)
          -> std::unique_ptr<StdioIo> {
        return std::make_unique<StdioIoThreads>(std::move(transport),
                                                std::move(runner));
      },
      runner));
  delegate.transport = &transport;
  runner->set_step(base::BindOnce(
      [](StdioTransport* transport) {
        base::Value::Dict message;
        for (int n = 1; n <= 2; ++n) {
          message.Set("n", n);
          transport->Send(message, kRelayMarkNone);
        }
      },
      &transport));
  ASSERT_TRUE(transport.Start(&delegate));
  output.write.Close();

  const std::string expected = "{\"n\":0}\n{\"n\":1}\n{\"n\":2}\n";
  MainLoopWaiter all_read;
  PipeDrainer drainer(output.read.Get(), expected.size(), all_read.Signaller());
  base::Value::Dict first;
  first.Set("n", 0);
  ASSERT_TRUE(transport.Send(first, kRelayMarkNone));
  EXPECT_TRUE(all_read.Wait());

  input.write.Close();
  RunFor(&delegate);
  drainer.Join();
  EXPECT_EQ(drainer.data(), expected);
}

TEST_F(StdioTransportWinTest, ClientThatStopsReading) {
  Pipe input = MakePipe(0);
  Pipe output = MakePipe(4096);
  ScopedStdHandles std_handles(input.read.Get(), output.write.Get());
  EchoDelegate delegate;
  StdioTransport transport;
  delegate.transport = &transport;
  ASSERT_TRUE(transport.Start(&delegate));

  // Frames of exactly 1 MiB: 32 fit the queue, the 33rd closes it, and the
  // writer blocked on the full pipe is woken and joined.
  base::Value::Dict message;
  message.Set("p", std::string((1 << 20) - 9, 'x'));
  int accepted = 0;
  while (transport.Send(message, kRelayMarkNone)) {
    ++accepted;
    ASSERT_LE(accepted, 32);
  }
  EXPECT_EQ(accepted, 32);
  EXPECT_EQ(delegate.closes, 1);
  EXPECT_TRUE(transport.is_closed());
}

// The reader's reads, watched: the second one signals `g_second_read`.
std::atomic<int> g_reads{0};
base::WaitableEvent* g_second_read = nullptr;

BOOL WINAPI WatchedReadFile(HANDLE file,
                            LPVOID buffer,
                            DWORD bytes_to_read,
                            LPDWORD bytes_read,
                            LPOVERLAPPED overlapped) {
  if (++g_reads == 2 && g_second_read) {
    g_second_read->Signal();
  }
  return ::ReadFile(file, buffer, bytes_to_read, bytes_read, overlapped);
}

TEST_F(StdioTransportWinTest, CloseWakesTheBlockedReader) {
  Pipe input = MakePipe(0);
  Pipe output = MakePipe(0);
  ScopedStdHandles std_handles(input.read.Get(), output.write.Get());
  EchoDelegate delegate;
  // Signaled as the reader begins its second read, the one after "one".
  base::WaitableEvent second_read;
  g_reads = 0;
  g_second_read = &second_read;
  StdioTransport transport(base::BindRepeating(
      [](base::WeakPtr<StdioTransport> transport,
         scoped_refptr<base::SingleThreadTaskRunner> main_runner)
          -> std::unique_ptr<StdioIo> {
        return std::make_unique<StdioIoThreads>(
            std::move(transport), std::move(main_runner), &WatchedReadFile);
      }));
  delegate.transport = &transport;
  ASSERT_TRUE(transport.Start(&delegate));
  delegate.quit_after_lines = 1;
  WriteAll(input.write.Get(), "one\n");
  RunFor(&delegate);
  ASSERT_EQ(delegate.lines.size(), 1u);
  // The reader now waits in a read that no input will end.
  ASSERT_TRUE(second_read.TimedWait(kTimeout));
  const base::TimeTicks start = base::TimeTicks::Now();
  transport.Close();
  EXPECT_LT(base::TimeTicks::Now() - start, base::Seconds(5));
  EXPECT_EQ(delegate.closes, 1);
  EXPECT_EQ(g_reads.load(), 2);
  g_second_read = nullptr;
}

TEST_F(StdioTransportWinTest, StartNeedsTwoPipes) {
  wchar_t directory[MAX_PATH];
  ASSERT_NE(::GetTempPathW(MAX_PATH, directory), 0u);
  const std::wstring path = std::wstring(directory) + L"kestrel-stdio-test-" +
                            std::to_wstring(::GetCurrentProcessId()) + L".txt";
  base::win::ScopedHandle file(::CreateFileW(
      path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  ASSERT_TRUE(file.IsValid());
  Pipe pipe = MakePipe(0);

  const struct {
    const char* name;
    HANDLE input;
    HANDLE output;
  } kCases[] = {
      {"input from a file", file.Get(), pipe.write.Get()},
      {"output to a file", pipe.read.Get(), file.Get()},
      {"no input", nullptr, pipe.write.Get()},
      {"invalid output", pipe.read.Get(), INVALID_HANDLE_VALUE},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedStdHandles std_handles(c.input, c.output);
    EchoDelegate delegate;
    StdioTransport transport;
    EXPECT_FALSE(transport.Start(&delegate));
    EXPECT_TRUE(transport.is_closed());
    EXPECT_EQ(delegate.closes, 0);
  }
}

// The server over the real standard handles, as kestrel-mcp runs it.
TEST_F(StdioTransportWinTest, ServerOverStdioPipes) {
  Pipe input = MakePipe(0);
  Pipe output = MakePipe(0);
  ScopedStdHandles std_handles(input.read.Get(), output.write.Get());
  StdioTransport transport;
  FakeBrowserBridge bridge;
  base::RunLoop run_loop;
  CompanionServer server(&transport, &bridge, run_loop.QuitClosure());
  ASSERT_TRUE(server.StartBridge());
  ASSERT_TRUE(transport.Start(&server));
  output.write.Close();
  const std::string expected =
      "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
      "{\"error\":{\"code\":-32000,\"message\":\"Server not "
      "initialized\"},\"id\":\"b\",\"jsonrpc\":\"2.0\"}\n";
  MainLoopWaiter answers_out;
  PipeDrainer drainer(output.read.Get(), expected.size(),
                      answers_out.Signaller());

  WriteAll(input.write.Get(),
           "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\r\n"
           "{\"jsonrpc\":\"2.0\",\"id\":\"b\",\"method\":\"tools/list\"}\n");
  // The client closes its end once both answers are out.
  ASSERT_TRUE(answers_out.Wait());
  input.write.Close();
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE, run_loop.QuitClosure(), kTimeout);
  run_loop.Run();
  EXPECT_TRUE(transport.is_closed());
  EXPECT_EQ(bridge.stop_calls(), 1);
  transport.Close();
  drainer.Join();
  EXPECT_EQ(drainer.data(), expected);
}

}  // namespace
}  // namespace kestrel_mcp
