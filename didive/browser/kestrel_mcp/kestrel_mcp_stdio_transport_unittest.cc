/*
 * Drives StdioTransport on the main sequence with its I/O replaced, so that line splitting, size
 * limits, write order and closing can be checked without pipes or threads. Input goes in as chunks
 * and comes out as lines at a delegate; messages go in through Send and come out as frames at the
 * fake writer, where the next one appears only after the test completes the previous write. The
 * last tests put a CompanionServer in the delegate's place, with a fake bridge behind it, to check
 * what closing the bridge does to answers still in the queue.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_stdio_transport.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/json/json_reader.h"
#include "base/test/task_environment.h"
#include "base/values.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_companion_server.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_fake_browser_bridge.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_fake_stdio_io.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Records what the transport hands on; optionally closes it from inside
// OnLine.
class RecordingDelegate : public StdioTransportDelegate {
 public:
  // The line is stored before the count is compared, so the line that triggers the close is itself
  // recorded.
  void OnLine(std::string line) override {
    lines.push_back(std::move(line));
    if (close_on_line && lines.size() == *close_on_line) {
      transport->Close();
    }
  }
  void OnTransportClosed() override { ++closes; }

  std::vector<std::string> lines;
  int closes = 0;
  // Counts lines from one: 2 closes while the second line is being handled. Unset, the delegate
  // does not close the transport.
  std::optional<size_t> close_on_line;
  // Not owned, and needed only together with `close_on_line`; tests that leave that unset may
  // leave this null.
  StdioTransport* transport = nullptr;
};

// A message whose frame (JSON and line feed) is exactly `frame_bytes` long.
base::Value::Dict MessageOfFrameSize(size_t frame_bytes) {
  // {"p":"..."} and the line feed take 9 bytes around the text.
  base::Value::Dict message;
  // `frame_bytes` must be at least 9, since the subtraction is unsigned and would wrap below that;
  // 9 gives an empty text. The filler needs no JSON escape, so each character adds exactly one
  // byte to the frame.
  message.Set("p", std::string(frame_bytes - 9, 'x'));
  return message;
}

// Members are destroyed in reverse order, so the transport goes first, while the delegate and the
// I/O controller it uses still exist. Keep `transport_` last when adding members.
class StdioTransportTest : public testing::Test {
 protected:
  StdioTransportTest() : transport_(io_.MakeFactory()) {
    delegate_.transport = &transport_;
  }

  // Not part of the constructor, because StartRules needs the transport in its state before any
  // Start.
  void StartTransport() { ASSERT_TRUE(transport_.Start(&delegate_)); }

  base::test::TaskEnvironment task_environment_;
  FakeStdioIoController io_;
  // Outlives the transport, which may still report its close.
  RecordingDelegate delegate_;
  StdioTransport transport_;
};

TEST_F(StdioTransportTest, StartRules) {
  EXPECT_TRUE(transport_.is_closed());
  EXPECT_FALSE(transport_.Send(base::Value::Dict(), 0));
  EXPECT_FALSE(transport_.Start(nullptr));
  // A null delegate is refused before the I/O is started.
  EXPECT_EQ(io_.starts(), 0);

  io_.set_start_result(false);
  EXPECT_FALSE(transport_.Start(&delegate_));
  EXPECT_TRUE(transport_.is_closed());
  // A failed start must be undone: the I/O is stopped and the weak pointer it was given is
  // invalidated, so a task posted by a half-started reader cannot reach the transport. The
  // transport can then be started again.
  EXPECT_EQ(io_.stops(), 1);
  EXPECT_FALSE(io_.transport_reachable());

  io_.set_start_result(true);
  EXPECT_TRUE(transport_.Start(&delegate_));
  EXPECT_FALSE(transport_.is_closed());
  EXPECT_FALSE(transport_.Start(&delegate_));
  // The failed and the successful start count; the call on the open transport is turned away
  // before it reaches the I/O.
  EXPECT_EQ(io_.starts(), 2);
  // The failed start was reported by its return value alone, without OnTransportClosed.
  EXPECT_EQ(delegate_.closes, 0);
}

TEST_F(StdioTransportTest, SplitsLines) {
  StartTransport();
  // Only one carriage return is taken off, and only directly before the line feed: "two\r\r\n"
  // gives "two\r", while "\n" and "\r\n" both give an empty line. "thr" stays buffered for the
  // next chunk.
  io_.DeliverChunk("one\r\ntwo\r\r\n\n\r\nthr");
  EXPECT_THAT(delegate_.lines, ElementsAre("one", "two\r", "", ""));
  // Acknowledgements go by chunk, not by line: four lines came from this one.
  EXPECT_EQ(io_.acknowledgements(), 1);
  // This chunk completes no line but must still be acknowledged, as the real reader waits for that
  // before it reads again.
  io_.DeliverChunk("ee");
  io_.DeliverChunk("\nfour\rfive\n");
  EXPECT_THAT(delegate_.lines,
              ElementsAre("one", "two\r", "", "", "three", "four\rfive"));
  EXPECT_EQ(io_.acknowledgements(), 3);
  // A partial last line is never handed on; the end of input closes.
  io_.DeliverChunk("{\"jsonrpc\":\"2.0\"");
  io_.DeliverChunk("");
  EXPECT_EQ(delegate_.lines.size(), 6u);
  EXPECT_EQ(delegate_.closes, 1);
  EXPECT_TRUE(transport_.is_closed());
  EXPECT_EQ(io_.stops(), 1);
  // The partial line's chunk is the fourth. The empty chunk gets no acknowledgement; the real
  // reader has already left its loop after posting it.
  EXPECT_EQ(io_.acknowledgements(), 4);
  EXPECT_FALSE(io_.transport_reachable());
}

TEST_F(StdioTransportTest, LineLimit) {
  // The limit applies to the bytes before the line feed, and a carriage return counts although it
  // is later removed. So the limit less one plus "\r" passes, while the full limit plus "\r" is
  // one byte too long.
  const struct {
    const char* name;
    std::string input;
    // The length of the line handed on, or none when the transport closes.
    std::optional<size_t> line_length;
  } kCases[] = {
      {"exactly the limit", std::string(kMaxLineBytes, 'a') + "\n",
       kMaxLineBytes},
      {"one more", std::string(kMaxLineBytes + 1, 'a') + "\n", std::nullopt},
      {"limit with its carriage return",
       std::string(kMaxLineBytes - 1, 'a') + "\r\n", kMaxLineBytes - 1},
      {"carriage return counted", std::string(kMaxLineBytes, 'a') + "\r\n",
       std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Fresh objects for each case, so that a close or a line from one case does not show in the
    // counts of the next.
    FakeStdioIoController io;
    RecordingDelegate delegate;
    StdioTransport transport(io.MakeFactory());
    ASSERT_TRUE(transport.Start(&delegate));
    // Through the reader's chunk size, as the pipe would deliver it.
    for (size_t offset = 0; offset < c.input.size() && !transport.is_closed();
         offset += kStdioReadBytes) {
      io.DeliverChunk(c.input.substr(offset, kStdioReadBytes));
    }
    if (c.line_length) {
      ASSERT_EQ(delegate.lines.size(), 1u);
      EXPECT_EQ(delegate.lines[0].size(), *c.line_length);
      EXPECT_EQ(delegate.closes, 0);
    } else {
      EXPECT_THAT(delegate.lines, IsEmpty());
      EXPECT_EQ(delegate.closes, 1);
    }
  }
}

TEST_F(StdioTransportTest, UnterminatedRemainderLimit) {
  StartTransport();
  // The finished line "ok" does not count towards the limit; the rest alone is exactly
  // kMaxLineBytes and may still wait for its line feed.
  io_.DeliverChunk("ok\n" + std::string(kMaxLineBytes, 'a'));
  EXPECT_THAT(delegate_.lines, ElementsAre("ok"));
  EXPECT_EQ(delegate_.closes, 0);
  // One byte more closes at once, without waiting for a line feed, which bounds what an endless
  // line can make the transport buffer.
  io_.DeliverChunk("b");
  EXPECT_EQ(delegate_.closes, 1);
  EXPECT_EQ(delegate_.lines.size(), 1u);
}

TEST_F(StdioTransportTest, LinesAfterACloseInsideOnLineAreDropped) {
  StartTransport();
  delegate_.close_on_line = 2;
  // The delegate closes during "b", so the splitting loop has to notice the close after each
  // callback; otherwise "c" would still be handed on.
  io_.DeliverChunk("a\nb\nc\n");
  EXPECT_THAT(delegate_.lines, ElementsAre("a", "b"));
  EXPECT_EQ(delegate_.closes, 1);
  // The chunk was not consumed to its end by an open transport, so no further read is asked for.
  EXPECT_EQ(io_.acknowledgements(), 0);
  io_.DeliverChunk("d\n");
  EXPECT_EQ(delegate_.lines.size(), 2u);
  transport_.Close();
  EXPECT_EQ(delegate_.closes, 1);
}

TEST_F(StdioTransportTest, BuildFrame) {
  std::optional<base::Value> message = base::JSONReader::Read(
      R"({"z":1,"a":{"y":[1,2.5,"s"],"b":null},"id":9007199254740991.0,)"
      R"("m":-0.0,"t":"line\nfeed"})");
  ASSERT_TRUE(message);
  // Keys come out sorted at each level, whole-number doubles are written as integers, and negative
  // zero becomes 0. The line feed inside the text stays escaped, so the only raw one is the
  // frame's end.
  EXPECT_EQ(StdioTransport::BuildFrame(message->GetDict()),
            R"({"a":{"b":null,"y":[1,2.5,"s"]},"id":9007199254740991,"m":0,)"
            R"("t":"line\nfeed","z":1})"
            "\n");

  // kMaxFrameBytes limits the JSON alone. With the line feed the longest frame is therefore one
  // byte longer, and the next size up gives none.
  EXPECT_EQ(StdioTransport::BuildFrame(MessageOfFrameSize(kMaxFrameBytes + 1))
                ->size(),
            kMaxFrameBytes + 1);
  EXPECT_FALSE(
      StdioTransport::BuildFrame(MessageOfFrameSize(kMaxFrameBytes + 2)));

  base::Value::Dict deep;
  // Each pass wraps the previous dictionary in another, so 64 passes around the empty one make 65
  // nested levels, which is too deep to be written.
  for (int i = 0; i < 64; ++i) {
    base::Value::Dict outer;
    outer.Set("d", std::move(deep));
    deep = std::move(outer);
  }
  EXPECT_FALSE(StdioTransport::BuildFrame(deep));
}

TEST_F(StdioTransportTest, OneFrameInFlight) {
  StartTransport();
  base::Value::Dict a;
  a.Set("n", 1);
  base::Value::Dict b;
  b.Set("n", 2);
  EXPECT_TRUE(transport_.Send(a, 0));
  EXPECT_TRUE(transport_.Send(b, 1));
  EXPECT_TRUE(transport_.Send(a, 0));
  // Three frames are queued but only the head is with the writer; the others wait for its
  // completion.
  EXPECT_THAT(io_.frames(), ElementsAre("{\"n\":1}\n"));
  io_.CompleteWrite(true);
  EXPECT_THAT(io_.frames(), ElementsAre("{\"n\":1}\n", "{\"n\":2}\n"));
  io_.CompleteWrite(true);
  io_.CompleteWrite(true);
  EXPECT_EQ(io_.frames().size(), 3u);
  EXPECT_FALSE(io_.write_pending());
  // With the queue empty again, a new frame goes to the writer within Send.
  EXPECT_TRUE(transport_.Send(b, 0));
  EXPECT_EQ(io_.frames().size(), 4u);
  // A failed write closes.
  io_.CompleteWrite(false);
  EXPECT_EQ(delegate_.closes, 1);
  EXPECT_FALSE(transport_.Send(a, 0));
}

// Logs what the transport asks of its I/O, in order.
class LoggingStdioIo : public StdioIo {
 public:
  explicit LoggingStdioIo(std::vector<std::string>* log) : log_(log) {}
  bool Start() override { return true; }
  void AcknowledgeChunk() override {}
  void PostFrame(std::string frame) override {
    log_->push_back("frame " + frame);
  }
  void NoteFrameWaiting() override { log_->push_back("waiting"); }
  void Stop() override {}

 private:
  std::vector<std::string>* const log_;
};

// The writer hears of every frame that waits behind the one it writes,
// also when the next head still has frames behind it, so that it never
// leaves the completion of such a write for a later wake.
TEST(StdioTransportWaitingTest, TellsTheWriterOfFramesWaitingBehind) {
  base::test::TaskEnvironment task_environment;
  std::vector<std::string> log;
  // Outlives the transport, which reports its close.
  RecordingDelegate delegate;
  StdioTransport transport(base::BindRepeating(
      [](std::vector<std::string>* log, base::WeakPtr<StdioTransport>,
         scoped_refptr<base::SingleThreadTaskRunner>)
          -> std::unique_ptr<StdioIo> {
        return std::make_unique<LoggingStdioIo>(log);
      },
      &log));
  delegate.transport = &transport;
  ASSERT_TRUE(transport.Start(&delegate));
  base::Value::Dict message;
  for (int n = 1; n <= 3; ++n) {
    message.Set("n", n);
    ASSERT_TRUE(transport.Send(message, kRelayMarkNone));
  }
  // Each frame, such as {"n":1} and its line feed, is 8 bytes long, which is the length the writer
  // has to report back.
  transport.OnWriteDone(true, 8);
  transport.OnWriteDone(true, 8);
  transport.OnWriteDone(true, 8);
  message.Set("n", 4);
  ASSERT_TRUE(transport.Send(message, kRelayMarkNone));
  // The first two notes come from sending 2 and 3 behind frame 1. The third comes when 2 becomes
  // the head with 3 behind it, and precedes the frame so that it stands before the writer can
  // finish. Frames 3 and 4 have nothing behind them and bring no note.
  EXPECT_THAT(log, ElementsAre("frame {\"n\":1}\n", "waiting", "waiting",
                               "waiting", "frame {\"n\":2}\n",
                               "frame {\"n\":3}\n", "frame {\"n\":4}\n"));
}

TEST_F(StdioTransportTest, OversizedFrameIsRefusedAndTheTransportStaysOpen) {
  StartTransport();
  EXPECT_FALSE(transport_.Send(MessageOfFrameSize(kMaxFrameBytes + 2), 0));
  EXPECT_FALSE(transport_.is_closed());
  // The largest permitted frame still goes through, so the refusal left neither the queue nor the
  // open state changed.
  EXPECT_TRUE(transport_.Send(MessageOfFrameSize(kMaxFrameBytes + 1), 0));
  EXPECT_EQ(io_.frames().size(), 1u);
  EXPECT_EQ(delegate_.closes, 0);
}

TEST_F(StdioTransportTest, ClientThatStopsReading) {
  StartTransport();
  // Nothing is written: three frames of 8 MiB + 1 and one that would pass
  // 32 MiB by a single byte.
  const size_t big = kMaxFrameBytes + 1;
  const base::Value::Dict big_message = MessageOfFrameSize(big);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(transport_.Send(big_message, 0));
  }
  // Three frames take 24 MiB + 3 bytes, so this one is 8 MiB - 2 bytes long. That is within the
  // frame limit, which shows that the queue's total causes the close.
  EXPECT_FALSE(
      transport_.Send(MessageOfFrameSize(kMaxQueuedBytes - 3 * big + 1), 0));
  EXPECT_EQ(delegate_.closes, 1);
  EXPECT_TRUE(transport_.is_closed());
  // The frame being written counts towards the queued bytes too, although only that one ever
  // reached the writer.
  EXPECT_EQ(io_.frames().size(), 1u);
  EXPECT_EQ(io_.stops(), 1);
}

TEST_F(StdioTransportTest, QueueHoldsExactly32MiB) {
  StartTransport();
  const size_t big = kMaxFrameBytes + 1;
  const base::Value::Dict big_message = MessageOfFrameSize(big);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(transport_.Send(big_message, 0));
  }
  EXPECT_TRUE(
      transport_.Send(MessageOfFrameSize(kMaxQueuedBytes - 3 * big), 0));
  // A written frame leaves the queue and frees its bytes.
  io_.CompleteWrite(true);
  // The completion freed exactly the size of one big frame, so this fills the queue to the limit
  // again.
  EXPECT_TRUE(transport_.Send(big_message, 0));
  EXPECT_EQ(delegate_.closes, 0);
  // Even the smallest frame this helper can make no longer fits.
  EXPECT_FALSE(transport_.Send(MessageOfFrameSize(9), 0));
  EXPECT_EQ(delegate_.closes, 1);
}

TEST_F(StdioTransportTest, CloseIfRelayQueued) {
  StartTransport();
  base::Value::Dict message;
  EXPECT_FALSE(transport_.CloseIfRelayQueued());
  EXPECT_TRUE(transport_.Send(message, kRelayMarkRelayed));
  EXPECT_TRUE(transport_.Send(message, kRelayMarkNone));
  // The relayed frame is being written.
  io_.CompleteWrite(true);
  // The relayed frame left the queue when its write completed; only the unmarked one is left, now
  // in flight.
  EXPECT_FALSE(transport_.CloseIfRelayQueued());
  EXPECT_FALSE(transport_.is_closed());
  EXPECT_TRUE(transport_.Send(message, kRelayMarkNone));
  EXPECT_TRUE(transport_.Send(message, kRelayMarkRelayed));
  // The marked frame is last, behind two unmarked ones, so the whole queue has to be searched and
  // not just its head.
  EXPECT_TRUE(transport_.CloseIfRelayQueued());
  EXPECT_TRUE(transport_.is_closed());
  EXPECT_EQ(delegate_.closes, 1);
  // Closing discarded the queue, so a second call finds nothing and does not report another close.
  EXPECT_FALSE(transport_.CloseIfRelayQueued());

  // With the relayed frame at the head, in flight.
  FakeStdioIoController io;
  RecordingDelegate delegate;
  StdioTransport transport(io.MakeFactory());
  ASSERT_TRUE(transport.Start(&delegate));
  EXPECT_TRUE(transport.Send(message, kRelayMarkRelayed));
  EXPECT_TRUE(io.write_pending());
  EXPECT_TRUE(transport.CloseIfRelayQueued());
  EXPECT_EQ(delegate.closes, 1);
}

TEST_F(StdioTransportTest, CloseDropsLateCompletions) {
  StartTransport();
  EXPECT_TRUE(transport_.Send(base::Value::Dict(), 0));
  transport_.Close();
  transport_.Close();
  EXPECT_EQ(delegate_.closes, 1);
  EXPECT_EQ(io_.stops(), 1);
  EXPECT_FALSE(io_.transport_reachable());
  // Both reports come after the weak pointer was invalidated, as they would from tasks already
  // posted when the transport closed, and must have no effect.
  io_.CompleteWrite(true);
  io_.DeliverChunk("x\n");
  EXPECT_THAT(delegate_.lines, IsEmpty());
}

// The server over the real transport logic, with the stdio threads and the
// bridge played by the test.
class ServerOverTransportTest : public testing::Test {
 protected:
  ServerOverTransportTest()
      : transport_(io_.MakeFactory()),
        server_(&transport_,
                &bridge_,
                base::BindRepeating([](int* quits) { ++*quits; }, &quits_)) {}
  // The server is the transport's delegate but is destroyed before it, being declared later.
  // Closing here delivers OnTransportClosed while the server still exists.
  ~ServerOverTransportTest() override { transport_.Close(); }

  void StartAll() {
    // The bridge comes first, so that it is already started when the first line can reach the
    // server.
    ASSERT_TRUE(server_.StartBridge());
    ASSERT_TRUE(transport_.Start(&server_));
  }
  // Writes every frame handed to the writer until it has none.
  void DrainWrites() {
    // Completing one write can hand over the next queued frame, so the condition is tested anew
    // after each.
    while (io_.write_pending()) {
      io_.CompleteWrite(true);
    }
  }

  base::test::TaskEnvironment task_environment_;
  FakeStdioIoController io_;
  StdioTransport transport_;
  FakeBrowserBridge bridge_;
  int quits_ = 0;
  CompanionServer server_;
};

TEST_F(ServerOverTransportTest, BridgeClosesWithARelayedAnswerStillQueued) {
  StartAll();
  io_.DeliverChunk(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)"
                   R"({"protocolVersion":"2025-11-25","capabilities":{},)"
                   R"("clientInfo":{"name":"c","version":"1"}}})"
                   "\n"
                   R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                   "\n"
                   R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
                   "\r\n"
                   R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})"
                   "\n");
  // Clears the server's own answers out of the way, so that the write pending further down can
  // only be the relayed one.
  DrainWrites();
  ASSERT_EQ(bridge_.requests().size(), 2u);
  bridge_.ReportReady();
  // Answers the request with id 2 only; id 3 stays open when the bridge closes.
  bridge_.ReportResult(bridge_.requests()[0].token, base::Value::Dict());
  ASSERT_TRUE(io_.write_pending());
  bridge_.ReportClosed(BridgeCloseReason::kAfterReady);
  // With a relayed answer still unwritten, the run ends at once instead of going on to answer id 3
  // with an error.
  EXPECT_TRUE(transport_.is_closed());
  EXPECT_EQ(quits_, 1);
  EXPECT_EQ(io_.stops(), 1);
  // The answer was being written; no error for request 3 was queued.
  EXPECT_EQ(io_.frames().back(),
            "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST_F(ServerOverTransportTest, BridgeClosesAfterTheAnswerWasWritten) {
  StartAll();
  io_.DeliverChunk(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)"
                   R"({"protocolVersion":"2025-11-25","capabilities":{},)"
                   R"("clientInfo":{"name":"c","version":"1"}}})"
                   "\n"
                   R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                   "\n"
                   R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
                   "\n"
                   R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})"
                   "\n");
  bridge_.ReportReady();
  bridge_.ReportResult(bridge_.requests()[0].token, base::Value::Dict());
  // The difference from the test before: the relayed answer is fully written before the bridge
  // closes, so no marked frame is left in the queue.
  DrainWrites();
  bridge_.ReportClosed(BridgeCloseReason::kAfterReady);
  DrainWrites();
  EXPECT_FALSE(transport_.is_closed());
  EXPECT_EQ(quits_, 0);
  // Id 2 already has its answer, so the error goes to id 3, and the transport stays open for the
  // client.
  EXPECT_EQ(io_.frames().back(),
            "{\"error\":{\"code\":-32000,\"message\":\"Kestrel browser bridge "
            "closed\"},\"id\":3,\"jsonrpc\":\"2.0\"}\n");
  // The end of input ends the run.
  io_.DeliverChunk("");
  EXPECT_EQ(quits_, 1);
}

}  // namespace
}  // namespace kestrel_mcp
