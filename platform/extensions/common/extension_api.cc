#include "extensions/common/extension_api.h"

#include <string>

#include "extensions/common/features/feature_provider.h"

namespace extensions {

namespace {

constexpr std::string_view kPermissionPrefix = "permission:";
constexpr std::string_view kManifestPrefix = "manifest:";

const Feature* GetDependency(std::string_view dependency) {
  if (dependency.starts_with(kPermissionPrefix)) {
    return FeatureProvider::GetPermissionFeature(
        dependency.substr(kPermissionPrefix.size()));
  }
  if (dependency.starts_with(kManifestPrefix)) {
    return FeatureProvider::GetManifestFeature(
        dependency.substr(kManifestPrefix.size()));
  }
  return nullptr;
}

Feature::Availability NotPresent(std::string_view name) {
  return Feature::Availability(
      Feature::NOT_PRESENT,
      "'" + std::string(name) + "' is not present in this build.");
}

}  // namespace

// static
Feature::Availability ExtensionAPI::IsAvailable(std::string_view api_name,
                                                const Extension* extension,
                                                mojom::ContextType context,
                                                Feature::Platform platform) {
  const Feature* feature = FeatureProvider::GetApiFeature(api_name);
  if (!feature)
    return NotPresent(api_name);
  Feature::Availability availability =
      feature->IsAvailableToContext(extension, context, platform);
  if (!availability.is_available())
    return availability;
  for (const char* dependency : feature->dependencies()) {
    // The feature compiler refuses a dependency on no feature.
    const Feature* dependency_feature = GetDependency(dependency);
    if (!dependency_feature)
      return NotPresent(dependency);
    availability =
        dependency_feature->IsAvailableToContext(extension, context, platform);
    if (!availability.is_available())
      return availability;
  }
  return availability;
}

}  // namespace extensions
