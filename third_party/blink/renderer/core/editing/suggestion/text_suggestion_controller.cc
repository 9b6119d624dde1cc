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
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/events/input_event.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"

namespace blink {

namespace {

// The range of one code unit either side of `position` in its text node;
// a position outside text gives a collapsed range there.
EphemeralRange RangeAroundPosition(const Position& position) {
  Text* text = ToTextOrNull(position.AnchorNode());
  if (!text)
    return EphemeralRange(position, position);
  const int offset = position.OffsetInContainerNode();
  const int length = static_cast<int>(text->length());
  return EphemeralRange(Position(text, std::max(0, offset - 1)),
                        Position(text, std::min(length, offset + 1)));
}

Vector<String> SplitSuggestions(const String& description) {
  Vector<String> out;
  std::u16string_view rest = description.View();
  while (true) {
    size_t end = rest.find(u'\n');
    std::u16string_view part = rest.substr(0, end);
    if (!part.empty())
      out.push_back(String(part));
    if (end == std::u16string_view::npos)
      break;
    rest = rest.substr(end + 1);
  }
  return out;
}

}  // namespace

TextSuggestionController::TextSuggestionController(LocalDOMWindow& window)
    : window_(&window), host_(&window) {}

bool TextSuggestionController::IsAvailable() const {
  return window_ && !window_->IsContextDestroyed();
}

LocalFrame* TextSuggestionController::GetFrame() const {
  return window_ ? window_->GetFrame() : nullptr;
}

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
    broker->GetInterface(std::move(receiver));
  }
  return host_.get();
}

bool TextSuggestionController::SuggestionTapAtPosition(
    const Position& position) {
  if (!IsAvailable() || is_suggestion_menu_open_ || position.IsNull())
    return false;
  const EphemeralRange range = RangeAroundPosition(position);
  if (range.IsCollapsed())
    return false;
  DocumentMarkerController& markers =
      position.AnchorNode()->GetDocument().Markers();
  bool marked = false;
  for (const auto& [node, marker] : markers.MarkersIntersectingRange(
           range, DocumentMarkerTypes(DocumentMarker::kSpelling |
                                      DocumentMarker::kGrammar |
                                      DocumentMarker::kSuggestion))) {
    if (marker->GetType() != DocumentMarker::kSuggestion ||
        !marker->Description().empty()) {
      marked = true;
      break;
    }
  }
  if (!marked)
    return false;
  mojom::TextSuggestionHost* host = Host();
  if (!host)
    return false;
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
  if (selection.anchor != selection.focus) {
    Position start = selection.Start();
    Position end =
        start == selection.anchor ? selection.focus : selection.anchor;
    return EphemeralRange(start, end);
  }
  return RangeAroundPosition(selection.anchor);
}

void TextSuggestionController::OpenMarkerSuggestionMenu() {
  if (!IsAvailable() || is_suggestion_menu_open_)
    return;
  LocalFrame* frame = GetFrame();
  const EphemeralRange range = SuggestionRange();
  if (!frame || range.IsNull() || range.IsCollapsed())
    return;
  Document& document = *frame->GetDocument();
  DocumentMarkerController& markers = document.Markers();
  HeapVector<MarkerOnNode> found = markers.MarkersIntersectingRange(
      range, DocumentMarkerTypes::SpellingAndGrammar());
  if (found.empty())
    return;
  const auto& [node, marker] = found.front();
  const EphemeralRange marked(
      Position(node.Get(), static_cast<int>(marker->StartOffset())),
      Position(node.Get(), static_cast<int>(marker->EndOffset())));
  const bool grammar = marker->GetType() == DocumentMarker::kGrammar;
  Vector<mojom::SpellCheckSuggestion> suggestions;
  for (const String& suggestion : SplitSuggestions(marker->Description()))
    suggestions.push_back({suggestion, grammar});
  mojom::TextSuggestionHost* host = Host();
  if (!host)
    return;
  markers.AddMarker(DocumentMarker::kActiveSuggestion, marked, String(u""));
  is_suggestion_menu_open_ = true;
  host->ShowSpellCheckSuggestionMenu(0, 0, PlainText(marked), suggestions);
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
  if (active.empty())
    return;
  const auto& [node, marker] = active.front();
  const Position start(node.Get(), static_cast<int>(marker->StartOffset()));
  const Position end(node.Get(), static_cast<int>(marker->EndOffset()));
  Element* root = RootEditableElementOf(start);
  if (!root)
    return;
  const int from = TextOffsetOf(*root, start);
  const int to = TextOffsetOf(*root, end);
  frame->Selection().SetSelectionAndEndTyping(SelectionInDOMTree{start, end});
  ApplyTextEdit(*root, from, to, suggestion,
                InputEvent::InputType::kInsertReplacementText);
}

void TextSuggestionController::ApplySpellCheckSuggestionWithGrammarResume(
    const String& suggestion) {
  LocalFrame* frame = GetFrame();
  SpellChecker* spell =
      frame && window_ ? &window_->GetSpellChecker() : nullptr;
  if (spell)
    spell->AdvanceGrammarWalkthroughOnMenuClose();
  ReplaceActiveSuggestionRange(suggestion);
  CloseSuggestionMenuAndResumeGrammar();
  // Last, so that the replacement's own selection changes and the
  // walk-through's next caret do not clear it before the spell-check
  // result of the replaced text arrives.
  if (spell)
    spell->MarkGrammarSuggestionApplied();
}

void TextSuggestionController::CloseSuggestionMenuAndResumeGrammar() {
  if (!IsAvailable())
    return;
  LocalFrame* frame = GetFrame();
  if (frame && frame->GetDocument()) {
    Document& document = *frame->GetDocument();
    document.Markers().RemoveMarkersInRange(
        EphemeralRange::RangeOfContents(document),
        DocumentMarkerTypes(DocumentMarker::kActiveSuggestion));
  }
  is_suggestion_menu_open_ = false;
  window_->GetSpellChecker().OnGrammarMenuClosed();
}

void TextSuggestionController::IgnoreGrammarSuggestionAtSelection() {
  if (!IsAvailable())
    return;
  const EphemeralRange range = SuggestionRange();
  if (!range.IsNull() && !range.IsCollapsed()) {
    HeapVector<MarkerOnNode> active =
        range.StartPosition()
            .AnchorNode()
            ->GetDocument()
            .Markers()
            .MarkersIntersectingRange(
                range, DocumentMarkerTypes(DocumentMarker::kActiveSuggestion));
    if (!active.empty()) {
      const auto& [node, marker] = active.front();
      window_->GetSpellChecker().IgnoreGrammarIssue(EphemeralRange(
          Position(node.Get(), static_cast<int>(marker->StartOffset())),
          Position(node.Get(), static_cast<int>(marker->EndOffset()))));
    }
  }
  window_->GetSpellChecker().AdvanceGrammarWalkthroughOnMenuClose();
  CloseSuggestionMenuAndResumeGrammar();
}

void TextSuggestionController::Trace(Visitor* visitor) const {
  visitor->Trace(window_);
  visitor->Trace(host_);
}

}  // namespace blink
