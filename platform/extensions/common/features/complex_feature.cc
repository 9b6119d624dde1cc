/*
 * Treats several alternative features as one by running the same test on each in order and taking
 * the first success. The three availability overrides differ just in the lambda they give
 * FirstAvailable(), which holds the rule for choosing a result. The name and the dependencies come
 * from the first alternative, whichever one passes.
 */
#include "extensions/common/features/complex_feature.h"

#include <optional>

#include "base/check.h"

namespace extensions {

ComplexFeature::ComplexFeature(
    std::vector<std::unique_ptr<Feature>> alternatives)
    : alternatives_(std::move(alternatives)) {
  // The front() calls here and in dependencies() rely on this, as does the dereference of `first`
  // at the end of FirstAvailable().
  CHECK(!alternatives_.empty());
  set_name(alternatives_.front()->name());
}

ComplexFeature::~ComplexFeature() = default;

// If the alternatives give INVALID_CONTEXT, then INVALID_PLATFORM, the result is INVALID_CONTEXT.
// If a third one passes, its result is returned and both failures are dropped.
template <typename Test>
Feature::Availability ComplexFeature::FirstAvailable(const Test& test) const {
  std::optional<Availability> first;
  for (const std::unique_ptr<Feature>& alternative : alternatives_) {
    Availability availability = test(*alternative);
    if (availability.is_available())
      return availability;
    if (!first)
      first.emplace(std::move(availability));
  }
  return std::move(*first);
}

Feature::Availability ComplexFeature::IsAvailableToEnvironment(
    Platform platform) const {
  return FirstAvailable([&](const Feature& feature) {
    return feature.IsAvailableToEnvironment(platform);
  });
}

Feature::Availability ComplexFeature::IsAvailableToManifest(
    const HashedExtensionId& hashed_id,
    Manifest::Type type,
    mojom::ManifestLocation location,
    int manifest_version,
    Platform platform) const {
  return FirstAvailable([&](const Feature& feature) {
    return feature.IsAvailableToManifest(hashed_id, type, location,
                                         manifest_version, platform);
  });
}

Feature::Availability ComplexFeature::IsAvailableToContext(
    const Extension* extension,
    mojom::ContextType context,
    Platform platform) const {
  return FirstAvailable([&](const Feature& feature) {
    return feature.IsAvailableToContext(extension, context, platform);
  });
}

base::span<const char* const> ComplexFeature::dependencies() const {
  return alternatives_.front()->dependencies();
}

}  // namespace extensions
