/*
 * Carries a mouse event and its hit test result together as one value, so code that receives it
 * can ask for the node or element hit without testing again. Both parts are held by value.
 */
#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_INPUT_MOUSE_EVENT_WITH_HIT_TEST_RESULTS_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_INPUT_MOUSE_EVENT_WITH_HIT_TEST_RESULTS_H_

#include "third_party/blink/public/common/input/web_mouse_event.h"
#include "third_party/blink/renderer/core/layout/hit_test_result.h"

namespace blink {

// A mouse event with the hit test of its point in the frame that handles
// it.
class MouseEventWithHitTestResults {
  DISALLOW_NEW();

 public:
  MouseEventWithHitTestResults(const WebMouseEvent& event,
                               const HitTestResult& result)
      : event_(event), result_(result) {}

  const WebMouseEvent& Event() const { return event_; }
  const HitTestResult& GetHitTestResult() const { return result_; }
  Node* InnerNode() const { return result_.InnerNode(); }
  Element* InnerElement() const { return result_.InnerElement(); }

  // The result refers to a garbage-collected node, so an object that keeps one of these as a
  // member has to trace it.
  void Trace(Visitor* visitor) const { visitor->Trace(result_); }

 private:
  WebMouseEvent event_;
  HitTestResult result_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_INPUT_MOUSE_EVENT_WITH_HIT_TEST_RESULTS_H_
