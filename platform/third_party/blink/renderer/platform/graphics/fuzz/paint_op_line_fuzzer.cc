// Reads one line of a dumped display list: whatever it accepts must write
// back to a line that reads back to the same operation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/check.h"
#include "third_party/blink/renderer/platform/graphics/paint_op.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  blink::PaintOp op;
  if (!blink::ParsePaintOpLine(line, op))
    return 0;
  const std::string written = blink::PaintOpToString(op);
  blink::PaintOp again;
  CHECK(blink::ParsePaintOpLine(written, again));
  CHECK_EQ(blink::PaintOpToString(again), written);
  return 0;
}
