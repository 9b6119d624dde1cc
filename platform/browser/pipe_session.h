#ifndef BROWSER_PIPE_SESSION_H_
#define BROWSER_PIPE_SESSION_H_

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/time/time.h"
#include "base/values.h"
#include "browser/owner_record_writer.h"
#include "browser/proof.h"

namespace kestrel_browser {

// Ways to break the protocol on purpose, one per run.
enum class Misbehaviour {
  kNone,
  // The handshake.
  kChallengeVersion,   // "version":1.0 in the challenge
  kChallengeExtraKey,  // a fifth key in the challenge
  kWrongProof,         // a browser proof under another credential
  kReadyExtraKey,      // a second key in "ready"
  kSilent,             // never answers "hello"
  kDropOnHello,        // closes the pipe on "hello"
  // The relay phase, on the first request.
  kResponseExtraKey,  // a fourth key in every "response"
  kCloseOnRequest,    // sends "close" and ends the connection
  kDropOnRequest,     // ends the connection without a word
};

// How the stand-in behaves on every connection.
struct SessionConfig {
  Misbehaviour misbehaviour = Misbehaviour::kNone;
  // Pads these lines with spaces to this many bytes, LF not counted; 0
  // leaves them as they are.
  size_t challenge_line_bytes = 0;
  size_t response_line_bytes = 0;
  // Prints "received <line>" on stdout for every line from the companion.
  bool print_messages = false;
};

// The browser's tools. A change of the list lasts across connections.
struct ToolState {
  bool extra_tool = false;
};

// Writes `line` and an LF to stdout.
void PrintLine(std::string_view line);

// One connection on a connected pipe instance, from "hello" until either
// side ends it or `deadline` passes.
class PipeSession {
 public:
  PipeSession(HANDLE pipe,
              const OwnerRecord& record,
              const SessionConfig& config,
              ToolState* tools,
              base::TimeTicks deadline);
  PipeSession(const PipeSession&) = delete;
  PipeSession& operator=(const PipeSession&) = delete;
  ~PipeSession();

  // False when the deadline ended it.
  bool Run();

 private:
  enum class Phase { kAwaitingHello, kAwaitingAuthenticate, kRelay, kSilent };

  struct SlowCall {
    std::string token;
    base::TimeTicks due;
    int64_t milliseconds;
  };

  // Each returns false when the connection is over.
  bool HandleLine(std::string_view line);
  bool HandleHello(const base::Value::Dict& message);
  bool HandleAuthenticate(const base::Value::Dict& message);
  bool HandleRelay(const base::Value::Dict& message);
  bool HandleRequest(const std::string& token,
                     const std::string& method,
                     const base::Value::Dict& params);
  bool FinishDueSlowCalls();

  bool SendResult(const std::string& token, base::Value::Dict result);
  bool SendError(const std::string& token, int code, std::string message);
  bool SendResponse(const std::string& token, base::Value::Dict response);
  bool SendType(std::string_view type);
  bool SendMessage(const base::Value::Dict& message);
  // `line` without its LF.
  bool SendLine(std::string line);

  base::Value::Dict ToolList() const;

  const HANDLE pipe_;
  const OwnerRecord& record_;
  const SessionConfig& config_;
  ToolState* const tools_;
  const base::TimeTicks deadline_;
  bool timed_out_ = false;
  // Ends the connection without letting the companion read what is left.
  bool drop_ = false;

  Phase phase_ = Phase::kAwaitingHello;
  Bytes32 client_nonce_ = {};
  Bytes32 server_nonce_ = {};
  std::vector<SlowCall> slow_calls_;

  std::string incoming_;
};

}  // namespace kestrel_browser

#endif  // BROWSER_PIPE_SESSION_H_
