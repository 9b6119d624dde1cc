// kestrel.exe, a stand-in for the browser process. It writes an owner record
// for a new pairing below --root, serves the pipe named in it for
// kestrel-mcp, and exits after --connections connections or --timeout-ms,
// whichever comes first.
//
// Switches:
//   --root=DIR                 where the record goes (required)
//   --pairing-id=ID            the pairing id; random when absent
//   --connections=N            connections to serve, one after the other (1)
//   --timeout-ms=N             the longest the program runs (30000)
//   --busy-ms=N                keeps the only pipe instance taken this long
//                              after start, so that openers see it busy
//   --misbehave=NAME           breaks the protocol on purpose; NAME is one of
//                              challenge-version, challenge-extra-key,
//                              wrong-proof, ready-extra-key, silent,
//                              drop-on-hello, response-extra-key,
//                              close-on-request, drop-on-request
//   --challenge-line-bytes=N   pads the "challenge" line to N bytes
//   --response-line-bytes=N    pads every "response" line to N bytes
//   --print-messages           prints "received <line>" for every line
//
// Stdout carries one line "ready <record path>" once the record is written
// and the pipe listens, and otherwise only what --print-messages asks for.
// Exit codes: 0 all connections served, 1 time ran out, 2 bad switches,
// 3 the record or the pipe could not be made.

#include <windows.h>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/strings/utf_string_conversions.h"
#include "base/time/time.h"
#include "base/win/scoped_handle.h"
#include "browser/owner_record_writer.h"
#include "browser/pipe_session.h"

namespace kestrel_browser {
namespace {

constexpr int kExitServed = 0;
constexpr int kExitTimedOut = 1;
constexpr int kExitBadSwitches = 2;
constexpr int kExitSetupFailed = 3;
constexpr DWORD kPipeBufferBytes = 64 * 1024;

struct Options {
  base::FilePath root;
  std::string pairing_id;
  int64_t connections = 1;
  base::TimeDelta timeout = base::Milliseconds(30000);
  base::TimeDelta busy;
  SessionConfig session;
};

std::optional<int64_t> NumberSwitch(const base::CommandLine& command_line,
                                    const char* name,
                                    int64_t fallback) {
  if (!command_line.HasSwitch(name))
    return fallback;
  const std::string text = command_line.GetSwitchValueASCII(name);
  int64_t value = 0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0)
    return std::nullopt;
  return value;
}

std::optional<Misbehaviour> ParseMisbehaviour(const std::string& name) {
  static constexpr struct {
    const char* name;
    Misbehaviour value;
  } kNames[] = {
      {"challenge-version", Misbehaviour::kChallengeVersion},
      {"challenge-extra-key", Misbehaviour::kChallengeExtraKey},
      {"wrong-proof", Misbehaviour::kWrongProof},
      {"ready-extra-key", Misbehaviour::kReadyExtraKey},
      {"silent", Misbehaviour::kSilent},
      {"drop-on-hello", Misbehaviour::kDropOnHello},
      {"response-extra-key", Misbehaviour::kResponseExtraKey},
      {"close-on-request", Misbehaviour::kCloseOnRequest},
      {"drop-on-request", Misbehaviour::kDropOnRequest},
  };
  for (const auto& entry : kNames) {
    if (name == entry.name)
      return entry.value;
  }
  return std::nullopt;
}

std::optional<Options> ParseOptions(const base::CommandLine& command_line) {
  Options options;
  options.root = base::FilePath(command_line.GetSwitchValueNative("root"));
  if (options.root.empty() || !options.root.IsAbsolute())
    return std::nullopt;
  options.pairing_id = command_line.GetSwitchValueASCII("pairing-id");

  const std::optional<int64_t> connections =
      NumberSwitch(command_line, "connections", 1);
  const std::optional<int64_t> timeout =
      NumberSwitch(command_line, "timeout-ms", 30000);
  const std::optional<int64_t> busy = NumberSwitch(command_line, "busy-ms", 0);
  const std::optional<int64_t> challenge_bytes =
      NumberSwitch(command_line, "challenge-line-bytes", 0);
  const std::optional<int64_t> response_bytes =
      NumberSwitch(command_line, "response-line-bytes", 0);
  if (!connections || !timeout || !busy || !challenge_bytes ||
      !response_bytes) {
    return std::nullopt;
  }
  options.connections = *connections;
  options.timeout = base::Milliseconds(*timeout);
  options.busy = base::Milliseconds(*busy);
  options.session.challenge_line_bytes = static_cast<size_t>(*challenge_bytes);
  options.session.response_line_bytes = static_cast<size_t>(*response_bytes);
  options.session.print_messages = command_line.HasSwitch("print-messages");

  if (command_line.HasSwitch("misbehave")) {
    std::optional<Misbehaviour> misbehaviour =
        ParseMisbehaviour(command_line.GetSwitchValueASCII("misbehave"));
    if (!misbehaviour)
      return std::nullopt;
    options.session.misbehaviour = *misbehaviour;
  }
  return options;
}

DWORD MillisecondsUntil(base::TimeTicks when) {
  const int64_t ms = (when - base::TimeTicks::Now()).InMillisecondsRoundedUp();
  return ms <= 0 ? 0 : static_cast<DWORD>(ms);
}

enum class Arrival { kConnected, kAlreadyGone, kNone };

// Waits for a client on `pipe` until `deadline`.
Arrival AwaitClient(HANDLE pipe, base::TimeTicks deadline) {
  base::win::ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event.IsValid())
    return Arrival::kNone;
  OVERLAPPED overlapped = {};
  overlapped.hEvent = event.Get();
  if (::ConnectNamedPipe(pipe, &overlapped))
    return Arrival::kConnected;
  switch (::GetLastError()) {
    case ERROR_PIPE_CONNECTED:
      return Arrival::kConnected;
    case ERROR_NO_DATA:
      // A client connected before we listened, and has closed already.
      return Arrival::kAlreadyGone;
    case ERROR_IO_PENDING:
      break;
    default:
      return Arrival::kNone;
  }
  if (::WaitForSingleObject(event.Get(), MillisecondsUntil(deadline)) !=
      WAIT_OBJECT_0) {
    ::CancelIoEx(pipe, &overlapped);
  }
  DWORD ignored = 0;
  return ::GetOverlappedResult(pipe, &overlapped, &ignored, TRUE)
             ? Arrival::kConnected
             : Arrival::kNone;
}

int Run() {
  const std::optional<Options> options =
      ParseOptions(*base::CommandLine::ForCurrentProcess());
  if (!options) {
    std::fputs("kestrel: bad switches; see the top of standin_main.cc\n",
               stderr);
    return kExitBadSwitches;
  }
  const base::TimeTicks deadline = base::TimeTicks::Now() + options->timeout;

  OwnerRecord record;
  InitNewPairing(options->pairing_id, &record);
  const base::FilePath record_path = WriteOwnerRecord(options->root, record);
  if (record_path.empty()) {
    std::fputs("kestrel: cannot write the owner record\n", stderr);
    return kExitSetupFailed;
  }

  const std::wstring pipe_name = base::UTF8ToWide(record.endpoint);
  base::win::ScopedHandle pipe(::CreateNamedPipeW(
      pipe_name.c_str(),
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
          PIPE_REJECT_REMOTE_CLIENTS,
      /*nMaxInstances=*/1, kPipeBufferBytes, kPipeBufferBytes,
      /*nDefaultTimeOut=*/0, nullptr));
  if (!pipe.IsValid()) {
    std::fputs("kestrel: cannot create the pipe\n", stderr);
    return kExitSetupFailed;
  }

  // Taking the only instance ourselves makes every other opener see
  // ERROR_PIPE_BUSY.
  base::win::ScopedHandle own_client;
  if (options->busy.is_positive()) {
    base::win::ScopedHandle event(
        ::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event.Get();
    ::ConnectNamedPipe(pipe.Get(), &overlapped);
    own_client.Set(::CreateFileW(pipe_name.c_str(),
                                 GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    DWORD ignored = 0;
    if (!own_client.IsValid() ||
        !::GetOverlappedResult(pipe.Get(), &overlapped, &ignored, TRUE)) {
      std::fputs("kestrel: cannot take the pipe\n", stderr);
      return kExitSetupFailed;
    }
  }

  PrintLine("ready " + record_path.AsUTF8Unsafe());

  if (own_client.IsValid()) {
    ::Sleep(MillisecondsUntil(
        std::min(deadline, base::TimeTicks::Now() + options->busy)));
    own_client.Close();
    ::DisconnectNamedPipe(pipe.Get());
  }

  ToolState tools;
  for (int64_t served = 0; served < options->connections; ++served) {
    const Arrival arrival = AwaitClient(pipe.Get(), deadline);
    if (arrival == Arrival::kNone)
      return kExitTimedOut;
    bool in_time = true;
    if (arrival == Arrival::kConnected) {
      PipeSession session(pipe.Get(), record, options->session, &tools,
                          deadline);
      in_time = session.Run();
    }
    ::DisconnectNamedPipe(pipe.Get());
    if (!in_time)
      return kExitTimedOut;
  }
  return kExitServed;
}

}  // namespace
}  // namespace kestrel_browser

int main(int argc, char** argv) {
  base::CommandLine::Init(argc, argv);
  return kestrel_browser::Run();
}
