#ifndef EXTENSIONS_COMMON_VIEW_TYPE_UTIL_H_
#define EXTENSIONS_COMMON_VIEW_TYPE_UTIL_H_

#include <string_view>

#include "extensions/common/mojom/view_type.h"

namespace extensions {

// The view type named `name` in the extension API ("TAB", "POPUP",
// "KESTREL", ...), matched exactly and case-sensitively. False, leaving
// `view_type` alone, for any other name.
bool ParseExtensionViewType(std::string_view name, mojom::ViewType* view_type);

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_VIEW_TYPE_UTIL_H_
