#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_LAYOUT_LAYOUT_VIEW_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_LAYOUT_LAYOUT_VIEW_H_

#include "third_party/blink/renderer/platform/graphics/paint/paint_invalidation_reason.h"

namespace blink {

// The layout object of a document's view. Nothing is laid out or painted
// from it here; full paint invalidations are counted, with the last
// reason.
class LayoutView {
 public:
  void SetShouldDoFullPaintInvalidation(PaintInvalidationReason reason) {
    ++full_paint_invalidation_count_;
    last_reason_ = reason;
  }

  int full_paint_invalidation_count() const {
    return full_paint_invalidation_count_;
  }
  PaintInvalidationReason last_paint_invalidation_reason() const {
    return last_reason_;
  }

 private:
  int full_paint_invalidation_count_ = 0;
  PaintInvalidationReason last_reason_ = PaintInvalidationReason::kNone;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_LAYOUT_LAYOUT_VIEW_H_
