#ifndef EXTENSIONS_COMMON_MANIFEST_H_
#define EXTENSIONS_COMMON_MANIFEST_H_

#include "extensions/common/mojom/manifest_location.h"

namespace extensions {

class Manifest {
 public:
  // The kinds of extension a manifest describes. The values are the
  // engine's; shared modules and the types of other systems are not
  // read here.
  enum Type {
    TYPE_UNKNOWN = 0,
    TYPE_EXTENSION = 1,
    TYPE_THEME = 2,
    TYPE_USER_SCRIPT = 3,
    TYPE_HOSTED_APP = 4,
    TYPE_LEGACY_PACKAGED_APP = 5,
    TYPE_PLATFORM_APP = 6,
  };

  Manifest() = delete;

  // Both component locations: the built-in and the external one.
  static constexpr bool IsComponentLocation(mojom::ManifestLocation location) {
    return location == mojom::ManifestLocation::kComponent ||
           location == mojom::ManifestLocation::kExternalComponent;
  }
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_MANIFEST_H_
