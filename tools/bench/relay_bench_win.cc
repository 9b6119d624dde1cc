// The relay benchmark's driver, a Windows program run under Wine by
// tools/bench/run.sh. One client speaks to three servers side by side:
//
//   floor      the stand-in browser's pipe, opened directly; the handshake
//              is the companion's own code, then "request" lines.
//   companion  kestrel-mcp (the Wine test build), started with CreatePipe'd
//              stdio and spoken to in line-delimited JSON-RPC.
//   comp-fifo  a second kestrel-mcp that run.sh started with its stdio on
//              Linux FIFOs, as a Linux MCP client runs it under Wine.
//   sdk-fifo   a plain MCP server written with the TypeScript SDK, reached
//              through the same kind of FIFOs: Wine gives a Linux program
//              none of its own pipes.
//
// Every figure comes from the same loops over the same request texts; only
// the line format of the floor differs ("request"/"response" instead of
// JSON-RPC). Loads are bounded in count; every wait has a time limit.
//
// Switches:
//   --floor-record=PATH      owner record of the stand-in served directly
//   --companion-record=PATH  owner record of the stand-in behind kestrel-mcp
//   --companion=PATH         kestrel-mcp-wine-testing.exe
//   --sdk-in=PATH, --sdk-out=PATH
//                            the FIFOs of the SDK server's stdin and stdout
//   --companion-fifo-in=PATH, --companion-fifo-out=PATH
//                            the same for a second kestrel-mcp
//   --calls=N                small calls per path for latency (2000)
//   --rounds=N               latency rounds, paths interleaved (10)
//   --quick                  a short run to check that everything works

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/at_exit.h"
#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/rand_util.h"
#include "base/strings/utf_string_conversions.h"
#include "base/time/time.h"
#include "base/values.h"
#include "base/win/scoped_handle.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config_loader_win.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_pipe_protocol.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_proof.h"
#include "didive/browser/kestrel_mcp/test/kestrel_mcp_wine_testing_owner_config_loader.h"

namespace kestrel_bench {
namespace {

constexpr size_t kReadBytes = 64 * 1024;
constexpr DWORD kWaitMs = 60000;
constexpr int kConcurrent = 32;
constexpr int kSmallLineLimit = 64 * 1024;
constexpr int kMiB = 1024 * 1024;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "relay_bench: %s\n", what.c_str());
  std::fflush(stderr);
  ::ExitProcess(1);
}

void Progress(const char* what) {
  std::fprintf(stderr, "relay_bench: %s\n", what);
  std::fflush(stderr);
}

double NowUs() {
  static const double ticks_per_us = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1e6;
  }();
  LARGE_INTEGER c;
  ::QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / ticks_per_us;
}

// One byte stream each way, read as lines. Overlapped handles (the pipe)
// are driven with an event and waited for; plain ones block.
class LineStream {
 public:
  LineStream(HANDLE in, HANDLE out, bool overlapped)
      : in_(in), out_(out), overlapped_(overlapped), buffer_(kReadBytes) {
    if (overlapped_) {
      read_event_.Set(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
      write_event_.Set(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    }
  }

  bool Write(std::string_view data) {
    while (!data.empty()) {
      DWORD done = 0;
      if (overlapped_) {
        OVERLAPPED o = {};
        o.hEvent = write_event_.Get();
        ::ResetEvent(o.hEvent);
        if (!::WriteFile(out_, data.data(), static_cast<DWORD>(data.size()),
                         nullptr, &o) &&
            ::GetLastError() != ERROR_IO_PENDING) {
          return false;
        }
        if (!Await(&o, out_, &done))
          return false;
      } else if (!::WriteFile(out_, data.data(),
                              static_cast<DWORD>(data.size()), &done,
                              nullptr) ||
                 done == 0) {
        return false;
      }
      data.remove_prefix(done);
    }
    return true;
  }

  // The next line without its LF; nothing at the end of the stream.
  std::optional<std::string_view> ReadLine() {
    if (consumed_ > 0) {
      pending_.erase(0, consumed_);
      consumed_ = 0;
    }
    size_t scan = 0;
    for (;;) {
      const size_t lf = pending_.find('\n', scan);
      if (lf != std::string::npos) {
        consumed_ = lf + 1;
        return std::string_view(pending_).substr(0, lf);
      }
      scan = pending_.size();
      DWORD got = 0;
      if (overlapped_) {
        OVERLAPPED o = {};
        o.hEvent = read_event_.Get();
        ::ResetEvent(o.hEvent);
        if (!::ReadFile(in_, buffer_.data(), kReadBytes, nullptr, &o) &&
            ::GetLastError() != ERROR_IO_PENDING) {
          return std::nullopt;
        }
        if (!Await(&o, in_, &got))
          return std::nullopt;
      } else if (!::ReadFile(in_, buffer_.data(), kReadBytes, &got, nullptr)) {
        return std::nullopt;
      }
      if (got == 0)
        return std::nullopt;
      pending_.append(buffer_.data(), got);
    }
  }

 private:
  bool Await(OVERLAPPED* o, HANDLE handle, DWORD* done) {
    if (::WaitForSingleObject(o->hEvent, kWaitMs) != WAIT_OBJECT_0) {
      ::CancelIoEx(handle, o);
      ::GetOverlappedResult(handle, o, done, TRUE);
      return false;
    }
    return ::GetOverlappedResult(handle, o, done, FALSE) && *done > 0;
  }

  HANDLE in_;
  HANDLE out_;
  bool overlapped_;
  base::win::ScopedHandle read_event_;
  base::win::ScopedHandle write_event_;
  std::vector<char> buffer_;
  std::string pending_;
  size_t consumed_ = 0;
};

enum class Kind { kFloor, kMcp };

// A server under test: a stream plus the line format it speaks.
class Target {
 public:
  Target(std::string name, Kind kind) : name_(std::move(name)), kind_(kind) {}
  virtual ~Target() = default;

  const std::string& name() const { return name_; }
  LineStream& stream() { return *stream_; }

  // The request line for call `id` of tool `tool` with `arguments` (JSON).
  std::string RequestLine(uint64_t id,
                          std::string_view tool,
                          std::string_view arguments) const {
    std::string line;
    if (kind_ == Kind::kFloor) {
      line = "{\"method\":\"tools/call\",\"params\":{\"arguments\":";
      line.append(arguments);
      line.append(",\"name\":\"");
      line.append(tool);
      line.append("\"},\"requestToken\":\"");
      line.append(std::to_string(id));
      line.append("\",\"type\":\"request\"}\n");
    } else {
      line = "{\"id\":";
      line.append(std::to_string(id));
      line.append(
          ",\"jsonrpc\":\"2.0\",\"method\":\"tools/call\",\"params\":{"
          "\"arguments\":");
      line.append(arguments);
      line.append(",\"name\":\"");
      line.append(tool);
      line.append("\"}}\n");
    }
    return line;
  }

  // The id that an answer line carries, checked: a small answer is parsed
  // whole and must hold a result; a large one is only scanned for its id,
  // which both servers put at one end of the line. Fails the run on
  // anything else.
  uint64_t AnswerId(std::string_view line) const {
    if (line.size() < kSmallLineLimit) {
      std::optional<base::Value::Dict> dict = base::JSONReader::ReadDict(line);
      if (!dict)
        Fail(name_ + ": an answer that is not JSON");
      if (kind_ == Kind::kFloor) {
        std::optional<kestrel_mcp::RelayMessage> message =
            kestrel_mcp::ParseRelayMessage(std::move(*dict));
        if (!message ||
            message->kind != kestrel_mcp::RelayMessageKind::kResponse ||
            !message->response.FindDict("result")) {
          Fail(name_ + ": not a result: " + std::string(line.substr(0, 200)));
        }
        return message->request_token;
      }
      std::optional<int> id = dict->FindInt("id");
      if (!id || !dict->FindDict("result"))
        Fail(name_ + ": not a result: " + std::string(line.substr(0, 200)));
      return static_cast<uint64_t>(*id);
    }
    const std::string_view key =
        kind_ == Kind::kFloor ? "\"requestToken\":\"" : "\"id\":";
    for (std::string_view end :
         {line.substr(0, 100), line.substr(line.size() - 100)}) {
      const size_t at = end.find(key);
      if (at == std::string_view::npos)
        continue;
      const char* digits = end.data() + at + key.size();
      uint64_t id = 0;
      auto [ptr, error] = std::from_chars(digits, end.data() + end.size(), id);
      if (error == std::errc() && ptr != digits)
        return id;
    }
    Fail(name_ + ": a large answer without an id");
  }

  uint64_t NextId() { return next_id_++; }

 protected:
  std::unique_ptr<LineStream> stream_;

 private:
  std::string name_;
  Kind kind_;
  uint64_t next_id_ = 1;
};

// The browser's pipe, opened and authenticated as the companion does it.
class FloorTarget : public Target {
 public:
  FloorTarget() : Target("floor", Kind::kFloor) {}

  bool Connect(const base::FilePath& record_path) {
    std::optional<kestrel_mcp::OwnerConfig> record =
        kestrel_mcp::OwnerConfigLoader::ReadTaskWithSources(
            kestrel_mcp::WineTestingRecordSources(), record_path);
    if (!record)
      Fail("cannot read " + record_path.AsUTF8Unsafe());
    const std::wstring endpoint = base::UTF8ToWide(record->endpoint);
    for (int attempt = 0; attempt < 400; ++attempt) {
      pipe_.Set(::CreateFileW(endpoint.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT |
                                  SECURITY_IDENTIFICATION,
                              nullptr));
      if (pipe_.IsValid() || ::GetLastError() != ERROR_PIPE_BUSY)
        break;
      ::Sleep(25);
    }
    if (!pipe_.IsValid())
      Fail("cannot open the browser's pipe");
    stream_ = std::make_unique<LineStream>(pipe_.Get(), pipe_.Get(), true);

    kestrel_mcp::Nonce client_nonce;
    base::RandBytes(client_nonce);
    if (!SendMessage(
            kestrel_mcp::BuildHelloMessage(record->pairing_id, client_nonce)))
      return false;
    std::optional<base::Value::Dict> challenge = ReadMessage();
    kestrel_mcp::Nonce server_nonce;
    if (!challenge || !kestrel_mcp::CheckChallengeMessage(
                          *challenge, *record, client_nonce, &server_nonce)) {
      return false;
    }
    std::optional<base::Value::Dict> authenticate =
        kestrel_mcp::BuildAuthenticateMessageForRecord(*record, client_nonce,
                                                       server_nonce);
    if (!authenticate || !SendMessage(*authenticate))
      return false;
    std::optional<base::Value::Dict> ready = ReadMessage();
    if (!ready || !kestrel_mcp::IsReadyMessage(*ready))
      return false;

    // The hand-made request text is what the companion writes.
    base::Value::Dict params;
    params.Set("name", "kestrel_echo");
    base::Value::Dict arguments;
    arguments.Set("text", "x");
    params.Set("arguments", std::move(arguments));
    std::string built;
    base::JSONWriter::Write(
        kestrel_mcp::BuildRequestMessage(7, "tools/call", std::move(params)),
        &built);
    if (built + "\n" != RequestLine(7, "kestrel_echo", R"({"text":"x"})"))
      Fail("the floor's request text differs from the companion's: " + built);
    return true;
  }

 private:
  bool SendMessage(const base::Value::Dict& message) {
    std::string text;
    return base::JSONWriter::Write(message, &text) &&
           stream_->Write(text + "\n");
  }
  std::optional<base::Value::Dict> ReadMessage() {
    std::optional<std::string_view> line = stream_->ReadLine();
    if (!line)
      return std::nullopt;
    return base::JSONReader::ReadDict(*line);
  }

  base::win::ScopedHandle pipe_;
};

// A child process spoken to in JSON-RPC over its stdio.
class McpTarget : public Target {
 public:
  explicit McpTarget(std::string name) : Target(std::move(name), Kind::kMcp) {}
  ~McpTarget() override { Stop(); }

  bool Start(std::wstring command_line) {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE child_in = nullptr, to_child = nullptr;
    HANDLE from_child = nullptr, child_out = nullptr;
    if (!::CreatePipe(&child_in, &to_child, &inherit, 0) ||
        !::CreatePipe(&from_child, &child_out, &inherit, 0)) {
      return false;
    }
    ::SetHandleInformation(to_child, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(from_child, HANDLE_FLAG_INHERIT, 0);
    to_child_.Set(to_child);
    from_child_.Set(from_child);
    base::win::ScopedHandle child_in_owner(child_in);
    base::win::ScopedHandle child_out_owner(child_out);

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in;
    startup.hStdOutput = child_out;
    // What the child writes to stderr shows in the run's output.
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                          0, nullptr, nullptr, &startup, &info)) {
      return false;
    }
    ::CloseHandle(info.hThread);
    process_.Set(info.hProcess);
    // Only the child holds its ends now, so its exit ends our reads.
    child_in_owner.Close();
    child_out_owner.Close();
    stream_ = std::make_unique<LineStream>(from_child, to_child, false);
    return Initialize();
  }

  // A server that run.sh started with its stdio on two Linux FIFOs: `in`
  // is its input, `out` its output. Opened in the order the shell opens
  // them for the server.
  bool OpenFifos(const std::wstring& in, const std::wstring& out) {
    to_child_.Set(::CreateFileW(in.c_str(), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    from_child_.Set(::CreateFileW(out.c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!to_child_.IsValid() || !from_child_.IsValid())
      return false;
    stream_ =
        std::make_unique<LineStream>(from_child_.Get(), to_child_.Get(), false);
    return Initialize();
  }

  bool Initialize() {
    const std::string initialize =
        "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"initialize\",\"params\":{"
        "\"capabilities\":{},\"clientInfo\":{\"name\":\"relay-bench\","
        "\"version\":\"1\"},\"protocolVersion\":\"2025-06-18\"}}\n";
    if (!stream_->Write(initialize))
      return false;
    std::optional<std::string_view> answer = stream_->ReadLine();
    if (!answer || answer->find("\"result\"") == std::string_view::npos)
      return false;
    return stream_->Write(
        "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n");
  }

  // Ends the child's input; waits for it to end.
  std::optional<DWORD> Stop(DWORD wait_ms = 10000) {
    to_child_.Close();
    if (!process_.IsValid()) {
      from_child_.Close();
      return std::nullopt;
    }
    std::optional<DWORD> code;
    if (::WaitForSingleObject(process_.Get(), wait_ms) == WAIT_OBJECT_0) {
      DWORD value = 0;
      ::GetExitCodeProcess(process_.Get(), &value);
      code = value;
    } else {
      ::TerminateProcess(process_.Get(), 99);
      ::WaitForSingleObject(process_.Get(), wait_ms);
    }
    from_child_.Close();
    process_.Close();
    return code;
  }

  HANDLE process() const { return process_.Get(); }

 private:
  base::win::ScopedHandle to_child_;
  base::win::ScopedHandle from_child_;
  base::win::ScopedHandle process_;
};

// One call: write, read the answer, return the microseconds.
double TimedCall(Target& target,
                 std::string_view tool,
                 std::string_view arguments,
                 size_t* answer_bytes = nullptr) {
  const uint64_t id = target.NextId();
  const std::string line = target.RequestLine(id, tool, arguments);
  const double start = NowUs();
  if (!target.stream().Write(line))
    Fail(target.name() + ": write failed");
  std::optional<std::string_view> answer = target.stream().ReadLine();
  const double end = NowUs();
  if (!answer)
    Fail(target.name() + ": the stream ended");
  if (target.AnswerId(*answer) != id)
    Fail(target.name() + ": an answer to another call");
  if (answer_bytes)
    *answer_bytes = answer->size();
  return end - start;
}

struct Stats {
  double median = 0;
  double p99 = 0;
  double mean = 0;
  double max = 0;
};

Stats Summarize(std::vector<double> values) {
  Stats stats;
  if (values.empty())
    return stats;
  std::sort(values.begin(), values.end());
  auto at = [&](double q) {
    const size_t i = static_cast<size_t>(
        std::ceil(q * static_cast<double>(values.size())) - 1);
    return values[std::min(i, values.size() - 1)];
  };
  stats.median = at(0.5);
  stats.p99 = at(0.99);
  double sum = 0;
  for (double v : values)
    sum += v;
  stats.mean = sum / static_cast<double>(values.size());
  stats.max = values.back();
  return stats;
}

// Jain's index over `values`: 1 when all are equal, 1/n when one takes all.
double JainIndex(const std::vector<double>& values) {
  double sum = 0, squares = 0;
  for (double v : values) {
    sum += v;
    squares += v * v;
  }
  return squares == 0 ? 1 : sum * sum / (values.size() * squares);
}

void Row(const char* label,
         const std::string& target,
         double value,
         double floor,
         const char* unit) {
  std::printf("  %-34s %-10s %12.1f %-5s %7.2fx\n", label, target.c_str(),
              value, unit, floor > 0 ? value / floor : 0.0);
}

std::string BlobArguments(int bytes) {
  return "{\"bytes\":" + std::to_string(bytes) + "}";
}

// Small calls, the paths interleaved round by round so that drift of the
// machine hits all alike.
void Latency(const std::vector<Target*>& targets, int calls, int rounds) {
  const std::string arguments = R"({"text":"Hello from the relay benchmark"})";
  std::vector<std::vector<double>> times(targets.size());
  for (Target* target : targets) {
    for (int i = 0; i < 200; ++i)
      TimedCall(*target, "kestrel_echo", arguments);
  }
  const int per_round = (calls + rounds - 1) / rounds;
  for (int round = 0; round < rounds; ++round) {
    for (size_t k = 0; k < targets.size(); ++k) {
      // Rotate who goes first.
      const size_t t = (k + round) % targets.size();
      for (int i = 0; i < per_round; ++i)
        times[t].push_back(TimedCall(*targets[t], "kestrel_echo", arguments));
    }
  }
  std::printf(
      "\nSmall tools/call round trip, %d calls per path "
      "(microseconds; ratio to the floor)\n",
      per_round * rounds);
  const Stats floor = Summarize(times[0]);
  for (size_t t = 0; t < targets.size(); ++t) {
    const Stats s = Summarize(times[t]);
    Row("median", targets[t]->name(), s.median, floor.median, "us");
    Row("p99", targets[t]->name(), s.p99, floor.p99, "us");
    Row("mean", targets[t]->name(), s.mean, floor.mean, "us");
  }
}

void Throughput(const std::vector<Target*>& targets, int bytes, int calls) {
  const std::string arguments = BlobArguments(bytes);
  std::vector<std::vector<double>> times(targets.size());
  std::vector<double> answer_bytes(targets.size());
  for (Target* target : targets)
    TimedCall(*target, "kestrel_blob", arguments);
  for (int i = 0; i < calls; ++i) {
    for (size_t k = 0; k < targets.size(); ++k) {
      const size_t t = (k + i) % targets.size();
      size_t got = 0;
      times[t].push_back(
          TimedCall(*targets[t], "kestrel_blob", arguments, &got));
      answer_bytes[t] = static_cast<double>(got);
    }
  }
  std::printf(
      "\n%d MiB results, %d calls per path (answer lines of %.0f "
      "and %.0f bytes)\n",
      bytes / kMiB, calls, answer_bytes[0], answer_bytes.back());
  const Stats floor = Summarize(times[0]);
  for (size_t t = 0; t < targets.size(); ++t) {
    const Stats s = Summarize(times[t]);
    Row("median per call", targets[t]->name(), s.median / 1000,
        floor.median / 1000, "ms");
    const double mib_per_s = bytes / (s.median / 1e6) / kMiB;
    const double floor_mib_per_s = bytes / (floor.median / 1e6) / kMiB;
    std::printf("  %-34s %-10s %12.1f %-5s %7.2fx\n", "throughput (median)",
                targets[t]->name().c_str(), mib_per_s, "MiB/s",
                mib_per_s / floor_mib_per_s);
  }
}

// kConcurrent calls written at once, then all answers read; `bursts`
// times per path.
void Concurrency(const std::vector<Target*>& targets, int bursts) {
  const std::string arguments = R"({"text":"Hello from the relay benchmark"})";
  struct Result {
    std::vector<double> totals;
    std::vector<double> latencies;
    std::vector<double> jain;
    int out_of_order = 0;
  };
  std::vector<Result> results(targets.size());
  for (int burst = -2; burst < bursts; ++burst) {
    for (size_t k = 0; k < targets.size(); ++k) {
      const size_t t = (k + burst + 2) % targets.size();
      Target& target = *targets[t];
      std::vector<uint64_t> ids(kConcurrent);
      std::vector<double> sent(kConcurrent);
      std::vector<double> latency(kConcurrent, -1);
      std::string lines;
      for (int i = 0; i < kConcurrent; ++i) {
        ids[i] = target.NextId();
      }
      const double start = NowUs();
      for (int i = 0; i < kConcurrent; ++i) {
        sent[i] = NowUs();
        if (!target.stream().Write(
                target.RequestLine(ids[i], "kestrel_echo", arguments)))
          Fail(target.name() + ": write failed");
      }
      int previous = -1;
      for (int got = 0; got < kConcurrent; ++got) {
        std::optional<std::string_view> answer = target.stream().ReadLine();
        const double now = NowUs();
        if (!answer)
          Fail(target.name() + ": the stream ended");
        const uint64_t id = target.AnswerId(*answer);
        if (id < ids[0] || id > ids.back() || latency[id - ids[0]] >= 0)
          Fail(target.name() + ": an unexpected answer");
        const int index = static_cast<int>(id - ids[0]);
        latency[index] = now - sent[index];
        if (burst >= 0 && index < previous)
          ++results[t].out_of_order;
        previous = index;
      }
      if (burst < 0)
        continue;
      results[t].totals.push_back(NowUs() - start);
      results[t].jain.push_back(JainIndex(latency));
      results[t].latencies.insert(results[t].latencies.end(), latency.begin(),
                                  latency.end());
    }
  }
  std::printf(
      "\n%d calls in flight, %d bursts per path (microseconds; ratio "
      "to the floor)\n",
      kConcurrent, bursts);
  const Stats floor_total = Summarize(results[0].totals);
  const Stats floor_latency = Summarize(results[0].latencies);
  for (size_t t = 0; t < targets.size(); ++t) {
    const Stats total = Summarize(results[t].totals);
    const Stats latency = Summarize(results[t].latencies);
    Row("burst total, median", targets[t]->name(), total.median,
        floor_total.median, "us");
    Row("per-call latency, median", targets[t]->name(), latency.median,
        floor_latency.median, "us");
    Row("per-call latency, max", targets[t]->name(), latency.max,
        floor_latency.max, "us");
    std::printf(
        "  %-34s %-10s %12.3f (1/n..1; FIFO service of one queue "
        "gives about 0.75)\n",
        "Jain index of latencies, median", targets[t]->name().c_str(),
        Summarize(results[t].jain).median);
    std::printf("  %-34s %-10s %12d\n", "answers out of send order",
                targets[t]->name().c_str(), results[t].out_of_order);
  }
}

std::wstring CompanionCommand(const std::wstring& exe,
                              const std::wstring& record) {
  return L"\"" + exe + L"\" \"" + record + L"\"";
}

// Memory loads on companions of their own, so that each peak is one load's.
// run.sh samples the Wine process of each one; they start in this order.
void MemoryLoads(const std::wstring& command) {
  std::printf("\nMemory loads (peaks: see the sampler's lines below)\n");
  std::fflush(stdout);
  {
    McpTarget idle("companion");
    if (!idle.Start(command))
      Fail("cannot start the companion");
    for (int i = 0; i < 20; ++i)
      TimedCall(idle, "kestrel_echo", R"({"text":"x"})");
    ::Sleep(500);
    std::printf("  load 1 (idle, 20 small calls): exit code %lu\n",
                idle.Stop().value_or(999));
  }
  {
    McpTarget relay("companion");
    if (!relay.Start(command))
      Fail("cannot start the companion");
    const std::string seven = BlobArguments(7 * kMiB);
    for (int i = 0; i < 16; ++i)
      TimedCall(relay, "kestrel_blob", seven);
    // 32 of them in flight, read as they come.
    std::vector<uint64_t> ids;
    for (int i = 0; i < kConcurrent; ++i) {
      ids.push_back(relay.NextId());
      relay.stream().Write(
          relay.RequestLine(ids.back(), "kestrel_blob", seven));
    }
    for (int i = 0; i < kConcurrent; ++i) {
      std::optional<std::string_view> answer = relay.stream().ReadLine();
      if (!answer)
        Fail("companion: the stream ended");
      relay.AnswerId(*answer);
    }
    ::Sleep(200);
    std::printf(
        "  load 2 (16 x 7 MiB in turn, then 32 x 7 MiB in flight): "
        "exit code %lu\n",
        relay.Stop().value_or(999));
  }
  {
    McpTarget stalled("companion");
    if (!stalled.Start(command))
      Fail("cannot start the companion");
    // 32 answers of 7 MiB asked for and none read: the output queue must
    // stop at 32 MiB and the companion must end.
    const std::string seven = BlobArguments(7 * kMiB);
    const double start = NowUs();
    for (int i = 0; i < kConcurrent; ++i) {
      stalled.stream().Write(
          stalled.RequestLine(stalled.NextId(), "kestrel_blob", seven));
    }
    const DWORD wait = ::WaitForSingleObject(stalled.process(), 30000);
    const double ended = NowUs();
    std::printf(
        "  load 3 (32 x 7 MiB asked for, nothing read): %s after "
        "%.0f ms, exit code %lu\n",
        wait == WAIT_OBJECT_0 ? "the companion ended"
                              : "STILL RUNNING (stopped by force)",
        (ended - start) / 1000, stalled.Stop(2000).value_or(999));
  }
}

int Run() {
  const base::CommandLine& cl = *base::CommandLine::ForCurrentProcess();
  const bool quick = cl.HasSwitch("quick");
  auto number = [&](const char* name, int fallback) {
    if (!cl.HasSwitch(name))
      return fallback;
    const std::string text = cl.GetSwitchValueASCII(name);
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value > 0 ? value : fallback;
  };
  const int calls = number("calls", quick ? 200 : 2000);
  const int rounds = number("rounds", quick ? 2 : 10);

  FloorTarget floor;
  if (!floor.Connect(base::FilePath(cl.GetSwitchValueNative("floor-record"))))
    Fail("the floor's handshake failed");
  Progress("floor connected");

  const std::wstring companion_command =
      CompanionCommand(cl.GetSwitchValueNative("companion"),
                       cl.GetSwitchValueNative("companion-record"));
  McpTarget companion("companion");
  if (!companion.Start(companion_command))
    Fail("cannot start the companion");
  Progress("companion initialized");

  // Wine hands none of its pipes to a Linux program, so node is reached
  // through FIFOs; a second companion on FIFOs shows what that path costs.
  McpTarget sdk("sdk-fifo");
  if (!sdk.OpenFifos(cl.GetSwitchValueNative("sdk-in"),
                     cl.GetSwitchValueNative("sdk-out"))) {
    Fail("cannot reach the SDK server");
  }
  Progress("SDK server initialized");
  McpTarget companion_fifo("comp-fifo");
  if (!companion_fifo.OpenFifos(
          cl.GetSwitchValueNative("companion-fifo-in"),
          cl.GetSwitchValueNative("companion-fifo-out"))) {
    Fail("cannot reach the companion on FIFOs");
  }
  Progress("companion on FIFOs initialized");

  std::printf(
      "relay benchmark: floor = the browser's pipe directly; "
      "companion = kestrel-mcp on Wine pipes; comp-fifo = kestrel-mcp on "
      "Linux FIFOs; sdk-fifo = TypeScript SDK McpServer on Linux FIFOs\n");
  Latency({&floor, &companion, &companion_fifo, &sdk}, calls, rounds);
  Throughput({&floor, &companion}, 1 * kMiB, quick ? 4 : 40);
  Throughput({&floor, &companion}, 7 * kMiB, quick ? 2 : 12);
  Concurrency({&floor, &companion, &companion_fifo, &sdk}, quick ? 10 : 100);
  std::fflush(stdout);

  std::printf("\n  companion exit code at end of input: %lu\n",
              companion.Stop().value_or(999));
  sdk.Stop();
  companion_fifo.Stop();
  MemoryLoads(companion_command);
  std::fflush(stdout);
  return 0;
}

}  // namespace
}  // namespace kestrel_bench

int main(int argc, char** argv) {
  base::AtExitManager exit_manager;
  base::CommandLine::Init(argc, argv);
  return kestrel_bench::Run();
}
