#ifndef EXTENSIONS_COMMON_FEATURES_MANIFEST_FEATURE_H_
#define EXTENSIONS_COMMON_FEATURES_MANIFEST_FEATURE_H_

#include "extensions/common/features/simple_feature.h"

namespace extensions {

// The feature of a manifest key: a simple feature that, in a context, also
// needs the extension's manifest to have the key.
class ManifestFeature : public SimpleFeature {
 public:
  using SimpleFeature::SimpleFeature;

  Availability IsAvailableToContext(const Extension* extension,
                                    mojom::ContextType context,
                                    Platform platform) const override;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_FEATURES_MANIFEST_FEATURE_H_
