/*
 * Pins the serialized layout byte by byte and checks which headers the reader refuses. The tests
 * build raw structs with one helper, change single bytes, and compare what the reader and writer
 * make of them.
 */
#include "third_party/blink/public/mojom/webpreferences/web_preferences_mojom_serialization.h"

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"

namespace blink::mojom {
namespace {

using web_pref::WebPreferences;

// Builds a zeroed message with a header. `num_bytes` is the size the header claims and `size` the
// real length, kept apart so that a test can make them disagree.
std::vector<uint8_t> EmptyStruct(uint32_t num_bytes = 288,
                                 uint32_t version = 0,
                                 size_t size = 288) {
  std::vector<uint8_t> bytes(size, 0);
  // Both header words are little-endian: 288 is 0x120, so the first four bytes are 0x20, 0x01, 0,
  // 0.
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(num_bytes >> (8 * i));
    bytes[4 + i] = static_cast<uint8_t>(version >> (8 * i));
  }
  return bytes;
}

TEST(WebPreferencesSerializationTest, GoldenBytes) {
  WebPreferences prefs;
  std::vector<uint8_t> expected = EmptyStruct();
  EXPECT_EQ(WebPreferencesWriter::Write(prefs), expected);

  prefs.kestrel_grammar_assistant_enabled = true;
  prefs.kestrel_grammar_marker_action = -2;
  prefs.kestrel_grammar_show_indicator = true;
  // Bits 6 and 7 together give 0xc0, and -2 as a little-endian int32 is fe ff ff ff.
  expected[0x5a] = 0xc0;
  expected[0x5c] = 0xfe;
  expected[0x5d] = 0xff;
  expected[0x5e] = 0xff;
  expected[0x5f] = 0xff;
  EXPECT_EQ(WebPreferencesWriter::Write(prefs), expected);
}

TEST(WebPreferencesSerializationTest, ReadsTheBitsAsTheyCome) {
  std::vector<uint8_t> bytes = EmptyStruct();
  bytes[0x5a] = 0x80;  // only bit 7: the badge without the assistant
  std::optional<WebPreferences> prefs = WebPreferencesReader::Read(bytes);
  ASSERT_TRUE(prefs);
  EXPECT_TRUE(prefs->kestrel_grammar_show_indicator);
  EXPECT_FALSE(prefs->kestrel_grammar_assistant_enabled);
  EXPECT_EQ(prefs->kestrel_grammar_marker_action, 0);

  // The opposite case sets bit 6 alone, which shows that the two flags are not swapped or tied
  // together.
  bytes[0x5a] = 0x40;
  bytes[0x5c] = 5;  // not range-checked
  prefs = WebPreferencesReader::Read(bytes);
  ASSERT_TRUE(prefs);
  EXPECT_FALSE(prefs->kestrel_grammar_show_indicator);
  EXPECT_TRUE(prefs->kestrel_grammar_assistant_enabled);
  EXPECT_EQ(prefs->kestrel_grammar_marker_action, 5);
}

TEST(WebPreferencesSerializationTest, EngineBytesPassThrough) {
  // Every engine byte set, the six engine booleans beside ours included.
  std::vector<uint8_t> bytes = EmptyStruct();
  // The pattern gives neighbouring bytes different values, so a shifted copy would show up; byte 8
  // gets 297 mod 256, which is 41. The header is left as built.
  for (size_t i = 8; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i * 37 + 1);
  // All six engine bits are on with bit 7 set and bit 6 clear, giving 0xbf; swapping our two flags
  // below must give 0x7f.
  bytes[0x5a] = 0x3f | 0x80;
  std::optional<WebPreferences> prefs = WebPreferencesReader::Read(bytes);
  ASSERT_TRUE(prefs);
  EXPECT_TRUE(prefs->kestrel_grammar_show_indicator);
  EXPECT_FALSE(prefs->kestrel_grammar_assistant_enabled);
  EXPECT_EQ(WebPreferencesWriter::Write(*prefs), bytes);

  // Changing ours leaves the engine's bits alone.
  prefs->kestrel_grammar_show_indicator = false;
  prefs->kestrel_grammar_assistant_enabled = true;
  std::vector<uint8_t> written = WebPreferencesWriter::Write(*prefs);
  EXPECT_EQ(written[0x5a], 0x3f | 0x40);
  EXPECT_EQ(written[0x5b], bytes[0x5b]);
}

TEST(WebPreferencesSerializationTest, RefusesBadRecords) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Each row breaks the header or the length. Version 0 must match 288 exactly, so both 280 and
  // 296 fail, while version 1 fails at 280 for being too small. The last size is a multiple of 8,
  // so alignment does not explain its refusal; it runs far past the message.
  const Case cases[] = {
      {"empty", {}},
      {"header cut short", {0x20, 0x01, 0, 0}},
      {"message shorter than the struct", EmptyStruct(288, 0, 280)},
      {"size below the header", EmptyStruct(4, 0, 288)},
      {"version 0 of another size", EmptyStruct(280, 0, 288)},
      {"version 0 larger", EmptyStruct(296, 0, 296)},
      {"size not aligned", EmptyStruct(289, 0, 296)},
      {"newer version, too small", EmptyStruct(280, 1, 288)},
      {"size past the message", EmptyStruct(0xfffffff8u, 1, 288)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(WebPreferencesReader::Read(c.bytes));
  }
  // A newer version may be larger; what follows is dropped.
  std::vector<uint8_t> newer = EmptyStruct(296, 3, 296);
  newer[0x5a] = 0x40;
  std::optional<WebPreferences> prefs = WebPreferencesReader::Read(newer);
  ASSERT_TRUE(prefs);
  EXPECT_TRUE(prefs->kestrel_grammar_assistant_enabled);
  // The writer emits version 0, so a 296-byte record comes back as 288 bytes.
  EXPECT_EQ(WebPreferencesWriter::Write(*prefs).size(), 288u);
}

}  // namespace
}  // namespace blink::mojom
