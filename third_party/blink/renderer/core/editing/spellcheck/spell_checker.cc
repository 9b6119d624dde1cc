/*
 * Splits the plain text of an editable field into segments, asks a grammar checker about them one
 * request at a time, and turns the cached answers into markers, an indicator and a step-by-step
 * walkthrough. Edits and selection changes record the field's text and start timers; a timer runs
 * the review, which carries over answers for unchanged segments and fills the queue; each answer
 * then pumps the next request. Offsets count UTF-16 units of the field text, so cached answers are
 * applied only while the field still reads as current_text_. A request, a pending flag or a dirty
 * flag left over decides what the indicator shows.
 */
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/editing_utilities.h"
#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/editing/markers/document_marker_controller.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_check_requester.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_controller.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/html/forms/text_control_element.h"
#include "third_party/blink/renderer/core/layout/text_grid.h"
#include "third_party/blink/renderer/core/page/kestrel_grammar_indicator_overlay.h"
#include "third_party/blink/renderer/core/page/page.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"
#include "third_party/blink/renderer/platform/text/text_break_iterator.h"
#include "third_party/blink/renderer/platform/wtf/functional.h"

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
  // The last slot is kept for the rest of the text, which then goes out undivided. With a limit of
  // 3, "A\n\nB\n\nC\n\nD" gives "A", "B" and "C\n\nD". Chunking by length may still add more, so
  // the limit bounds the splitting and is not a hard cap on the result. The subtraction is done in
  // 64 bits so that no limit can overflow it.
  return static_cast<int64_t>(out.size()) >=
         static_cast<int64_t>(max_segments) - 1;
}

}  // namespace

// Two hash values are moved to a neighbour because WTF's integer hash tables reserve 0 and -1 for
// empty and deleted slots. Different texts can share a key, so users of the cache compare the text
// as well.
int32_t GrammarSegmentKey(const String& text) {
  std::u16string_view chars = text.View();
  uint32_t hash = WTF::StringHasher::HashFull32(chars.data(), chars.size());
  if (hash == 0)
    hash = 1;
  else if (hash == 0xFFFFFFFFU)
    hash = 0xFFFFFFFEU;
  return static_cast<int32_t>(hash);
}

// Appends the trimmed range as one segment, or nothing when it is all whitespace. `start` is the
// offset after trimming, so the segment's text is found at that place in the field text.
void MakeGrammarSegment(const String& text,
                        size_t begin,
                        size_t end,
                        Vector<GrammarSegment>& out) {
  DCHECK_LE(end, text.length());
  if (!TrimGrammarRange(text.Characters16(), begin, end))
    return;
  // Callers work from left to right, and the review depends on it: PositionsAtTextOffsets gets the
  // segments' offsets in this order.
  DCHECK(out.empty() || static_cast<size_t>(out.back().start) < begin);
  GrammarSegment segment;
  segment.text = text.Substring(begin, end - begin);
  segment.start = static_cast<int32_t>(begin);
  segment.key = GrammarSegmentKey(segment.text);
  out.push_back(std::move(segment));
}

// Cuts a range into pieces of at most kMaxGrammarSegmentLength units, at whitespace where
// possible. If the limit were 10, "alpha beta gamma" would be searched backwards from offset 10,
// cut after the space at 5 and give "alpha" and "beta gamma".
void ChunkLongGrammarSegment(const String& text,
                             size_t begin,
                             size_t end,
                             Vector<GrammarSegment>& out) {
  const char16_t* chars = text.Characters16();
  if (!TrimGrammarRange(chars, begin, end))
    return;
  while (end - begin > kMaxGrammarSegmentLength) {
    // This cut stands when the window holds no whitespace, so an overlong word is divided at the
    // limit. The range starts with a non-whitespace unit, so a cut found below lies past `begin`
    // and each pass makes progress.
    size_t cut = begin + kMaxGrammarSegmentLength;
    for (size_t j = cut; j > begin; --j) {
      if (IsGrammarWhitespace(chars[j - 1])) {
        cut = j;
        break;
      }
    }
    MakeGrammarSegment(text, begin, cut, out);
    begin = cut;
    // The next window must start on text again, or the backward search could cut right at its
    // start. `end` was trimmed, so this stops before it.
    while (begin < end && IsGrammarWhitespace(chars[begin]))
      ++begin;
  }
  MakeGrammarSegment(text, begin, end, out);
}

// A paragraph within the length limit stays whole, which gives the checker its context; only a
// longer one is split into sentences. Both ways end in ChunkLongGrammarSegment, which bounds the
// size of a single sentence too.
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
  // Without a sentence iterator the paragraph is still covered, cut by length alone.
  if (!iterator) {
    ChunkLongGrammarSegment(text, begin, end, out);
    return;
  }
  // Boundaries are relative to the trimmed paragraph, hence the added `begin` below. The last
  // boundary is the paragraph's end, so no tail is left when the loop finishes.
  int32_t from = iterator->first();
  for (int32_t to = iterator->next(); to != kTextBreakDone;
       to = iterator->next()) {
    // The remainder starts at `from`, the last boundary already handed out, so reaching the limit
    // drops no text.
    if (AtGrammarSegmentLimit(out, max_segments)) {
      ChunkLongGrammarSegment(text, begin + from, end, out);
      return;
    }
    ChunkLongGrammarSegment(text, begin + from, begin + to, out);
    from = to;
  }
}

// Paragraphs end at two or more line breaks in a row; a single break stays inside its paragraph.
// The segments come out in text order and do not overlap. Empty text, a limit below 1 or a text
// too long for 32-bit offsets gives an empty list.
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
    // Text that ends in breaks arrives here with an empty last paragraph, which the trimming
    // drops.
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
    // Scanning goes on from `scan` while paragraph_start stays put, so "a\r\nb" is one paragraph.
    // "a\n \nb" is one as well: the space parts the two breaks, and each run counts 1.
    if (breaks == 1)
      continue;
    // From here on the rest is one block, cut by length only, whatever paragraphs it holds.
    if (AtGrammarSegmentLimit(out, max_segments)) {
      ChunkLongGrammarSegment(text, paragraph_start, length, out);
      return out;
    }
    AppendGrammarParagraph(text, paragraph_start, i, max_segments, out);
    paragraph_start = k;
  }
}

namespace {

// Used when the whole field should be looked at soon: a newly entered field, an edit that asks for
// a forced review, or an applied suggestion.
constexpr base::TimeDelta kForcedReviewDelay = base::Milliseconds(50);
// Ordinary edits do not restart a running timer of this length, so steady typing is still reviewed
// along the way.
constexpr base::TimeDelta kReviewDelay = base::Milliseconds(350);
// Restarted by each ordinary edit, so it fires only after a pause in the typing, and then forces a
// review that includes the caret's segment.
constexpr base::TimeDelta kSettleDelay = base::Milliseconds(1500);

// The field text: the plain text of the element's contents, one U+FFFC
// for each replaced element.
String FieldText(const Element& element) {
  return PlainText(EphemeralRange::RangeOfContents(element));
}

// Whether the field lies in a single-line text control, which is never
// reviewed.
bool IsInTextInput(const Element& element) {
  TextControlElement* control = EnclosingTextControl(&element);
  return control && !control->IsTextArea();
}

// The three numeric values are the ideographic full stop and the fullwidth exclamation and
// question marks.
bool IsSentenceEndingUnit(char16_t c) {
  return c == u'.' || c == u'!' || c == u'?' || c == 0x3002 || c == 0xFF01 ||
         c == 0xFF1F;
}

// Null for elements outside a text area. The indicator is attached to the text area itself instead
// of the inner editor that holds its text.
HTMLTextAreaElement* EnclosingTextArea(Element& element) {
  TextControlElement* control = EnclosingTextControl(&element);
  return control && control->IsTextArea()
             ? static_cast<HTMLTextAreaElement*>(control)
             : nullptr;
}

}  // namespace

// Turns an issue's offset, which counts from its segment's start, into a range of the field text.
// The sums are 64-bit because the checker's numbers may be any 32-bit values. With entry_start 10,
// offset 4 and length 3 the range is 14 to 17, accepted for a text of 17 units and refused for 16.
// On false the outputs are left unset. An empty range passes, so callers that need text must test
// the length themselves.
bool GrammarIssueRange(int32_t entry_start,
                       const mojom::GrammarIssue& issue,
                       size_t text_length,
                       size_t* start,
                       size_t* end) {
  int64_t s = static_cast<int64_t>(entry_start) + issue.offset;
  int64_t e = s + issue.length;
  if (s < 0 || e < s || static_cast<uint64_t>(e) > text_length)
    return false;
  *start = static_cast<size_t>(s);
  *end = static_cast<size_t>(e);
  return true;
}

SpellChecker::SpellChecker(LocalDOMWindow& window)
    : window_(&window),
      spell_check_requester_(MakeGarbageCollected<SpellCheckRequester>(window)),
      idle_spell_check_controller_(
          MakeGarbageCollected<IdleSpellCheckController>(window)),
      grammar_checker_(&window),
      review_timer_(window.GetTaskRunner(TaskType::kMiscPlatformAPI),
                    this,
                    &SpellChecker::OnGrammarReviewTimerFired),
      settle_timer_(window.GetTaskRunner(TaskType::kMiscPlatformAPI),
                    this,
                    &SpellChecker::OnGrammarSettleTimerFired) {}

SpellChecker::~SpellChecker() = default;

LocalFrame* SpellChecker::GetFrame() const {
  return window_ ? window_->GetFrame() : nullptr;
}

// True only while there is a frame, which is why methods that have checked it use GetFrame()
// without a null test.
bool SpellChecker::AssistantEnabled() const {
  LocalFrame* frame = GetFrame();
  Settings* settings = frame ? frame->GetSettings() : nullptr;
  return settings && settings->GetKestrelGrammarAssistantEnabled();
}

bool SpellChecker::ShowIndicator() const {
  LocalFrame* frame = GetFrame();
  Settings* settings = frame ? frame->GetSettings() : nullptr;
  return settings && settings->GetKestrelGrammarShowIndicator();
}

// The text comparison guards against two segments whose hashes collide; without it one would get
// the other's issues.
bool SpellChecker::HasCachedAnswer(int32_t key, const String& text) const {
  auto it = result_cache_.find(key);
  return it != result_cache_.end() && it->second.text == text;
}

// walkthrough_resume_posted_ is left alone because a posted task may still be on its way. That
// task clears the flag itself and then finds no active walkthrough.
void SpellChecker::EndWalkthrough() {
  walkthrough_active_ = false;
  walkthrough_advance_ = false;
  walkthrough_waiting_ = false;
  walkthrough_cursor_ = 0;
  walkthrough_element_ = nullptr;
}

void SpellChecker::RespondToChangedSelection() {
  idle_spell_check_controller_->RespondToChangedSelection();
  OnGrammarSelectionChanged();
}

void SpellChecker::RespondToChangedContents() {
  idle_spell_check_controller_->RespondToChangedContents();
}

// Applies the results of a finished spelling request and, on the way, tells the grammar review
// about the field's present text.
void SpellChecker::MarkAndReplaceFor(
    SpellCheckRequest* request,
    const Vector<TextCheckingResult>& results) {
  LocalFrame* frame = GetFrame();
  if (!frame || !frame->Selection().IsAvailable() || !request ||
      !request->IsValid()) {
    return;
  }
  Element* root = request->RootEditableElement();
  // The frame may have moved to another document since the request was made.
  if (&root->GetDocument() != frame->GetDocument())
    return;
  EphemeralRange checking_range = request->CheckingRange();
  // The results' offsets refer to the text that was sent; after a change in between they would
  // mark the wrong words.
  if (PlainText(checking_range) != request->GetText())
    return;
  // With the assistant on, grammar markers belong to the review, which
  // rebuilds them itself.
  frame->GetDocument()->Markers().RemoveMarkersInRange(
      checking_range, AssistantEnabled()
                          ? DocumentMarkerTypes::Spelling()
                          : DocumentMarkerTypes::SpellingAndGrammar());
  RequestGrammarCheck(request, results);
  // Results count from the start of the checked range and markers from the start of the field.
  // With a base of 20, a result at 3 of length 4 marks 23 to 27.
  const int base = TextOffsetOf(*root, checking_range.StartPosition());
  for (const TextCheckingResult& result : results) {
    if (result.length <= 0 || result.location < 0)
      continue;
    EphemeralRange range = RangeOfTextOffsets(
        *root, base + result.location, base + result.location + result.length);
    frame->GetDocument()->Markers().AddSpellingMarker(range);
  }
}

void SpellChecker::DidEndEditingOnTextField(Element* element) {
  LocalFrame* frame = GetFrame();
  if (!frame || !element)
    return;
  // A text control keeps its text in an inner editor, so the markers to remove are found there and
  // not on the control.
  TextControlElement* control = EnclosingTextControl(element);
  Element* editor = control ? control->InnerEditorElement() : element;
  frame->GetDocument()->Markers().RemoveMarkersInRange(
      EphemeralRange::RangeOfContents(*editor),
      DocumentMarkerTypes::SpellingAndGrammar());
  // The indicator belongs to the spell checker of the local root's window, which may differ from
  // this one when the field is in a subframe.
  LocalDOMWindow* root_window = frame->LocalFrameRoot().DomWindow();
  if (!root_window)
    return;
  KestrelGrammarIndicatorOverlay* badge =
      root_window->GetSpellChecker().indicator();
  if (badge && (badge->state() != 0 || badge->has_frame_overlay()))
    badge->HideIndicator();
}

// Sorts a selection change into three cases: no reviewable field, which hides the indicator; the
// field already under review, which may get another ordinary review; and a new field, which
// becomes the review's subject and gets a forced one.
void SpellChecker::OnGrammarSelectionChanged() {
  if (!AssistantEnabled())
    return;
  suggestion_applied_ = false;
  LocalFrame* frame = GetFrame();
  Position anchor = frame->Selection().Anchor();
  if (anchor.IsNull()) {
    if (review_element_)
      MaybeResumeGrammarReview(nullptr);
    return;
  }
  Element* root = RootEditableElementOf(anchor);
  if (root && root == review_element_.Get()) {
    // An unforced review leaves out the segment with the caret, and the caret may just have left
    // it. Answered segments are served from the cache, so looking again costs requests only for
    // what is missing.
    if (!current_text_.empty() && !request_in_flight_ &&
        !review_timer_.IsActive()) {
      review_timer_.StartOneShot(kReviewDelay, FROM_HERE);
    }
    return;
  }
  if (!root || IsInTextInput(*root)) {
    // A null element hides the indicator. The review state is kept, so coming back to the same
    // field continues where it stopped.
    MaybeResumeGrammarReview(nullptr);
    return;
  }
  // Reading plain text needs up-to-date layout, so this has to come before FieldText.
  frame->GetDocument()->UpdateStyleAndLayout(DocumentUpdateReason::kSpellCheck);
  String text = FieldText(*root);
  review_element_ = root;
  review_text_ = text;
  current_text_ = text;
  // A new field has no typing in progress to wait for, so the caret's segment is reviewed with the
  // others. The old field's answers need no clearing here: the next review keeps only those whose
  // text matches.
  force_review_ = true;
  // The timers may still be running for the previous field. A text below the minimum length is
  // recorded, but no new timer is started for it.
  settle_timer_.Stop();
  review_timer_.Stop();
  if (text.length() >= kMinGrammarReviewLength)
    review_timer_.StartOneShot(kForcedReviewDelay, FROM_HERE);
  MaybeResumeGrammarReview(root);
}

// Takes the field text after a spelling request and decides between three courses: rebuild markers
// for unchanged text, patch the cache after an applied suggestion, or schedule a review of an
// ordinary edit.
void SpellChecker::RequestGrammarCheck(
    SpellCheckRequest* request,
    const Vector<TextCheckingResult>& results) {
  if (!AssistantEnabled() || !request->RootEditableElement())
    return;
  Element* root = request->RootEditableElement();
  if (IsInTextInput(*root))
    return;
  String text = FieldText(*root);
  if (text.IsNull() || text.length() < kMinGrammarReviewLength)
    return;
  // A dirty review means that an earlier attempt failed. Unchanged text then falls through to the
  // scheduling below, which is how checking starts again after a failure.
  if (text == current_text_ && !review_dirty_) {
    // The text was read just now; the rebuild needs no second reading.
    if (!request_in_flight_ && root->IsConnected() &&
        GetFrame()->Selection().IsAvailable()) {
      root->GetDocument().UpdateStyleAndLayout(
          DocumentUpdateReason::kSpellCheck);
      RebuildGrammarMarkers(*root, text);
    }
    return;
  }
  // An applied suggestion patches the cache only when the new text is the
  // old one with one cached suggestion applied; anything else (a spelling
  // suggestion, an empty cache) is an ordinary edit, since markers rebuilt
  // from an unshifted cache would land in the wrong places.
  const bool applied = suggestion_applied_;
  // The flag speaks for one edit only, so it is cleared whether or not the patch succeeds.
  suggestion_applied_ = false;
  if (applied && !result_cache_.empty() &&
      ReconcileAppliedSuggestion(current_text_, text)) {
    // The replacement's own edit is not a reason to ask again.
    big_edit_ = false;
    sentence_end_ = false;
    current_text_ = text;
    review_element_ = root;
    review_text_ = text;
    // The patched cache already fits the new text, so the remaining markers move at once without
    // waiting for the checker.
    ApplyGrammarMarkers(root, text);
    MaybeResumeGrammarReview(root);
    // The forced review splits the new text afresh. A segment whose patched text is unchanged by
    // the split is found in the cache and needs no request.
    force_review_ = true;
    settle_timer_.Stop();
    if (!review_timer_.IsActive())
      review_timer_.StartOneShot(kForcedReviewDelay, FROM_HERE);
    return;
  }
  // An ordinary edit ends a waiting walkthrough. It must end before MaybeResumeGrammarReview
  // below, which would otherwise post its resumption.
  if (walkthrough_waiting_)
    EndWalkthrough();
  // current_text_ and review_text_ are set together wherever they change.
  // PumpGrammarParagraphQueue relies on that: a review started for a stale snapshot then has a
  // fresh one.
  current_text_ = text;
  review_element_ = root;
  review_text_ = text;
  const bool forced = sentence_end_ || big_edit_;
  sentence_end_ = false;
  big_edit_ = false;
  if (forced) {
    force_review_ = true;
    settle_timer_.Stop();
    review_timer_.Stop();
    review_timer_.StartOneShot(kForcedReviewDelay, FROM_HERE);
  } else {
    // The sentence being typed is left out for now; the settle timer forces it in once typing
    // pauses.
    force_review_ = false;
    if (!review_timer_.IsActive())
      review_timer_.StartOneShot(kReviewDelay, FROM_HERE);
    settle_timer_.StartOneShot(kSettleDelay, FROM_HERE);
  }
  MaybeResumeGrammarReview(root);
}

// Finds the cached suggestion that turns the old text into the new one and moves the cache along
// with it. Example: "He go home." is cached at 0 with an issue at 3 of length 2 and the suggestion
// "goes". The new text is 2 units longer, so this entry's length goes from 11 to 13 and an entry
// at 12 moves to 14. On false the cache is untouched.
bool SpellChecker::ReconcileAppliedSuggestion(const String& old_text,
                                              const String& new_text) {
  const int64_t delta = static_cast<int64_t>(new_text.length()) -
                        static_cast<int64_t>(old_text.length());
  std::u16string_view old_view = old_text.View();
  bool found = false;
  int32_t matched_key = 0;
  size_t matched_index = 0;
  size_t matched_end = 0;
  for (auto& [key, entry] : result_cache_) {
    for (size_t i = 0; i < entry.issues.size() && !found; ++i) {
      size_t start;
      size_t end;
      if (!GrammarIssueRange(entry.start, *entry.issues[i], old_view.size(),
                             &start, &end)) {
        continue;
      }
      // The whole text is rebuilt and compared, so any other change made at the same time rules
      // the match out. The first match is taken.
      for (const String& suggestion : entry.issues[i]->suggestions) {
        std::u16string candidate(old_view.substr(0, start));
        candidate += suggestion.View();
        candidate += old_view.substr(end);
        if (candidate == new_text.View()) {
          found = true;
          matched_key = key;
          matched_index = i;
          matched_end = end;
          break;
        }
      }
    }
    if (found)
      break;
  }
  if (!found)
    return false;
  // Entries that start at or after the replaced range move by the length difference; those before
  // it stay. `matched_end` is an offset in the old text, as are the starts it is compared with.
  for (auto& [key, entry] : result_cache_) {
    if (key != matched_key && entry.start >= 0 &&
        static_cast<size_t>(entry.start) >= matched_end) {
      entry.start = static_cast<int32_t>(entry.start + delta);
    }
  }
  // The entry's text changes and with it its key, so it is taken out here and put back under the
  // new one.
  auto node = result_cache_.extract(matched_key);
  GrammarResultEntry entry = std::move(node.mapped());
  Vector<mojom::GrammarIssuePtr> kept;
  for (size_t i = 0; i < entry.issues.size(); ++i) {
    // The applied issue is settled and is dropped; the entry's other issues are kept.
    if (i == matched_index)
      continue;
    mojom::GrammarIssuePtr issue = std::move(entry.issues[i]);
    int64_t absolute = static_cast<int64_t>(entry.start) + issue->offset;
    // Only issues behind the replaced range move. One before or overlapping it keeps its offset.
    if (absolute >= static_cast<int64_t>(matched_end))
      issue->offset = static_cast<int32_t>(issue->offset + delta);
    kept.push_back(std::move(issue));
  }
  entry.issues = std::move(kept);
  entry.length = static_cast<int32_t>(entry.length + delta);
  entry.text =
      new_text.Substring(static_cast<size_t>(std::max(0, entry.start)),
                         static_cast<size_t>(std::max(0, entry.length)));
  int32_t new_key = GrammarSegmentKey(entry.text);
  // The corrected text may equal that of another cached segment; the patched entry then takes its
  // place.
  result_cache_.erase(new_key);
  result_cache_.emplace(new_key, std::move(entry));
  return true;
}

// Notes what kind of edit took place for the next RequestGrammarCheck, which reads and clears both
// flags. Either flag makes that review a forced one with the short delay.
void SpellChecker::NoteGrammarEditKind(int input_type,
                                       const Position& position) {
  if (!AssistantEnabled() || input_type > 12)
    return;
  switch (input_type) {
    case 7:
    case 8:
    case 11:
      big_edit_ = true;
      break;
    case 2:
    case 3:
      sentence_end_ = true;
      break;
    case 1:
    case 12: {
      Text* text = ToTextOrNull(position.AnchorNode());
      int offset = position.OffsetInContainerNode();
      // The unit just before the position decides: after "Done." the offset is 5 and data()[4] is
      // the full stop. The bounds test keeps offset 0 and an offset beyond the node's text from
      // being read.
      if (text && offset >= 1 &&
          static_cast<unsigned>(offset) <= text->length() &&
          IsSentenceEndingUnit(text->data()[offset - 1])) {
        sentence_end_ = true;
      }
      break;
    }
    default:
      break;
  }
}

// force_review_ stays as the last edit or selection change left it, so the same timer serves
// forced and unforced reviews.
void SpellChecker::OnGrammarReviewTimerFired(TimerBase*) {
  RunGrammarReview();
}

void SpellChecker::OnGrammarSettleTimerFired(TimerBase*) {
  force_review_ = true;
  RunGrammarReview();
}

// Takes a snapshot of the text, keeps the answers that still apply, orders the segments by their
// use to the user and starts the pump. Most of the work is local; requests go out only for
// segments without a cached answer.
void SpellChecker::RunGrammarReview() {
  LocalFrame* frame = GetFrame();
  if (!frame)
    return;
  Page* page = frame->GetPage();
  // Only one request may be out at a time, and a hidden page is not reviewed. The pending flag
  // remembers the wish, and PumpGrammarParagraphQueue acts on it once its queue is empty.
  // force_review_ is not cleared, so the later run is still forced if this one was.
  if (!page || !page->IsPageVisible() || request_in_flight_) {
    review_pending_ = true;
    return;
  }
  if (!review_element_ || review_text_.empty())
    return;
  review_timer_.Stop();
  review_pending_ = false;

  // 1-2: snapshot and segments.
  segment_queue_.clear();
  segment_keys_.clear();
  segment_texts_.clear();
  // Answers are valid for this snapshot only. A difference from current_text_ later on shows that
  // the field has been edited since.
  reviewed_text_ = review_text_;
  Vector<GrammarSegment> segments =
      SplitGrammarSegments(review_text_, kMaxGrammarSegments);
  for (const GrammarSegment& segment : segments) {
    segment_keys_.push_back(segment.key);
    segment_texts_.push_back(segment.text);
  }

  // 3: answers for unchanged segments stay; the new place is the first
  // segment in text order with that text.
  HashMap<int32_t, GrammarResultEntry> kept;
  for (const GrammarSegment& segment : segments) {
    // Repeated segments share one cache entry, so the second and later ones must not move it.
    if (kept.Contains(segment.key))
      continue;
    auto it = result_cache_.find(segment.key);
    if (it == result_cache_.end() || it->second.text != segment.text)
      continue;
    GrammarResultEntry entry = std::move(it->second);
    result_cache_.erase(it);
    // Issue offsets count from the segment, so a moved segment needs only its new start. If 12
    // units are inserted above a segment at 40, it starts at 52 and an issue at offset 5 is marked
    // at 57.
    entry.start = segment.start;
    entry.length = static_cast<int32_t>(segment.text.length());
    kept.emplace(segment.key, std::move(entry));
  }

  // 4-6: caret and viewport.
  Document& document = *frame->GetDocument();
  document.UpdateStyleAndLayout(DocumentUpdateReason::kSpellCheck);
  Element& field = *review_element_;
  // Stays -1 when the selection starts outside the field; no segment then holds the caret.
  int64_t caret = -1;
  Position start = frame->Selection().Start();
  if (!start.IsNull() && (start.AnchorNode() == &field ||
                          start.AnchorNode()->IsDescendantOf(&field))) {
    caret = TextOffsetOf(field, start);
  }
  gfx::Rect viewport;
  if (LocalFrameView* view = frame->View())
    viewport = view->VisibleContentRect();

  // 7-8: what each segment is to the user. The segments' ends are found
  // in one walk of the field's text.
  const bool has_viewport = viewport.width() > 0 && viewport.height() > 0;
  Vector<Position> ends;
  if (has_viewport) {
    Vector<int> offsets;
    offsets.reserve(segments.size() * 2);
    for (const GrammarSegment& segment : segments) {
      offsets.push_back(segment.start);
      offsets.push_back(
          static_cast<int>(segment.start + segment.text.length()));
    }
    // Starts increase and each segment ends before the next starts.
    ends = PositionsAtTextOffsets(field, offsets);
  }
  Vector<GrammarReviewItem> items;
  items.reserve(segments.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    const GrammarSegment& segment = segments[i];
    GrammarReviewItem item;
    item.text = segment.text;
    item.start = segment.start;
    item.key = segment.key;
    item.order = static_cast<int32_t>(i);
    const int64_t length = static_cast<int64_t>(segment.text.length());
    // The distance is 0 from a segment's start to its end, both included. For a segment from 10 to
    // 20, a caret at 4 is 6 away, at 20 it is inside and at 25 it is 5 away.
    if (caret >= 0) {
      if (caret < segment.start) {
        item.distance = static_cast<int32_t>(segment.start - caret);
      } else if (caret <= segment.start + length) {
        item.distance = 0;
        item.holds_caret = true;
      } else {
        item.distance = static_cast<int32_t>(caret - segment.start - length);
      }
    } else {
      // All segments are equally far without a caret, so visibility and then text order decide.
      item.distance = std::numeric_limits<int32_t>::max();
    }
    if (has_viewport) {
      const Position& from = ends[2 * i];
      const Position& to = ends[2 * i + 1];
      // Positions that are null, detached or in the wrong order cannot form a range; the segment
      // simply counts as not visible.
      if (!from.IsNull() && !to.IsNull() && from.AnchorNode()->IsConnected() &&
          to.AnchorNode()->IsConnected() && ComparePositions(from, to) <= 0) {
        gfx::Rect bounds;
        for (const gfx::Rect& rect : ComputeTextRects(EphemeralRange(from, to)))
          bounds.Union(rect);
        item.visible =
            !bounds.IsEmpty() && !IntersectRects(bounds, viewport).IsEmpty();
      }
    }
    items.push_back(std::move(item));
  }
  // A caret in the whitespace behind a segment still belongs to the segment before it. With a
  // segment from 0 to 5 and the caret at 6, the sentence just typed is treated as unfinished.
  if (caret >= 0) {
    GrammarReviewItem* before = nullptr;
    for (GrammarReviewItem& item : items) {
      if (item.start <= caret && (!before || item.start > before->start))
        before = &item;
    }
    if (before)
      before->holds_caret = true;
  }

  // 9-10: the queue.
  std::stable_sort(items.begin(), items.end(),
                   [](const GrammarReviewItem& a, const GrammarReviewItem& b) {
                     // Visible segments go first. Among those of equal visibility the caret's
                     // segment goes last, since it is the likeliest to change before its answer
                     // arrives; then the nearest, then text order.
                     if (a.visible != b.visible)
                       return a.visible;
                     if (a.holds_caret != b.holds_caret)
                       return !a.holds_caret;
                     if (a.distance != b.distance)
                       return a.distance < b.distance;
                     return a.order < b.order;
                   });
  for (GrammarReviewItem& item : items) {
    // The segment is only missing from the queue. Its key stays in segment_keys_, so a dirty
    // review is not taken as complete until it has an answer.
    if (!force_review_ && item.holds_caret)
      continue;
    segment_queue_.push_back(
        GrammarSegment{std::move(item.text), item.start, item.key});
  }

  // 11-13. A text without segments empties the cache too, so that a
  // blanked field keeps no markers.
  force_review_ = false;
  // Answers that matched no segment are still in the old map and go away with it.
  result_cache_ = std::move(kept);
  ApplyGrammarMarkers(review_element_.Get(), review_text_);
  PumpGrammarParagraphQueue();
}

// Sends the next request, or settles the review when none is left. It must not be called with a
// request in flight: RunGrammarReview checks for that, and OnGrammarCheckResponse clears the flag
// first.
void SpellChecker::PumpGrammarParagraphQueue() {
  if (!review_element_) {
    segment_queue_.clear();
    return;
  }
  // The queue was cut from an older text and its offsets no longer fit. A running timer will
  // review the new text; otherwise the review starts here, and its new snapshot equals
  // current_text_, so the calls do not go round again.
  if (current_text_ != reviewed_text_) {
    segment_queue_.clear();
    if (review_timer_.IsActive())
      MaybeResumeGrammarReview(review_element_.Get());
    else
      RunGrammarReview();
    return;
  }
  // Besides carried-over answers this skips a repeated segment whose twin was answered a moment
  // ago.
  while (!segment_queue_.empty() &&
         HasCachedAnswer(segment_queue_.front().key,
                         segment_queue_.front().text)) {
    segment_queue_.pop_front();
  }
  if (segment_queue_.empty()) {
    // The failure is overcome only when each segment of the text has an answer. If the caret's
    // segment was left out, the review stays dirty until a later run includes it.
    if (review_dirty_ && !segment_keys_.empty()) {
      bool complete = true;
      for (size_t i = 0; i < segment_keys_.size() && complete; ++i)
        complete = HasCachedAnswer(segment_keys_[i], segment_texts_[i]);
      if (complete)
        review_dirty_ = false;
    }
    if (review_pending_)
      RunGrammarReview();
    else
      MaybeResumeGrammarReview(review_element_.Get());
    return;
  }
  LocalFrame* frame = GetFrame();
  if (!frame)
    return;
  if (!grammar_checker_.is_bound()) {
    BrowserInterfaceBrokerProxy* broker = frame->GetBrowserInterfaceBroker();
    if (!broker)
      broker = &GetEmptyBrowserInterfaceBroker();
    mojo::PendingReceiver<mojom::KestrelGrammarChecker> receiver =
        grammar_checker_.BindNewPipeAndPassReceiver(
            window_->GetTaskRunner(TaskType::kMiscPlatformAPI));
    if (receiver.is_valid()) {
      broker->GetInterface(std::move(receiver));
      // The weak handle lets this object be collected while the connection is open. Losing the
      // checker also has to end the request in flight, or request_in_flight_ would block later
      // reviews.
      grammar_checker_.set_disconnect_handler(
          WTF::BindOnce(&SpellChecker::OnGrammarCheckerDisconnected,
                        WrapWeakPersistent(this)));
    }
    if (!grammar_checker_.is_bound()) {
      ResetGrammarReview();
      return;
    }
  }
  GrammarSegment segment = std::move(segment_queue_.front());
  segment_queue_.pop_front();
  // Set before the call so that from here on a new review is only noted as pending.
  request_in_flight_ = true;
  const int32_t length = static_cast<int32_t>(segment.text.length());
  // The segment's key, place and text travel with the callback because the queue and its lists may
  // be rebuilt before the reply. Both objects are held weakly: a reply for a collected checker is
  // dropped, and a collected field arrives as null.
  grammar_checker_->CheckGrammar(
      segment.text,
      base::BindOnce(
          [](WeakPersistent<SpellChecker> self, WeakPersistent<Element> element,
             int32_t key, int32_t start, int32_t length, String text, bool ok,
             Vector<mojom::GrammarIssuePtr> issues) {
            if (SpellChecker* checker = self.Get()) {
              checker->OnGrammarCheckResponse(element.Get(), key, start, length,
                                              text, ok, std::move(issues));
            }
          },
          WrapWeakPersistent(this), WrapWeakPersistent(review_element_.Get()),
          segment.key, segment.start, length, segment.text));
  MaybeResumeGrammarReview(review_element_.Get());
}

void SpellChecker::OnGrammarCheckResponse(
    Element* element,
    int32_t key,
    int32_t start,
    int32_t length,
    const String& text,
    bool ok,
    Vector<mojom::GrammarIssuePtr> issues) {
  // Cleared before any return, since the paths below may start the next request or review.
  request_in_flight_ = false;
  if (!ok) {
    ResetGrammarReview();
    return;
  }
  if (!GetFrame())
    return;
  // The answer belongs to an edited text or to a segment that is gone, so it is dropped and the
  // pump goes on with the present state.
  if (current_text_ != reviewed_text_ || !segment_keys_.Contains(key)) {
    PumpGrammarParagraphQueue();
    return;
  }
  // Needed before the list is read, so that texts ignored in a previous document do not hide
  // issues in this one.
  ScopeIgnoredTextsToDocument();
  if (!ignored_texts_.empty()) {
    Vector<mojom::GrammarIssuePtr> kept;
    for (mojom::GrammarIssuePtr& issue : issues) {
      size_t s;
      size_t e;
      // An issue with an impossible range is not filtered here; RebuildGrammarMarkers skips it
      // when it draws the markers.
      if (GrammarIssueRange(start, *issue, reviewed_text_.length(), &s, &e) &&
          ignored_texts_.Contains(reviewed_text_.Substring(s, e - s))) {
        continue;
      }
      kept.push_back(std::move(issue));
    }
    issues = std::move(kept);
  }
  GrammarResultEntry entry;
  entry.start = start;
  entry.length = length;
  entry.text = text;
  entry.issues = std::move(issues);
  result_cache_.erase(key);
  result_cache_.emplace(key, std::move(entry));
  // Markers appear after each answer, without waiting for the rest of the queue. A null element is
  // ignored.
  ApplyGrammarMarkers(element, current_text_);
  PumpGrammarParagraphQueue();
}

void SpellChecker::OnGrammarCheckerDisconnected() {
  // Unbinding lets the next pump connect to the checker anew.
  grammar_checker_.reset();
  ResetGrammarReview();
}

// Rebuilds the field's grammar markers if the field still reads as the caller expects. On a
// mismatch the present markers stay, because offsets from the cache would point at the wrong
// words.
void SpellChecker::ApplyGrammarMarkers(Element* element,
                                       const String& expected_text) {
  LocalFrame* frame = GetFrame();
  if (!element || !element->IsConnected() || !frame ||
      !frame->Selection().IsAvailable()) {
    return;
  }
  element->GetDocument().UpdateStyleAndLayout(
      DocumentUpdateReason::kSpellCheck);
  String text = FieldText(*element);
  if (text != expected_text)
    return;
  RebuildGrammarMarkers(*element, text);
}

// Removes the field's grammar markers and makes them again from the whole cache. `text` must be
// the field's present text and layout must be up to date, which both callers see to.
void SpellChecker::RebuildGrammarMarkers(Element& element, const String& text) {
  DocumentMarkerController& markers = element.GetDocument().Markers();
  markers.RemoveMarkersInRange(EphemeralRange::RangeOfContents(element),
                               DocumentMarkerTypes::Grammar());
  // The issues to mark, in map and answer order, with their ends found in
  // one walk of the field's text.
  struct Markable {
    // Points into result_cache_, so the cache must not change until the markers are made.
    const mojom::GrammarIssue* issue;
    int start;
    int end;
  };
  Vector<Markable> markable;
  Vector<int> offsets;
  const size_t total = text.length();
  for (const auto& [key, entry] : result_cache_) {
    for (const mojom::GrammarIssuePtr& issue : entry.issues) {
      size_t s;
      size_t e;
      // Checker data is tested here before use: an issue needs a positive length and must lie
      // inside the text.
      if (issue->length <= 0 ||
          !GrammarIssueRange(entry.start, *issue, total, &s, &e)) {
        continue;
      }
      markable.push_back(
          {issue.get(), static_cast<int>(s), static_cast<int>(e)});
      offsets.push_back(static_cast<int>(s));
      offsets.push_back(static_cast<int>(e));
    }
  }
  // The offsets are sorted and made unique for a single forward walk. Issues at 3 to 5 and 5 to 9
  // give 3, 5, 9, and the binary search below finds each one because both ends of every listed
  // issue were added.
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  Vector<Position> positions = PositionsAtTextOffsets(element, offsets);
  auto position_at = [&](int offset) -> const Position& {
    return positions[std::lower_bound(offsets.begin(), offsets.end(), offset) -
                     offsets.begin()];
  };
  for (const Markable& m : markable) {
    EphemeralRange range(position_at(m.start), position_at(m.end));
    // A grammar marker never lies over a spelling error.
    if (!markers
             .MarkersIntersectingRange(range, DocumentMarkerTypes::Spelling())
             .empty()) {
      continue;
    }
    // A field can contain parts that are not editable, where a correction could not be applied.
    if (!IsEditablePosition(range.StartPosition()) ||
        !IsEditablePosition(range.EndPosition())) {
      continue;
    }
    std::u16string description;
    // The marker carries the suggestions as lines, with empty ones left out: "goes", "" and "went"
    // become "goes\nwent".
    for (const String& suggestion : m.issue->suggestions) {
      if (suggestion.empty())
        continue;
      if (!description.empty())
        description.push_back(u'\n');
      description += suggestion.View();
    }
    markers.AddGrammarMarker(range, String(description));
  }
  MaybeResumeGrammarReview(&element);
}

// Ignored texts last as long as the document. Call this before reading or adding to the list; a
// change of document, or the loss of it, empties it.
void SpellChecker::ScopeIgnoredTextsToDocument() {
  LocalFrame* frame = GetFrame();
  Document* document = frame ? frame->GetDocument() : nullptr;
  if (document != ignore_document_.Get()) {
    ignored_texts_.clear();
    ignore_document_ = document;
  }
}

// Ignoring goes by the flagged text and not by its place, so other issues on the same words
// disappear too, both from the cache here and from later answers.
void SpellChecker::IgnoreGrammarIssue(const EphemeralRange& range) {
  if (range.IsNull() || range.IsCollapsed())
    return;
  String flagged = PlainText(range);
  if (flagged.IsNull() || flagged.empty())
    return;
  ScopeIgnoredTextsToDocument();
  ignored_texts_.insert(flagged);
  for (auto& [key, entry] : result_cache_) {
    Vector<mojom::GrammarIssuePtr> kept;
    for (mojom::GrammarIssuePtr& issue : entry.issues) {
      size_t s;
      size_t e;
      if (GrammarIssueRange(entry.start, *issue, current_text_.length(), &s,
                            &e) &&
          ignored_texts_.Contains(current_text_.Substring(s, e - s))) {
        continue;
      }
      kept.push_back(std::move(issue));
    }
    entry.issues = std::move(kept);
  }
  // This removes spelling markers in the range as well, which rebuilding the grammar markers would
  // not touch.
  range.StartPosition()
      .AnchorNode()
      ->GetDocument()
      .Markers()
      .RemoveMarkersInRange(range, DocumentMarkerTypes::SpellingAndGrammar());
  Element* element = review_element_.Get();
  if (!element)
    element = RootEditableElementOf(range.StartPosition());
  if (element) {
    ApplyGrammarMarkers(element, current_text_);
    MaybeResumeGrammarReview(element);
  }
}

// Brings the indicator in line with the review's state and, if a walkthrough is waiting, posts its
// continuation. It starts no review itself. A null element hides the indicator.
void SpellChecker::MaybeResumeGrammarReview(Element* element) {
  LocalFrame* frame = GetFrame();
  if (!frame)
    return;
  LocalDOMWindow* root_window = frame->LocalFrameRoot().DomWindow();
  if (!root_window)
    return;
  // The frames under one local root share a single indicator, kept by the root window's spell
  // checker.
  SpellChecker& holder = root_window->GetSpellChecker();
  if (!AssistantEnabled() || !element || !ShowIndicator() ||
      IsInTextInput(*element)) {
    HideIndicatorOf(holder);
    return;
  }
  int32_t state;
  int32_t count = 0;
  if (request_in_flight_ || !segment_queue_.empty() || review_pending_) {
    // Pending work comes before the dirty flag, so a retry after a failure shows as checking.
    state = static_cast<int32_t>(GrammarIndicatorState::kChecking);
  } else if (review_dirty_) {
    // After a failure the markers may be incomplete, and showing a clean or counted state would
    // mislead the user.
    HideIndicatorOf(holder);
    return;
  } else {
    EphemeralRange contents = EphemeralRange::RangeOfContents(*element);
    DocumentMarkerController& markers = element->GetDocument().Markers();
    count = static_cast<int32_t>(
        markers
            .MarkersIntersectingRange(contents, DocumentMarkerTypes::Spelling())
            .size() +
        markers
            .MarkersIntersectingRange(contents, DocumentMarkerTypes::Grammar())
            .size());
    state = static_cast<int32_t>(count > 0 ? GrammarIndicatorState::kIssues
                                           : GrammarIndicatorState::kClean);
  }
  if (!holder.indicator_) {
    holder.indicator_ = MakeGarbageCollected<KestrelGrammarIndicatorOverlay>(
        frame->LocalFrameRoot());
  }
  Element* target = EnclosingTextArea(*element);
  holder.indicator_->EnsureOverlay(state, count, target ? target : element);
  // The flag allows one task at a time. Posting it keeps the walkthrough's selection change and
  // menu out of the review code that called this. It happens during checking too, so that the
  // walkthrough can go on as soon as the first markers exist.
  if (walkthrough_active_ && walkthrough_waiting_ &&
      !walkthrough_resume_posted_ && window_ && window_->GetFrame()) {
    walkthrough_resume_posted_ = true;
    window_->GetTaskRunner(TaskType::kInternalDefault)
        ->PostTask(FROM_HERE,
                   WTF::BindOnce(&SpellChecker::ResumeGrammarWalkthrough,
                                 WrapWeakPersistent(this)));
  }
}

// Reviews the field at the caret from scratch, without a delay, and walks the user through the
// results.
void SpellChecker::StartGrammarReviewNow() {
  if (!AssistantEnabled())
    return;
  LocalFrame* frame = GetFrame();
  Position start = frame->Selection().Start();
  if (start.IsNull() || !IsEditablePosition(start))
    return;
  Element* root = RootEditableElementOf(start);
  if (!root || IsInTextInput(*root))
    return;
  frame->GetDocument()->UpdateStyleAndLayout(DocumentUpdateReason::kSpellCheck);
  String text = FieldText(*root);
  if (text.IsNull() || text.length() < kMinGrammarReviewLength)
    return;
  current_text_ = text;
  review_element_ = root;
  review_text_ = text;
  // Without cached answers each segment is asked about again, even in unchanged text.
  result_cache_.clear();
  review_timer_.Stop();
  settle_timer_.Stop();
  force_review_ = true;
  // This may only note the review as pending; the walkthrough then waits for its markers.
  RunGrammarReview();
  if (review_element_ && review_element_->IsConnected())
    BeginGrammarWalkthrough();
}

void SpellChecker::BeginGrammarWalkthrough() {
  if (!review_element_ || !review_element_->IsConnected())
    return;
  walkthrough_active_ = true;
  walkthrough_advance_ = false;
  walkthrough_waiting_ = false;
  walkthrough_cursor_ = 0;
  // Remembered so that a switch to another field ends the walkthrough.
  walkthrough_element_ = review_element_.Get();
  ShowNextGrammarSuggestion();
}

// Moves the caret to the next spelling or grammar marker and opens the suggestion menu there. With
// no marker it waits while a review is still to come, and otherwise ends.
void SpellChecker::ShowNextGrammarSuggestion() {
  if (!walkthrough_active_)
    return;
  LocalFrame* frame = GetFrame();
  Element* field = review_element_.Get();
  if (!field || field != walkthrough_element_.Get() || !field->IsConnected() ||
      !frame || !frame->Selection().IsAvailable()) {
    EndWalkthrough();
    return;
  }
  field->GetDocument().UpdateStyleAndLayout(DocumentUpdateReason::kSpellCheck);
  const Position field_start = Position::FirstPositionInNode(*field);
  // Marker offsets count within their text node. Measuring from the field's start makes markers in
  // different nodes comparable with each other and with the cursor.
  auto offset_of = [&](const Text& node, unsigned offset) {
    return static_cast<uint32_t>(TextLength(EphemeralRange(
        field_start, Position(&node, static_cast<int>(offset)))));
  };
  // The first marker in text order, and the first at or after the cursor;
  // on equal offsets the earlier in the list.
  const Text* first_node = nullptr;
  const DocumentMarker* first = nullptr;
  uint32_t first_at = 0;
  const Text* next_node = nullptr;
  const DocumentMarker* next = nullptr;
  uint32_t next_at = 0;
  for (const auto& [node, marker] :
       field->GetDocument().Markers().MarkersIntersectingRange(
           EphemeralRange::RangeOfContents(*field),
           DocumentMarkerTypes::SpellingAndGrammar())) {
    const uint32_t m = offset_of(*node, marker->StartOffset());
    if (!first || m < first_at) {
      first_node = node.Get();
      first = marker.Get();
      first_at = m;
    }
    if (m >= walkthrough_cursor_ && (!next || m < next_at)) {
      next_node = node.Get();
      next = marker.Get();
      next_at = m;
    }
  }
  // When nothing is left behind the cursor, the walkthrough wraps round to the first marker.
  const Text* chosen_node = next ? next_node : first_node;
  const DocumentMarker* chosen = next ? next : first;
  if (chosen) {
    const uint32_t m = next ? next_at : first_at;
    walkthrough_waiting_ = false;
    const uint32_t e = offset_of(*chosen_node, chosen->EndOffset());
    // The cursor goes past the marker just shown: 15 for one from 12 to 15. The m + 1 makes sure
    // that it advances even if the measured end is not beyond the start.
    walkthrough_cursor_ = std::max(m + 1, e);
    const Position caret(chosen_node, static_cast<int>(chosen->StartOffset()));
    frame->Selection().SetSelection(SelectionInDOMTree::Caret(caret));
    frame->Selection().RevealSelection();
    frame->GetTextSuggestionController().SuggestionTapAtPosition(caret);
    return;
  }
  if (request_in_flight_ || !segment_queue_.empty() || review_pending_ ||
      review_timer_.IsActive() || settle_timer_.IsActive()) {
    walkthrough_waiting_ = true;
    return;
  }
  EndWalkthrough();
}

void SpellChecker::ResumeGrammarWalkthrough() {
  // Cleared first, so that a walkthrough which goes back to waiting can be posted again.
  walkthrough_resume_posted_ = false;
  if (walkthrough_active_ && walkthrough_waiting_ && GetFrame()) {
    walkthrough_waiting_ = false;
    ShowNextGrammarSuggestion();
  }
}

// Returns the field's text with the first non-empty suggestion of each usable issue put in, or a
// null string when nothing would change. The field itself is not edited.
String SpellChecker::BuildGrammarCorrectedText(Element* element) {
  if (!element || !element->IsConnected())
    return String();
  element->GetDocument().UpdateStyleAndLayout(
      DocumentUpdateReason::kSpellCheck);
  const String text = FieldText(*element);
  if (text.IsNull() || text.empty())
    return String();
  const int64_t total = static_cast<int64_t>(text.length());
  Vector<GrammarReplacement> replacements;
  // Cached offsets fit only the text they were made for. For any other text the spelling markers
  // alone are used, since they are read from the document.
  if (text == current_text_) {
    for (const auto& [key, entry] : result_cache_) {
      for (const mojom::GrammarIssuePtr& issue : entry.issues) {
        if (issue->length <= 0)
          continue;
        const String* first = nullptr;
        for (const String& suggestion : issue->suggestions) {
          if (!suggestion.empty()) {
            first = &suggestion;
            break;
          }
        }
        if (!first)
          continue;
        const int64_t s = static_cast<int64_t>(entry.start) + issue->offset;
        if (s >= 0 && s + issue->length <= total) {
          replacements.push_back(
              {static_cast<int32_t>(s), issue->length, *first});
        }
      }
    }
  }
  const Position field_start = Position::FirstPositionInNode(*element);
  for (const auto& [node, marker] :
       element->GetDocument().Markers().MarkersIntersectingRange(
           EphemeralRange::RangeOfContents(*element),
           DocumentMarkerTypes::Spelling())) {
    const std::u16string_view description = marker->Description().View();
    std::u16string_view first;
    // Finds the first non-empty line of the description. For "\ncat\ncut" the first line is empty,
    // `at` moves to 1 and the result is "cat". Without any such line `at` passes the end and the
    // loop stops.
    for (size_t at = 0; at <= description.size();) {
      size_t end = description.find(u'\n', at);
      if (end == std::u16string_view::npos)
        end = description.size();
      if (end > at) {
        first = description.substr(at, end - at);
        break;
      }
      at = end + 1;
    }
    if (first.empty())
      continue;
    const Position marker_start(node.Get(),
                                static_cast<int>(marker->StartOffset()));
    const Position marker_end(node.Get(),
                              static_cast<int>(marker->EndOffset()));
    // Marker ends are offsets in a node, so start and length are measured again as field text.
    const int64_t s = TextLength(EphemeralRange(field_start, marker_start));
    const int64_t n = TextLength(EphemeralRange(marker_start, marker_end));
    if (s >= 0 && n >= 1 && s + n <= total) {
      replacements.push_back(
          {static_cast<int32_t>(s), static_cast<int32_t>(n), String(first)});
    }
  }
  // The text is put together in one pass from left to right, which needs ascending starts.
  std::sort(replacements.begin(), replacements.end(),
            [](const GrammarReplacement& a, const GrammarReplacement& b) {
              return a.start < b.start;
            });
  const std::u16string_view chars = text.View();
  std::u16string result;
  size_t pos = 0;
  for (const GrammarReplacement& r : replacements) {
    const size_t start = static_cast<size_t>(r.start);
    // Overlapping replacements cannot both apply. With 1 to 3 taken, `pos` is 3 and one that
    // starts at 2 is skipped.
    if (start < pos)
      continue;
    result += chars.substr(pos, start - pos);
    result += r.text.View();
    pos = start + static_cast<size_t>(r.length);
  }
  result += chars.substr(pos);
  if (chars == result)
    return String();
  return String(result);
}

// The menu's closing drives the walkthrough: with the advance flag set it goes on to the next
// marker, otherwise it ends.
void SpellChecker::OnGrammarMenuClosed() {
  if (!walkthrough_active_)
    return;
  if (walkthrough_advance_) {
    walkthrough_advance_ = false;
    ShowNextGrammarSuggestion();
    return;
  }
  EndWalkthrough();
}

void SpellChecker::HideIndicatorOf(SpellChecker& holder) {
  KestrelGrammarIndicatorOverlay* badge = holder.indicator_.Get();
  if (badge && (badge->state() != 0 || badge->has_frame_overlay()))
    badge->HideIndicator();
}

// Gives up the current review after a failed answer, a lost connection or a failed binding. The
// cache and the markers stay, and the dirty flag lets the next RequestGrammarCheck try again even
// if the text has not changed.
void SpellChecker::ResetGrammarReview() {
  request_in_flight_ = false;
  review_dirty_ = true;
  segment_queue_.clear();
  review_pending_ = false;
  force_review_ = false;
  review_timer_.Stop();
  settle_timer_.Stop();
  EndWalkthrough();
  // Comes after the flags and the queue are cleared, so the indicator is hidden and does not
  // remain on checking.
  if (GetFrame())
    MaybeResumeGrammarReview(review_element_.Get());
}

// A garbage-collected member added to the class has to be visited here as well, or the collector
// may free its object while it is in use.
void SpellChecker::Trace(Visitor* visitor) const {
  visitor->Trace(window_);
  visitor->Trace(spell_check_requester_);
  visitor->Trace(idle_spell_check_controller_);
  visitor->Trace(grammar_checker_);
  visitor->Trace(review_element_);
  visitor->Trace(ignore_document_);
  visitor->Trace(walkthrough_element_);
  visitor->Trace(indicator_);
}

}  // namespace blink
