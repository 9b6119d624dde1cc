#ifndef EXTENSIONS_COMMON_MANIFEST_HANDLERS_PERMISSIONS_PARSER_H_
#define EXTENSIONS_COMMON_MANIFEST_HANDLERS_PERMISSIONS_PARSER_H_

#include <string>

#include "extensions/common/features/feature.h"

namespace extensions {

class Extension;

// Reads the API permissions of a manifest's "permissions" and
// "optional_permissions" into the extension.
class PermissionsParser {
 public:
  PermissionsParser() = delete;

  // False, with `error` set, when a key holds no list or an entry that is
  // not a string. An unknown name, or a permission that cannot be optional
  // listed as optional, is left out with an install warning.
  static bool Parse(Extension* extension, std::string* error);

  // Leaves out, with an install warning giving the reason, each permission
  // whose feature is not available to the extension on `platform`. A
  // web-store extension keeps "experimental". A permission without a
  // feature, and contextualIdentities without the creation flag
  // KESTREL_CONTEXTUAL_IDENTITIES, are left out without a warning.
  static void Finalize(Extension* extension, Feature::Platform platform);
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_MANIFEST_HANDLERS_PERMISSIONS_PARSER_H_
