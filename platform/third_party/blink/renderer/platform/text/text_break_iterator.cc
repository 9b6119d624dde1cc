/*
 * Hands out one sentence iterator per thread, pointed at the caller's text on each call. The
 * result is null when the iterator could not be made, when the text is too long or when ICU fails
 * to take it.
 */
#include "third_party/blink/renderer/platform/text/text_break_iterator.h"

#include <limits>
#include <memory>

#include <unicode/locid.h>
#include <unicode/utext.h>

namespace blink {

namespace {

struct SentenceIteratorSlot {
  bool tried = false;
  std::unique_ptr<icu::BreakIterator> iterator;
};

}  // namespace

TextBreakIterator* SentenceBreakIterator(const char16_t* chars, size_t length) {
  thread_local SentenceIteratorSlot slot;
  if (!slot.tried) {
    // Set before the attempt, so a failed creation is not retried on this thread.
    slot.tried = true;
    UErrorCode status = U_ZERO_ERROR;
    slot.iterator.reset(
        icu::BreakIterator::createSentenceInstance(icu::Locale("en"), status));
    if (U_FAILURE(status))
      slot.iterator.reset();
  }
  // ICU reports boundaries as int32_t, so longer text could not be indexed.
  if (!slot.iterator ||
      length > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return nullptr;
  }
  UErrorCode status = U_ZERO_ERROR;
  UText text = UTEXT_INITIALIZER;
  utext_openUChars(&text, chars ? chars : u"", static_cast<int64_t>(length),
                   &status);
  if (U_FAILURE(status))
    return nullptr;
  // The iterator keeps its own shallow clone of the text object.
  slot.iterator->setText(&text, status);
  utext_close(&text);
  if (U_FAILURE(status))
    return nullptr;
  // Still owned by the slot: callers must not delete it, and the next call on this thread moves it
  // to other text.
  return slot.iterator.get();
}

}  // namespace blink
