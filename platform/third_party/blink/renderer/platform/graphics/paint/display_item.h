#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PAINT_DISPLAY_ITEM_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PAINT_DISPLAY_ITEM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "third_party/blink/renderer/platform/graphics/paint/paint_invalidation_reason.h"
#include "third_party/blink/renderer/platform/graphics/paint_op.h"
#include "ui/gfx/geometry/rect.h"

namespace blink {

using DisplayItemClientId = uintptr_t;

// What paints display items: it says when its cached drawing is stale.
// A new client has never been painted, so it starts invalid.
class DisplayItemClient {
 public:
  DisplayItemClient() = default;
  DisplayItemClient(const DisplayItemClient&) = delete;
  DisplayItemClient& operator=(const DisplayItemClient&) = delete;
  virtual ~DisplayItemClient() = default;

  DisplayItemClientId Id() const {
    return reinterpret_cast<DisplayItemClientId>(this);
  }
  virtual std::string DebugName() const = 0;

  void Invalidate(PaintInvalidationReason reason) const {
    invalidation_reason_ = reason;
  }
  bool IsValid() const {
    return invalidation_reason_ == PaintInvalidationReason::kNone;
  }
  PaintInvalidationReason GetPaintInvalidationReason() const {
    return invalidation_reason_;
  }
  // Called by the paint controller once the client's drawing is recorded.
  void Validate() const {
    invalidation_reason_ = PaintInvalidationReason::kNone;
  }

 private:
  mutable PaintInvalidationReason invalidation_reason_ =
      PaintInvalidationReason::kJustCreated;
};

// One recorded drawing of a client: its type, its visual rectangle and
// the operations drawn.
struct DisplayItem {
  // The engine's display item types; only those painted here are named.
  enum Type : int {
    kFrameOverlay = 27,
  };

  DisplayItemClientId client_id = 0;
  std::string client_name;
  Type type = kFrameOverlay;
  gfx::Rect visual_rect;
  std::vector<PaintOp> ops;
  // Whether this paint reused the drawing of an earlier one.
  bool cached = false;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PAINT_DISPLAY_ITEM_H_
