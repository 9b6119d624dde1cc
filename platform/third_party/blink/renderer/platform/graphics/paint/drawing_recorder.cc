/*
 * Ties one recording to a scope: the constructor starts it on the context, and the destructor
 * collects the operations and gives them to the paint controller as one item.
 */
#include "third_party/blink/renderer/platform/graphics/paint/drawing_recorder.h"

#include "third_party/blink/renderer/platform/graphics/graphics_context.h"
#include "third_party/blink/renderer/platform/graphics/paint/paint_controller.h"

namespace blink {

bool DrawingRecorder::UseCachedDrawingIfPossible(
    GraphicsContext& context,
    const DisplayItemClient& client,
    DisplayItem::Type type) {
  return context.GetPaintController().UseCachedItemIfPossible(client, type);
}

DrawingRecorder::DrawingRecorder(GraphicsContext& context,
                                 const DisplayItemClient& client,
                                 DisplayItem::Type type,
                                 const gfx::Rect& visual_rect)
    : context_(context),
      client_(client),
      type_(type),
      visual_rect_(visual_rect) {
  // Recorders on the same context must not overlap, as BeginRecording expects no recording to be
  // under way.
  context_.BeginRecording();
}

DrawingRecorder::~DrawingRecorder() {
  DisplayItem item;
  item.type = type_;
  item.visual_rect = visual_rect_;
  // Takes the operations out of the context and ends its recording. The item's client id and name
  // are still unset here; AddRecordedItem fills them in.
  item.ops = context_.EndRecording();
  context_.GetPaintController().AddRecordedItem(client_, std::move(item));
}

}  // namespace blink
