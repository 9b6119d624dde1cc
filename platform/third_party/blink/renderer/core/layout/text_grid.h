#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_LAYOUT_TEXT_GRID_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_LAYOUT_TEXT_GRID_H_

#include "third_party/blink/renderer/core/editing/ephemeral_range.h"
#include "third_party/blink/renderer/platform/wtf/vector.h"
#include "ui/gfx/geometry/rect.h"

namespace blink {

class Element;
class Node;

// There is no layout engine here. Boxes are set by whoever builds the
// page, and the text of a box sits on a grid from its top left corner:
// each unit of its plain text is 8 px wide, each line 16 px high, and a
// line feed starts a new line (it takes no space itself).
inline constexpr int kGridUnitWidth = 8;
inline constexpr int kGridLineHeight = 16;

// The element whose box holds `node`'s text: the nearest element with a
// box, the node itself included; null when there is none.
Element* LayoutBoxElement(const Node& node);

// The rectangles of the text of `range` in document coordinates, one per
// line it covers, in order. The range lies in one box; a collapsed range
// or one without a box has none.
Vector<gfx::Rect> ComputeTextRects(const EphemeralRange& range);

// The caret at `position` in document coordinates: one pixel wide and a
// line high, at the left edge of the unit after it; empty without a box.
gfx::Rect ComputeCaretRect(const Position& position);

// The part of `element`'s box that its frame's viewport shows, in viewport
// coordinates; empty when none of it is in view or it has no box or frame.
gfx::Rect VisibleBoundsInViewport(const Element& element);

// The position in the text of `element`'s box nearest to `point`, in
// document coordinates: the closest boundary between units on the line
// under the point, clamped to the text.
Position PositionForPoint(const Element& element, const gfx::Point& point);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_LAYOUT_TEXT_GRID_H_
