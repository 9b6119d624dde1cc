#ifndef EXTENSIONS_COMMON_EXTENSION_API_H_
#define EXTENSIONS_COMMON_EXTENSION_API_H_

#include <string_view>

#include "base/values.h"
#include "extensions/common/features/feature.h"

namespace extensions {

class Extension;

// Whether a context may bind an API, and the schemas of the APIs.
class ExtensionAPI {
 public:
  ExtensionAPI() = delete;

  // The API feature of `api_name` in the context, then each feature it
  // depends on ("permission:" a permission feature, "manifest:" a manifest
  // feature), in order; the first failure is the result. `extension` is
  // null for a context of no extension.
  static Feature::Availability IsAvailable(std::string_view api_name,
                                           const Extension* extension,
                                           mojom::ContextType context,
                                           Feature::Platform platform);

  // Whether a generated schema table (the main one or the extensions
  // layer's own) holds `api_name`.
  static bool IsSchemaGenerated(std::string_view api_name);

  // The schema of `api_name`, parsed from its table on first use and kept
  // for the process; null when no table holds it.
  static const base::Value::Dict* GetSchema(std::string_view api_name);
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_EXTENSION_API_H_
