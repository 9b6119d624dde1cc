/*
 * Maps between text offsets and pixels on a fixed grid. Each mapping finds the nearest box, takes
 * its plain text afresh and counts line feeds for the line and units since the last one for the
 * column. Ranges and carets go from offset to pixels and PositionForPoint goes back, so they agree
 * only while they share the same text and unit sizes.
 */
#include "third_party/blink/renderer/core/layout/text_grid.h"

#include <algorithm>

#include "third_party/blink/renderer/core/dom/document.h"
#include "third_party/blink/renderer/core/dom/element.h"
#include "third_party/blink/renderer/core/editing/iterators/text_iterator.h"
#include "third_party/blink/renderer/core/frame/local_frame_view.h"

namespace blink {

Element* LayoutBoxElement(const Node& node) {
  for (Node* ancestor = const_cast<Node*>(&node); ancestor;
       ancestor = ancestor->parentNode()) {
    Element* element = ToElementOrNull(ancestor);
    if (element && element->HasBox())
      return element;
  }
  return nullptr;
}

Vector<gfx::Rect> ComputeTextRects(const EphemeralRange& range) {
  Vector<gfx::Rect> rects;
  if (range.IsNull() || range.IsCollapsed())
    return rects;
  Element* box = LayoutBoxElement(*range.StartPosition().AnchorNode());
  if (!box)
    return rects;
  String text = PlainText(EphemeralRange::RangeOfContents(*box));
  int start = TextOffsetOf(*box, range.StartPosition());
  int end = TextOffsetOf(*box, range.EndPosition());
  const gfx::Rect& origin = box->BoxRect();
  int line = 0;
  int column = 0;
  gfx::Rect current;
  // Starts at the beginning of the box's text because line and column depend on everything before
  // the range. For "ab\ncd" and offsets 1 to 4, the rectangles relative to the box are 8,0 and
  // 0,16, each 8 by 16.
  for (int i = 0; i < end && i < static_cast<int>(text.length()); ++i) {
    if (text[i] == u'\n') {
      // A line without covered units, such as a blank one, adds no rectangle.
      if (!current.IsEmpty())
        rects.push_back(current);
      current = gfx::Rect();
      ++line;
      column = 0;
      continue;
    }
    if (i >= start) {
      current.Union(gfx::Rect(origin.x() + column * kGridUnitWidth,
                              origin.y() + line * kGridLineHeight,
                              kGridUnitWidth, kGridLineHeight));
    }
    ++column;
  }
  if (!current.IsEmpty())
    rects.push_back(current);
  return rects;
}

gfx::Rect ComputeCaretRect(const Position& position) {
  if (position.IsNull())
    return gfx::Rect();
  Element* box = LayoutBoxElement(*position.AnchorNode());
  if (!box)
    return gfx::Rect();
  String text = PlainText(EphemeralRange::RangeOfContents(*box));
  // The clamp keeps the loop below from indexing past the end of the text.
  const int offset =
      std::min(TextOffsetOf(*box, position), static_cast<int>(text.length()));
  int line = 0;
  int column = 0;
  for (int i = 0; i < offset; ++i) {
    if (text[i] == u'\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  const gfx::Rect& origin = box->BoxRect();
  return gfx::Rect(origin.x() + column * kGridUnitWidth,
                   origin.y() + line * kGridLineHeight, 1, kGridLineHeight);
}

gfx::Rect VisibleBoundsInViewport(const Element& element) {
  LocalFrameView* view = element.GetDocument().View();
  if (!view || !element.HasBox())
    return gfx::Rect();
  gfx::Rect visible =
      gfx::IntersectRects(element.BoxRect(), view->VisibleContentRect());
  // No overlap gives a default rectangle rather than an empty one moved by the conversion.
  return visible.IsEmpty() ? gfx::Rect() : view->DocumentToViewport(visible);
}

Position PositionForPoint(const Element& element, const gfx::Point& point) {
  Element* box = LayoutBoxElement(element);
  if (!box)
    return Position();
  String text = PlainText(EphemeralRange::RangeOfContents(*box));
  const gfx::Rect& origin = box->BoxRect();
  int line = std::max(0, (point.y - origin.y()) / kGridLineHeight);
  if (point.y < origin.y())
    line = 0;
  // The nearest boundary: half a unit rounds up.
  int column =
      std::max(0, (point.x - origin.x() + kGridUnitWidth / 2) / kGridUnitWidth);
  if (point.x < origin.x())
    column = 0;
  int offset = 0;
  int length = static_cast<int>(text.length());
  // Stops on the first unit of the wanted line, having stepped past the line feed before it. With
  // too few lines it stops at the end of the text.
  for (int l = 0; l < line && offset < length; ++offset) {
    if (text[offset] == u'\n')
      ++l;
  }
  int line_end = offset;
  while (line_end < length && text[line_end] != u'\n')
    ++line_end;
  // Keeps a point right of a line on that line: in "ab\ncd", 90 px across the first line is column
  // 11, but the offset becomes 2, just before the line feed.
  offset = std::min(offset + column, line_end);
  return PositionAtTextOffset(*box, offset);
}

}  // namespace blink
