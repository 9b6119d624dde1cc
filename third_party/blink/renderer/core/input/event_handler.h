#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_INPUT_EVENT_HANDLER_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_INPUT_EVENT_HANDLER_H_

#include "third_party/blink/public/platform/web_input_event_result.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "ui/gfx/geometry/rect.h"

namespace blink {

class Element;
class HitTestResult;
class LocalFrame;
class MouseEventManager;
class SelectionController;
class WebMouseEvent;

// A frame's handling of the mouse events the browser sends its widget:
// presses, moves and context-menu requests, each hit-tested in the frame
// and handed to the page and to the frame's selection.
class EventHandler final : public GarbageCollected<EventHandler> {
 public:
  explicit EventHandler(LocalFrame& frame);
  ~EventHandler() override;

  WebInputEventResult HandleMousePressEvent(const WebMouseEvent& event);
  WebInputEventResult HandleMouseReleaseEvent(const WebMouseEvent& event);
  WebInputEventResult HandleMouseMoveEvent(const WebMouseEvent& event);
  void HandleMouseLeaveEvent(const WebMouseEvent& event);
  // Sends the page the `contextmenu` event for `event`, at
  // `override_target` when given, else at the element under the point.
  WebInputEventResult SendContextMenuEvent(const WebMouseEvent& event,
                                           Element* override_target = nullptr);

  SelectionController& GetSelectionController() const {
    return *selection_controller_;
  }
  MouseEventManager& GetMouseEventManager() const {
    return *mouse_event_manager_;
  }

  void Trace(Visitor* visitor) const override;

 private:
  // The event's root-frame position in the frame's document coordinates.
  gfx::Point PositionInContents(const WebMouseEvent& event) const;
  // The hit test of the event's point; `hovered` receives it when given.
  WebInputEventResult HandleMouseMoveOrLeaveEvent(const WebMouseEvent& event,
                                                  HitTestResult* hovered);
  // A right-button request on marked editable text puts the caret there
  // and asks for the marker's suggestion menu instead of the context
  // menu; true when it asked.
  bool HandleContextMenuOnMarker(const WebMouseEvent& event,
                                 const gfx::Point& position_in_contents);

  Member<LocalFrame> frame_;
  Member<SelectionController> selection_controller_;
  Member<MouseEventManager> mouse_event_manager_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_INPUT_EVENT_HANDLER_H_
