#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_DARK_MODE_FILTER_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_DARK_MODE_FILTER_H_

namespace blink {

// The automatic dark-mode adjustment of drawn colours. Nothing here
// adjusts colours; what a drawing asked for is recorded with it.
class DarkModeFilter {
 public:
  // What a drawn colour is for.
  enum class ElementRole { kForeground, kListSymbol, kBackground, kSVG };
};

// Whether one drawing operation takes the automatic dark-mode adjustment,
// and in which role.
struct AutoDarkMode {
  AutoDarkMode(DarkModeFilter::ElementRole role, bool enabled)
      : role(role), enabled(enabled) {}

  static AutoDarkMode Disabled(DarkModeFilter::ElementRole role =
                                   DarkModeFilter::ElementRole::kBackground) {
    return AutoDarkMode(role, false);
  }

  DarkModeFilter::ElementRole role;
  bool enabled;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_DARK_MODE_FILTER_H_
