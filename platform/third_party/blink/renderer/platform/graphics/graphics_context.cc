/*
 * Turns drawing calls into PaintOp values collected in one list. Each call builds an operation
 * from its arguments and the current fill or stroke state, then passes it to Record, which adds
 * the dark-mode choice and stores it. BeginRecording and EndRecording must come in pairs and
 * cannot nest, because there is a single list and a single flag.
 */
#include "third_party/blink/renderer/platform/graphics/graphics_context.h"

#include <utility>

#include "base/check.h"
#include "third_party/blink/renderer/platform/fonts/font.h"
#include "third_party/blink/renderer/platform/graphics/path.h"
#include "third_party/blink/renderer/platform/text/text_run.h"

namespace blink {

GraphicsContext::GraphicsContext(PaintController& paint_controller)
    : paint_controller_(paint_controller) {}

GraphicsContext::~GraphicsContext() {
  // A context must not be destroyed in the middle of a drawing, since the operations gathered so
  // far would be lost with it.
  DCHECK(!recording_);
}

void GraphicsContext::BeginRecording() {
  DCHECK(!recording_);
  recording_ = true;
  ops_.clear();
}

std::vector<PaintOp> GraphicsContext::EndRecording() {
  DCHECK(recording_);
  recording_ = false;
  // Hands the operations to the caller and leaves an empty list behind, so that nothing leaks into
  // the next drawing.
  return std::exchange(ops_, {});
}

void GraphicsContext::Record(PaintOp op, const AutoDarkMode& auto_dark_mode) {
  // Calls outside a drawing are dropped here, before the counter, so they do not show in
  // recorded_op_count_ either. That count runs on across drawings; BeginRecording does not reset
  // it.
  if (!recording_)
    return;
  op.dark_mode = auto_dark_mode.enabled;
  op.dark_mode_role = auto_dark_mode.role;
  ops_.push_back(std::move(op));
  ++recorded_op_count_;
}

void GraphicsContext::FillEllipse(const gfx::RectF& rect,
                                  const AutoDarkMode& auto_dark_mode) {
  PaintOp op;
  op.type = PaintOp::Type::kFillEllipse;
  op.rect = rect;
  op.color = fill_color_;
  Record(std::move(op), auto_dark_mode);
}

void GraphicsContext::StrokePath(const Path& path,
                                 const AutoDarkMode& auto_dark_mode) {
  PaintOp op;
  op.type = PaintOp::Type::kStrokePath;
  op.path = path;
  op.stroke_thickness = stroke_thickness_;
  op.color = stroke_color_;
  Record(std::move(op), auto_dark_mode);
}

void GraphicsContext::DrawText(const Font& font,
                               const TextRun& run,
                               const gfx::PointF& origin,
                               const AutoDarkMode& auto_dark_mode) {
  PaintOp op;
  op.type = PaintOp::Type::kDrawText;
  // The run and the font are reduced to UTF-8 text and plain numbers, so the operation can be
  // written out and parsed back without a Font.
  op.text = run.Text().Utf8();
  op.font_family = font.GetFontDescription().Family().Utf8();
  op.font_size = font.GetFontDescription().ComputedSize();
  op.font_weight = font.GetFontDescription().Weight();
  op.origin = origin;
  op.color = fill_color_;
  Record(std::move(op), auto_dark_mode);
}

}  // namespace blink
