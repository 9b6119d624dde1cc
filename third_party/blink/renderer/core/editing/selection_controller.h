#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SELECTION_CONTROLLER_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SELECTION_CONTROLLER_H_

#include "third_party/blink/renderer/core/editing/position.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/timer.h"

namespace blink {

class FrameSelection;
class HitTestResult;
class LocalFrame;
class MouseEventWithHitTestResults;
class Node;
class WebMouseEvent;

// The selection a frame's mouse presses make, and the grammar
// assistant's pointer gestures on marked text: a single click that places
// the caret and a hover that rests on one text position ask the browser
// for the marker's suggestion menu, as the page's marker-action setting
// chooses.
class SelectionController final : public GarbageCollected<SelectionController> {
 public:
  explicit SelectionController(LocalFrame& frame);
  ~SelectionController() override;

  // A press the page did not cancel: a single click places the caret.
  // True when the press was handled here.
  bool HandleMousePressEvent(const MouseEventWithHitTestResults& event);
  void HandleMouseReleaseEvent();

  // Whether the press in progress may start a selection.
  bool MouseDownMayStartSelect() const { return mouse_down_may_start_select_; }

  // Every mouse move the frame's event handler processes, with its hit
  // test: a rest of 400 ms on a new position in editable text asks for
  // the suggestion menu there.
  void HandlePotentialHoverSuggestion(const WebMouseEvent& event,
                                      const HitTestResult& result);

  // The text position a hit test lands on, as a click places the caret.
  static Position VisiblePositionOfHitTestResult(const HitTestResult& result);

  const Position& pending_hover_position() const {
    return pending_hover_position_;
  }
  const Position& shown_hover_position() const { return shown_hover_position_; }
  bool IsHoverSuggestionTimerActive() const {
    return hover_suggestion_timer_.IsActive();
  }

  void Trace(Visitor* visitor) const override;

 private:
  bool HandleMousePressEventSingleClick(
      const MouseEventWithHitTestResults& event);
  // Sends selectstart to `target` and, unless the page cancels it, sets
  // the caret at `position`. False when cancelled or when the frame went.
  bool UpdateSelectionForMouseDownDispatchingSelectStart(
      Node* target,
      const Position& position);
  void MaybeRequestSuggestionForClick(const MouseEventWithHitTestResults& event,
                                      const Position& position);
  // The marker-action setting; 0 without a page.
  int MarkerAction() const;
  void OnHoverSuggestionTimerFired(TimerBase*);

  Member<LocalFrame> frame_;
  bool mouse_down_may_start_select_ = false;

  HeapTaskRunnerTimer<SelectionController> hover_suggestion_timer_;
  // Where the running hover timer will ask for the menu.
  Position pending_hover_position_;
  // Where the hover timer last asked; it does not ask there again until
  // the pointer has left editable text.
  Position shown_hover_position_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EDITING_SELECTION_CONTROLLER_H_
