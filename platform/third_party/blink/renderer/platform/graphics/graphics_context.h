#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_GRAPHICS_CONTEXT_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_GRAPHICS_CONTEXT_H_

#include <vector>

#include "third_party/blink/renderer/platform/graphics/color.h"
#include "third_party/blink/renderer/platform/graphics/dark_mode_filter.h"
#include "third_party/blink/renderer/platform/graphics/paint_op.h"
#include "ui/gfx/geometry/point_f.h"
#include "ui/gfx/geometry/rect_f.h"

namespace blink {

class Font;
class PaintController;
class Path;
class TextRun;

// Paints into display items of a paint controller: between the start and
// the end of a drawing (DrawingRecorder) each call records one operation
// with the fill or stroke state of the moment. Outside a drawing there is
// no canvas and calls record nothing.
class GraphicsContext {
 public:
  explicit GraphicsContext(PaintController& paint_controller);
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;
  ~GraphicsContext();

  PaintController& GetPaintController() const { return paint_controller_; }
  // Whether a drawing is being recorded.
  bool HasCanvas() const { return recording_; }

  void SetFillColor(const Color& color) { fill_color_ = color; }
  void SetStrokeColor(const Color& color) { stroke_color_ = color; }
  void SetStrokeThickness(float thickness) { stroke_thickness_ = thickness; }

  void FillEllipse(const gfx::RectF& rect, const AutoDarkMode& auto_dark_mode);
  void StrokePath(const Path& path, const AutoDarkMode& auto_dark_mode);
  // Draws `run` in `font` with its baseline starting at `origin`, in the
  // fill colour.
  void DrawText(const Font& font,
                const TextRun& run,
                const gfx::PointF& origin,
                const AutoDarkMode& auto_dark_mode);

  // How many operations this context recorded in all.
  size_t recorded_op_count() const { return recorded_op_count_; }

  // Used by DrawingRecorder.
  void BeginRecording();
  std::vector<PaintOp> EndRecording();

 private:
  void Record(PaintOp op, const AutoDarkMode& auto_dark_mode);

  PaintController& paint_controller_;
  bool recording_ = false;
  std::vector<PaintOp> ops_;
  size_t recorded_op_count_ = 0;
  Color fill_color_ = Color::FromRGB(0, 0, 0);
  Color stroke_color_ = Color::FromRGB(0, 0, 0);
  float stroke_thickness_ = 1;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_GRAPHICS_CONTEXT_H_
