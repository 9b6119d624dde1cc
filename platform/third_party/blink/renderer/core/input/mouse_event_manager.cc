/*
 * Tracks a frame's mouse press and the click it may become, and sends mouse events to the page. A
 * press sets the flag and the count, while invalidating the click clears the count and element but
 * leaves the press in progress. Dispatching reads none of this state.
 */
#include "third_party/blink/renderer/core/input/mouse_event_manager.h"

#include "third_party/blink/public/common/input/web_mouse_event.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/dom/events/page_event_record.h"
#include "third_party/blink/renderer/core/frame/local_frame.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

MouseEventManager::MouseEventManager(LocalFrame& frame) : frame_(&frame) {}

MouseEventManager::~MouseEventManager() = default;

void MouseEventManager::HandleMousePressEventUpdateStates(
    const WebMouseEvent& event) {
  mouse_pressed_ = true;
  click_count_ = event.click_count;
}

void MouseEventManager::InvalidateClick() {
  click_count_ = 0;
  click_element_ = nullptr;
}

WebInputEventResult MouseEventManager::DispatchMouseEvent(Node* target,
                                                          const String& type,
                                                          bool cancelable) {
  // A missing or disconnected target gets no event, and the caller sees the same result as for an
  // event the page left alone.
  if (!target || !target->IsConnected())
    return WebInputEventResult::kNotHandled;
  return PageEventRecord::From(target->GetDocument())
                     .Dispatch(*target, type, cancelable) ==
                 DispatchEventResult::kCanceledByEventHandler
             ? WebInputEventResult::kHandledApplication
             : WebInputEventResult::kNotHandled;
}

void MouseEventManager::Trace(Visitor* visitor) const {
  visitor->Trace(frame_);
  visitor->Trace(click_element_);
}

}  // namespace blink
