#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SPELLCHECK_SPELL_CHECKER_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SPELLCHECK_SPELL_CHECKER_H_

#include <cstddef>
#include <cstdint>

#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"
#include "third_party/blink/renderer/platform/wtf/vector.h"

namespace blink {

// One piece of a field's text that the grammar review sends to the
// checker on its own: a paragraph, a sentence of a long paragraph or a cut
// of at most kMaxGrammarSegmentLength code units.
struct GrammarSegment {
  // The trimmed text; never empty.
  String text;
  // Offset of the first code unit of `text` in the field text.
  int32_t start = 0;
  // The segment key (GrammarSegmentKey of `text`): equal texts have equal
  // keys; different texts may collide.
  int32_t key = 0;
};

// The review pass's limit on paragraph and sentence splitting.
inline constexpr int32_t kMaxGrammarSegments = 64;
// A paragraph longer than this (after trimming) is split into sentences.
inline constexpr size_t kMaxGrammarParagraphLength = 240;
// No segment is longer than this.
inline constexpr size_t kMaxGrammarSegmentLength = 1000;

// Whitespace for trimming and cutting: tab, LF, CR, space and no-break
// space, nothing else.
inline bool IsGrammarWhitespace(char16_t c) {
  // Most text is letters above the space: one comparison rules them out.
  if (c > u' ')
    return c == 0xA0;
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// A stable 32-bit hash of a segment's text, never 0 or -1 (the values a
// key table keeps for empty and deleted slots).
int32_t GrammarSegmentKey(const String& text);

// Cuts `text` into segments in text order (starts strictly increasing):
// paragraphs at runs of two or more line breaks, paragraphs longer than
// kMaxGrammarParagraphLength into sentences, and any piece longer than
// kMaxGrammarSegmentLength at its last whitespace before the limit (or
// hard at the limit). Once `max_segments` - 1 segments exist, the rest of
// the text is only cut to length. A null or empty text, or a limit below 1,
// gives no segments.
Vector<GrammarSegment> SplitGrammarSegments(const String& text,
                                            int32_t max_segments);

// One paragraph [begin, end) of `text`.
void AppendGrammarParagraph(const String& text,
                            size_t begin,
                            size_t end,
                            int32_t max_segments,
                            Vector<GrammarSegment>& out);

// One piece [begin, end) of `text`, cut into parts of at most
// kMaxGrammarSegmentLength code units.
void ChunkLongGrammarSegment(const String& text,
                             size_t begin,
                             size_t end,
                             Vector<GrammarSegment>& out);

// Trims [begin, end) of `text` and appends it as a segment when anything
// is left.
void MakeGrammarSegment(const String& text,
                        size_t begin,
                        size_t end,
                        Vector<GrammarSegment>& out);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SPELLCHECK_SPELL_CHECKER_H_
