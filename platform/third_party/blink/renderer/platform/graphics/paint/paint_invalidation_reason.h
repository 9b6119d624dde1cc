#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PAINT_PAINT_INVALIDATION_REASON_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PAINT_PAINT_INVALIDATION_REASON_H_

#include <cstdint>

namespace blink {

// Why a layout object or a display item client must be painted again, by
// the engine's numbers. Only the values callers here send are named.
enum class PaintInvalidationReason : uint8_t {
  kNone = 0,
  // A client that was never painted.
  kJustCreated = 1,
  // The reason the product's overlays send for a repaint of the view.
  kOverlay = 10,
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PAINT_PAINT_INVALIDATION_REASON_H_
