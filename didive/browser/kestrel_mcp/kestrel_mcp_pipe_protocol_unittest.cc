/*
 * Pins the pipe messages to exact JSON and checks which incoming ones are accepted. The plain
 * tests pass literals through ReadDict to the parsers, and compare built messages as text through
 * Write. The ChallengeTest fixture plays the browser: from one pairing record and two fixed nonces
 * it makes a browser proof with ComputeProof, wraps it in a challenge, and gives that to the
 * companion's check. The refusal cases stay close to an accepted message, so that a check that has
 * become too loose shows up as a single failing row.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_pipe_protocol.h"

#include <limits>
#include <string>
#include <utility>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

// 2^64 - 1, or 18446744073709551615: the largest token accepted. The text one higher must be
// refused, not wrapped round to 0.
constexpr uint64_t kMaxToken = std::numeric_limits<uint64_t>::max();

// A literal that does not parse fails the test here. Without that, a typo in a refusal case would
// give an empty dictionary, which is refused as well, and the case would pass for the wrong
// reason.
base::Value::Dict ReadDict(std::string_view json) {
  std::optional<base::Value::Dict> dict = base::JSONReader::ReadDict(json);
  EXPECT_TRUE(dict) << json;
  return dict ? std::move(*dict) : base::Value::Dict();
}

// A base::Value::Dict keeps its keys sorted, so the expected texts in this file list keys
// alphabetically, not in the order they were set.
std::string Write(const base::Value::Dict& dict) {
  std::string json;
  EXPECT_TRUE(base::JSONWriter::Write(dict, &json));
  return json;
}

// The limit is on the value, not on the number of digits: 38 zeros and a 1 still give 1. The
// overflow rows fail at different steps of a digit-by-digit read. For 18446744073709551616 the
// first 19 digits times ten still fit, and adding the 6 goes one too far. For 18446744073709551620
// the multiplication by ten already overflows.
TEST(PipeProtocolTest, RequestTokenText) {
  struct Case {
    const char* text;
    std::optional<uint64_t> token;
  } cases[] = {
      {"1", 1},
      {"5", 5},
      {"+5", 5},
      {"+005", 5},
      {"0005", 5},
      {"000000000000000000000000000000000000001", 1},
      {"18446744073709551615", kMaxToken},
      {"+18446744073709551615", kMaxToken},
      {"018446744073709551615", kMaxToken},
      {"18446744073709551616", std::nullopt},
      {"18446744073709551620", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"0", std::nullopt},
      {"+0", std::nullopt},
      {"000", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1a", std::nullopt},
      {"a", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"1+", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"\xd9\xa1", std::nullopt},  // An Arabic-Indic digit one.
  };
  // The quotes in the failure text make blanks and the empty string visible.
  for (const Case& c : cases)
    EXPECT_EQ(c.token, ParseRequestTokenText(c.text)) << '"' << c.text << '"';

  // Writing is stricter than reading: no sign and no leading zeros, so each token has one written
  // form although several texts read back as it.
  EXPECT_EQ("18446744073709551615", FormatRequestToken(kMaxToken));
  EXPECT_EQ("1", FormatRequestToken(1));
}

// A base::Value number is an int or a double. A double is exact only up to 2^53, so large tokens
// would lose digits as JSON numbers. Even the small 7, which would fit, is refused, so that the
// rule does not depend on the size.
TEST(PipeProtocolTest, RequestTokenMustBeAJsonString) {
  EXPECT_EQ(7u, ParseRequestToken(base::Value("7")));
  EXPECT_FALSE(ParseRequestToken(base::Value(7)));
  EXPECT_FALSE(ParseRequestToken(base::Value(7.0)));
  EXPECT_FALSE(ParseRequestToken(base::Value(true)));
  EXPECT_FALSE(ParseRequestToken(base::Value()));
  EXPECT_FALSE(ParseRequestToken(base::Value(base::Value::List())));
}

// Each accepted row has neighbours that break one rule: an extra key, a missing or renamed key, a
// token of the wrong type or form, a `response` that is not an object, or a type in other letter
// case. Messages that belong to the handshake or to the other direction are refused here too.
TEST(PipeProtocolTest, RelayMessages) {
  struct Case {
    const char* json;
    std::optional<RelayMessageKind> kind;  // Nothing: the connection ends.
    // Rows without a token expect 0, the default in RelayMessage. Since 0 is not a valid token, it
    // cannot be mistaken for one that was read.
    uint64_t token = 0;
  } cases[] = {
      {R"({"type":"toolsChanged"})", RelayMessageKind::kToolsChanged},
      {R"({"type":"toolsChanged","x":1})", std::nullopt},
      {R"({"type":"cancelled","requestToken":"7"})",
       RelayMessageKind::kCancelled, 7},
      {R"({"type":"cancelled","requestToken":"+007"})",
       RelayMessageKind::kCancelled, 7},
      {R"({"type":"cancelled"})", std::nullopt},
      {R"({"type":"cancelled","requestToken":7})", std::nullopt},
      {R"({"type":"cancelled","requestToken":"0"})", std::nullopt},
      {R"({"type":"cancelled","token":"7"})", std::nullopt},
      {R"({"type":"cancelled","requestToken":"7","x":1})", std::nullopt},
      {R"({"type":"response","requestToken":"9","response":{"result":{}}})",
       RelayMessageKind::kResponse, 9},
      {R"({"type":"response","requestToken":"18446744073709551615",)"
       R"("response":{"error":{"code":1,"message":"m"}}})",
       RelayMessageKind::kResponse, kMaxToken},
      // Both halves: the server refuses that, not this check.
      {R"({"type":"response","requestToken":"9",)"
       R"("response":{"result":{},"error":{}}})",
       RelayMessageKind::kResponse, 9},
      {R"({"type":"response","requestToken":"9","response":{}})",
       RelayMessageKind::kResponse, 9},
      {R"({"type":"response","requestToken":"9","response":"ok"})",
       std::nullopt},
      {R"({"type":"response","requestToken":"9","response":[]})", std::nullopt},
      {R"({"type":"response","requestToken":"9","response":null})",
       std::nullopt},
      {R"({"type":"response","requestToken":"9","result":{}})", std::nullopt},
      {R"({"type":"response","requestToken":"9"})", std::nullopt},
      {R"({"type":"response","requestToken":"9","response":{},"x":1})",
       std::nullopt},
      {R"({"type":"response","requestToken":9,"response":{}})", std::nullopt},
      {R"({"type":"response","requestToken":"0","response":{}})", std::nullopt},
      {R"({"type":"response","requestToken":"-9","response":{}})",
       std::nullopt},
      {R"({"type":"response","requestToken":" 9","response":{}})",
       std::nullopt},
      {R"({"type":"response","requestToken":"9 ","response":{}})",
       std::nullopt},
      {R"({"type":"response","requestToken":"9a","response":{}})",
       std::nullopt},
      {R"({"type":"response","requestToken":"18446744073709551616",)"
       R"("response":{}})",
       std::nullopt},
      {R"({"type":"close"})", std::nullopt},
      {R"({"type":"ready"})", std::nullopt},
      {R"({"type":"challenge"})", std::nullopt},
      {R"({"type":"request","requestToken":"1","method":"tools/list",)"
       R"("params":{}})",
       std::nullopt},
      {R"({"type":"Response","requestToken":"9","response":{}})", std::nullopt},
      {R"({"type":"toolschanged"})", std::nullopt},
      {R"({"type":1})", std::nullopt},
      {R"({"type":null})", std::nullopt},
      {R"({"requestToken":"9","response":{}})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<RelayMessage> message = ParseRelayMessage(ReadDict(c.json));
    // Must be an ASSERT: the lines below dereference both optionals, and this makes sure that they
    // are either both filled or both empty.
    ASSERT_EQ(c.kind.has_value(), message.has_value()) << c.json;
    if (!message)
      continue;
    EXPECT_EQ(*c.kind, message->kind) << c.json;
    EXPECT_EQ(c.token, message->request_token) << c.json;
  }
}

// The object under `response` must come through whole, nested list included, while the token
// beside it is read as a number: "+005" becomes 5.
TEST(PipeProtocolTest, ResponseCarriesItsObject) {
  std::optional<RelayMessage> message = ParseRelayMessage(ReadDict(
      R"({"type":"response","requestToken":"+005",)"
      R"("response":{"result":{"content":[{"type":"text","text":"hi"}]}}})"));
  ASSERT_TRUE(message);
  EXPECT_EQ(RelayMessageKind::kResponse, message->kind);
  EXPECT_EQ(5u, message->request_token);
  // "text" comes before "type" here, the reverse of the input, because of the sorted keys. The
  // content is the same.
  EXPECT_EQ(R"({"result":{"content":[{"text":"hi","type":"text"}]}})",
            Write(message->response));
}

// Counting the keys matters as much as the type: the "type2" row has a correct `type` and is still
// refused.
TEST(PipeProtocolTest, ReadyIsExactlyOneKey) {
  EXPECT_TRUE(IsReadyMessage(ReadDict(R"({"type":"ready"})")));
  EXPECT_FALSE(IsReadyMessage(ReadDict(R"({"type":"ready","x":1})")));
  EXPECT_FALSE(IsReadyMessage(ReadDict(R"({"type":"ready","type2":"ready"})")));
  EXPECT_FALSE(IsReadyMessage(ReadDict(R"({"type":"Ready"})")));
  EXPECT_FALSE(IsReadyMessage(ReadDict(R"({"type":"toolsChanged"})")));
  EXPECT_FALSE(IsReadyMessage(ReadDict(R"({"type":1})")));
  EXPECT_FALSE(IsReadyMessage(ReadDict(R"({"kind":"ready"})")));
  EXPECT_FALSE(IsReadyMessage(ReadDict(R"({})")));
}

TEST(PipeProtocolTest, BuildsTheCompanionsMessages) {
  // 31 zero bytes and a final 1. The 256 bits fill 42 characters of six bits and leave four, 0001.
  // Two zero bits are added to give 000100, which is 4, or "E" in Base64url. The text is therefore
  // 42 times "A" and one "E", with no "=" at the end.
  Nonce nonce{};
  nonce[31] = 1;
  EXPECT_EQ(R"({"clientNonce":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAE",)"
            R"("pairingId":"pair_ID-42","type":"hello","version":1})",
            Write(BuildHelloMessage("pair_ID-42", nonce)));

  // The builder takes the proof as plain text and does not check its form, so a short word is
  // enough here.
  EXPECT_EQ(R"({"companionProof":"proof","type":"authenticate"})",
            Write(BuildAuthenticateMessage("proof")));

  base::Value::Dict params;
  params.Set("name", "open_tab");
  base::Value::Dict arguments;
  arguments.Set("url", "https://example.com/");
  params.Set("arguments", std::move(arguments));
  EXPECT_EQ(
      R"({"method":"tools/call","params":{"arguments":)"
      R"({"url":"https://example.com/"},"name":"open_tab"},)"
      R"("requestToken":"18446744073709551615","type":"request"})",
      Write(BuildRequestMessage(kMaxToken, "tools/call", std::move(params))));
  // Empty parameters are still written as "params":{}. The key is not left out, because a request
  // has a fixed set of keys.
  EXPECT_EQ(R"({"method":"tools/list","params":{},"requestToken":"1",)"
            R"("type":"request"})",
            Write(BuildRequestMessage(1, "tools/list", base::Value::Dict())));

  EXPECT_EQ(R"({"requestToken":"42","type":"cancel"})",
            Write(BuildCancelMessage(42)));
}

// One side of a pairing, and the browser's half of a handshake over it.
class ChallengeTest : public testing::Test {
 protected:
  // The three byte runs do not overlap: the credential is 0x01 to 0x20, the client nonce 0xa0 to
  // 0xbf and the server nonce 0x40 to 0x5f. Swapping any two of them therefore changes the proof
  // and fails a test.
  ChallengeTest() {
    record_.endpoint = "\\\\.\\pipe\\kestrel-mcp-" + std::string(64, 'a');
    record_.pairing_id = "pair_ID-42";
    record_.browser_binding = "binding-1";
    record_.profile_key = "profile-key";
    record_.profile_incarnation = "incarnation-7";
    for (size_t i = 0; i < 32; ++i) {
      record_.credential[i] = static_cast<uint8_t>(i + 1);
      client_nonce_[i] = static_cast<uint8_t>(0xa0 + i);
      server_nonce_[i] = static_cast<uint8_t>(0x40 + i);
    }
  }

  // With another role this gives a proof over the same inputs that differs only in the role byte
  // of the hashed message. The refusal test uses that to put the companion's proof in the
  // browser's place.
  std::string BrowserProof(uint8_t role = kBrowserProofRole) const {
    std::optional<std::string> proof =
        ComputeProof(role, record_.credential, record_.browser_binding,
                     record_.profile_key, record_.profile_incarnation,
                     record_.pairing_id, client_nonce_, server_nonce_);
    EXPECT_TRUE(proof);
    return proof.value_or("");
  }

  // The challenge as the browser writes it, as JSON text.
  std::string ChallengeJson() const {
    // Nonce and proof can be pasted in without escaping, since Base64url text has no quotes or
    // backslashes.
    return std::string(R"({"type":"challenge","version":1,"serverNonce":")") +
           EncodeNonce(server_nonce_) + R"(","browserProof":")" +
           BrowserProof() + R"("})";
  }

  // The helpers read these members when called. A proof or challenge taken before a member is
  // changed still belongs to the old value.
  OwnerConfig record_;
  Nonce client_nonce_;
  Nonce server_nonce_;
};

TEST_F(ChallengeTest, AcceptsTheBrowsersChallengeAndAnswersIt) {
  Nonce received{};
  ASSERT_TRUE(CheckChallengeMessage(ReadDict(ChallengeJson()), record_,
                                    client_nonce_, &received));
  EXPECT_EQ(server_nonce_, received);

  // Answers with the nonce taken from the challenge, as the companion has to, and not with the
  // fixture's own copy.
  std::optional<base::Value::Dict> authenticate =
      BuildAuthenticateMessageForRecord(record_, client_nonce_, received);
  ASSERT_TRUE(authenticate);
  EXPECT_EQ(2u, authenticate->size());
  EXPECT_EQ("authenticate", *authenticate->FindString("type"));
  const std::string* proof = authenticate->FindString("companionProof");
  ASSERT_TRUE(proof);
  // What the browser checks: the companion's role, over the same inputs.
  EXPECT_TRUE(VerifyProof(kCompanionProofRole, record_.credential,
                          record_.browser_binding, record_.profile_key,
                          record_.profile_incarnation, record_.pairing_id,
                          client_nonce_, server_nonce_, *proof));
  // Credential, fields and nonces are the same for both proofs; only the role byte, 1 or 2, keeps
  // them apart. Without it the browser's own proof could be sent back as the answer.
  EXPECT_NE(BrowserProof(), *proof);
}

TEST_F(ChallengeTest, RefusesEveryOtherShape) {
  const std::string nonce = EncodeNonce(server_nonce_);
  const std::string proof = BrowserProof();
  const std::string head = R"({"type":"challenge",)";
  // The arguments are raw JSON, quotes included, so that a case can put a number, a list or null
  // where a string belongs.
  auto challenge = [&](std::string_view version, std::string_view nonce_json,
                       std::string_view proof_json) {
    return head + R"("version":)" + std::string(version) +
           R"(,"serverNonce":)" + std::string(nonce_json) +
           R"(,"browserProof":)" + std::string(proof_json) + "}";
  };
  const std::string quoted_nonce = '"' + nonce + '"';
  const std::string quoted_proof = '"' + proof + '"';
  // Turns the first byte from 0x40 into 0x41. The result is still a well-formed nonce of 32 bytes,
  // so only the proof can give it away.
  Nonce other_nonce = server_nonce_;
  other_nonce[0] ^= 1;

  // The version rows "1.0" and "1e0" equal 1 but are read as doubles, not integers. Of the nonce
  // rows, 42 characters decode to only 31 bytes, while 42 and a "=" have the right length of 43
  // and fail only because padding is not allowed.
  const std::string cases[] = {
      challenge("1.0", quoted_nonce, quoted_proof),
      challenge("1e0", quoted_nonce, quoted_proof),
      challenge("2", quoted_nonce, quoted_proof),
      challenge("0", quoted_nonce, quoted_proof),
      challenge(R"("1")", quoted_nonce, quoted_proof),
      challenge("true", quoted_nonce, quoted_proof),
      // A fifth key.
      head + R"("x":1,"version":1,"serverNonce":)" + quoted_nonce +
          R"(,"browserProof":)" + quoted_proof + "}",
      // Three keys.
      head + R"("version":1,"serverNonce":)" + quoted_nonce + "}",
      // Four keys, one of them unknown.
      head + R"("version":1,"serverNonce":)" + quoted_nonce + R"(,"proof":)" +
          quoted_proof + "}",
      challenge("1", '"' + nonce + "A\"", quoted_proof),
      challenge("1", '"' + nonce + "=\"", quoted_proof),
      challenge("1", '"' + nonce.substr(0, 42) + "=\"", quoted_proof),
      challenge("1", '"' + nonce.substr(0, 42) + '"', quoted_proof),
      challenge("1", "[]", quoted_proof),
      challenge("1", "1", quoted_proof),
      challenge("1", quoted_nonce, "null"),
      challenge("1", quoted_nonce, '"' + proof.substr(0, 42) + '"'),
      challenge("1", quoted_nonce, '"' + proof + "A\""),
      // The companion's proof in the browser's place.
      challenge("1", quoted_nonce,
                '"' + BrowserProof(kCompanionProofRole) + '"'),
      // A proof over another server nonce than the one sent.
      challenge("1", '"' + EncodeNonce(other_nonce) + '"', quoted_proof),
      R"({"type":"Challenge","version":1,"serverNonce":)" + quoted_nonce +
          R"(,"browserProof":)" + quoted_proof + "}",
      R"({"type":"ready","version":1,"serverNonce":)" + quoted_nonce +
          R"(,"browserProof":)" + quoted_proof + "}",
  };
  for (const std::string& json : cases) {
    // Starts at zero for each case, so that a nonce written before a later check failed would show
    // up below.
    Nonce received{};
    EXPECT_FALSE(CheckChallengeMessage(ReadDict(json), record_, client_nonce_,
                                       &received))
        << json;
    EXPECT_EQ(Nonce{}, received) << json;
  }

  // The same challenge checked against another connection's client nonce.
  const std::string valid = ChallengeJson();
  // Byte 5 goes from 0xa5 to 0xb5. The challenge itself is unchanged, so this shows that a
  // challenge recorded on one connection is of no use on another.
  Nonce other_client = client_nonce_;
  other_client[5] ^= 0x10;
  Nonce received{};
  EXPECT_FALSE(
      CheckChallengeMessage(ReadDict(valid), record_, other_client, &received));
  // Or against another credential.
  record_.credential[0] ^= 1;
  // `valid` has to be the text made before the change. Calling ChallengeJson() here would make a
  // proof with the new credential, and that one would match.
  EXPECT_FALSE(CheckChallengeMessage(ReadDict(valid), record_, client_nonce_,
                                     &received));
}

TEST_F(ChallengeTest, NoAuthenticateWithoutAProof) {
  // ComputeProof returns nothing for an empty profile key. The builder must pass that on instead
  // of making a message with an empty proof.
  record_.profile_key.clear();
  EXPECT_FALSE(
      BuildAuthenticateMessageForRecord(record_, client_nonce_, server_nonce_));
}

}  // namespace
}  // namespace kestrel_mcp
