/*
 * Plays the browser's end of a pipe connection that carries one JSON object per line. Run reads
 * the pipe, cuts the bytes into lines and gives each to HandleLine, which picks a handler by
 * phase_: hello, then authenticate, then relayed requests. Handlers send their answers themselves
 * and return whether the connection stays open, while drop_ and timed_out_ tell Run how to end it.
 * Slow calls wait in slow_calls_ and shorten Run's next wait. config_ can select deliberate
 * departures from the protocol at fixed points on this path.
 */
#include "browser/pipe_session.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/memory/secure_zero.h"
#include "base/rand_util.h"
#include "base/win/scoped_handle.h"

namespace kestrel_browser {

namespace {

constexpr size_t kReadBufferBytes = 64 * 1024;
constexpr int64_t kDefaultSlowMilliseconds = 2000;
constexpr int64_t kMaxSlowMilliseconds = 60000;
// kestrel_blob answers stay below the companion's 8 MiB frame limit.
constexpr int kMaxBlobBytes = 8 * 1024 * 1024 - 4096;
constexpr base::TimeDelta kClosingGrace = base::Milliseconds(5000);

// Rounds up, so that 0.4 ms left waits 1 ms and does not spin on zero waits; a time already past
// gives 0. The upper bound of one day keeps a far deadline within a DWORD and clear of INFINITE.
DWORD MillisecondsUntil(base::TimeTicks when) {
  const int64_t ms = (when - base::TimeTicks::Now()).InMillisecondsRoundedUp();
  return static_cast<DWORD>(std::clamp<int64_t>(ms, 0, 24 * 3600 * 1000));
}

base::Value::Dict TextResult(std::string text) {
  base::Value::Dict item;
  item.Set("type", "text");
  item.Set("text", std::move(text));
  base::Value::List content;
  content.Append(std::move(item));
  base::Value::Dict result;
  result.Set("content", std::move(content));
  return result;
}

// Empty `properties` still give an object schema, one that names no arguments.
base::Value::Dict Tool(std::string_view name,
                       std::string_view description,
                       base::Value::Dict properties) {
  base::Value::Dict schema;
  schema.Set("type", "object");
  schema.Set("properties", std::move(properties));
  base::Value::Dict tool;
  tool.Set("name", name);
  tool.Set("description", description);
  tool.Set("inputSchema", std::move(schema));
  return tool;
}

base::Value::Dict Property(std::string_view type,
                           std::string_view description) {
  base::Value::Dict property;
  property.Set("type", type);
  property.Set("description", description);
  return property;
}

// Spaces before the closing brace until `line` is `bytes` long.
void PadLine(size_t bytes, std::string* line) {
  // Expects a line that ends in its closing brace. Whitespace there leaves the JSON value as it
  // was: {"a":1} has 7 bytes, and padding to 10 puts three spaces before the brace. A target at or
  // below the current size changes nothing, and the newline added by SendLine is not counted.
  if (line->size() >= bytes || line->empty())
    return;
  line->insert(line->size() - 1, bytes - line->size(), ' ');
}

// The exact key count turns away messages with extra keys. Callers look up the keys they need, so
// together the checks fix the whole set; "hello" has 4: type, version, pairingId and clientNonce.
bool IsType(const base::Value::Dict& message,
            std::string_view type,
            size_t keys) {
  const std::string* value = message.FindString("type");
  return message.size() == keys && value && *value == type;
}

}  // namespace

// Line and newline go out in a single write, past the C runtime's buffers. A failed write is
// ignored.
void PrintLine(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(),
              static_cast<DWORD>(text.size()), &written, nullptr);
}

// The session uses the pipe but does not close it, and the pipe must have been opened for
// overlapped I/O. `record` is held by reference, since it cannot be copied, and `tools` by
// pointer, so both must outlive the session.
PipeSession::PipeSession(HANDLE pipe,
                         const OwnerRecord& record,
                         const SessionConfig& config,
                         ToolState* tools,
                         base::TimeTicks deadline)
    : pipe_(pipe),
      record_(record),
      config_(config),
      tools_(tools),
      deadline_(deadline) {}

PipeSession::~PipeSession() {
  base::SecureZeroBuffer(client_nonce_);
  base::SecureZeroBuffer(server_nonce_);
}

// Returns false only when the deadline ended the session. Every other end gives true, including a
// refused handshake, a broken pipe or an event that could not be created.
bool PipeSession::Run() {
  base::win::ScopedHandle read_event(
      ::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!read_event.IsValid())
    return true;
  std::vector<char> buffer(kReadBufferBytes);
  OVERLAPPED overlapped = {};
  overlapped.hEvent = read_event.Get();
  // A read that outlasts its wait stays outstanding, and the next call to `read` waits for that
  // same one. Starting another would reuse a buffer and an OVERLAPPED that the system still writes
  // to.
  bool read_pending = false;

  // Reads once, waiting until `wake` at most. Nothing on a timeout; false
  // once the pipe has failed or closed.
  auto read = [&](base::TimeTicks wake) -> std::optional<bool> {
    if (!read_pending) {
      ::ResetEvent(read_event.Get());
      // A read that completes at once signals the event too, so both outcomes go on to the wait
      // below.
      if (!::ReadFile(pipe_, buffer.data(), static_cast<DWORD>(buffer.size()),
                      nullptr, &overlapped) &&
          ::GetLastError() != ERROR_IO_PENDING) {
        return false;
      }
      read_pending = true;
    }
    const DWORD wait =
        ::WaitForSingleObject(read_event.Get(), MillisecondsUntil(wake));
    if (wait == WAIT_TIMEOUT)
      return std::nullopt;
    if (wait != WAIT_OBJECT_0)
      return false;
    read_pending = false;
    DWORD bytes = 0;
    // The byte count comes from here because ReadFile was given no place to store it.
    if (!::GetOverlappedResult(pipe_, &overlapped, &bytes, FALSE) ||
        bytes == 0) {
      return false;
    }
    incoming_.append(buffer.data(), bytes);
    return true;
  };

  for (bool open = true; open;) {
    // Waits until the nearest event: with the deadline 30 s away and calls due in 2 s and 5 s, for
    // 2 s. Once a call is overdue the wait is 0 ms, so input that is already there is handled
    // before the call is answered.
    base::TimeTicks wake = deadline_;
    for (const SlowCall& call : slow_calls_)
      wake = std::min(wake, call.due);
    const std::optional<bool> got = read(wake);
    if (!got) {
      if (base::TimeTicks::Now() >= deadline_) {
        timed_out_ = true;
        break;
      }
      open = FinishDueSlowCalls();
      continue;
    }
    if (!*got) {
      // The companion went away.
      drop_ = true;
      break;
    }
    // One read may hold several lines or part of one. From "a\nb\nc", a and b are handled and c
    // stays for the next read. The erase comes after the loop because HandleLine gets a view into
    // incoming_, and handlers must not change that buffer. Once a handler closes the session, the
    // lines after it are not handled.
    size_t start = 0;
    for (size_t lf;
         open && (lf = incoming_.find('\n', start)) != std::string::npos;) {
      open = HandleLine(std::string_view(incoming_).substr(start, lf - start));
      start = lf + 1;
    }
    incoming_.erase(0, start);
  }

  // What we wrote last may still sit in the pipe; disconnecting would
  // discard it. Let the companion read it and close its end first.
  if (!drop_ && !timed_out_) {
    // The wait lasts 5 s at most and never goes past the deadline. Running out of time here does
    // not set timed_out_, so Run still returns true.
    const base::TimeTicks grace =
        std::min(deadline_, base::TimeTicks::Now() + kClosingGrace);
    std::optional<bool> got;
    // Input is now discarded. The loop ends when the companion closes its end or when the grace
    // period is over.
    while ((got = read(grace)) && *got)
      incoming_.clear();
  }

  // Cancelling only asks for the read to stop. The buffer and the OVERLAPPED belong to this call,
  // so it must wait for the read to finish before they go away.
  if (read_pending) {
    DWORD ignored = 0;
    ::CancelIoEx(pipe_, &overlapped);
    ::GetOverlappedResult(pipe_, &overlapped, &ignored, TRUE);
  }
  return !timed_out_;
}

bool PipeSession::HandleLine(std::string_view line) {
  // Printed before parsing, so that malformed lines show up as well.
  if (config_.print_messages)
    PrintLine(std::string("received ") + std::string(line));

  // Yields nothing for invalid JSON, for a value that is not an object and for nesting deeper than
  // 64 levels.
  std::optional<base::Value::Dict> message =
      base::JSONReader::ReadDict(line, base::JSON_PARSE_RFC, 64);
  // A companion that fails the handshake is dropped at once.
  switch (phase_) {
    case Phase::kAwaitingHello:
      // Setting drop_ also makes Run skip its closing wait.
      drop_ = !message || !HandleHello(*message);
      return !drop_;
    case Phase::kAwaitingAuthenticate:
      drop_ = !message || !HandleAuthenticate(*message);
      return !drop_;
    case Phase::kRelay:
      // After the handshake, a malformed line is answered with "close", and drop_ stays false so
      // that Run gives the companion time to read it.
      if (!message) {
        SendType("close");
        return false;
      }
      return HandleRelay(*message);
    // Input is still read and thrown away until the companion leaves or the deadline passes.
    case Phase::kSilent:
      return true;
  }
  return false;
}

bool PipeSession::HandleHello(const base::Value::Dict& message) {
  const std::optional<int> version = message.FindInt("version");
  const std::string* pairing_id = message.FindString("pairingId");
  const std::string* client_nonce = message.FindString("clientNonce");
  // A missing version compares unequal to 1, so this covers it too. The pairing must be the one in
  // record_.
  if (!IsType(message, "hello", 4) || version != 1 || !pairing_id ||
      *pairing_id != record_.pairing_id || !client_nonce) {
    return false;
  }
  std::optional<Bytes32> nonce = DecodeBytes32(*client_nonce);
  if (!nonce)
    return false;
  client_nonce_ = *nonce;
  base::SecureZeroBuffer(*nonce);

  // Comes after the checks, so these two cases apply only to a valid hello.
  switch (config_.misbehaviour) {
    case Misbehaviour::kSilent:
      phase_ = Phase::kSilent;
      return true;
    case Misbehaviour::kDropOnHello:
      return false;
    default:
      break;
  }

  base::RandBytes(server_nonce_);
  // Works on a copy: the flipped bit spoils this proof alone, and record_ keeps the credential
  // that the companion's proof is checked against.
  Bytes32 credential = record_.credential;
  if (config_.misbehaviour == Misbehaviour::kWrongProof)
    credential[0] ^= 0x01;
  std::optional<Bytes32> proof =
      ComputeProof(kBrowserRole, credential,
                   {record_.browser_binding, record_.profile_key,
                    record_.profile_incarnation, record_.pairing_id},
                   client_nonce_, server_nonce_);
  base::SecureZeroBuffer(credential);
  if (!proof)
    return false;

  base::Value::Dict challenge;
  challenge.Set("type", "challenge");
  challenge.Set("version", 1);
  challenge.Set("serverNonce", EncodeBytes32(server_nonce_));
  challenge.Set("browserProof", EncodeBytes32(*proof));
  base::SecureZeroBuffer(*proof);
  if (config_.misbehaviour == Misbehaviour::kChallengeExtraKey)
    challenge.Set("extra", true);
  std::string line;
  base::JSONWriter::Write(challenge, &line);
  // Changes the spelling of the number from 1 to 1.0 in the finished text, leaving its value
  // equal.
  if (config_.misbehaviour == Misbehaviour::kChallengeVersion) {
    // Keys are written in byte order, so "version" comes last.
    const size_t at = line.rfind("\"version\":1}");
    if (at != std::string::npos)
      line.replace(at, std::string::npos, "\"version\":1.0}");
  }
  // Has to follow the version edit, which looks for the brace directly after the 1; spaces between
  // them would hide the match.
  PadLine(config_.challenge_line_bytes, &line);

  phase_ = Phase::kAwaitingAuthenticate;
  return SendLine(std::move(line));
}

bool PipeSession::HandleAuthenticate(const base::Value::Dict& message) {
  const std::string* proof_text = message.FindString("companionProof");
  if (!IsType(message, "authenticate", 2) || !proof_text)
    return false;
  std::optional<Bytes32> received = DecodeBytes32(*proof_text);
  // Takes the same bindings and nonces as the proof in the challenge, but the companion's role.
  // The nonces must therefore still be those of the hello handled before.
  std::optional<Bytes32> expected =
      ComputeProof(kCompanionRole, record_.credential,
                   {record_.browser_binding, record_.profile_key,
                    record_.profile_incarnation, record_.pairing_id},
                   client_nonce_, server_nonce_);
  // A proof that does not decode is refused here and not earlier, so both buffers pass through the
  // clearing below.
  const bool accepted =
      received && expected && EqualBytes32(*received, *expected);
  if (received)
    base::SecureZeroBuffer(*received);
  if (expected)
    base::SecureZeroBuffer(*expected);
  // A companion that cannot prove the pairing gets nothing more.
  if (!accepted)
    return false;

  phase_ = Phase::kRelay;
  base::Value::Dict ready;
  ready.Set("type", "ready");
  if (config_.misbehaviour == Misbehaviour::kReadyExtraKey)
    ready.Set("extra", true);
  return SendMessage(ready);
}

// A request has type, requestToken, method and params. One whose method is not a string or whose
// params are not an object falls through to the "close" at the end, as does any unknown type.
bool PipeSession::HandleRelay(const base::Value::Dict& message) {
  const std::string* token = message.FindString("requestToken");
  if (IsType(message, "request", 4) && token) {
    const std::string* method = message.FindString("method");
    const base::Value::Dict* params = message.FindDict("params");
    if (method && params)
      return HandleRequest(*token, *method, *params);
  } else if (IsType(message, "cancel", 2) && token) {
    // Only slow calls can be found here, since the others are answered before the next line is
    // handled. A cancelled call gets "cancelled" in place of its response.
    auto call = std::find_if(
        slow_calls_.begin(), slow_calls_.end(),
        [&](const SlowCall& slow) { return slow.token == *token; });
    // A call already answered: the answer crossed the cancel.
    if (call == slow_calls_.end())
      return true;
    slow_calls_.erase(call);
    base::Value::Dict cancelled;
    cancelled.Set("type", "cancelled");
    cancelled.Set("requestToken", *token);
    return SendMessage(cancelled);
  }
  SendType("close");
  return false;
}

bool PipeSession::HandleRequest(const std::string& token,
                                const std::string& method,
                                const base::Value::Dict& params) {
  switch (config_.misbehaviour) {
    case Misbehaviour::kCloseOnRequest:
      SendType("close");
      return false;
    // With drop_ set, the connection ends without a "close" message and without the closing wait.
    case Misbehaviour::kDropOnRequest:
      drop_ = true;
      return false;
    default:
      break;
  }

  if (method == "tools/list")
    return SendResult(token, ToolList());
  // An error is an ordinary response: the connection stays open, here and for an unknown tool.
  if (method != "tools/call")
    return SendError(token, -32601, "Method not found");

  const std::string* name_value = params.FindString("name");
  // A missing name becomes an empty one, which matches no tool and ends in the error at the
  // bottom.
  const std::string name = name_value ? *name_value : std::string();
  const base::Value::Dict* arguments = params.FindDict("arguments");

  if (name == "kestrel_connect")
    return SendResult(token, TextResult("Connected to Kestrel."));
  if (name == "kestrel_disconnect") {
    // The user's choice: answer, then end the connection.
    if (!SendResult(token, TextResult("Disconnected from Kestrel.")))
      return false;
    SendType("close");
    return false;
  }
  // Without a "text" string the arguments come back as JSON, so {"n":1} is echoed as that text.
  // Without arguments the answer is empty.
  if (name == "kestrel_echo") {
    std::string text;
    const std::string* given =
        arguments ? arguments->FindString("text") : nullptr;
    if (given)
      text = *given;
    else if (arguments)
      base::JSONWriter::Write(*arguments, &text);
    return SendResult(token, TextResult(std::move(text)));
  }
  if (name == "kestrel_slow") {
    std::optional<int> ms = arguments ? arguments->FindInt("ms") : std::nullopt;
    // A request for 90000 ms is cut to 60000 and a negative one becomes 0. Even at 0 the answer
    // does not come from here: Run sends it through FinishDueSlowCalls, and until then the token
    // can be cancelled.
    const int64_t delay = std::clamp<int64_t>(
        ms.value_or(kDefaultSlowMilliseconds), 0, kMaxSlowMilliseconds);
    slow_calls_.push_back(
        {token, base::TimeTicks::Now() + base::Milliseconds(delay), delay});
    return true;
  }
  if (name == "kestrel_blob") {
    // Not listed: a load generator for the relay benchmark (tools/bench),
    // kept out of the list that clients and tests see. Its text is
    // "bytes" letters long.
    std::optional<int> bytes =
        arguments ? arguments->FindInt("bytes") : std::nullopt;
    // A negative count gives an empty text. The upper bound leaves 4096 bytes of the frame for the
    // JSON around the letters, which need no escaping.
    return SendResult(
        token, TextResult(std::string(
                   std::clamp(bytes.value_or(0), 0, kMaxBlobBytes), 'x')));
  }
  // Each call flips the shared flag, so a second one restores the first state. The response goes
  // out before the notice, and if it fails no notice is sent.
  if (name == "kestrel_change_tools") {
    tools_->extra_tool = !tools_->extra_tool;
    return SendResult(token, TextResult(tools_->extra_tool
                                            ? "Added kestrel_extra."
                                            : "Removed kestrel_extra.")) &&
           SendType("toolsChanged");
  }
  if (name == "kestrel_extra" && tools_->extra_tool)
    return SendResult(token, TextResult("Extra tool called."));
  return SendError(token, -32602, "Unknown tool: " + name);
}

bool PipeSession::FinishDueSlowCalls() {
  // The time is taken once; calls that fall due while answers are being sent wait for the next
  // round.
  const base::TimeTicks now = base::TimeTicks::Now();
  std::vector<SlowCall> due;
  // Moves the due calls to the front in order of arrival, not of due time: if A was asked first
  // and both are due, A is answered first even when B was due earlier. `not_due` is the first call
  // that has to keep waiting.
  auto not_due = std::stable_partition(
      slow_calls_.begin(), slow_calls_.end(),
      [&](const SlowCall& call) { return call.due <= now; });
  due.assign(slow_calls_.begin(), not_due);
  slow_calls_.erase(slow_calls_.begin(), not_due);
  for (const SlowCall& call : due) {
    if (!SendResult(call.token,
                    TextResult("Finished after " +
                               std::to_string(call.milliseconds) + " ms."))) {
      return false;
    }
  }
  return true;
}

base::Value::Dict PipeSession::ToolList() const {
  base::Value::List tools;
  tools.Append(Tool("kestrel_connect", "Connects the assistant to Kestrel.",
                    base::Value::Dict()));
  tools.Append(Tool("kestrel_disconnect",
                    "Disconnects the assistant from Kestrel.",
                    base::Value::Dict()));
  base::Value::Dict echo_properties;
  echo_properties.Set("text", Property("string", "The text to send back."));
  tools.Append(
      Tool("kestrel_echo", "Sends the text back.", std::move(echo_properties)));
  base::Value::Dict slow_properties;
  slow_properties.Set("ms", Property("integer", "How long to take."));
  tools.Append(Tool("kestrel_slow", "Answers after a while; can be cancelled.",
                    std::move(slow_properties)));
  tools.Append(Tool("kestrel_change_tools",
                    "Adds or removes the tool kestrel_extra.",
                    base::Value::Dict()));
  // Uses the same flag as the call in HandleRequest, so the tool is listed exactly while it can be
  // called.
  if (tools_->extra_tool) {
    tools.Append(Tool("kestrel_extra", "Exists only after a change.",
                      base::Value::Dict()));
  }
  base::Value::Dict result;
  result.Set("tools", std::move(tools));
  return result;
}

bool PipeSession::SendResult(const std::string& token,
                             base::Value::Dict result) {
  base::Value::Dict response;
  response.Set("result", std::move(result));
  return SendResponse(token, std::move(response));
}

bool PipeSession::SendError(const std::string& token,
                            int code,
                            std::string message) {
  base::Value::Dict error;
  error.Set("code", code);
  error.Set("message", std::move(message));
  base::Value::Dict response;
  response.Set("error", std::move(error));
  return SendResponse(token, std::move(response));
}

// Results and errors both pass through here, and the extra key and the response padding are
// applied here alone. Messages such as "close" and "cancelled" keep their plain form.
bool PipeSession::SendResponse(const std::string& token,
                               base::Value::Dict response) {
  base::Value::Dict message;
  message.Set("type", "response");
  message.Set("requestToken", token);
  message.Set("response", std::move(response));
  if (config_.misbehaviour == Misbehaviour::kResponseExtraKey)
    message.Set("extra", true);
  std::string line;
  if (!base::JSONWriter::Write(message, &line))
    return false;
  PadLine(config_.response_line_bytes, &line);
  return SendLine(std::move(line));
}

bool PipeSession::SendType(std::string_view type) {
  base::Value::Dict message;
  message.Set("type", type);
  return SendMessage(message);
}

// A message that cannot be written as JSON counts as a failed send, which ends the session like a
// broken pipe.
bool PipeSession::SendMessage(const base::Value::Dict& message) {
  std::string line;
  return base::JSONWriter::Write(message, &line) && SendLine(std::move(line));
}

// Returns once the write has finished, so messages leave in the order of the calls. Each write has
// its own event and OVERLAPPED because Run's read may still be outstanding, as it is when slow
// calls are answered.
bool PipeSession::SendLine(std::string line) {
  line.push_back('\n');
  base::win::ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event.IsValid())
    return false;
  OVERLAPPED overlapped = {};
  overlapped.hEvent = event.Get();
  if (!::WriteFile(pipe_, line.data(), static_cast<DWORD>(line.size()), nullptr,
                   &overlapped) &&
      ::GetLastError() != ERROR_IO_PENDING) {
    return false;
  }
  // The session's deadline limits a write to a companion that has stopped reading. timed_out_ then
  // makes Run return false and skip its closing wait.
  if (::WaitForSingleObject(event.Get(), MillisecondsUntil(deadline_)) !=
      WAIT_OBJECT_0) {
    ::CancelIoEx(pipe_, &overlapped);
    timed_out_ = true;
  }
  DWORD written = 0;
  // Waits even after a cancel, because the system may use `line` and `overlapped` until the write
  // is over. A partial write counts as failure.
  return ::GetOverlappedResult(pipe_, &overlapped, &written, TRUE) &&
         written == line.size();
}

}  // namespace kestrel_browser
