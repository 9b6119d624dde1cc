// Splits any UTF-16 text (the input's bytes in pairs, little-endian; an odd
// last byte sets the segment limit) and checks what every result must be.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/check.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string chars(size / 2, u'\0');
  for (size_t i = 0; i < chars.size(); ++i)
    chars[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  int32_t max = blink::kMaxGrammarSegments;
  if (size % 2)
    max = data[size - 1] % 80;
  String text(chars);
  Vector<blink::GrammarSegment> out = blink::SplitGrammarSegments(text, max);
  int64_t last_start = -1;
  for (const blink::GrammarSegment& segment : out) {
    CHECK_GT(segment.start, last_start);
    last_start = segment.start;
    size_t length = segment.text.length();
    CHECK(length > 0 && length <= blink::kMaxGrammarSegmentLength);
    CHECK(!blink::IsGrammarWhitespace(segment.text[0]));
    CHECK(!blink::IsGrammarWhitespace(segment.text[length - 1]));
    CHECK(segment.text.View() == text.View().substr(segment.start, length));
    CHECK_EQ(segment.key, blink::GrammarSegmentKey(segment.text));
    CHECK(segment.key != 0 && segment.key != -1);
  }
  return 0;
}
