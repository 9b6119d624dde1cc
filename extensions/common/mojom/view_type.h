#ifndef EXTENSIONS_COMMON_MOJOM_VIEW_TYPE_H_
#define EXTENSIONS_COMMON_MOJOM_VIEW_TYPE_H_

#include <cstdint>

namespace extensions::mojom {

// The kinds of view that host extension pages. The values are the engine's;
// kKestrel is the product's own kind of extension view.
enum class ViewType : int32_t {
  kInvalid = 0,
  kAppWindow = 1,
  kBackgroundContents = 2,
  kComponent = 3,
  kExtensionBackgroundPage = 4,
  kExtensionDialog = 5,
  kExtensionGuest = 6,
  kExtensionPopup = 7,
  kKestrel = 8,
  kTabContents = 9,
  kOffscreenDocument = 10,
  kExtensionSidePanel = 11,
  kDeveloperTools = 12,
  kMaxValue = kDeveloperTools,
};

}  // namespace extensions::mojom

#endif  // EXTENSIONS_COMMON_MOJOM_VIEW_TYPE_H_
