#ifndef TOOLS_GRAMMAR_BADGE_SNAPSHOT_GRAMMAR_BADGE_SNAPSHOT_H_
#define TOOLS_GRAMMAR_BADGE_SNAPSHOT_GRAMMAR_BADGE_SNAPSHOT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gfx/geometry/rect.h"

namespace grammar_badge_snapshot {

// What to draw under the display list and which part to keep.
struct Options {
  // A text field drawn first (white with a grey border), or none.
  std::optional<gfx::Rect> field;
  // The kept area: the field grown by `margin` on each side, or the
  // display items' visual rectangle without a field.
  int margin = 8;
};

// An image in 32-bit pixels 0xAARRGGBB, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const { return pixels[y * width + x]; }
};

// Draws a display list in its text form (PaintController::DumpDisplayList)
// with cairo, text in DejaVu Sans Bold. False, with `error` set, when a
// line is not a display list's, a rectangle lies beyond a million pixels
// or the picture would be empty or huge.
bool Render(std::string_view dump,
            const Options& options,
            Picture& picture,
            std::string& error);

bool WritePng(const Picture& picture, const std::string& path);

// Lets go of the fonts cairo and fontconfig keep for the process; call
// once at the end, after the last Render.
void ReleaseFontCaches();

}  // namespace grammar_badge_snapshot

#endif  // TOOLS_GRAMMAR_BADGE_SNAPSHOT_GRAMMAR_BADGE_SNAPSHOT_H_
