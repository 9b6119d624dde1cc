// Any switch value gives a fraction of 1 or one in (0, 1].

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/check.h"
#include "third_party/blink/renderer/platform/widget/compositing/layer_tree_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const double fraction = blink::ParseTileBudgetFraction(
      std::string_view(reinterpret_cast<const char*>(data), size));
  CHECK(fraction > 0.0 && fraction <= 1.0);
  return 0;
}
