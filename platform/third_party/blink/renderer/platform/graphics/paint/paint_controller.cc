/*
 * Builds the next display list in new_items_ while committed_ still holds the last one. During a
 * paint, each drawing is either copied over from committed_ or added freshly recorded, in paint
 * order; the commit then replaces the old list with the new.
 */
#include "third_party/blink/renderer/platform/graphics/paint/paint_controller.h"

#include <utility>

namespace blink {

PaintController::PaintController() = default;

PaintController::~PaintController() = default;

bool PaintController::UseCachedItemIfPossible(const DisplayItemClient& client,
                                              DisplayItem::Type type) {
  // Validity belongs to the client as a whole, not to one item type, so an invalid client gets
  // none of its old drawings back.
  if (!client.IsValid())
    return false;
  for (const DisplayItem& item : committed_) {
    if (item.client_id == client.Id() && item.type == type) {
      // Copied, not moved, because committed_ stays readable until the commit.
      DisplayItem copy = item;
      copy.cached = true;
      new_items_.push_back(std::move(copy));
      return true;
    }
  }
  return false;
}

void PaintController::AddRecordedItem(const DisplayItemClient& client,
                                      DisplayItem item) {
  item.client_id = client.Id();
  item.client_name = client.DebugName();
  item.cached = false;
  new_items_.push_back(std::move(item));
  // From now on the client counts as valid, so a later paint may reuse this item once it is
  // committed.
  client.Validate();
}

void PaintController::CommitNewDisplayItems() {
  // Leaves new_items_ empty for the next paint. A second commit with no painting in between would
  // therefore empty the committed list.
  committed_ = std::exchange(new_items_, {});
}

size_t PaintController::NumCachedItems() const {
  size_t count = 0;
  for (const DisplayItem& item : committed_)
    count += item.cached;
  return count;
}

std::string PaintController::DumpDisplayList() const {
  std::string out;
  for (const DisplayItem& item : committed_) {
    out += "display-item client=" + item.client_name +
           " type=" + std::to_string(static_cast<int>(item.type)) +
           " visual-rect=" + std::to_string(item.visual_rect.x()) + "," +
           std::to_string(item.visual_rect.y()) + "," +
           std::to_string(item.visual_rect.width()) + "," +
           std::to_string(item.visual_rect.height()) +
           (item.cached ? " cached\n" : "\n");
    for (const PaintOp& op : item.ops)
      out += "  " + PaintOpToString(op) + "\n";
  }
  return out;
}

}  // namespace blink
