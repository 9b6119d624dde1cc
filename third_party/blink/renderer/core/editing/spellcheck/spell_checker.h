#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SPELLCHECK_SPELL_CHECKER_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SPELLCHECK_SPELL_CHECKER_H_

#include <cstddef>
#include <cstdint>
#include <deque>

#include "third_party/blink/public/mojom/kestrel/kestrel_grammar_checker_mojom_blink.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/mojo/heap_mojo_remote.h"
#include "third_party/blink/renderer/platform/timer.h"
#include "third_party/blink/renderer/platform/wtf/hash_map.h"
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

class Document;
class Element;
class EphemeralRange;
class IdleSpellCheckController;
class KestrelGrammarIndicatorOverlay;
class LocalDOMWindow;
class LocalFrame;
class Position;
class SpellCheckRequest;
class SpellCheckRequester;
struct TextCheckingResult;

// A field shorter than this is never sent for review.
inline constexpr size_t kMinGrammarReviewLength = 12;

// The checker's answer for one segment, as cached: the segment's place in
// the field text, its text (so that two texts with one key never share an
// answer) and the issues that passed the ignore list, in the order they
// came. Issue offsets count from `start`.
struct GrammarResultEntry {
  int32_t start = 0;
  int32_t length = 0;
  String text;
  Vector<mojom::GrammarIssuePtr> issues;
};

// One replacement in a field's text, for the whole-field correction.
struct GrammarReplacement {
  int32_t start = 0;
  int32_t length = 0;
  String text;
};

// A segment while a review pass orders its segments.
struct GrammarReviewItem {
  String text;
  int32_t start = 0;
  int32_t key = 0;
  bool visible = false;
  int32_t distance = 0;
  bool holds_caret = false;
  int32_t order = 0;
};

// [start, end) in field-text units of an issue of an entry starting at
// `entry_start`, when 0 <= start <= end <= `text_length` (sums in 64 bits);
// false for any other issue, which is then never matched, marked or
// applied.
bool GrammarIssueRange(int32_t entry_start,
                       const mojom::GrammarIssue& issue,
                       size_t text_length,
                       size_t* start,
                       size_t* end);

// A window's spell checker: the engine's spell-check result handling and
// the grammar assistant, which reviews the focused editable field in the
// background, one segment at a time, through the browser's grammar
// checker, and marks the issues it reports.
class SpellChecker final : public GarbageCollected<SpellChecker> {
 public:
  explicit SpellChecker(LocalDOMWindow& window);
  ~SpellChecker() override;

  SpellCheckRequester& GetSpellCheckRequester() const {
    return *spell_check_requester_;
  }
  IdleSpellCheckController& GetIdleSpellCheckController() const {
    return *idle_spell_check_controller_;
  }

  // Engine steps.
  void RespondToChangedSelection();
  void RespondToChangedContents();
  void MarkAndReplaceFor(SpellCheckRequest* request,
                         const Vector<TextCheckingResult>& results);
  void DidEndEditingOnTextField(Element* element);

  // The grammar assistant.
  void OnGrammarSelectionChanged();
  void RequestGrammarCheck(SpellCheckRequest* request,
                           const Vector<TextCheckingResult>& results);
  void NoteGrammarEditKind(int input_type, const Position& position);
  void OnGrammarReviewTimerFired(TimerBase*);
  void OnGrammarSettleTimerFired(TimerBase*);
  void RunGrammarReview();
  void MaybeResumeGrammarReview(Element* element);
  void ResetGrammarReview();
  void MarkGrammarSuggestionApplied() { suggestion_applied_ = true; }
  // The browser's review-now request: reviews the field at the selection at
  // once, with every answer asked again, then walks through its issues.
  void StartGrammarReviewNow();

  // The walk-through over the reviewed field's spelling and grammar
  // markers, one at a time, in text order, wrapping to the first.
  void BeginGrammarWalkthrough();
  void ShowNextGrammarSuggestion();
  void OnGrammarMenuClosed();
  void ResumeGrammarWalkthrough();
  // Apply and ignore: the menu's close shows the next issue.
  void AdvanceGrammarWalkthroughOnMenuClose() {
    if (walkthrough_active_)
      walkthrough_advance_ = true;
  }

  // The field text of `element` with every cached grammar issue and every
  // spelling marker replaced by its first suggestion; null when nothing
  // would change (or there is no text).
  String BuildGrammarCorrectedText(Element* element);
  void PumpGrammarParagraphQueue();
  void OnGrammarCheckResponse(Element* element,
                              int32_t key,
                              int32_t start,
                              int32_t length,
                              const String& text,
                              bool ok,
                              Vector<mojom::GrammarIssuePtr> issues);
  void OnGrammarCheckerDisconnected();
  void ApplyGrammarMarkers(Element* element, const String& expected_text);
  void IgnoreGrammarIssue(const EphemeralRange& range);
  void ScopeIgnoredTextsToDocument();
  // True when `new_text` is `old_text` with one cached suggestion applied
  // and the cache was patched for it.
  bool ReconcileAppliedSuggestion(const String& old_text,
                                  const String& new_text);

  // The state, for those who look at it.
  bool request_in_flight() const { return request_in_flight_; }
  bool review_dirty() const { return review_dirty_; }
  bool review_pending() const { return review_pending_; }
  bool force_review() const { return force_review_; }
  bool suggestion_applied() const { return suggestion_applied_; }
  bool big_edit() const { return big_edit_; }
  bool sentence_end() const { return sentence_end_; }
  bool walkthrough_active() const { return walkthrough_active_; }
  bool walkthrough_waiting() const { return walkthrough_waiting_; }
  uint32_t walkthrough_cursor() const { return walkthrough_cursor_; }
  Element* review_element() const { return review_element_.Get(); }
  const String& current_text() const { return current_text_; }
  const String& review_text() const { return review_text_; }
  const TimerBase& review_timer() const { return review_timer_; }
  const TimerBase& settle_timer() const { return settle_timer_; }
  const HashMap<int32_t, GrammarResultEntry>& result_cache() const {
    return result_cache_;
  }
  const std::deque<GrammarSegment>& segment_queue() const {
    return segment_queue_;
  }
  const Vector<int32_t>& segment_keys() const { return segment_keys_; }
  bool grammar_checker_bound() const { return grammar_checker_.is_bound(); }
  KestrelGrammarIndicatorOverlay* indicator() const { return indicator_.Get(); }

  void Trace(Visitor* visitor) const override;

 private:
  LocalFrame* GetFrame() const;
  bool AssistantEnabled() const;
  bool ShowIndicator() const;
  void EndWalkthrough();
  void HideIndicatorOf(SpellChecker& holder);
  // ApplyGrammarMarkers once `text` is known to be the field's text.
  void RebuildGrammarMarkers(Element& element, const String& text);
  // Whether `key` has a cached answer for exactly `text`.
  bool HasCachedAnswer(int32_t key, const String& text) const;

  Member<LocalDOMWindow> window_;
  Member<SpellCheckRequester> spell_check_requester_;
  Member<IdleSpellCheckController> idle_spell_check_controller_;

  HeapMojoRemote<mojom::KestrelGrammarChecker> grammar_checker_;
  String current_text_;
  bool request_in_flight_ = false;
  bool review_dirty_ = false;
  HashMap<int32_t, GrammarResultEntry> result_cache_;
  HeapTaskRunnerTimer<SpellChecker> review_timer_;
  HeapTaskRunnerTimer<SpellChecker> settle_timer_;
  WeakMember<Element> review_element_;
  String review_text_;
  bool review_pending_ = false;
  bool force_review_ = false;
  bool suggestion_applied_ = false;
  bool big_edit_ = false;
  bool sentence_end_ = false;
  std::deque<GrammarSegment> segment_queue_;
  Vector<int32_t> segment_keys_;
  // The texts of the segments of `segment_keys_`, in the same order.
  Vector<String> segment_texts_;
  String reviewed_text_;
  HashSet<String> ignored_texts_;
  WeakMember<Document> ignore_document_;
  bool walkthrough_active_ = false;
  bool walkthrough_advance_ = false;
  uint32_t walkthrough_cursor_ = 0;
  bool walkthrough_waiting_ = false;
  bool walkthrough_resume_posted_ = false;
  WeakMember<Element> walkthrough_element_;
  Member<KestrelGrammarIndicatorOverlay> indicator_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SPELLCHECK_SPELL_CHECKER_H_
