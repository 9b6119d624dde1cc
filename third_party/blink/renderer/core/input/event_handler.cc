/*
 * Turns a frame's mouse events into document points, hit-tests them and decides who receives them.
 * Presses and context-menu requests are offered to the grammar badge first, and what it takes
 * returns as kHandledApplication without reaching the page. Other presses go to the page and then,
 * if unhandled, to the selection controller. A press updates the click state before any target is
 * known, so the badge path and an empty hit test clear it again. Moves are only hit-tested and
 * passed on for hover suggestions.
 */
#include "third_party/blink/renderer/core/input/event_handler.h"

#include <algorithm>
#include <cstdint>

#include "third_party/blink/public/common/input/web_mouse_event.h"
#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/editing/editing_utilities.h"
#include "third_party/blink/renderer/core/editing/frame_selection.h"
#include "third_party/blink/renderer/core/editing/selection_controller.h"
#include "third_party/blink/renderer/core/editing/spellcheck/spell_checker.h"
#include "third_party/blink/renderer/core/editing/suggestion/text_suggestion_controller.h"
#include "third_party/blink/renderer/core/frame/local_dom_window.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/input/mouse_event_manager.h"
#include "third_party/blink/renderer/core/input/mouse_event_with_hit_test_results.h"
#include "third_party/blink/renderer/core/layout/hit_test_result.h"
#include "third_party/blink/renderer/core/page/kestrel_grammar_indicator_overlay.h"
#include "ui/gfx/geometry/point_f.h"

namespace blink {

namespace {
constexpr int64_t kMaxContentsCoordinate = (int64_t{1} << 25) - 1;

// The grammar badge that the spell checker of `root`'s window holds.
KestrelGrammarIndicatorOverlay* GrammarBadgeOf(const LocalFrame& root) {
  LocalDOMWindow* window = root.DomWindow();
  return window ? window->GetSpellChecker().indicator() : nullptr;
}

}  // namespace

EventHandler::EventHandler(LocalFrame& frame)
    : frame_(&frame),
      selection_controller_(MakeGarbageCollected<SelectionController>(frame)),
      mouse_event_manager_(MakeGarbageCollected<MouseEventManager>(frame)) {}

EventHandler::~EventHandler() = default;

// Reads the view without a null check, so callers test frame_->View() first.
gfx::Point EventHandler::PositionInContents(const WebMouseEvent& event) const {
  // A child frame's viewport sits where the frame's conversion to the
  // root frame puts its origin; the frame's own scroll lies between its
  // viewport and its document. Like the engine's layout units, contents
  // coordinates saturate at 2^25 - 1 each way, so that no point from the
  // browser overflows the text grid.
  const gfx::Point root = gfx::ToFlooredPoint(event.PositionInRootFrame());
  // Converting the frame's own (0, 0) yields its viewport's origin in the root frame.
  float origin_x = 0;
  float origin_y = 0;
  frame_->ConvertToRootFrame(&origin_x, &origin_y);
  const gfx::Point origin = gfx::ToFlooredPoint({origin_x, origin_y});
  const gfx::Vector2d& scroll = frame_->View()->ScrollOffset();
  auto clamp = [](int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, -kMaxContentsCoordinate,
                                                kMaxContentsCoordinate));
  };
  // With the root point (305, 55), origin (100, 20) and scroll (0, 200), the result is (205, 235).
  // The sums are done in 64 bits so that they cannot overflow int before the clamp.
  return {clamp(int64_t{root.x} - origin.x + scroll.x),
          clamp(int64_t{root.y} - origin.y + scroll.y)};
}

WebInputEventResult EventHandler::HandleMousePressEvent(
    const WebMouseEvent& mouse_event) {
  // Returns before the click state is touched, so a press without a button leaves it as it was.
  if (mouse_event.button == WebPointerProperties::Button::kNoButton)
    return WebInputEventResult::kHandledSuppressed;
  mouse_event_manager_->HandleMousePressEventUpdateStates(mouse_event);
  Document* document = frame_->GetDocument();
  if (!frame_->View() || !document)
    return WebInputEventResult::kNotHandled;

  // A left press on the grammar badge of a local root starts the walk
  // through the field's issues and never reaches the page.
  if (mouse_event.button == WebPointerProperties::Button::kLeft &&
      &frame_->LocalFrameRoot() == frame_.Get()) {
    KestrelGrammarIndicatorOverlay* badge = GrammarBadgeOf(*frame_);
    // This call is more than a query: a hit also starts the walk, which is why
    // SendContextMenuEvent() uses ContainsPoint() instead. Both take the root-frame position, not
    // the contents position.
    if (badge && badge->IndicatorHitTest(mouse_event.PositionInRootFrame())) {
      // The state update above already counted this press; clearing it keeps the badge press from
      // becoming a click on the page.
      mouse_event_manager_->InvalidateClick();
      return WebInputEventResult::kHandledApplication;
    }
  }

  const MouseEventWithHitTestResults mev(
      mouse_event, HitTestDocument(*document, PositionInContents(mouse_event)));
  if (!mev.InnerNode()) {
    mouse_event_manager_->InvalidateClick();
    return WebInputEventResult::kNotHandled;
  }
  mouse_event_manager_->SetClickElement(mev.InnerElement());
  WebInputEventResult result = mouse_event_manager_->DispatchMouseEvent(
      mev.InnerElement(), "mousedown", /*cancelable=*/true);
  // The selection sees the press only when the page left mousedown unhandled, so a page that
  // cancels the event also keeps the caret from moving.
  if (result == WebInputEventResult::kNotHandled &&
      selection_controller_->HandleMousePressEvent(mev)) {
    result = WebInputEventResult::kHandledSystem;
  }
  return result;
}

WebInputEventResult EventHandler::HandleMouseReleaseEvent(
    const WebMouseEvent& mouse_event) {
  mouse_event_manager_->ReleaseMousePress();
  selection_controller_->HandleMouseReleaseEvent();
  return WebInputEventResult::kNotHandled;
}

WebInputEventResult EventHandler::HandleMouseMoveEvent(
    const WebMouseEvent& event) {
  // Stays an empty result when the frame has no view or document; the hover code below is still
  // called with it.
  HitTestResult hovered;
  const WebInputEventResult result =
      HandleMouseMoveOrLeaveEvent(event, &hovered);
  // Other event types are hit-tested but cannot open a suggestion by hovering.
  if (event.GetType() == WebInputEvent::Type::kMouseMove)
    selection_controller_->HandlePotentialHoverSuggestion(event, hovered);
  return result;
}

void EventHandler::HandleMouseLeaveEvent(const WebMouseEvent& event) {
  HandleMouseMoveOrLeaveEvent(event, nullptr);
}

WebInputEventResult EventHandler::HandleMouseMoveOrLeaveEvent(
    const WebMouseEvent& event,
    HitTestResult* hovered) {
  Document* document = frame_->GetDocument();
  if (!frame_->View() || !document)
    return WebInputEventResult::kNotHandled;
  const HitTestResult result =
      HitTestDocument(*document, PositionInContents(event));
  // Null for a leave event, whose hit test nobody reads.
  if (hovered)
    *hovered = result;
  return WebInputEventResult::kNotHandled;
}

WebInputEventResult EventHandler::SendContextMenuEvent(
    const WebMouseEvent& event,
    Element* override_target) {
  Document* document = frame_->GetDocument();
  if (!frame_->View() || !document)
    return WebInputEventResult::kNotHandled;
  // No drag may start while the context menu is up.
  mouse_event_manager_->ReleaseMousePress();

  // A request on the local root's grammar badge, with any button, opens
  // the grammar review menu in place of the page's contextmenu event.
  KestrelGrammarIndicatorOverlay* badge =
      GrammarBadgeOf(frame_->LocalFrameRoot());
  // The badge is looked up on the local root, so a request handled by a child frame finds it too,
  // unlike a left press, which only the root's own handler offers to the badge.
  if (badge && badge->ContainsPoint(event.PositionInRootFrame())) {
    badge->ShowIndicatorMenu();
    return WebInputEventResult::kHandledApplication;
  }

  const gfx::Point position_in_contents = PositionInContents(event);
  const HitTestResult result = HitTestDocument(*document, position_in_contents);
  document->UpdateStyleAndLayout(DocumentUpdateReason::kContextMenu);
  // Comes before the dispatch below: once the suggestion menu has been asked for, the page gets no
  // contextmenu event.
  if (HandleContextMenuOnMarker(event, position_in_contents))
    return WebInputEventResult::kHandledApplication;

  // The override wins over the element under the point, and the body stands in when neither
  // exists.
  Element* target = override_target ? override_target : result.InnerElement();
  if (!target)
    target = document->body();
  return mouse_event_manager_->DispatchMouseEvent(target, "contextmenu",
                                                  /*cancelable=*/true);
}

bool EventHandler::HandleContextMenuOnMarker(
    const WebMouseEvent& event,
    const gfx::Point& position_in_contents) {
  Settings* settings = frame_->GetSettings();
  // Only a right button with the stored action 3 (kRightButton) goes on; with 0, 1 or 2 the
  // selection is left alone and the page gets its event.
  if (event.button != WebPointerProperties::Button::kRight || !settings ||
      settings->GetKestrelGrammarMarkerAction() !=
          static_cast<int>(GrammarMarkerAction::kRightButton)) {
    return false;
  }
  const Position position = frame_->PositionForPoint(position_in_contents);
  if (position.IsNull() || !IsEditablePosition(position))
    return false;
  // The caret moves before it is known whether a marker is there, so it stays at the new place
  // even when the tap below returns false and the contextmenu event follows.
  frame_->Selection().SetSelection(SelectionInDOMTree::Caret(position));
  frame_->GetDocument()->UpdateStyleAndLayout(
      DocumentUpdateReason::kContextMenu);
  return frame_->GetTextSuggestionController().SuggestionTapAtPosition(
      position);
}

// Each Member must be visited here, or the garbage collector could free an object the handler
// still uses.
void EventHandler::Trace(Visitor* visitor) const {
  visitor->Trace(frame_);
  visitor->Trace(selection_controller_);
  visitor->Trace(mouse_event_manager_);
}

}  // namespace blink
