#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_INPUT_MOUSE_EVENT_MANAGER_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_INPUT_MOUSE_EVENT_MANAGER_H_

#include "third_party/blink/public/platform/web_input_event_result.h"
#include "third_party/blink/renderer/platform/heap/garbage_collected.h"
#include "third_party/blink/renderer/platform/heap/member.h"
#include "third_party/blink/renderer/platform/wtf/text/wtf_string.h"

namespace blink {

class Element;
class LocalFrame;
class Node;
class WebMouseEvent;

// A frame's mouse state between events: whether a press is in progress,
// the click it may become, and the delivery of mouse events to the page.
class MouseEventManager final : public GarbageCollected<MouseEventManager> {
 public:
  explicit MouseEventManager(LocalFrame& frame);
  ~MouseEventManager() override;

  // A press began: the press is in progress and counts its clicks.
  void HandleMousePressEventUpdateStates(const WebMouseEvent& event);
  void ReleaseMousePress() { mouse_pressed_ = false; }
  bool MousePressed() const { return mouse_pressed_; }

  int ClickCount() const { return click_count_; }
  Element* ClickElement() const { return click_element_.Get(); }
  void SetClickElement(Element* element) { click_element_ = element; }
  // The press will not make a click: no count, no element.
  void InvalidateClick();

  // Delivers the mouse event `type` (a DOM event name) to the page at
  // `target`; handled by the application when the page cancels it.
  WebInputEventResult DispatchMouseEvent(Node* target,
                                         const String& type,
                                         bool cancelable);

  void Trace(Visitor* visitor) const override;

 private:
  Member<LocalFrame> frame_;
  Member<Element> click_element_;
  int click_count_ = 0;
  bool mouse_pressed_ = false;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_INPUT_MOUSE_EVENT_MANAGER_H_
