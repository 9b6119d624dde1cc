#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PAINT_OP_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PAINT_OP_H_

#include <string>
#include <vector>

#include "third_party/blink/renderer/platform/graphics/color.h"
#include "third_party/blink/renderer/platform/graphics/dark_mode_filter.h"
#include "third_party/blink/renderer/platform/graphics/path.h"
#include "ui/gfx/geometry/point_f.h"
#include "ui/gfx/geometry/rect_f.h"

namespace blink {

// One drawing operation of a recorded display list, with what the
// drawing asked for: an oval fill, a path stroke or a run of text.
struct PaintOp {
  enum class Type { kFillEllipse, kStrokePath, kDrawText };

  Type type = Type::kFillEllipse;
  Color color;
  bool dark_mode = true;
  DarkModeFilter::ElementRole dark_mode_role =
      DarkModeFilter::ElementRole::kForeground;
  // kFillEllipse: the rectangle the oval is inscribed in.
  gfx::RectF rect;
  // kStrokePath.
  Path path;
  float stroke_thickness = 0;
  // kDrawText: UTF-8 text, its font and the baseline origin.
  std::string text;
  std::string font_family;
  float font_size = 0;
  float font_weight = 0;
  gfx::PointF origin;
};

// The text form of a display list, one line an item and one an operation;
// every number is written as the shortest text that reads back to the
// same float. ParsePaintOpLine reads an operation line back (without its
// indent); false on anything it does not know.
std::string PaintOpToString(const PaintOp& op);
bool ParsePaintOpLine(std::string_view line, PaintOp& op);
// Reads "a,b,c" as exactly `count` decimal integers, as display item lines
// write them; false on anything else.
bool ParseIntList(std::string_view text, int* values, size_t count);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PAINT_OP_H_
