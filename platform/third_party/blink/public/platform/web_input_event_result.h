#ifndef THIRD_PARTY_BLINK_PUBLIC_PLATFORM_WEB_INPUT_EVENT_RESULT_H_
#define THIRD_PARTY_BLINK_PUBLIC_PLATFORM_WEB_INPUT_EVENT_RESULT_H_

namespace blink {

// What became of an input event in the page.
enum class WebInputEventResult {
  kNotHandled,
  // The engine took it without telling the page.
  kHandledSuppressed,
  // The page (or the engine on the page's behalf) handled it: the
  // browser's default handling does not follow.
  kHandledApplication,
  kHandledSystem,
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_PUBLIC_PLATFORM_WEB_INPUT_EVENT_RESULT_H_
