#ifndef EXTENSIONS_RENDERER_EXTENSION_VIEWS_H_
#define EXTENSIONS_RENDERER_EXTENSION_VIEWS_H_

#include <string>
#include <string_view>
#include <vector>

#include "extensions/common/mojom/view_type.h"

namespace extensions {

// One view of an extension page that the renderer knows of.
struct ExtensionView {
  std::string extension_id;
  mojom::ViewType type = mojom::ViewType::kInvalid;
  int window_id = -1;
};

// The view type filter of the extension API's view query: kInvalid (every
// type) for "ALL" and for a name that is not a view type, else the named
// type.
mojom::ViewType ViewTypeFilterFromName(std::string_view name);

// The views of `extension_id` among `views` that pass the query's filters:
// the type named `type_name` and, unless it is -1, the window.
std::vector<const ExtensionView*> GetExtensionViews(
    const std::vector<ExtensionView>& views,
    std::string_view extension_id,
    std::string_view type_name,
    int window_id);

}  // namespace extensions

#endif  // EXTENSIONS_RENDERER_EXTENSION_VIEWS_H_
