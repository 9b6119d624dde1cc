/*
 * Carries a spelling, grammar or text suggestion menu from tap to close. A tap on a marker only
 * starts the browser's timer; when that runs out, OpenMarkerSuggestionMenu() finds the marker
 * again from the selection, puts a kActiveSuggestion marker on its text and sends the menu. The
 * browser's answer then finds the text by that marker, or by a marker tag, edits it and closes the
 * menu. Closing removes the active marker, clears the open flag and tells the spell checker, which
 * drives the grammar walk-through.
 */
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_controller.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "third_party/blink/public/common/browser_interface_broker_proxy.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/text.h"
#include "third_party/blink/renderer/core/editing/commands/edit_command.h"
#include "third_party/blink/renderer/core/editing/editing_utilities.h"
#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/editing/markers/document_marker_controller.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_check_requester.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/events/input_event.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/frame/visual_viewport.h"
#include "third_party/blink/renderer/core/layout/text_grid.h"
#include "third_party/blink/renderer/core/page/page.h"

namespace blink {

namespace {

// The range of one code unit either side of `position` in its text node;
// a position outside text gives a collapsed range there.
EphemeralRange RangeAroundPosition(const Position& position) {
  Text* text = ToTextOrNull(position.AnchorNode());
  if (!text)
    return EphemeralRange(position, position);
  // In a text of 21 units, offset 9 gives 8 to 10, offset 0 gives 0 to 1 and offset 21 gives 20 to
  // 21. An empty text node gives a collapsed range.
  const int offset = position.OffsetInContainerNode();
  const int length = static_cast<int>(text->length());
  return EphemeralRange(Position(text, std::max(0, offset - 1)),
                        Position(text, std::min(length, offset + 1)));
}

// A marker's description holds its suggestions one per line. Empty lines are dropped, so
// "\nThis\n\nThis is" gives "This" and "This is", and "\n\n" gives nothing. A suggestion's index
// is its place in this result, not its line number.
Vector<String> SplitSuggestions(const String& description) {
  Vector<String> out;
  std::u16string_view rest = description.View();
  while (true) {
    size_t end = rest.find(u'\n');
    std::u16string_view part = rest.substr(0, end);
    if (!part.empty())
      out.push_back(String(part));
    // Must come before the next substr(): npos + 1 wraps to 0, and the same text would be split
    // forever.
    if (end == std::u16string_view::npos)
      break;
    rest = rest.substr(end + 1);
  }
  return out;
}

// The text a marker covers in its node.
EphemeralRange MarkerRange(const MarkerOnNode& pair) {
  // Both offsets count within this text node, not within the editable field; ReplaceRange()
  // converts them.
  Text* node = pair.first.Get();
  return EphemeralRange(
      Position(node, static_cast<int>(pair.second->StartOffset())),
      Position(node, static_cast<int>(pair.second->EndOffset())));
}

// Converts a point of `frame`'s viewport to the root frame's and then to
// the page's visual viewport, in place.
void FrameToViewport(const LocalFrame& frame, float* x, float* y) {
  // The root frame comes first because the visual viewport's conversion starts from root-frame
  // points. Without a page the point stays in the root frame's coordinates.
  frame.ConvertToRootFrame(x, y);
  if (Page* page = frame.GetPage())
    page->GetVisualViewport().RootFrameToViewport(x, y);
}

// The foot of the caret at the selection, in the page's visual viewport:
// where the menu opens. (0, 0) without a caret in laid-out text.
void CaretPointInViewport(const LocalFrame& frame, float* x, float* y) {
  const gfx::Rect caret =
      ComputeCaretRect(frame.Selection().GetSelectionInDOMTree().focus);
  // The outputs are left untouched, so (0, 0) is really the zeros that the menu senders start
  // from.
  if (caret.IsEmpty())
    return;
  const gfx::Rect in_frame = frame.View()->DocumentToViewport(caret);
  *x = static_cast<float>(in_frame.x());
  *y = static_cast<float>(in_frame.bottom());
  FrameToViewport(frame, x, y);
}

// Whether the page asks for more than the markers' own suggestions: the
// grammar assistant is on or a pointer gesture opens its menus (any value
// of the gesture setting but none).
bool GrammarMenusOn(const LocalFrame& frame) {
  const Settings* settings = frame.GetSettings();
  if (!settings)
    return false;
  // A value outside 1 to 3, such as 0 or 7, does not count as a gesture. With the assistant on,
  // the value does not matter.
  const int32_t action = settings->GetKestrelGrammarMarkerAction();
  return settings->GetKestrelGrammarAssistantEnabled() ||
         (action >= 1 && action <= 3);
}

}  // namespace

TextSuggestionController::TextSuggestionController(LocalDOMWindow& window)
    : window_(&window), host_(&window) {}

bool TextSuggestionController::IsAvailable() const {
  // The window object can outlive its context, so a non-null window alone is not enough.
  return window_ && !window_->IsContextDestroyed();
}

LocalFrame* TextSuggestionController::GetFrame() const {
  return window_ ? window_->GetFrame() : nullptr;
}

// Connects on first use and returns the same remote while it stays bound. Null when there is no
// frame or no pipe could be made, so callers test the result.
mojom::TextSuggestionHost* TextSuggestionController::Host() {
  if (!host_.is_bound()) {
    LocalFrame* frame = GetFrame();
    if (!frame)
      return nullptr;
    BrowserInterfaceBrokerProxy* broker = frame->GetBrowserInterfaceBroker();
    if (!broker)
      broker = &GetEmptyBrowserInterfaceBroker();
    mojo::PendingReceiver<mojom::TextSuggestionHost> receiver =
        host_.BindNewPipeAndPassReceiver(
            window_->GetTaskRunner(TaskType::kMiscPlatformAPI));
    if (!receiver.is_valid())
      return nullptr;
    // The remote is usable at once: mojo queues what is sent before the browser's end is bound.
    broker->GetInterface(std::move(receiver));
  }
  return host_.get();
}

bool TextSuggestionController::SuggestionTapAtPosition(
    const Position& position) {
  if (!IsAvailable() || is_suggestion_menu_open_ || position.IsNull())
    return false;
  const EphemeralRange range = RangeAroundPosition(position);
  // Collapsed here means that the position lies outside text or in an empty text node.
  if (range.IsCollapsed())
    return false;
  DocumentMarkerController& markers =
      position.AnchorNode()->GetDocument().Markers();
  bool marked = false;
  for (const auto& [node, marker] : markers.MarkersIntersectingRange(
           range, DocumentMarkerTypes(DocumentMarker::kSpelling |
                                      DocumentMarker::kGrammar |
                                      DocumentMarker::kSuggestion))) {
    // A spelling or grammar marker counts even without suggestions, since its menu can be filled
    // by the platform's checker or sent empty. A suggestion marker without entries gives no menu,
    // so it must not start the timer.
    if (marker->GetType() != DocumentMarker::kSuggestion ||
        !SplitSuggestions(marker->Description()).empty()) {
      marked = true;
      break;
    }
  }
  if (!marked)
    return false;
  mojom::TextSuggestionHost* host = Host();
  if (!host)
    return false;
  // No menu is open yet and the flag stays false, so another tap before the timeout asks again.
  host->StartSuggestionMenuTimer();
  return true;
}

EphemeralRange TextSuggestionController::SuggestionRange() const {
  LocalFrame* frame = GetFrame();
  if (!frame)
    return EphemeralRange();
  const SelectionInDOMTree& selection =
      frame->Selection().GetSelectionInDOMTree();
  if (selection.IsNone())
    return EphemeralRange();
  // The focus can lie before the anchor. With the anchor at 9 and the focus at 4, Start() is 4,
  // which is not the anchor, so the anchor becomes the end.
  if (selection.anchor != selection.focus) {
    Position start = selection.Start();
    Position end =
        start == selection.anchor ? selection.focus : selection.anchor;
    return EphemeralRange(start, end);
  }
  return RangeAroundPosition(selection.anchor);
}

void TextSuggestionController::OpenMarkerSuggestionMenu(
    int32_t max_number_of_suggestions) {
  // Checked again because time has passed since the tap: the window's context may be gone or a
  // menu may have opened.
  if (!IsAvailable() || is_suggestion_menu_open_)
    return;
  LocalFrame* frame = GetFrame();
  const EphemeralRange range = SuggestionRange();
  if (!frame || range.IsNull() || range.IsCollapsed())
    return;
  Document& document = *frame->GetDocument();
  DocumentMarkerController& markers = document.Markers();
  // Suggestion markers win over spelling and grammar ones. A negative maximum counts as 0, which
  // still sends their menu, with no entries.
  if (ShowTextSuggestionMenu(
          *frame, range,
          static_cast<size_t>(std::max(0, max_number_of_suggestions)))) {
    return;
  }
  HeapVector<MarkerOnNode> found = markers.MarkersIntersectingRange(
      range, DocumentMarkerTypes::SpellingAndGrammar());
  if (found.empty())
    return;
  // One menu serves one marker: others that also touch the range are left out.
  const DocumentMarker& marker = *found.front().second;
  const EphemeralRange marked = MarkerRange(found.front());
  const String marked_text = PlainText(marked);
  Vector<String> texts = SplitSuggestions(marker.Description());
  // The marker's own suggestions win, and the platform is asked only when there are none. If it
  // has none either, the menu is still sent, without entries.
  if (texts.empty() && GrammarMenusOn(*frame)) {
    // The platform spell checker's suggestions for the word.
    size_t offset = 0;
    size_t length = 0;
    window_->GetSpellChecker().GetSpellCheckRequester().Client().CheckSpelling(
        marked_text, offset, length, &texts);
  }
  // The flag follows the marker's type, so entries from the platform's checker carry it too under
  // a grammar marker.
  const bool grammar = marker.GetType() == DocumentMarker::kGrammar;
  Vector<mojom::SpellCheckSuggestion> suggestions;
  for (const String& text : texts)
    suggestions.push_back({text, grammar});
  mojom::TextSuggestionHost* host = Host();
  // Has to come before MarkMenuOpen(): otherwise the flag would say open with no menu for the
  // browser to close, and later taps would be refused.
  if (!host)
    return;
  float x = 0;
  float y = 0;
  MarkMenuOpen(*frame, marked, &x, &y);
  host->ShowSpellCheckSuggestionMenu(x, y, marked_text, suggestions);
}

bool TextSuggestionController::ShowTextSuggestionMenu(
    LocalFrame& frame,
    const EphemeralRange& range,
    size_t max_entries) {
  const HeapVector<MarkerOnNode> found =
      frame.GetDocument()->Markers().MarkersIntersectingRange(
          range, DocumentMarkerTypes(DocumentMarker::kSuggestion));
  const MarkerOnNode* first = nullptr;
  Vector<mojom::TextSuggestion> entries;
  for (const MarkerOnNode& pair : found) {
    const Vector<String> texts = SplitSuggestions(pair.second->Description());
    if (texts.empty())
      continue;
    // The menu names and marks the text of this first marker, although entries of later markers
    // may follow. It is set before the limit is applied, so a maximum of 0 still counts as found.
    if (!first)
      first = &pair;
    // The limit covers all markers together: with a maximum of 5 and two markers of three
    // suggestions, the second gives two. The index `i` is looked up by ApplyTextSuggestion() in a
    // fresh split of the description, so both sides must split alike.
    for (size_t i = 0; i < texts.size() && entries.size() < max_entries; ++i) {
      entries.push_back(
          {pair.second->Tag(), static_cast<int32_t>(i), texts[i]});
    }
  }
  if (!first)
    return false;
  // Found, though without a host no menu can open.
  mojom::TextSuggestionHost* host = Host();
  // True keeps the caller from falling back to the spelling and grammar markers.
  if (!host)
    return true;
  const EphemeralRange marked = MarkerRange(*first);
  float x = 0;
  float y = 0;
  MarkMenuOpen(frame, marked, &x, &y);
  host->ShowTextSuggestionMenu(x, y, PlainText(marked), entries);
  return true;
}

void TextSuggestionController::MarkMenuOpen(LocalFrame& frame,
                                            const EphemeralRange& marked,
                                            float* x,
                                            float* y) {
  CaretPointInViewport(frame, x, y);
  // The browser's answer to a spell-check menu names no place in the document. This marker is how
  // the replacement and the ignore request find the text again.
  frame.GetDocument()->Markers().AddMarker(DocumentMarker::kActiveSuggestion,
                                           marked, String(u""));
  is_suggestion_menu_open_ = true;
}

void TextSuggestionController::ReplaceRange(const EphemeralRange& range,
                                            const String& text) {
  LocalFrame* frame = GetFrame();
  const Position& start = range.StartPosition();
  const Position& end = range.EndPosition();
  // Null outside editable content, where nothing is replaced.
  Element* root = RootEditableElementOf(start);
  if (!frame || !root)
    return;
  // The edit takes offsets in the whole root's text, while the range is relative to its text node.
  // A word at 0 to 4 of a node that follows 10 units of text becomes 10 to 14.
  const int from = TextOffsetOf(*root, start);
  const int to = TextOffsetOf(*root, end);
  frame->Selection().SetSelectionAndEndTyping(SelectionInDOMTree{start, end});
  ApplyTextEdit(*root, from, to, text,
                InputEvent::InputType::kInsertReplacementText);
}

void TextSuggestionController::ApplyTextSuggestion(int32_t marker_tag,
                                                   int32_t suggestion_index) {
  LocalFrame* frame = GetFrame();
  if (!IsAvailable() || !frame)
    return;
  Document& document = *frame->GetDocument();
  // Searched by tag rather than by the active marker, because the menu can list entries of several
  // markers and the active one covers just the first.
  for (const MarkerOnNode& pair : document.Markers().MarkersIntersectingRange(
           EphemeralRange::RangeOfContents(document),
           DocumentMarkerTypes(DocumentMarker::kSuggestion))) {
    if (pair.second->Tag() != marker_tag)
      continue;
    const Vector<String> texts = SplitSuggestions(pair.second->Description());
    // The index comes from the browser, so one out of range leaves the text alone. The menu is
    // closed below in that case too, as it is for an unknown tag.
    if (suggestion_index >= 0 &&
        static_cast<size_t>(suggestion_index) < texts.size()) {
      ReplaceRange(MarkerRange(pair), texts[suggestion_index]);
    }
    break;
  }
  CloseSuggestionMenuAndResumeGrammar();
}

void TextSuggestionController::ReplaceActiveSuggestionRange(
    const String& suggestion) {
  LocalFrame* frame = GetFrame();
  if (!IsAvailable() || !frame)
    return;
  Document& document = *frame->GetDocument();
  HeapVector<MarkerOnNode> active = document.Markers().MarkersIntersectingRange(
      EphemeralRange::RangeOfContents(document),
      DocumentMarkerTypes(DocumentMarker::kActiveSuggestion));
  // Without an active marker there is no text to replace and the suggestion is dropped.
  if (active.empty())
    return;
  ReplaceRange(MarkerRange(active.front()), suggestion);
}

void TextSuggestionController::ApplySpellCheckSuggestionWithGrammarResume(
    const String& suggestion) {
  LocalFrame* frame = GetFrame();
  SpellChecker* spell =
      frame && window_ ? &window_->GetSpellChecker() : nullptr;
  // Comes before the close: a plain close ends the walk-through, as a dismissed menu does, while
  // this makes the close go on to the next issue.
  if (spell)
    spell->AdvanceGrammarWalkthroughOnMenuClose();
  // The replacement finds its text by the active marker, which the close removes, so these two
  // calls cannot be swapped.
  ReplaceActiveSuggestionRange(suggestion);
  CloseSuggestionMenuAndResumeGrammar();
  // Last, so that the replacement's own selection changes and the
  // walk-through's next caret do not clear it before the spell-check
  // result of the replaced text arrives.
  if (spell)
    spell->MarkGrammarSuggestionApplied();
}

void TextSuggestionController::CloseSuggestionMenuAndResumeGrammar() {
  // With the context gone the open flag also stays as it was.
  if (!IsAvailable())
    return;
  LocalFrame* frame = GetFrame();
  if (frame && frame->GetDocument()) {
    Document& document = *frame->GetDocument();
    document.Markers().RemoveMarkersInRange(
        EphemeralRange::RangeOfContents(document),
        DocumentMarkerTypes(DocumentMarker::kActiveSuggestion));
  }
  // Cleared before the spell checker is told, since SuggestionTapAtPosition() refuses while it is
  // set and a continuing walk-through needs the next menu.
  is_suggestion_menu_open_ = false;
  window_->GetSpellChecker().OnGrammarMenuClosed();
}

void TextSuggestionController::IgnoreGrammarSuggestionAtSelection() {
  if (!IsAvailable())
    return;
  // Looks around the selection, unlike ReplaceActiveSuggestionRange(), which searches the whole
  // document. If the selection has left the marked text, no issue is ignored, yet the menu closes
  // and the walk-through still advances.
  const EphemeralRange range = SuggestionRange();
  if (!range.IsNull() && !range.IsCollapsed()) {
    HeapVector<MarkerOnNode> active =
        range.StartPosition()
            .AnchorNode()
            ->GetDocument()
            .Markers()
            .MarkersIntersectingRange(
                range, DocumentMarkerTypes(DocumentMarker::kActiveSuggestion));
    if (!active.empty())
      window_->GetSpellChecker().IgnoreGrammarIssue(
          MarkerRange(active.front()));
  }
  // Before the close, for the same reason as when a suggestion is applied.
  window_->GetSpellChecker().AdvanceGrammarWalkthroughOnMenuClose();
  CloseSuggestionMenuAndResumeGrammar();
}

void TextSuggestionController::RequestGrammarReviewMenu(
    float x,
    float y,
    const String& text,
    const String& corrected_text) {
  if (!IsAvailable())
    return;
  LocalFrame* frame = GetFrame();
  mojom::TextSuggestionHost* host = Host();
  if (!frame || !host)
    return;
  // `x` and `y` are this method's own copies, so converting them in place does not reach the
  // caller.
  FrameToViewport(*frame, &x, &y);
  // The proxy sends a null text as the empty string.
  host->ShowGrammarReviewMenu(x, y, text, corrected_text);
}

void TextSuggestionController::Trace(Visitor* visitor) const {
  visitor->Trace(window_);
  visitor->Trace(host_);
}

}  // namespace blink
