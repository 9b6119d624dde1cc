#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"

#include <limits>

#include "base/check.h"
#include "third_party/blink/renderer/platform/text/text_break_iterator.h"

namespace blink {

namespace {

bool IsGrammarLineBreak(char16_t c) {
  return c == u'\n' || c == u'\r';
}

// Moves `begin` forward and `end` back past whitespace; false when nothing
// is left.
bool TrimGrammarRange(const char16_t* chars, size_t& begin, size_t& end) {
  while (begin < end && IsGrammarWhitespace(chars[begin]))
    ++begin;
  while (end > begin && IsGrammarWhitespace(chars[end - 1]))
    --end;
  return begin < end;
}

// Whether `out` has reached the limit on paragraph and sentence splitting.
bool AtGrammarSegmentLimit(const Vector<GrammarSegment>& out,
                           int32_t max_segments) {
  return static_cast<int64_t>(out.size()) >=
         static_cast<int64_t>(max_segments) - 1;
}

}  // namespace

int32_t GrammarSegmentKey(const String& text) {
  std::u16string_view chars = text.View();
  uint32_t hash = WTF::StringHasher::HashFull32(chars.data(), chars.size());
  if (hash == 0)
    hash = 1;
  else if (hash == 0xFFFFFFFFU)
    hash = 0xFFFFFFFEU;
  return static_cast<int32_t>(hash);
}

void MakeGrammarSegment(const String& text,
                        size_t begin,
                        size_t end,
                        Vector<GrammarSegment>& out) {
  DCHECK_LE(end, text.length());
  if (!TrimGrammarRange(text.Characters16(), begin, end))
    return;
  DCHECK(out.empty() || static_cast<size_t>(out.back().start) < begin);
  GrammarSegment segment;
  segment.text = text.Substring(begin, end - begin);
  segment.start = static_cast<int32_t>(begin);
  segment.key = GrammarSegmentKey(segment.text);
  out.push_back(std::move(segment));
}

void ChunkLongGrammarSegment(const String& text,
                             size_t begin,
                             size_t end,
                             Vector<GrammarSegment>& out) {
  const char16_t* chars = text.Characters16();
  if (!TrimGrammarRange(chars, begin, end))
    return;
  while (end - begin > kMaxGrammarSegmentLength) {
    size_t cut = begin + kMaxGrammarSegmentLength;
    for (size_t j = cut; j > begin; --j) {
      if (IsGrammarWhitespace(chars[j - 1])) {
        cut = j;
        break;
      }
    }
    MakeGrammarSegment(text, begin, cut, out);
    begin = cut;
    while (begin < end && IsGrammarWhitespace(chars[begin]))
      ++begin;
  }
  MakeGrammarSegment(text, begin, end, out);
}

void AppendGrammarParagraph(const String& text,
                            size_t begin,
                            size_t end,
                            int32_t max_segments,
                            Vector<GrammarSegment>& out) {
  const char16_t* chars = text.Characters16();
  if (!TrimGrammarRange(chars, begin, end))
    return;
  if (end - begin <= kMaxGrammarParagraphLength) {
    ChunkLongGrammarSegment(text, begin, end, out);
    return;
  }
  // The iterator reads the paragraph in place; `text` outlives the loop.
  TextBreakIterator* iterator =
      SentenceBreakIterator(chars + begin, end - begin);
  if (!iterator) {
    ChunkLongGrammarSegment(text, begin, end, out);
    return;
  }
  int32_t from = iterator->first();
  for (int32_t to = iterator->next(); to != kTextBreakDone;
       to = iterator->next()) {
    if (AtGrammarSegmentLimit(out, max_segments)) {
      ChunkLongGrammarSegment(text, begin + from, end, out);
      return;
    }
    ChunkLongGrammarSegment(text, begin + from, begin + to, out);
    from = to;
  }
}

Vector<GrammarSegment> SplitGrammarSegments(const String& text,
                                            int32_t max_segments) {
  Vector<GrammarSegment> out;
  const size_t length = text.length();
  // Offsets are 32-bit; a longer text is no field's.
  if (length == 0 || max_segments < 1 ||
      length > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return out;
  }
  const char16_t* chars = text.Characters16();
  size_t paragraph_start = 0;
  size_t scan = 0;
  while (true) {
    size_t i = scan;
    while (i < length && !IsGrammarLineBreak(chars[i]))
      ++i;
    if (i == length) {
      AppendGrammarParagraph(text, paragraph_start, length, max_segments, out);
      return out;
    }
    // A CR LF pair is one break; every other line-break code unit is one.
    size_t k = i;
    int breaks = 0;
    while (k < length && IsGrammarLineBreak(chars[k])) {
      if (chars[k] == u'\r' && k + 1 < length && chars[k + 1] == u'\n')
        k += 2;
      else
        ++k;
      ++breaks;
    }
    scan = k;
    if (breaks == 1)
      continue;
    if (AtGrammarSegmentLimit(out, max_segments)) {
      ChunkLongGrammarSegment(text, paragraph_start, length, out);
      return out;
    }
    AppendGrammarParagraph(text, paragraph_start, i, max_segments, out);
    paragraph_start = k;
  }
}

}  // namespace blink
