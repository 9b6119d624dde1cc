#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_TEXT_TEXT_BREAK_ITERATOR_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_TEXT_TEXT_BREAK_ITERATOR_H_

#include <cstddef>

#include <unicode/brkiter.h>

namespace blink {

using TextBreakIterator = icu::BreakIterator;
inline constexpr int kTextBreakDone = icu::BreakIterator::DONE;

// The sentence break iterator of the default text-break locale ("en"),
// set to `length` code units at `chars`, which must outlive its use. One
// instance per thread is made on first use and reused by every call; null
// when ICU cannot make one.
TextBreakIterator* SentenceBreakIterator(const char16_t* chars, size_t length);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_TEXT_TEXT_BREAK_ITERATOR_H_
