#ifndef EXTENSIONS_COMMON_FEATURES_COMPLEX_FEATURE_H_
#define EXTENSIONS_COMMON_FEATURES_COMPLEX_FEATURE_H_

#include <memory>
#include <vector>

#include "extensions/common/features/feature.h"

namespace extensions {

// A feature with several alternative sets of restrictions: available when
// one of them is. When none is, the first alternative's result stands.
class ComplexFeature : public Feature {
 public:
  // `alternatives` holds at least one feature, all of the same name.
  explicit ComplexFeature(std::vector<std::unique_ptr<Feature>> alternatives);
  ~ComplexFeature() override;

  Availability IsAvailableToEnvironment(Platform platform) const override;
  Availability IsAvailableToManifest(const HashedExtensionId& hashed_id,
                                     Manifest::Type type,
                                     mojom::ManifestLocation location,
                                     int manifest_version,
                                     Platform platform) const override;
  Availability IsAvailableToContext(const Extension* extension,
                                    mojom::ContextType context,
                                    Platform platform) const override;
  // The first alternative's.
  base::span<const char* const> dependencies() const override;

 private:
  template <typename Test>
  Availability FirstAvailable(const Test& test) const;

  std::vector<std::unique_ptr<Feature>> alternatives_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_FEATURES_COMPLEX_FEATURE_H_
