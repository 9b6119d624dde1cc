/*
 * Finds a view type by its API name with a linear search of a small constant table.
 */
#include "extensions/common/view_type_util.h"

namespace extensions {

namespace {

struct NamedViewType {
  std::string_view name;
  mojom::ViewType type;
};

// A view type without a row here, such as kComponent or kExtensionDialog, cannot be asked for by
// name.
constexpr NamedViewType kViewTypes[] = {
    {"APP_WINDOW", mojom::ViewType::kAppWindow},
    {"BACKGROUND", mojom::ViewType::kExtensionBackgroundPage},
    {"POPUP", mojom::ViewType::kExtensionPopup},
    {"KESTREL", mojom::ViewType::kKestrel},
    {"TAB", mojom::ViewType::kTabContents},
    {"SIDE_PANEL", mojom::ViewType::kExtensionSidePanel},
    {"DEVELOPER_TOOLS", mojom::ViewType::kDeveloperTools},
};

}  // namespace

bool ParseExtensionViewType(std::string_view name, mojom::ViewType* view_type) {
  for (const NamedViewType& entry : kViewTypes) {
    // The comparison covers length as well, so "KESTREL " with a trailing space finds nothing.
    if (entry.name == name) {
      *view_type = entry.type;
      return true;
    }
  }
  return false;
}

}  // namespace extensions
