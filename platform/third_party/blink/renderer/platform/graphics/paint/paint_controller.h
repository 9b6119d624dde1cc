#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PAINT_PAINT_CONTROLLER_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PAINT_PAINT_CONTROLLER_H_

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "third_party/blink/renderer/platform/graphics/paint/display_item.h"

namespace blink {

// Keeps the display items of the last committed paint and hands a valid
// client's drawing to the next paint instead of recording it again.
class PaintController {
 public:
  PaintController();
  PaintController(const PaintController&) = delete;
  PaintController& operator=(const PaintController&) = delete;
  ~PaintController();

  // Appends the committed drawing of `client` as `type` to the new list
  // when the client is valid and has one; false when it must be drawn.
  bool UseCachedItemIfPossible(const DisplayItemClient& client,
                               DisplayItem::Type type);
  // Appends a freshly recorded drawing and validates its client.
  void AddRecordedItem(const DisplayItemClient& client, DisplayItem item);

  // Makes the new list the committed one; the drawings of clients that
  // did not paint are dropped.
  void CommitNewDisplayItems();

  const std::vector<DisplayItem>& GetDisplayItemList() const {
    return committed_;
  }
  // Of the committed list: how many items were reused.
  size_t NumCachedItems() const;

  // The committed list as text: a line per item, then its operations
  // indented by two spaces.
  std::string DumpDisplayList() const;

 private:
  std::vector<DisplayItem> committed_;
  std::vector<DisplayItem> new_items_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_GRAPHICS_PAINT_PAINT_CONTROLLER_H_
