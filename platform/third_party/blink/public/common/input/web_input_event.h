#ifndef THIRD_PARTY_BLINK_PUBLIC_COMMON_INPUT_WEB_INPUT_EVENT_H_
#define THIRD_PARTY_BLINK_PUBLIC_COMMON_INPUT_WEB_INPUT_EVENT_H_

#include "ui/gfx/geometry/point_f.h"

namespace blink {

// An input event as the browser hands it to a page's widget: its type,
// its modifier bits (the engine's values) and the widget's scale and
// translation into the root frame.
class WebInputEvent {
 public:
  enum class Type {
    kUndefined,
    kMouseDown,
    kMouseUp,
    kMouseMove,
    kMouseEnter,
    kMouseLeave,
    kContextMenu,
  };

  enum Modifiers : int {
    kNoModifiers = 0,
    kShiftKey = 1 << 0,
    kControlKey = 1 << 1,
    kAltKey = 1 << 2,
    kMetaKey = 1 << 3,
    kLeftButtonDown = 1 << 6,
    kMiddleButtonDown = 1 << 7,
    kRightButtonDown = 1 << 8,
    // A mouse event made for a touch (a tap).
    kIsCompatibilityEventForTouch = 1 << 19,
    // A move the pointer lock reports as relative motion, not a real
    // movement of the pointer.
    kRelativeMotionEvent = 1 << 22,
  };

  WebInputEvent() = default;
  WebInputEvent(Type type, int modifiers)
      : type_(type), modifiers_(modifiers) {}

  Type GetType() const { return type_; }
  void SetType(Type type) { type_ = type; }
  int GetModifiers() const { return modifiers_; }
  void SetModifiers(int modifiers) { modifiers_ = modifiers; }

  float FrameScale() const { return frame_scale_; }
  void SetFrameScale(float scale) { frame_scale_ = scale; }
  gfx::Vector2dF FrameTranslate() const { return frame_translate_; }
  void SetFrameTranslate(const gfx::Vector2dF& translate) {
    frame_translate_ = translate;
  }

 private:
  Type type_ = Type::kUndefined;
  int modifiers_ = kNoModifiers;
  float frame_scale_ = 1;
  gfx::Vector2dF frame_translate_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_PUBLIC_COMMON_INPUT_WEB_INPUT_EVENT_H_
