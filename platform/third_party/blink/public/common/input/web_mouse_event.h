#ifndef THIRD_PARTY_BLINK_PUBLIC_COMMON_INPUT_WEB_MOUSE_EVENT_H_
#define THIRD_PARTY_BLINK_PUBLIC_COMMON_INPUT_WEB_MOUSE_EVENT_H_

#include "third_party/blink/public/common/input/web_input_event.h"
#include "ui/gfx/geometry/point_f.h"

namespace blink {

// The pointer's button, by the engine's values.
struct WebPointerProperties {
  enum class Button : int {
    kNoButton = -1,
    kLeft = 0,
    kMiddle = 1,
    kRight = 2,
    kBack = 3,
    kForward = 4,
    kEraser = 5,
  };

  Button button = Button::kNoButton;
};

// A mouse event: the button that changed (or none for a move), the click
// count and the position in the widget.
class WebMouseEvent : public WebInputEvent, public WebPointerProperties {
 public:
  WebMouseEvent() = default;
  WebMouseEvent(Type type,
                const gfx::PointF& position_in_widget,
                Button button,
                int click_count,
                int modifiers)
      : WebInputEvent(type, modifiers),
        position_in_widget_(position_in_widget) {
    this->button = button;
    this->click_count = click_count;
  }

  gfx::PointF PositionInWidget() const { return position_in_widget_; }
  void SetPositionInWidget(const gfx::PointF& position) {
    position_in_widget_ = position;
  }
  // The widget position divided by the frame scale, plus the frame
  // translation.
  gfx::PointF PositionInRootFrame() const {
    return gfx::ScalePoint(position_in_widget_, 1 / FrameScale()) +
           FrameTranslate();
  }

  bool FromTouch() const {
    return (GetModifiers() & kIsCompatibilityEventForTouch) != 0;
  }

  int click_count = 0;

 private:
  gfx::PointF position_in_widget_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_PUBLIC_COMMON_INPUT_WEB_MOUSE_EVENT_H_
