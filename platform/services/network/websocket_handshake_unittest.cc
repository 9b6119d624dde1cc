/*
 * Tests the handshake's text handling on fixed strings, with no socket opened. The key and accept
 * pair from the RFC ties the tests together: the hash test computes the accept from the key, and
 * the response table puts it into answers that are checked against that same key. The table runs
 * through one loop, so a new case needs only a new entry.
 */
#include "services/network/websocket_handshake.h"

#include <string>
#include <vector>

#include "base/base64.h"
#include "gtest/gtest.h"

namespace network::internal {
namespace {

// RFC 6455 section 1.3's example.
constexpr char kSampleKey[] = "dGhlIHNhbXBsZSBub25jZQ==";
// Belongs to kSampleKey. If one of the two changes, the other must change with it, or the cases
// that should be established fail.
constexpr char kSampleAccept[] = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

// Covers the hash against a known pair, and the random key by its properties, since its value
// can't be predicted.
TEST(WebSocketHandshakeTest, KeyAndAccept) {
  EXPECT_EQ(kSampleAccept, ComputeWebSocketAccept(kSampleKey));
  const std::string key = GenerateWebSocketKey();
  std::optional<std::vector<uint8_t>> bytes = base::Base64Decode(key);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(16u, bytes->size());
  // Two keys in a row must differ. With 16 random bytes a chance match is too unlikely to matter.
  EXPECT_NE(key, GenerateWebSocketKey());
}

TEST(WebSocketHandshakeTest, Request) {
  std::optional<std::string> request =
      BuildWebSocketRequest(GURL("ws://127.0.0.1:9000/chat?room=1"),
                            url::Origin::Create(GURL("https://app.example/")),
                            {"a", "b"}, {{"User-Agent", "Test/1"}}, kSampleKey);
  // The whole text is compared, so the order of the headers is fixed here as well. The origin
  // loses the final slash of its URL, and the caller's User-Agent comes after the protocols.
  EXPECT_EQ(
      "GET /chat?room=1 HTTP/1.1\r\n"
      "Host: 127.0.0.1:9000\r\n"
      "Upgrade: websocket\r\n"
      "Connection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
      "Sec-WebSocket-Version: 13\r\n"
      "Origin: https://app.example\r\n"
      "Sec-WebSocket-Protocol: a, b\r\n"
      "User-Agent: Test/1\r\n"
      "\r\n",
      request);

  // Nothing a page gives may split the request.
  const url::Origin origin;
  // Harmless by itself, so each refusal below can only come from the one bad argument: a line
  // break in a value, a space in a name, a line break in a protocol.
  const GURL url("ws://127.0.0.1/");
  EXPECT_FALSE(BuildWebSocketRequest(
      url, origin, {}, {{"User-Agent", "a\r\nX-Evil: 1"}}, kSampleKey));
  EXPECT_FALSE(
      BuildWebSocketRequest(url, origin, {}, {{"Bad Name", "v"}}, kSampleKey));
  EXPECT_FALSE(BuildWebSocketRequest(url, origin, {"a\r\n"}, {}, kSampleKey));
}

TEST(WebSocketHandshakeTest, Response) {
  // Ends without a CRLF, as CheckWebSocketResponse expects, so cases that add a header start it
  // with "\r\n". The mixed case of "WebSocket" and the two-item Connection list also show that
  // case is ignored and that the list is searched.
  const std::string good = std::string(
                               "HTTP/1.1 101 Switching Protocols\r\n"
                               "Upgrade: WebSocket\r\n"
                               "Connection: keep-alive, Upgrade\r\n"
                               "Sec-WebSocket-Accept: ") +
                           kSampleAccept;
  // `failure` leaves out the common prefix, which the loop puts in front. The "nul" case passes
  // the length 9 because a string made from a plain literal would stop at the NUL.
  struct Case {
    const char* name;
    std::string head;
    std::vector<std::string> protocols;
    // "" when established.
    std::string failure;
    // Compared for failures only. It is 0 where the status line can't be read, 200 for the refused
    // status, and 101 where a later header is at fault.
    int response_code;
  } cases[] = {
      {"established", good, {}, "", 101},
      {"protocol chosen",
       good + "\r\nSec-WebSocket-Protocol: b",
       {"a", "b"},
       "",
       101},
      {"status", "HTTP/1.1 200 OK", {}, "Unexpected response code: 200", 200},
      {"garbage", "ICY 101", {}, "Invalid status line", 0},
      {"no upgrade",
       std::string("HTTP/1.1 101 X\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Accept: ") +
           kSampleAccept,
       {},
       "'Upgrade' header is missing",
       101},
      {"no connection",
       std::string("HTTP/1.1 101 X\r\nUpgrade: websocket\r\n"
                   "Sec-WebSocket-Accept: ") +
           kSampleAccept,
       {},
       "'Connection' header is missing",
       101},
      {"wrong accept",
       "HTTP/1.1 101 X\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
       "Sec-WebSocket-Accept: AAAA",
       {},
       "Incorrect 'Sec-WebSocket-Accept' header value",
       101},
      {"two accepts",
       good + "\r\nSec-WebSocket-Accept: " + kSampleAccept,
       {},
       "'Sec-WebSocket-Accept' header must not appear more than once in a "
       "response",
       101},
      {"protocol not asked for",
       good + "\r\nSec-WebSocket-Protocol: c",
       {"a"},
       "'Sec-WebSocket-Protocol' header value 'c' in response does not match "
       "any of sent values",
       101},
      {"no protocol chosen",
       good,
       {"a"},
       "Sent non-empty 'Sec-WebSocket-Protocol' header but no response was "
       "received",
       101},
      {"extensions",
       good + "\r\nSec-WebSocket-Extensions: deflate",
       {},
       "Response must not include 'Sec-WebSocket-Extensions' header if not "
       "present in request",
       101},
      {"bad header line",
       good + "\r\nno colon",
       {},
       "Invalid header line",
       101},
      // A folded line continues the header before it.
      {"folded upgrade",
       std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade:\r\n"
                   " websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Accept: ") +
           kSampleAccept,
       {},
       "",
       101},
      {"folded protocol",
       good + "\r\nSec-WebSocket-Protocol: b\r\n x: y",
       {"a", "b"},
       "'Sec-WebSocket-Protocol' header value 'b x: y' in response does not "
       "match any of sent values",
       101},
      {"fold before any header",
       std::string("HTTP/1.1 101 Switching Protocols\r\n\tUpgrade: "
                   "websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Accept: ") +
           kSampleAccept,
       {},
       "Invalid header line",
       101},
      // Nothing hides a header from the checks.
      {"space before the colon",
       good + "\r\nSec-WebSocket-Extensions : deflate",
       {},
       "Invalid header line",
       101},
      {"bare line feed",
       good + "\r\nX-A: 1\nSec-WebSocket-Extensions: deflate",
       {},
       "Invalid header line",
       101},
      {"bare carriage return",
       good + "\r\nX-A: 1\rSec-WebSocket-Extensions: deflate",
       {},
       "Invalid header line",
       101},
      {"nul",
       good + std::string("\r\nX-A: 1\0", 9),
       {},
       "Invalid header line",
       101},
      {"empty line", good + "\r\n\r\nX-A: 1", {}, "Invalid header line", 101},
      {"line break in the status line",
       "HTTP/1.1 101 Switching\nUpgrade: websocket",
       {},
       "Invalid status line",
       0},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure message, as all cases share the same assertions.
    SCOPED_TRACE(c.name);
    WebSocketHandshakeResult result =
        CheckWebSocketResponse(c.head, kSampleKey, c.protocols);
    if (c.failure.empty()) {
      // ASSERT leaves the test at once, which keeps the lines below from reading a null response.
      // The cases after it are then not run.
      ASSERT_TRUE(result.established) << result.failure_message;
      ASSERT_TRUE(result.response);
      EXPECT_EQ(101, result.response->status_code);
      // Holds for every established case, so a new one must use this reason phrase and not the
      // short "X" of some failing cases.
      EXPECT_EQ("Switching Protocols", result.response->status_text);
    } else {
      EXPECT_FALSE(result.established);
      // The full message is compared, so a case that fails for another reason than the intended
      // one is noticed.
      EXPECT_EQ("Error during WebSocket handshake: " + c.failure,
                result.failure_message);
      EXPECT_EQ(c.response_code, result.response_code);
    }
  }
}

}  // namespace
}  // namespace network::internal
