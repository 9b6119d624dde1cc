/*
 * Tests the strict reading, the secret wiping and the path building of a pairing record kept as
 * JSON. The parse tests start from one valid record text, change one detail through a checked text
 * replacement, and expect the parser to accept or refuse the result. The parser comes in three
 * forms, taking text, an already parsed dictionary, or a text buffer that it also wipes. Tests of
 * the record type then follow the 32 credential bytes through move, assignment and destruction,
 * looking at the memory itself for zeros. The last tests pin the pairing id alphabet and the rules
 * for joining a root directory, an id and the file name.
 */
#include "didive/browser/kestrel_mcp/kestrel_mcp_owner_config.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <string>
#include <utility>

#include "base/json/json_reader.h"
#include "gtest/gtest.h"

namespace kestrel_mcp {
namespace {

// Base64url of the bytes 1 to 32.
constexpr char kCredentialText[] =
    "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA";
// Raw literal, so the backslashes are still JSON escapes: the four at the start reach the parser
// as two, and each later pair as one. The 64 hex digits are the same 16 repeated four times, so a
// replacement must include the closing quote and comma to match only the last group.
constexpr char kEndpoint[] =
    R"(\\\\.\\pipe\\kestrel-mcp-)"
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The expected decoding of kCredentialText. The values are all different and none is zero, so a
// swapped byte shows up, and so does a byte that was never wiped.
std::array<uint8_t, 32> CredentialBytes() {
  std::array<uint8_t, 32> bytes;
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

// Eight keys without white space, with the credential last. The replacements below depend on this
// exact layout: for example, the quote followed by the closing brace occurs once, at the very end.
std::string ValidRecordText() {
  return std::string(R"({"version":1,"product":"com.corvid.kestrel.mcp",)") +
         R"("endpoint":")" + kEndpoint + R"(",)" +
         R"("pairingId":"pair_ID-42","browserBinding":"binding-1",)"
         R"("profileKey":"profile-key","profileIncarnation":"incarnation-7",)"
         R"("credential":")" +
         kCredentialText + R"("})";
}

// `text` with its only occurrence of `from` replaced by `to`.
std::string Replace(std::string text,
                    std::string_view from,
                    std::string_view to) {
  // A missing or repeated `from` fails the test, because a case that silently left the text
  // unchanged would be testing the valid record. The expectations do not stop the run, so the
  // guard before the replacement is still needed for npos.
  const size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  EXPECT_EQ(std::string::npos, text.find(from, at + 1)) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// Also true for an empty range, so callers that must rule out emptiness check the size themselves.
bool IsAllZero(const uint8_t* bytes, size_t size) {
  return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
}

// Looks at all size() characters, so embedded NULs count as content and do not end the text.
bool IsAllZero(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == 0; });
}

TEST(OwnerConfigParseTest, ReadsAValidRecord) {
  std::optional<OwnerConfig> config = ParseOwnerConfig(ValidRecordText());
  ASSERT_TRUE(config);
  EXPECT_EQ(1, config->version);
  EXPECT_EQ("com.corvid.kestrel.mcp", config->product);
  // Written out with C++ escapes and not built from kEndpoint, which still holds the doubled JSON
  // backslashes.
  EXPECT_EQ(
      "\\\\.\\pipe\\kestrel-mcp-"
      "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
      config->endpoint);
  EXPECT_EQ("pair_ID-42", config->pairing_id);
  EXPECT_EQ("binding-1", config->browser_binding);
  EXPECT_EQ("profile-key", config->profile_key);
  EXPECT_EQ("incarnation-7", config->profile_incarnation);
  EXPECT_EQ(CredentialBytes(), config->credential);
  EXPECT_TRUE(config->IsValid());
}

TEST(OwnerConfigParseTest, KeysTypesAndValues) {
  const std::string valid = ValidRecordText();
  // 128 characters is the longest pairing id accepted; the table also tries 129.
  const std::string id128(128, 'a');
  // 43 characters carry 258 bits, enough for 32 bytes with two bits spare. With one more "A" the
  // text has 264 bits, exactly 33 bytes: well-formed base64url, but too long for the credential.
  const std::string credential44 = std::string(kCredentialText) + "A";
  // Each row differs from the valid record in one respect. Versions 1.0 and 1e0 equal 1 in value
  // but are refused, since the number must be written as an integer. Replacing the last credential
  // character with "=" keeps the length at 43, so a length check alone would let it through; the
  // same holds for "+" in place of the first character. A key named twice is refused although a
  // dictionary holds one value per key, so the repeat can be seen only in the text.
  struct Case {
    const char* what;
    std::string text;
    bool accepted;
  } cases[] = {
      {"valid", valid, true},
      {"keys in another order",
       Replace(Replace(valid, R"({"version":1,)", "{"), R"("})",
               R"(","version":1})"),
       true},
      {"white space around tokens",
       Replace(valid, R"("version":1,)", " \"version\" :\t1 ,\r\n"), true},
      {"pairing id of 128 characters", Replace(valid, "pair_ID-42", id128),
       true},
      {"ninth key",
       Replace(valid, R"({"version":1,)", R"({"version":1,"x":0,)"), false},
      {"version 1.0", Replace(valid, R"("version":1,)", R"("version":1.0,)"),
       false},
      {"version 1e0", Replace(valid, R"("version":1,)", R"("version":1e0,)"),
       false},
      {"version as text",
       Replace(valid, R"("version":1,)", R"("version":"1",)"), false},
      {"version 2", Replace(valid, R"("version":1,)", R"("version":2,)"),
       false},
      {"other product",
       Replace(valid, "com.corvid.kestrel.mcp", "com.corvid.x"), false},
      {"endpoint with upper-case digits",
       Replace(valid, "0123456789abcdef\",", "0123456789ABCDEF\","), false},
      {"endpoint one digit short", Replace(valid, "abcdef\",", "abcde\","),
       false},
      {"endpoint not a string",
       Replace(valid, std::string("\"") + kEndpoint + "\"", "7"), false},
      {"empty pairing id", Replace(valid, "pair_ID-42", ""), false},
      {"pairing id of 129 characters",
       Replace(valid, "pair_ID-42", id128 + "a"), false},
      {"pairing id with a dot", Replace(valid, "pair_ID-42", "pair.42"), false},
      {"pairing id with a slash", Replace(valid, "pair_ID-42", "pair/42"),
       false},
      {"empty browser binding", Replace(valid, "binding-1", ""), false},
      {"empty profile key", Replace(valid, "profile-key", ""), false},
      {"empty profile incarnation", Replace(valid, "incarnation-7", ""), false},
      {"credential of 44 characters",
       Replace(valid, kCredentialText, credential44), false},
      {"credential with padding",
       Replace(valid, kCredentialText, std::string(kCredentialText) + "="),
       false},
      {"credential of 42 characters",
       Replace(valid, kCredentialText,
               std::string(kCredentialText).substr(0, 42)),
       false},
      {"credential of 43 characters with padding",
       Replace(valid, kCredentialText,
               std::string(kCredentialText).substr(0, 42) + "="),
       false},
      {"credential in the standard alphabet", Replace(valid, "AQIDB", "+QIDB"),
       false},
      {"credential not a string",
       Replace(valid, std::string("\"") + kCredentialText + "\"", "[]"), false},
      {"product in upper case",
       Replace(valid, "com.corvid.kestrel.mcp", "COM.corvid.kestrel.mcp"),
       false},
      {"a key in upper case",
       Replace(valid, "\"profileKey\"", "\"ProfileKey\""), false},
      {"a key named twice",
       Replace(valid, R"("version":1,)", R"("version":1,"version":1,)"), false},
      {"trailing comma", Replace(valid, R"("})", R"(",})"), false},
      {"an array", "[" + valid + "]", false},
      {"empty text", "", false},
      {"text after the object", valid + "x", false},
  };
  // A failure prints the row's description and the loop goes on, so one run reports all wrong
  // rows.
  for (const Case& c : cases) {
    EXPECT_EQ(c.accepted, ParseOwnerConfig(c.text).has_value()) << c.what;
  }
}

TEST(OwnerConfigParseTest, EachMissingKeyIsRefused) {
  const char* keys[] = {
      "version",        "product",    "endpoint",           "pairingId",
      "browserBinding", "profileKey", "profileIncarnation", "credential"};
  for (const char* key : keys) {
    // Read afresh for each key, because Remove changes the dictionary and a key taken out earlier
    // would still be missing.
    std::optional<base::Value::Dict> dict =
        base::JSONReader::ReadDict(ValidRecordText());
    ASSERT_TRUE(dict);
    // Fails if the name is not in the record, which keeps this list in step with ValidRecordText.
    ASSERT_TRUE(dict->Remove(key));
    EXPECT_FALSE(ParseOwnerConfigDict(*dict)) << key;
    // Eight keys again, but one of them unknown.
    dict->Set("other", 1);
    EXPECT_FALSE(ParseOwnerConfigDict(*dict)) << key;
  }
}

TEST(OwnerConfigParseTest, NestingDeeperThanTheLimitIsRefused) {
  // A ninth key fails anyway; this checks that deep text cannot get in.
  std::string deep = ValidRecordText();
  // Drops the closing brace so that another member can be appended. The object and five arrays
  // make six levels.
  deep.pop_back();
  deep += R"(,"x":[[[[[]]]]]})";
  EXPECT_FALSE(ParseOwnerConfig(deep));
}

TEST(OwnerConfigParseTest, WipesTheCredentialTextOfTheParsedObject) {
  const std::string valid = ValidRecordText();
  // The wipe has to happen on success and on each way of refusing, so the texts leave the parser
  // at different points.
  const std::string texts[] = {
      valid,
      // Refused after the credential was copied: the product is wrong.
      Replace(valid, "com.corvid.kestrel.mcp", "com.corvid.x"),
      // Refused before: a type is wrong.
      Replace(valid, R"("version":1,)", R"("version":"1",)"),
      // Refused for its length.
      Replace(valid, kCredentialText, std::string(kCredentialText) + "A"),
  };
  for (const std::string& text : texts) {
    std::optional<base::Value::Dict> dict = base::JSONReader::ReadDict(text);
    ASSERT_TRUE(dict);
    // The result is ignored on purpose; what matters is the state in which the call leaves the
    // dictionary.
    ParseOwnerConfigDict(*dict);
    const std::string* credential = dict->FindString("credential");
    ASSERT_TRUE(credential);
    // The string must keep its length with its characters overwritten. Clearing it would leave
    // nothing to inspect, and the check for zeros passes on an empty string.
    EXPECT_FALSE(credential->empty());
    EXPECT_TRUE(IsAllZero(*credential)) << text;
  }
}

TEST(OwnerConfigParseTest, WipesTheFileTextWhateverTheParseGave) {
  std::string valid = ValidRecordText();
  EXPECT_TRUE(ParseAndWipeOwnerConfigText(valid));
  // The buffer is overwritten in place, not shortened.
  EXPECT_EQ(ValidRecordText().size(), valid.size());
  EXPECT_TRUE(IsAllZero(valid));

  // Still well-formed JSON with eight keys, so the refusal comes from the key names and not from
  // the syntax.
  std::string invalid = Replace(ValidRecordText(), "\"version\":1", "\"v\":1");
  EXPECT_FALSE(ParseAndWipeOwnerConfigText(invalid));
  EXPECT_TRUE(IsAllZero(invalid));
}

// A record for the move and destruction tests, which do not validate it: the endpoint is not in
// the accepted form and two profile fields stay empty. Use a nonzero fill, or a wipe could not be
// told from the original bytes.
OwnerConfig ConfigWithCredential(uint8_t fill) {
  OwnerConfig config;
  config.endpoint = "endpoint";
  config.pairing_id = "pairing";
  config.browser_binding = "binding";
  config.credential.fill(fill);
  return config;
}

TEST(OwnerConfigTest, StartsWithVersionOneTheProductAndAZeroCredential) {
  OwnerConfig config;
  EXPECT_EQ(1, config.version);
  EXPECT_EQ("com.corvid.kestrel.mcp", config.product);
  EXPECT_TRUE(config.endpoint.empty());
  // A std::array of bytes has no defined content unless it is initialized, so the zeros have to
  // come from the type itself.
  EXPECT_TRUE(IsAllZero(config.credential.data(), config.credential.size()));
  // No endpoint, no pairing: not a usable record.
  EXPECT_FALSE(config.IsValid());
}

TEST(OwnerConfigTest, MovingLeavesTheSourceCredentialZero) {
  OwnerConfig source = ConfigWithCredential(0xab);
  OwnerConfig moved(std::move(source));
  // Reading the moved-from object is intended. Moving a std::array of bytes merely copies it, so
  // the source is zero only if the move constructor wipes it.
  EXPECT_TRUE(IsAllZero(source.credential.data(), source.credential.size()));
  EXPECT_EQ(std::string(32, '\xab'),
            std::string(moved.credential.begin(), moved.credential.end()));
  EXPECT_EQ("pairing", moved.pairing_id);
  EXPECT_EQ("binding", moved.browser_binding);
}

TEST(OwnerConfigTest, MoveAssignmentTakesTheSourceAndWipesIt) {
  OwnerConfig destination = ConfigWithCredential(0x11);
  // Set here but empty in the source, to show that assignment replaces the whole record and does
  // not merge fields.
  destination.profile_key = "old key";
  OwnerConfig source = ConfigWithCredential(0xcd);
  source.pairing_id = "new pairing";
  source.version = 7;

  destination = std::move(source);
  EXPECT_TRUE(IsAllZero(source.credential.data(), source.credential.size()));
  EXPECT_EQ(std::string(32, '\xcd'), std::string(destination.credential.begin(),
                                                 destination.credential.end()));
  EXPECT_EQ("new pairing", destination.pairing_id);
  EXPECT_EQ("", destination.profile_key);
  // The version is carried over as it is; moving neither checks nor resets it.
  EXPECT_EQ(7, destination.version);
}

TEST(OwnerConfigTest, SelfMoveAssignmentChangesNothing) {
  OwnerConfig config = ConfigWithCredential(0x5a);
  // The alias makes both sides the same object without a plainly written self-move, which
  // compilers can warn about. An assignment that wiped its source without comparing addresses
  // would zero the credential it is meant to keep.
  OwnerConfig& alias = config;
  config = std::move(alias);
  EXPECT_EQ(std::string(32, '\x5a'),
            std::string(config.credential.begin(), config.credential.end()));
  EXPECT_EQ("pairing", config.pairing_id);
  EXPECT_EQ("endpoint", config.endpoint);
}

TEST(OwnerConfigTest, DestructionZeroFillsTheCredentialStorage) {
  // The object is built inside this array, so its bytes can still be looked at once the destructor
  // has run. The alignment is required for placement new.
  alignas(OwnerConfig) unsigned char storage[sizeof(OwnerConfig)];
  OwnerConfig* config = new (storage) OwnerConfig(ConfigWithCredential(0xee));
  // Worked out while the object is alive, since its members must not be used after destruction.
  const size_t offset =
      reinterpret_cast<unsigned char*>(config->credential.data()) - storage;
  ASSERT_LE(offset + 32, sizeof(storage));
  // Shows that the offset really points at the filled credential, so the zeros found later come
  // from the destructor.
  ASSERT_EQ(0xee, storage[offset]);
  // Placement new has no matching delete, so the destructor is called by hand, exactly once.
  config->~OwnerConfig();
  EXPECT_TRUE(IsAllZero(storage + offset, 32));
}

TEST(OwnerConfigTest, ParsedRecordsAreWipedWhenTheyGo) {
  alignas(OwnerConfig) unsigned char storage[sizeof(OwnerConfig)];
  std::optional<OwnerConfig> parsed = ParseOwnerConfig(ValidRecordText());
  ASSERT_TRUE(parsed);
  OwnerConfig* config = new (storage) OwnerConfig(std::move(*parsed));
  // The optional still holds a value after the move, namely the moved-from record, so its
  // credential can be read.
  EXPECT_TRUE(IsAllZero(parsed->credential.data(), parsed->credential.size()));
  const size_t offset =
      reinterpret_cast<unsigned char*>(config->credential.data()) - storage;
  EXPECT_EQ(CredentialBytes(), config->credential);
  config->~OwnerConfig();
  EXPECT_TRUE(IsAllZero(storage + offset, 32));
}

TEST(OwnerConfigTest, PairingIdCharacters) {
  // The ends of the three ranges A-Z, a-z and 0-9, plus the two permitted signs.
  EXPECT_TRUE(IsValidPairingId("AZaz09_-"));
  EXPECT_TRUE(IsValidPairingId(std::string(128, 'Z')));
  EXPECT_FALSE(IsValidPairingId(std::string(129, 'Z')));
  EXPECT_FALSE(IsValidPairingId(""));
  // The length of 10 is given because the list contains a NUL, which would otherwise end it early.
  // Each character follows the valid "ab", so it alone causes the refusal, and an id must not be
  // cut at a NUL.
  for (char c : std::string(" .:/\\\0+=~\xc3", 10))
    EXPECT_FALSE(IsValidPairingId(std::string("ab") + c)) << int{c};
}

TEST(OwnerConfigPathTest, BuildsRootPairingAndFileName) {
  // The root must be absolute, which on Windows excludes "C:pairings" and "\pairings", as both
  // depend on a current directory or drive. Components made of dots, even with a space before
  // them, are refused, while "..b" is an ordinary name. A trailing separator is not doubled, and
  // separators already in the root stay as written.
  struct Case {
    const base::FilePath::CharType* root;
    const char* pairing_id;
    const base::FilePath::CharType* expected;  // Null: refused.
  } cases[] = {
#if defined(_WIN32)
    {L"C:\\Users\\me\\pairings", "p1",
     L"C:\\Users\\me\\pairings\\p1\\client.json"},
    {L"C:\\Users\\me\\pairings\\", "p1",
     L"C:\\Users\\me\\pairings\\p1\\client.json"},
    {L"c:/pairings", "p1", L"c:/pairings\\p1\\client.json"},
    // Absolute, so accepted here; the directory walk refuses it.
    {L"\\\\server\\share\\pairings", "p1",
     L"\\\\server\\share\\pairings\\p1\\client.json"},
    {L"C:pairings", "p1", nullptr},
    {L"pairings", "p1", nullptr},
    {L"\\pairings", "p1", nullptr},
    {L"C:\\a\\..\\pairings", "p1", nullptr},
    {L"C:\\a\\...\\pairings", "p1", nullptr},
    {L"C:\\a\\ ..\\pairings", "p1", nullptr},
    {L"C:\\a\\..", "p1", nullptr},
    {L"C:\\a\\..b", "p1", L"C:\\a\\..b\\p1\\client.json"},
    {L"C:\\pairings", "", nullptr},
    {L"C:\\pairings", "p.1", nullptr},
    {L"C:\\pairings", "..", nullptr},
#else
    {"/home/me/pairings", "p1", "/home/me/pairings/p1/client.json"},
    {"/home/me/pairings/", "p1", "/home/me/pairings/p1/client.json"},
    {"home/me/pairings", "p1", nullptr},
    {"/home/../pairings", "p1", nullptr},
    {"/home/.../pairings", "p1", nullptr},
    {"/home/ ../pairings", "p1", nullptr},
    {"/home/..b", "p1", "/home/..b/p1/client.json"},
    {"/pairings", "", nullptr},
    {"/pairings", "p/1", nullptr},
    {"/pairings", "..", nullptr},
#endif
  };
  for (const Case& c : cases) {
    std::optional<base::FilePath> path =
        BuildOwnerConfigPath(base::FilePath(c.root), c.pairing_id);
    const std::string what =
        base::FilePath(c.root).AsUTF8Unsafe() + " + " + c.pairing_id;
    if (!c.expected) {
      EXPECT_FALSE(path) << what;
      continue;
    }
    ASSERT_TRUE(path) << what;
    // Compares the exact text, so a differently spelled path to the same file would fail.
    EXPECT_EQ(c.expected, path->value()) << what;
  }
}

}  // namespace
}  // namespace kestrel_mcp
