/*
 * Serves MCP over JSON-RPC: each input line enters at OnLine, is parsed and checked, and is then
 * answered at once or forwarded to the browser bridge under a numeric token. Bridge callbacks
 * carry that token back, and the pending tables turn it into the client's own id for the reply.
 * state_ decides which requests are served, so a client has to send initialize, get its result and
 * send notifications/initialized before tools requests pass. Sending to the transport or calling
 * the bridge can re-enter the server and even shut it down, so state is updated before such calls
 * and read again afterwards where it matters.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_companion_server.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "base/check.h"
#include "base/json/json_reader.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_constants.h"

namespace kestrel_mcp {

namespace {

// JSON-RPC error codes.
constexpr int32_t kParseError = -32700;
constexpr int32_t kInvalidRequest = -32600;
constexpr int32_t kMethodNotFound = -32601;
constexpr int32_t kInvalidParams = -32602;
constexpr int32_t kInternalError = -32603;
constexpr int32_t kServerError = -32000;

constexpr char kParseErrorText[] = "Parse error";
constexpr char kInvalidRequestText[] = "Invalid Request";
constexpr char kInvalidRequestIdText[] = "Invalid request id";
constexpr char kDuplicateRequestIdText[] = "Duplicate pending request id";
constexpr char kParamsNotObjectText[] = "params must be an object";
constexpr char kNotInitializedText[] = "Server not initialized";
constexpr char kMethodNotFoundText[] = "Method not found";
constexpr char kAlreadyInitializedText[] = "Server is already initialized";
constexpr char kInvalidInitializeParamsText[] = "Invalid initialize params";
constexpr char kInvalidToolsListParamsText[] =
    "tools/list cursors and extra params are unsupported";
constexpr char kInvalidToolsCallParamsText[] = "Invalid tools/call params";
constexpr char kBridgeUnavailableText[] =
    "Kestrel browser bridge is unavailable";
constexpr char kNotRunningText[] =
    "Kestrel is not running, or Local MCP is turned off. Open Kestrel, then "
    "try again.";
constexpr char kTooManyPendingText[] = "Too many pending requests";
constexpr char kRefusedText[] =
    "Kestrel refused the connection. Check Local MCP in Kestrel Settings, then "
    "try again.";
constexpr char kBridgeClosedText[] = "Kestrel browser bridge closed";
constexpr char kInvalidEnvelopeText[] = "Invalid browser response envelope";
constexpr char kFrameLimitText[] =
    "Browser response exceeds the MCP frame limit";
constexpr char kInvalidErrorEnvelopeText[] = "Invalid browser error envelope";

constexpr char kJsonRpcVersion[] = "2.0";
constexpr char kMethodInitialize[] = "initialize";
constexpr char kMethodPing[] = "ping";
constexpr char kMethodToolsList[] = "tools/list";
constexpr char kMethodToolsCall[] = "tools/call";
constexpr char kNotificationInitialized[] = "notifications/initialized";
constexpr char kNotificationCancelled[] = "notifications/cancelled";
constexpr char kNotificationToolsChanged[] = "notifications/tools/list_changed";
constexpr char kToolConnect[] = "kestrel_connect";
constexpr char kToolDisconnect[] = "kestrel_disconnect";

// The match is on the whole string. kDefaultProtocolVersion has to stay in this list, or the
// server would offer a version that it does not list itself.
constexpr std::string_view kSupportedProtocolVersions[] = {
    "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05", "2024-10-07"};

// 2^53 - 1: the largest magnitude up to which every integer is a double.
constexpr double kMaxSafeInteger = 9007199254740991.0;

}  // namespace

// The prefix keeps the two id types apart: the number 5 gives "n:5" and the string "5" gives
// "s:5", so both can be pending together.
std::optional<RequestIdKey> GetRequestIdKey(const base::Value& id) {
  if (const std::string* text = id.GetIfString()) {
    if (text->size() > kMaxStringRequestIdBytes) {
      return std::nullopt;
    }
    return "s:" + *text;
  }
  int64_t number = 0;
  if (id.is_int()) {
    number = id.GetInt();
  } else if (id.is_double()) {
    const double value = id.GetDouble();
    // 2^53 - 1 still passes, 2^53 does not. Beyond that limit different integers can share one
    // double, and two client ids would collapse into one key. The checks also have to precede the
    // cast, which is undefined for values that int64_t cannot hold.
    if (!std::isfinite(value) || std::trunc(value) != value ||
        std::fabs(value) > kMaxSafeInteger) {
      return std::nullopt;
    }
    // Also turns -0 into 0.
    number = static_cast<int64_t>(value);
  } else {
    return std::nullopt;
  }
  // Enough for an int64_t, whose longest text has 20 characters; ids within the limit need at most
  // 17. The conversion cannot run out of space, so result.ec is not examined.
  char buffer[24];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof(buffer), number);
  return "n:" + std::string(buffer, result.ptr);
}

bool IsSupportedProtocolVersion(std::string_view version) {
  for (std::string_view supported : kSupportedProtocolVersions) {
    if (version == supported) {
      return true;
    }
  }
  return false;
}

CompanionServer::PendingRequest::PendingRequest() = default;
CompanionServer::PendingRequest::PendingRequest(PendingRequest&&) noexcept =
    default;
CompanionServer::PendingRequest& CompanionServer::PendingRequest::operator=(
    PendingRequest&&) noexcept = default;
CompanionServer::PendingRequest::~PendingRequest() = default;

CompanionServer::CompanionServer(StdioTransport* transport,
                                 BrowserBridge* bridge,
                                 base::RepeatingClosure quit_closure)
    : transport_(transport),
      bridge_(bridge),
      quit_closure_(std::move(quit_closure)) {}

CompanionServer::~CompanionServer() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  Shutdown();
}

// After a refusal a later call, or the next forwarded request, can try again.
// announce_after_first_response_ stays false here, so the first answer of a start-up connection is
// not followed by a tools-changed notice.
bool CompanionServer::StartBridge() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (state_ == ServerState::kShutDown || bridge_started_) {
    return false;
  }
  const bool started = bridge_->Start(this);
  bridge_started_ = started;
  awaiting_ready_ = started;
  awaiting_first_response_ = started;
  return started;
}

void CompanionServer::Shutdown() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (state_ == ServerState::kShutDown) {
    return;
  }
  // Set before Stop so that a callback the bridge makes while stopping finds kShutDown and
  // returns. The state is final: no other assignment to state_ can leave it.
  state_ = ServerState::kShutDown;
  if (bridge_started_) {
    bridge_started_ = false;
    bridge_->Stop();
  }
  pending_.clear();
  keys_.clear();
}

void CompanionServer::OnLine(std::string line) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (state_ == ServerState::kShutDown) {
    return;
  }
  std::optional<base::Value> value =
      base::JSONReader::Read(line, base::JSON_PARSE_RFC, kJsonNestingLimit);
  if (!value) {
    SendError(base::Value(), kParseError, kParseErrorText, kRelayMarkNone);
    return;
  }
  if (!value->is_dict()) {
    SendError(base::Value(), kInvalidRequest, kInvalidRequestText,
              kRelayMarkNone);
    return;
  }
  HandleMessage(std::move(*value).TakeDict());
}

// Shutdown comes first, so the quit closure runs when the server is already inert. A second close
// report, or one after Shutdown, does not run the closure.
void CompanionServer::OnTransportClosed() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (state_ == ServerState::kShutDown) {
    return;
  }
  Shutdown();
  quit_closure_.Run();
}

// Checks run from the envelope inwards: version and method, then id, then params. Until the id has
// proved usable and free, errors go out with a null id, because echoing a duplicate id could be
// taken for the answer to the pending request. A message without an id is a notification and gets
// no reply once its version and method are valid.
void CompanionServer::HandleMessage(base::Value::Dict message) {
  const std::string* jsonrpc = message.FindString("jsonrpc");
  const std::string* method = message.FindString("method");
  if (!jsonrpc || *jsonrpc != kJsonRpcVersion || !method) {
    SendError(base::Value(), kInvalidRequest, kInvalidRequestText,
              kRelayMarkNone);
    return;
  }
  const base::Value* id = message.Find("id");
  if (id) {
    std::optional<RequestIdKey> key = GetRequestIdKey(*id);
    if (!key) {
      SendError(base::Value(), kInvalidRequest, kInvalidRequestIdText,
                kRelayMarkNone);
      return;
    }
    // Applies to ping and initialize as well, though keys_ holds just forwarded requests. With 5
    // pending, a request with id 5.0 is refused, since both have the key "n:5".
    if (keys_.contains(*key)) {
      SendError(base::Value(), kInvalidRequest, kDuplicateRequestIdText,
                kRelayMarkNone);
      return;
    }
  }
  base::Value::Dict params;
  if (std::optional<base::Value> given = message.Extract("params")) {
    if (!given->is_dict()) {
      if (id) {
        SendError(*id, kInvalidParams, kParamsNotObjectText, kRelayMarkNone);
      }
      return;
    }
    params = std::move(*given).TakeDict();
  }
  if (id) {
    HandleRequest(*id, *method, std::move(params));
  } else {
    HandleNotification(*method, params);
  }
}

// The order of the tests sets the behaviour: ping works before and after initialization,
// initialize does its own state check, and before kOperational even an unknown method gets "Server
// not initialized" rather than "Method not found".
void CompanionServer::HandleRequest(const base::Value& id,
                                    const std::string& method,
                                    base::Value::Dict params) {
  if (method == kMethodPing) {
    SendResult(id, base::Value::Dict(), kRelayMarkNone);
    return;
  }
  if (method == kMethodInitialize) {
    HandleInitialize(id, params);
    return;
  }
  if (state_ != ServerState::kOperational) {
    SendError(id, kServerError, kNotInitializedText, kRelayMarkNone);
    return;
  }
  if (method == kMethodToolsList) {
    // An optional _meta object is accepted but dropped: the browser receives empty params.
    // {"_meta":{},"cursor":"c"} has two members and fails.
    const bool valid =
        params.empty() || (params.size() == 1 && params.FindDict("_meta"));
    if (!valid) {
      SendError(id, kInvalidParams, kInvalidToolsListParamsText,
                kRelayMarkNone);
      return;
    }
    ForwardRequest(id, method, base::Value::Dict());
    return;
  }
  if (method == kMethodToolsCall) {
    const std::string* name = params.FindString("name");
    const base::Value* arguments = params.Find("arguments");
    const base::Value* meta = params.Find("_meta");
    // Counts the members that are allowed to be there, so a surplus one shows up as a size
    // mismatch: {"name":"t","extra":1} has size 2 against an expected 1.
    const size_t expected_size = 1 + (arguments ? 1 : 0) + (meta ? 1 : 0);
    if (!name || name->empty() || (arguments && !arguments->is_dict()) ||
        (meta && !meta->is_dict()) || params.size() != expected_size) {
      SendError(id, kInvalidParams, kInvalidToolsCallParamsText,
                kRelayMarkNone);
      return;
    }
    base::Value::Dict forwarded;
    forwarded.Set("name", *name);
    if (arguments) {
      forwarded.Set("arguments", arguments->GetDict().Clone());
    }
    ForwardRequest(id, method, std::move(forwarded));
    return;
  }
  SendError(id, kMethodNotFound, kMethodNotFoundText, kRelayMarkNone);
}

void CompanionServer::HandleInitialize(const base::Value& id,
                                       const base::Value::Dict& params) {
  if (state_ != ServerState::kAwaitingInitialize) {
    SendError(id, kInvalidRequest, kAlreadyInitializedText, kRelayMarkNone);
    return;
  }
  const std::string* protocol_version = params.FindString("protocolVersion");
  const base::Value::Dict* client_info = params.FindDict("clientInfo");
  if (!protocol_version || !params.FindDict("capabilities") || !client_info ||
      !client_info->FindString("name") || !client_info->FindString("version")) {
    SendError(id, kInvalidParams, kInvalidInitializeParamsText, kRelayMarkNone);
    return;
  }

  base::Value::Dict tools;
  tools.Set("listChanged", true);
  base::Value::Dict capabilities;
  capabilities.Set("tools", std::move(tools));
  base::Value::Dict server_info;
  server_info.Set("name", kProductId);
  server_info.Set("title", "Kestrel");
  server_info.Set("version", kKestrelVersion);
  base::Value::Dict result;
  // An unknown version is not an error: asking for "1999-01-01" yields "2025-11-25".
  result.Set("protocolVersion", IsSupportedProtocolVersion(*protocol_version)
                                    ? std::string_view(*protocol_version)
                                    : kDefaultProtocolVersion);
  result.Set("capabilities", std::move(capabilities));
  result.Set("serverInfo", std::move(server_info));
  // Advances when the transport accepted the result, so after a refused send the client may try
  // initialize again. The second test is needed because sending can close the transport and shut
  // the server down; without it kShutDown could be overwritten.
  if (SendResult(id, std::move(result), kRelayMarkNone) &&
      state_ == ServerState::kAwaitingInitialize) {
    state_ = ServerState::kInitializeAnswered;
  }
}

// Notifications have no id to answer to, so a method that is unknown or out of sequence is dropped
// in silence. Cancellation is not tied to the state: before kOperational nothing is pending and
// the lookup finds nothing.
void CompanionServer::HandleNotification(const std::string& method,
                                         const base::Value::Dict& params) {
  if (method == kNotificationInitialized) {
    if (state_ != ServerState::kInitializeAnswered) {
      return;
    }
    state_ = ServerState::kOperational;
    if (list_changed_pending_) {
      list_changed_pending_ = false;
      SendToolsChanged();
    }
    return;
  }
  if (method == kNotificationCancelled) {
    HandleCancelledNotification(params);
  }
}

bool CompanionServer::SendResult(const base::Value& id,
                                 base::Value::Dict result,
                                 int32_t relay_mark) {
  base::Value::Dict message;
  message.Set("jsonrpc", kJsonRpcVersion);
  message.Set("id", id.Clone());
  message.Set("result", std::move(result));
  return transport_->Send(message, relay_mark);
}

bool CompanionServer::SendError(const base::Value& id,
                                int32_t code,
                                std::string_view text,
                                int32_t relay_mark) {
  base::Value::Dict error;
  error.Set("code", static_cast<int>(code));
  error.Set("message", text);
  base::Value::Dict message;
  message.Set("jsonrpc", kJsonRpcVersion);
  message.Set("id", id.Clone());
  message.Set("error", std::move(error));
  return transport_->Send(message, relay_mark);
}

bool CompanionServer::SendToolsChanged() {
  base::Value::Dict message;
  message.Set("jsonrpc", kJsonRpcVersion);
  message.Set("method", kNotificationToolsChanged);
  return transport_->Send(message, kRelayMarkNone);
}

// Starts the bridge on demand, records the request in both tables and sends it. It relies on
// HandleMessage having found the key free, as emplace would leave an existing entry untouched.
void CompanionServer::ForwardRequest(const base::Value& id,
                                     const std::string& method,
                                     base::Value::Dict params) {
  std::optional<RequestIdKey> key = GetRequestIdKey(id);
  if (!key) {
    return;
  }
  const std::string* name = params.FindString("name");
  const bool is_call = method == kMethodToolsCall;

  if (!bridge_started_) {
    // After a deliberate disconnect ordinary requests must not bring the connection back; after
    // another kind of close they may.
    if (bridge_availability_ == BridgeAvailability::kBridgeDisconnected &&
        !(is_call && name && *name == kToolConnect)) {
      SendError(id, kServerError, kBridgeUnavailableText, kRelayMarkNone);
      return;
    }
    if (!bridge_->Start(this)) {
      SendError(id, kServerError, kNotRunningText, kRelayMarkNone);
      return;
    }
    // Unlike StartBridge, a start from here asks for a tools-changed notice after the first
    // answer, since a list the client holds may come from an earlier connection.
    bridge_started_ = true;
    awaiting_ready_ = true;
    awaiting_first_response_ = true;
    announce_after_first_response_ = true;
    bridge_availability_ = BridgeAvailability::kBridgeNeverClosed;
    disconnect_requested_ = false;
  }

  // Cancelled requests still count until the bridge confirms or answers them. The token check
  // refuses requests at the top of the range, so the counter cannot wrap round and reuse a token.
  if (pending_.size() >= kMaxPendingRequests ||
      next_token_ == std::numeric_limits<uint64_t>::max()) {
    SendError(id, kServerError, kTooManyPendingText, kRelayMarkNone);
    return;
  }

  const base::Value* arguments = params.Find("arguments");
  // Worked out before params is moved away, as name and arguments point into it.
  const bool is_disconnect =
      is_call && name && *name == kToolDisconnect &&
      (!arguments || (arguments->is_dict() && arguments->GetDict().empty()));

  const uint64_t token = next_token_++;
  PendingRequest pending;
  pending.client_id = id.Clone();
  pending.id_key = *key;
  pending.is_disconnect = is_disconnect;
  // pending.id_key took its copy above, so the original key can be moved now. Both tables are
  // filled together and TakePending empties them together; a key left behind would block that id
  // as a duplicate.
  keys_.emplace(std::move(*key), token);
  pending_.emplace(token, std::move(pending));

  // The bridge may report a close (and so fail this request with the
  // others) before SendRequest returns.
  bridge_->SendRequest(token, method, std::move(params));
}

void CompanionServer::HandleCancelledNotification(
    const base::Value::Dict& params) {
  const base::Value* request_id = params.Find("requestId");
  if (!request_id) {
    return;
  }
  std::optional<RequestIdKey> key = GetRequestIdKey(*request_id);
  if (!key) {
    return;
  }
  auto key_it = keys_.find(*key);
  if (key_it == keys_.end()) {
    return;
  }
  const uint64_t token = key_it->second;
  auto it = pending_.find(token);
  if (it == pending_.end()) {
    keys_.erase(key_it);
    return;
  }
  // A repeated cancel is not sent to the bridge again. The entry stays in the tables, so its id
  // remains taken until a confirmation, an answer or a close removes it.
  if (it->second.cancelled) {
    return;
  }
  // Marked first: the bridge may confirm the cancel (OnCancelled) before
  // CancelRequest returns.
  it->second.cancelled = true;
  bridge_->CancelRequest(token);
}

void CompanionServer::OnReady() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (state_ == ServerState::kShutDown) {
    return;
  }
  awaiting_ready_ = false;
}

void CompanionServer::OnResponse(uint64_t request_token,
                                 base::Value::Dict response) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (state_ == ServerState::kShutDown) {
    return;
  }
  // Taken out before anything is sent, so the id is free again and the data survives a shutdown
  // that clears the tables. An unknown token, such as one already answered, is dropped; a
  // cancelled request that is answered after all is still relayed.
  std::optional<PendingRequest> pending = TakePending(request_token);
  if (!pending) {
    return;
  }
  if (!awaiting_first_response_) {
    announce_after_first_response_ = false;
    RelayBrowserEnvelope(*pending, std::move(response));
    return;
  }
  // Read and cleared before relaying, because the send can re-enter. The notice goes after the
  // answer, and the state test below drops it when that send closed the transport.
  const bool announce = announce_after_first_response_;
  awaiting_first_response_ = false;
  announce_after_first_response_ = false;
  RelayBrowserEnvelope(*pending, std::move(response));
  if (!announce || state_ == ServerState::kShutDown) {
    return;
  }
  if (state_ == ServerState::kOperational) {
    SendToolsChanged();
  } else {
    list_changed_pending_ = true;
  }
}

void CompanionServer::RelayBrowserEnvelope(const PendingRequest& pending,
                                           base::Value::Dict response) {
  base::Value* result = response.Find("result");
  const base::Value::Dict* error = response.FindDict("error");
  // With exactly one member, result and error cannot both be present; a lone error that is not an
  // object fails too.
  if (response.size() != 1 || (!result && !error)) {
    SendError(pending.client_id, kInternalError, kInvalidEnvelopeText,
              kRelayMarkNone);
    return;
  }

  if (result) {
    // Noted for OnClosed, which then records kBridgeDisconnected. An error answer leaves the flag
    // alone, so a failed disconnect does not block later restarts.
    if (pending.is_disconnect) {
      disconnect_requested_ = true;
    }
    if (base::Value::Dict* object = result->GetIfDict()) {
      // A relayed mark on the disconnect result could make CloseIfRelayQueued end the run when the
      // browser closes next, and the other pending requests would lose their errors.
      const int32_t relay_mark =
          pending.is_disconnect ? kRelayMarkNone : kRelayMarkRelayed;
      // The browser's object, unchanged: moved, not copied, since nothing
      // else reads the answer.
      if (SendResult(pending.client_id, std::move(*object), relay_mark)) {
        return;
      }
    }
    SendError(pending.client_id, kInternalError, kFrameLimitText,
              kRelayMarkNone);
    return;
  }

  const base::Value* code = error->Find("code");
  const std::string* message = error->FindString("message");
  if (!code || !code->is_int() || !message || error->size() != 2) {
    SendError(pending.client_id, kInternalError, kInvalidErrorEnvelopeText,
              kRelayMarkNone);
    return;
  }
  if (!SendError(pending.client_id, code->GetInt(), *message,
                 kRelayMarkRelayed)) {
    // Too large to queue: the client still hears that its request ended.
    SendError(pending.client_id, kInternalError, kFrameLimitText,
              kRelayMarkNone);
  }
}

void CompanionServer::OnCancelled(uint64_t request_token) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (state_ == ServerState::kShutDown) {
    return;
  }
  // A confirmation counts just for a request the client cancelled; otherwise dropping the entry
  // would leave the client waiting without an answer.
  auto it = pending_.find(request_token);
  if (it == pending_.end() || !it->second.cancelled) {
    return;
  }
  TakePending(request_token);
}

void CompanionServer::OnToolsChanged() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  switch (state_) {
    case ServerState::kOperational:
      SendToolsChanged();
      break;
    case ServerState::kAwaitingInitialize:
    case ServerState::kInitializeAnswered:
      list_changed_pending_ = true;
      break;
    case ServerState::kShutDown:
      break;
  }
}

void CompanionServer::OnClosed(BridgeCloseReason reason) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (state_ == ServerState::kShutDown) {
    return;
  }
  // The old values are saved and the flags reset before the transport is touched, since sending
  // may shut the server down. With bridge_started_ false, Shutdown does not stop a bridge that has
  // closed by itself, and the next request can start it anew.
  bridge_started_ = false;
  const bool was_awaiting_ready = awaiting_ready_;
  const bool was_awaiting_first_response = awaiting_first_response_;
  awaiting_ready_ = false;
  awaiting_first_response_ = false;
  announce_after_first_response_ = false;
  bridge_availability_ = disconnect_requested_
                             ? BridgeAvailability::kBridgeDisconnected
                             : BridgeAvailability::kBridgeClosed;
  disconnect_requested_ = false;

  // A relayed answer still waiting for output cannot be followed by errors
  // in a consistent order: the transport closes and the run ends.
  if (transport_->CloseIfRelayQueued()) {
    return;
  }

  const char* message = kBridgeClosedText;
  // Not ready and closed before the handshake reads as not running. Other closes before the first
  // answer read as refused, including one with kBeforeHandshake after OnReady. Once a ready
  // connection has answered, it is a plain close.
  if (reason == BridgeCloseReason::kBeforeHandshake && was_awaiting_ready) {
    message = kNotRunningText;
  } else if (was_awaiting_ready || was_awaiting_first_response) {
    message = kRefusedText;
  }
  FailAllPending(kServerError, message);
}

void CompanionServer::FailAllPending(int32_t code, std::string_view message) {
  // Each error may close the transport, which empties both tables.
  while (!pending_.empty()) {
    std::optional<PendingRequest> pending =
        TakePending(pending_.begin()->first);
    // pending_ is ordered by token, so errors leave in the order the requests were forwarded, and
    // cancelled ones go without a message. Each entry is removed before its error is sent, which
    // keeps the loop finite.
    if (!pending->cancelled) {
      SendError(pending->client_id, code, message, kRelayMarkNone);
    }
  }
}

std::optional<CompanionServer::PendingRequest> CompanionServer::TakePending(
    uint64_t request_token) {
  auto it = pending_.find(request_token);
  if (it == pending_.end()) {
    return std::nullopt;
  }
  PendingRequest pending = std::move(it->second);
  pending_.erase(it);
  keys_.erase(pending.id_key);
  return pending;
}

}  // namespace kestrel_mcp
