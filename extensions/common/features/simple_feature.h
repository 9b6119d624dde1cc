/*
 * Decides whether a feature is available from the restrictions in one constant record. One query
 * covers the environment, one an extension's manifest and one the calling context, and each
 * returns an Availability with a result and a message. The protected helpers build that answer
 * from a result, with the manifest type or the context beside it where the message has to name
 * one. The class adds no state of its own beyond the reference to its record.
 */
#ifndef EXTENSIONS_COMMON_FEATURES_SIMPLE_FEATURE_H_
#define EXTENSIONS_COMMON_FEATURES_SIMPLE_FEATURE_H_

#include "extensions/common/features/feature.h"
#include "extensions/common/features/feature_record.h"

namespace extensions {

// A feature with one set of restrictions, read from a constant record.
class SimpleFeature : public Feature {
 public:
  // `record` must outlive the feature (records are constant data).
  explicit SimpleFeature(const FeatureRecord& record);
  ~SimpleFeature() override;

  Availability IsAvailableToEnvironment(Platform platform) const override;
  Availability IsAvailableToManifest(const HashedExtensionId& hashed_id,
                                     Manifest::Type type,
                                     mojom::ManifestLocation location,
                                     int manifest_version,
                                     Platform platform) const override;
  Availability IsAvailableToContext(const Extension* extension,
                                    mojom::ContextType context,
                                    Platform platform) const override;
  base::span<const char* const> dependencies() const override;

 protected:
  const FeatureRecord& record() const { return record_; }

  Availability CreateAvailability(AvailabilityResult result) const;
  Availability CreateAvailability(AvailabilityResult result,
                                  Manifest::Type type) const;
  Availability CreateAvailability(AvailabilityResult result,
                                  mojom::ContextType context) const;

 private:
  Availability CreateAvailabilityImpl(AvailabilityResult result,
                                      Manifest::Type type,
                                      mojom::ContextType context) const;
  bool MatchesManifestLocation(mojom::ManifestLocation location) const;

  // A reference, not a copy: a temporary record would dangle once the full expression that builds
  // the feature ends. It also makes the class non-assignable.
  const FeatureRecord& record_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_FEATURES_SIMPLE_FEATURE_H_
