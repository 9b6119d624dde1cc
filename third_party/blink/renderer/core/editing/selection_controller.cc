/*
 * Places the caret for a single click and asks for the suggestion menu, either right after that
 * click or when the pointer has rested on editable text. A press runs through hit testing, the
 * selectstart event and the caret before the menu is considered. Mouse moves arm a one-shot timer
 * through a pending position, which becomes the shown position when the timer asks for the menu.
 * The press flag links the two paths: while it is set, moves do not arm the timer.
 */
#include "third_party/blink/renderer/core/editing/selection_controller.h"

#include "base/time/time.h"
#include "third_party/blink/public/common/input/web_mouse_event.h"
#include "third_party/blink/public/platform/task_type.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/events/page_event_record.h"
#include "third_party/blink/renderer/core/dom/node.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_controller.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/input/mouse_event_with_hit_test_results.h"
#include "third_party/blink/renderer/core/layout/hit_test_result.h"
#include "third_party/blink/renderer/platform/runtime_enabled_features.h"

namespace blink {

namespace {

constexpr base::TimeDelta kHoverSuggestionDelay = base::Milliseconds(400);

}  // namespace

// The timer starts idle; a mouse move over editable text arms it.
SelectionController::SelectionController(LocalFrame& frame)
    : frame_(&frame),
      hover_suggestion_timer_(
          frame.GetTaskRunner(TaskType::kInternalUserInteraction),
          this,
          &SelectionController::OnHoverSuggestionTimerFired) {}

SelectionController::~SelectionController() = default;

Position SelectionController::VisiblePositionOfHitTestResult(
    const HitTestResult& result) {
  return PositionForHitTestResult(result);
}

int SelectionController::MarkerAction() const {
  Settings* settings = frame_->GetSettings();
  return settings ? settings->GetKestrelGrammarMarkerAction() : 0;
}

bool SelectionController::HandleMousePressEvent(
    const MouseEventWithHitTestResults& event) {
  Node* inner = event.InnerNode();
  // Set before the click count is looked at, so a double or triple click also holds back hover
  // suggestions until the release.
  mouse_down_may_start_select_ = inner && HasLayoutObject(*inner);
  // Double and triple clicks select words and paragraphs in the engine;
  // only the single click's caret is built here.
  if (event.Event().click_count > 1)
    return false;
  return HandleMousePressEventSingleClick(event);
}

void SelectionController::HandleMouseReleaseEvent() {
  mouse_down_may_start_select_ = false;
}

bool SelectionController::HandleMousePressEventSingleClick(
    const MouseEventWithHitTestResults& event) {
  // Set by the press only on a laid-out inner node.
  if (!mouse_down_may_start_select_)
    return false;
  Node* inner = event.InnerNode();
  const Position position =
      VisiblePositionOfHitTestResult(event.GetHitTestResult());
  if (position.IsNull())
    return false;
  // A cancelled selectstart leaves the caret where it was, and then no menu is requested either.
  if (!UpdateSelectionForMouseDownDispatchingSelectStart(inner, position))
    return false;
  MaybeRequestSuggestionForClick(event, position);
  return false;
}

bool SelectionController::UpdateSelectionForMouseDownDispatchingSelectStart(
    Node* target,
    const Position& position) {
  Document* document = frame_->GetDocument();
  if (!document)
    return false;
  // A target without a layout object gets no event, and the caret is still set. Otherwise any
  // result but kNotCanceled stops here.
  if (target && HasLayoutObject(*target) &&
      PageEventRecord::From(*document).Dispatch(*target, "selectstart",
                                                /*cancelable=*/true) !=
          DispatchEventResult::kNotCanceled) {
    return false;
  }
  // The event can run page script, which may change the document or take the frame down, so the
  // selection and the position are checked after the dispatch and not before.
  if (!frame_->Selection().IsAvailable() || position.IsNull() ||
      !position.IsValidFor(*document)) {
    return false;
  }
  frame_->Selection().SetSelection(SelectionInDOMTree::Caret(position));
  return true;
}

void SelectionController::MaybeRequestSuggestionForClick(
    const MouseEventWithHitTestResults& event,
    const Position& position) {
  // The inner node is not null here: the press flag is set only when there is one, and the
  // single-click path stops without it.
  const bool editable = event.InnerNode()->IsEditable();
  bool go;
  // Touch needs editable text alone and ignores the marker-action setting. A mouse click also
  // needs the left button, and either the single-click setting or the runtime feature.
  if (event.Event().FromTouch()) {
    go = editable;
  } else {
    if (MarkerAction() != static_cast<int>(GrammarMarkerAction::kSingleClick) &&
        !RuntimeEnabledFeatures::LeftClickToHandleSuggestionEnabled()) {
      return;
    }
    go =
        editable && event.Event().button == WebPointerProperties::Button::kLeft;
  }
  if (!go)
    return;
  Document& document = *frame_->GetDocument();
  // The position was computed before this update, so it is checked again afterwards.
  document.UpdateStyleAndLayout(DocumentUpdateReason::kInput);
  if (position.IsValidFor(document))
    frame_->GetTextSuggestionController().SuggestionTapAtPosition(position);
}

void SelectionController::HandlePotentialHoverSuggestion(
    const WebMouseEvent& event,
    const HitTestResult& result) {
  // The setting is read on each move, so a change away from hover stops a running timer at the
  // next move.
  if (MarkerAction() != static_cast<int>(GrammarMarkerAction::kHover)) {
    hover_suggestion_timer_.Stop();
    return;
  }
  // Relative motion is not the pointer moving; a held button or a press
  // that may start a selection is a drag; an open menu stays as it is.
  if ((event.GetModifiers() & WebInputEvent::kRelativeMotionEvent) ||
      event.button != WebPointerProperties::Button::kNoButton ||
      mouse_down_may_start_select_ ||
      frame_->GetTextSuggestionController().IsMenuOpen()) {
    return;
  }
  Node* inner = result.InnerNode();
  if (!inner || !HasLayoutObject(*inner) || !inner->IsEditable()) {
    hover_suggestion_timer_.Stop();
    shown_hover_position_ = Position();
    return;
  }
  const Position position = VisiblePositionOfHitTestResult(result);
  // Moves within the same text position do not restart the wait, so a slightly shaking pointer
  // still gets its menu.
  if (position.IsNull() || position == pending_hover_position_ ||
      position == shown_hover_position_) {
    return;
  }
  // A new position restarts the full delay: reaching A at 0 ms and B at 300 ms asks at B at about
  // 700 ms. Forgetting the shown position means that a pointer going from A to B and back can ask
  // at A again.
  pending_hover_position_ = position;
  shown_hover_position_ = Position();
  hover_suggestion_timer_.StartOneShot(kHoverSuggestionDelay, FROM_HERE);
}

void SelectionController::OnHoverSuggestionTimerFired(TimerBase*) {
  TextSuggestionController& suggestions = frame_->GetTextSuggestionController();
  // The setting, the menu, the document and the selection can all change during the delay, so they
  // are tested anew when the timer fires.
  if (MarkerAction() != static_cast<int>(GrammarMarkerAction::kHover) ||
      suggestions.IsMenuOpen()) {
    return;
  }
  const Position position = pending_hover_position_;
  Document* document = frame_->GetDocument();
  if (!document || position.IsNull() || !position.IsValidFor(*document))
    return;
  // A text selection stays; a caret or no selection lets the menu come.
  const SelectionInDOMTree& selection =
      frame_->Selection().GetSelectionInDOMTree();
  // With no selection both ends are null and therefore equal, so that case passes like a caret.
  if (selection.anchor != selection.focus)
    return;
  // Recorded before the request, so further moves on this position match the shown one and do not
  // arm the timer again.
  shown_hover_position_ = position;
  pending_hover_position_ = Position();
  suggestions.SuggestionTapAtPosition(position);
}

void SelectionController::Trace(Visitor* visitor) const {
  visitor->Trace(frame_);
  visitor->Trace(hover_suggestion_timer_);
  // Both positions are kept between events, so the garbage collector has to be told of the nodes
  // they refer to.
  visitor->Trace(pending_hover_position_);
  visitor->Trace(shown_hover_position_);
}

}  // namespace blink
