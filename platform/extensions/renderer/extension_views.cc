/*
 * Selects an extension's views by type and window in one pass over the caller's list. The type
 * name is resolved once, before the loop, with kInvalid meaning no type filter. The result points
 * into `views`, so growing or destroying that vector leaves the pointers dangling.
 */
#include "extensions/renderer/extension_views.h"

#include "extensions/common/view_type_util.h"

namespace extensions {

namespace {
constexpr std::string_view kAllViewTypes = "ALL";
}  // namespace

mojom::ViewType ViewTypeFilterFromName(std::string_view name) {
  mojom::ViewType type = mojom::ViewType::kInvalid;
  if (name != kAllViewTypes)
    ParseExtensionViewType(name, &type);
  return type;
}

std::vector<const ExtensionView*> GetExtensionViews(
    const std::vector<ExtensionView>& views,
    std::string_view extension_id,
    std::string_view type_name,
    int window_id) {
  mojom::ViewType type = ViewTypeFilterFromName(type_name);
  std::vector<const ExtensionView*> found;
  for (const ExtensionView& view : views) {
    if (view.extension_id != extension_id)
      continue;
    if (type != mojom::ViewType::kInvalid && view.type != type)
      continue;
    if (window_id != -1 && view.window_id != window_id)
      continue;
    found.push_back(&view);
  }
  return found;
}

}  // namespace extensions
