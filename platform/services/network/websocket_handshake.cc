/*
 * Builds the client's opening request for a WebSocket and judges the server's answer to it. A key
 * from GenerateWebSocketKey goes into BuildWebSocketRequest, and then the same key and protocol
 * list go with the request text to PerformWebSocketHandshake. That function connects, sends, reads
 * up to the blank line and leaves the verdict to CheckWebSocketResponse. With a different key or
 * list the two halves no longer match and a correct answer is refused. Failures come back as a
 * result with a message and a net error, and no state is kept between calls.
 */
#include "services/network/websocket_handshake.h"

#include <memory>

#include "base/base64.h"
#include "base/rand_util.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "crypto/sha1.h"
#include "net/base/net_errors.h"
#include "net/http/http_util.h"
#include "services/network/public/cpp/network_transfer.h"
#include "services/network/tcp_connection.h"

namespace network::internal {

namespace {

// Fixed by RFC 6455. Both ends append it to the key before hashing, so a change here makes the
// accept check fail for every server.
constexpr char kWebSocketGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr char kHandshakeError[] = "Error during WebSocket handshake: ";

// `established` and `response` keep their defaults, false and null. A `response_code` of 0 means
// that no status was read.
WebSocketHandshakeResult Failure(const std::string& message,
                                 int net_error,
                                 int response_code) {
  WebSocketHandshakeResult result;
  result.failure_message = message;
  result.net_error = net_error;
  result.response_code = response_code;
  return result;
}

// For answers that break the protocol. Connection trouble, cancellation and a failed hash call
// Failure directly with their own net error.
WebSocketHandshakeResult HandshakeFailure(const std::string& detail,
                                          int response_code) {
  return Failure(kHandshakeError + detail, net::ERR_INVALID_RESPONSE,
                 response_code);
}

WebSocketHandshakeResult Cancelled() {
  return Failure("WebSocket handshake cancelled", net::ERR_ABORTED, 0);
}

// `text` without the spaces and tabs around it.
std::string_view TrimWhitespace(std::string_view text) {
  // The result is a view into the caller's text, so it must not outlive that text.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// Whether the comma-separated `list` holds `token` (ASCII case ignored).
bool ListHasToken(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    size_t comma = list.find(',');
    // With no comma left, substr(0, npos) takes the whole rest. For "keep-alive, Upgrade" the
    // first item is "keep-alive", and the second, " Upgrade", matches once it is trimmed.
    std::string_view item = TrimWhitespace(list.substr(0, comma));
    if (base::EqualsCaseInsensitiveASCII(item, token)) {
      return true;
    }
    if (comma == std::string_view::npos) {
      break;
    }
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

// Declaring the moves leaves the struct without copies, so a result is returned or moved on.
WebSocketHandshakeResult::WebSocketHandshakeResult() = default;
WebSocketHandshakeResult::WebSocketHandshakeResult(WebSocketHandshakeResult&&) =
    default;
WebSocketHandshakeResult& WebSocketHandshakeResult::operator=(
    WebSocketHandshakeResult&&) = default;
WebSocketHandshakeResult::~WebSocketHandshakeResult() = default;

std::string ConnectionFailureMessage(int net_error) {
  return "Error in connection establishment: " + net::ErrorToString(net_error);
}

// 16 bytes become 24 characters that end in "==".
std::string GenerateWebSocketKey() {
  return base::Base64Encode(base::RandBytesAsString(16));
}

std::optional<std::string> ComputeWebSocketAccept(std::string_view key) {
  // The key is hashed as the Base64 text that was sent, not as the 16 bytes it stands for. The
  // 20-byte digest then encodes to 28 characters.
  std::string input(key);
  input += kWebSocketGuid;
  std::optional<std::array<uint8_t, crypto::kSHA1Length>> digest =
      crypto::SHA1Hash(input);
  if (!digest) {
    return std::nullopt;
  }
  return base::Base64Encode(base::span<const uint8_t>(*digest));
}

std::optional<std::string> BuildWebSocketRequest(
    const GURL& url,
    const url::Origin& origin,
    const std::vector<std::string>& requested_protocols,
    const std::vector<mojom::HttpHeader>& headers,
    std::string_view key) {
  // Only path and query are copied, so a fragment never reaches the server.
  std::string target(url.path_piece());
  if (target.empty()) {
    target = "/";
  }
  if (url.has_query()) {
    target += "?";
    target += url.query_piece();
  }
  std::string host = url.host();
  if (url.has_port()) {
    host += ":" + url.port();
  }
  // A canonical URL holds neither spaces nor line breaks; anything else
  // must not reach the request line.
  if (!net::HttpUtil::IsValidHeaderValue(target) ||
      target.find(' ') != std::string::npos ||
      !net::HttpUtil::IsValidHeaderValue(host)) {
    return std::nullopt;
  }
  std::string request = "GET " + target + " HTTP/1.1\r\n";
  request += "Host: " + host + "\r\n";
  request += "Upgrade: websocket\r\n";
  request += "Connection: Upgrade\r\n";
  request += "Sec-WebSocket-Key: " + std::string(key) + "\r\n";
  request += "Sec-WebSocket-Version: 13\r\n";
  request += "Origin: " + origin.Serialize() + "\r\n";
  if (!requested_protocols.empty()) {
    std::string protocols;
    for (const std::string& protocol : requested_protocols) {
      // A comma or a line break inside a name would read as a second protocol or a new header, so
      // one bad name gives up the whole request.
      if (!net::HttpUtil::IsToken(protocol)) {
        return std::nullopt;
      }
      if (!protocols.empty()) {
        protocols += ", ";
      }
      protocols += protocol;
    }
    request += "Sec-WebSocket-Protocol: " + protocols + "\r\n";
  }
  for (const mojom::HttpHeader& header : headers) {
    // A header that fails is not skipped: the caller gets no request at all.
    if (!net::HttpUtil::IsValidHeaderName(header.name) ||
        !net::HttpUtil::IsValidHeaderValue(header.value)) {
      return std::nullopt;
    }
    request += header.name + ": " + header.value + "\r\n";
  }
  // The empty line ends the head. Without it the server would go on waiting for headers.
  request += "\r\n";
  return request;
}

WebSocketHandshakeResult CheckWebSocketResponse(
    std::string_view head,
    std::string_view key,
    const std::vector<std::string>& requested_protocols) {
  // With no CRLF in `head`, `line_end` is npos, the status line is everything and `rest` below is
  // empty.
  size_t line_end = head.find("\r\n");
  std::string_view status_line = head.substr(0, line_end);
  // "HTTP/1.1 101 Switching Protocols"
  if (!status_line.starts_with("HTTP/1.1 ") || status_line.size() < 12 ||
      !net::HttpUtil::IsValidHeaderValue(status_line)) {
    return HandshakeFailure("Invalid status line", 0);
  }
  int status = 0;
  // The character after the code must be a space or the end of the line, so "HTTP/1.1 1011" is not
  // taken for 101.
  if (!base::StringToInt(status_line.substr(9, 3), &status) ||
      (status_line.size() > 12 && status_line[12] != ' ')) {
    return HandshakeFailure("Invalid status line", 0);
  }
  // Redirects and authentication requests end here too. The status is passed on so that the caller
  // can see it.
  if (status != 101) {
    return HandshakeFailure(
        "Unexpected response code: " + base::NumberToString(status), status);
  }
  auto response = std::make_unique<mojom::WebSocketHandshakeResponse>();
  response->status_code = status;
  // Index 12 is the space, so the reason starts at 13. "HTTP/1.1 101" and "HTTP/1.1 101 " both
  // give an empty text.
  response->status_text =
      std::string(status_line.size() > 13 ? status_line.substr(13) : "");
  std::string_view rest =
      line_end == std::string_view::npos ? "" : head.substr(line_end + 2);
  while (!rest.empty()) {
    size_t end = rest.find("\r\n");
    // The last line has no CRLF, since `head` stops before the blank line. substr(0, npos) then
    // takes what is left and `rest` becomes empty.
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
    // A bare CR or LF, or a NUL, would be read as a line break elsewhere.
    if (line.empty() || !net::HttpUtil::IsValidHeaderValue(line)) {
      return HandshakeFailure("Invalid header line", status);
    }
    // A line that starts with white space continues the header before it
    // (obsolete line folding): the fold reads as one space.
    if (line.front() == ' ' || line.front() == '\t') {
      // A fold with no header before it has nothing to continue, and back() below needs a header.
      if (response->headers.empty()) {
        return HandshakeFailure("Invalid header line", status);
      }
      std::string_view more = TrimWhitespace(line);
      std::string& value = response->headers.back().value;
      if (!more.empty()) {
        // No space is put in front of the first text: "Upgrade:" followed by " websocket" gives
        // "websocket", while "b" followed by " x: y" gives "b x: y".
        value += value.empty() ? "" : " ";
        value += more;
      }
      continue;
    }
    std::pair<std::string, std::string> header;
    // The name must be a pure token. "Sec-WebSocket-Extensions " with a space before its colon
    // would equal none of the names compared below and so escape the checks.
    if (!ParseHeaderLine(line, &header) ||
        !net::HttpUtil::IsToken(header.first)) {
      return HandshakeFailure("Invalid header line", status);
    }
    response->headers.push_back({header.first, header.second});
  }

  // These point into `response->headers`, so that vector must not grow or shrink while they are in
  // use.
  const std::string* upgrade = nullptr;
  const std::string* accept = nullptr;
  const std::string* protocol = nullptr;
  bool connection_upgrade = false;
  bool has_connection = false;
  for (const mojom::HttpHeader& header : response->headers) {
    const std::string& name = header.name;
    // Points at the variable that takes this header's value. A variable already filled means that
    // the header came twice.
    const std::string** single = nullptr;
    if (base::EqualsCaseInsensitiveASCII(name, "Upgrade")) {
      single = &upgrade;
    } else if (base::EqualsCaseInsensitiveASCII(name, "Sec-WebSocket-Accept")) {
      single = &accept;
    } else if (base::EqualsCaseInsensitiveASCII(name,
                                                "Sec-WebSocket-Protocol")) {
      single = &protocol;
    } else if (base::EqualsCaseInsensitiveASCII(name, "Connection")) {
      has_connection = true;
      // Connection may come several times, and one "Upgrade" token in any of them is enough.
      connection_upgrade |= ListHasToken(header.value, "Upgrade");
      continue;
    } else if (base::EqualsCaseInsensitiveASCII(name,
                                                "Sec-WebSocket-Extensions")) {
      return HandshakeFailure(
          "Response must not include 'Sec-WebSocket-Extensions' header if "
          "not present in request",
          status);
    } else {
      continue;
    }
    if (*single) {
      return HandshakeFailure("'" + name +
                                  "' header must not appear more "
                                  "than once in a response",
                              status);
    }
    *single = &header.value;
  }
  if (!upgrade) {
    return HandshakeFailure("'Upgrade' header is missing", status);
  }
  if (!base::EqualsCaseInsensitiveASCII(*upgrade, "websocket")) {
    return HandshakeFailure(
        "'Upgrade' header value is not 'WebSocket': " + *upgrade, status);
  }
  if (!has_connection) {
    return HandshakeFailure("'Connection' header is missing", status);
  }
  if (!connection_upgrade) {
    return HandshakeFailure("'Connection' header value must contain 'Upgrade'",
                            status);
  }
  // A failed hash says nothing about the server, so it is reported as ERR_FAILED and not as an
  // invalid response.
  std::optional<std::string> expected = ComputeWebSocketAccept(key);
  if (!expected) {
    return Failure("WebSocket handshake could not be checked", net::ERR_FAILED,
                   status);
  }
  if (!accept) {
    return HandshakeFailure("'Sec-WebSocket-Accept' header is missing", status);
  }
  // Compared exactly, because case carries meaning in Base64.
  if (*accept != *expected) {
    return HandshakeFailure("Incorrect 'Sec-WebSocket-Accept' header value",
                            status);
  }
  if (protocol) {
    bool asked = false;
    for (const std::string& requested : requested_protocols) {
      // The whole value must equal one requested name, case included. An answer of "a, b" to a
      // request for "a" and "b" matches neither.
      asked |= requested == *protocol;
    }
    if (!asked) {
      return HandshakeFailure(
          requested_protocols.empty()
              ? "Response must not include 'Sec-WebSocket-Protocol' header "
                "if not present in request: " +
                    *protocol
              : "'Sec-WebSocket-Protocol' header value '" + *protocol +
                    "' in response does not match any of sent values",
          status);
    }
    // Leaving the header out is accepted only when no protocol was requested; otherwise the branch
    // below fails the handshake.
    response->selected_protocol = *protocol;
  } else if (!requested_protocols.empty()) {
    return HandshakeFailure(
        "Sent non-empty 'Sec-WebSocket-Protocol' header but no response was "
        "received",
        status);
  }
  // On success `response_code` stays 0, and the status is found in `response->status_code`.
  WebSocketHandshakeResult result;
  result.established = true;
  result.response = std::move(response);
  return result;
}

WebSocketHandshakeResult PerformWebSocketHandshake(
    const std::string& address,
    int port,
    const std::string& request,
    const std::string& key,
    const std::vector<std::string>& requested_protocols,
    const URLLoadCancellation& cancellation) {
  if (cancellation.IsCancelled()) {
    return Cancelled();
  }
  int net_error = net::OK;
  std::unique_ptr<TcpConnection> connection =
      TcpConnection::Connect(address, port, &net_error);
  if (!connection) {
    return Failure(ConnectionFailureMessage(net_error), net_error, 0);
  }
  // Connect is not given the cancellation, so one that arrives while it runs is noticed here,
  // before anything is sent.
  if (cancellation.IsCancelled()) {
    return Cancelled();
  }
  if (!connection->SendAll(request)) {
    return Failure("Connection closed before the handshake was sent",
                   net::ERR_CONNECTION_RESET, 0);
  }
  std::string received;
  char buffer[4096];
  size_t head_end = std::string::npos;
  while (head_end == std::string::npos) {
    // Receive() looks at the cancellation before it waits.
    int got = connection->Receive(buffer, sizeof(buffer), cancellation);
    // Tested before the two checks below, so that a cancellation is reported as ERR_ABORTED and
    // not as a lost connection.
    if (got == TcpConnection::kReceiveCancelled) {
      return Cancelled();
    }
    if (got < 0) {
      return Failure("Connection failed before the handshake response",
                     net::ERR_CONNECTION_RESET, 0);
    }
    if (got == 0) {
      return Failure("Connection closed before receiving a handshake response",
                     net::ERR_CONNECTION_CLOSED, 0);
    }
    // The four-byte end mark can be split between two reads, so the search starts three bytes
    // back. If 10 bytes ended in "\r\n\r" and "\n" follows, the search from 7 finds the mark at 7.
    size_t search_from = received.size() < 3 ? 0 : received.size() - 3;
    received.append(buffer, static_cast<size_t>(got));
    head_end = received.find("\r\n\r\n", search_from);
    // Stops a server that never ends its head. `received` can pass the limit by one buffer at
    // most.
    if (head_end == std::string::npos &&
        received.size() > kMaxWebSocketResponseHeadSize) {
      return HandshakeFailure("Response head too large", 0);
    }
  }
  // The read that crosses the limit may also bring the end mark, which ends the loop without the
  // check above. A head of exactly 16384 bytes still passes.
  if (head_end > kMaxWebSocketResponseHeadSize) {
    return HandshakeFailure("Response head too large", 0);
  }
  // `head_end` is where the end mark starts, so the last header goes in without its CRLF and any
  // bytes after the blank line are left out.
  return CheckWebSocketResponse(std::string_view(received).substr(0, head_end),
                                key, requested_protocols);
}

}  // namespace network::internal
