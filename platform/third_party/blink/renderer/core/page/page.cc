/*
 * Creates a page together with the settings and visual viewport it owns.
 */
#include "third_party/blink/renderer/core/page/page.h"

#include "third_party/blink/renderer/core/frame/frame.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/frame/visual_viewport.h"
#include "third_party/blink/renderer/platform/heap/visitor.h"

namespace blink {

Page::Page()
    : settings_(std::make_unique<Settings>()),
      visual_viewport_(std::make_unique<VisualViewport>()) {}

Page::~Page() = default;

void Page::Trace(Visitor* visitor) const {
  // The settings and viewport are held by unique_ptr, so the garbage collector needs to hear only
  // of the frame.
  visitor->Trace(main_frame_);
}

}  // namespace blink
