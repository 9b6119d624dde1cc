#ifndef EXTENSIONS_COMMON_PERMISSIONS_PERMISSIONS_DATA_H_
#define EXTENSIONS_COMMON_PERMISSIONS_PERMISSIONS_DATA_H_

#include <string>
#include <string_view>

#include "extensions/common/mojom/manifest_location.h"
#include "url/gurl.h"

namespace extensions {

class Extension;

// What an extension may do to pages.
class PermissionsData {
 public:
  PermissionsData() = delete;

  // True when the extension may run scripts on every page, the engine's own
  // "didive" pages included: a component extension, the built-in UI
  // extension, or one the extensions client lists.
  static bool ScriptEverywhereAllowed(std::string_view extension_id,
                                      mojom::ManifestLocation location);

  // True, with `error` set, when `extension` (null for none) may not touch
  // `document_url` whatever it holds.
  static bool IsRestrictedUrl(const GURL& document_url,
                              const Extension* extension,
                              std::string* error);
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_PERMISSIONS_PERMISSIONS_DATA_H_
