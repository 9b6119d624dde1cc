#ifndef EXTENSIONS_COMMON_FEATURES_PERMISSION_FEATURE_H_
#define EXTENSIONS_COMMON_FEATURES_PERMISSION_FEATURE_H_

#include "extensions/common/features/simple_feature.h"

namespace extensions {

// The feature of a permission: a simple feature that, in a context, also
// needs the extension to hold the permission.
class PermissionFeature : public SimpleFeature {
 public:
  using SimpleFeature::SimpleFeature;

  Availability IsAvailableToContext(const Extension* extension,
                                    mojom::ContextType context,
                                    Platform platform) const override;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_FEATURES_PERMISSION_FEATURE_H_
