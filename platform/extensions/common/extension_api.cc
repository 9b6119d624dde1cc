/*
 * Decides whether a context may use an API and hands out parsed API schemas. The availability
 * check finds the API's feature through FeatureProvider and tests it, then turns each dependency
 * string into another feature and tests that with the same extension, context and platform. The
 * schema functions consult two generated tables, the didive one first, and parse the JSON text on
 * demand into a map that all callers share under a lock.
 */
#include "extensions/common/extension_api.h"

#include <map>
#include <memory>
#include <string>

#include "base/json/json_reader.h"
#include "base/synchronization/lock.h"
#include "didive/common/extensions/api/generated_schemas.h"
#include "extensions/common/api/generated_schemas.h"
#include "extensions/common/features/feature_provider.h"

namespace extensions {

namespace {

constexpr std::string_view kPermissionPrefix = "permission:";
constexpr std::string_view kManifestPrefix = "manifest:";

// The prefix is cut off before the lookup, so "permission:tabs" asks the permission provider for
// "tabs". Text with neither prefix gives null, as an unknown name does, and IsAvailable() reports
// both as not present.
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

// Empty text from the first table counts as a miss, so a name that both tables hold gets the
// didive text.
std::string_view GetGeneratedSchema(std::string_view api_name) {
  std::string_view schema = didive_api::GeneratedSchemaGet(api_name);
  return schema.empty() ? api::GeneratedSchemaGet(api_name) : schema;
}

}  // namespace

// static
bool ExtensionAPI::IsSchemaGenerated(std::string_view api_name) {
  return didive_api::GeneratedSchemaLookup(api_name) ||
         api::GeneratedSchemaLookup(api_name);
}

// static
const base::Value::Dict* ExtensionAPI::GetSchema(std::string_view api_name) {
  // Parsed schemas live as long as the process; a namespace whose text does
  // not parse is remembered as absent.
  static base::Lock lock;
  static auto* schemas =
      new std::map<std::string, std::unique_ptr<base::Value::Dict>,
                   std::less<>>();
  // Held through the parse as well, so two threads asking for the same new name cannot both build
  // it.
  base::AutoLock auto_lock(lock);
  auto it = schemas->find(api_name);
  if (it != schemas->end()) {
    return it->second.get();
  }
  std::string_view text = GetGeneratedSchema(api_name);
  // Returns before anything is stored, so names that no table holds do not make the map grow.
  if (text.empty()) {
    return nullptr;
  }
  std::unique_ptr<base::Value::Dict> schema;
  if (std::optional<base::Value::Dict> parsed =
          base::JSONReader::ReadDict(text)) {
    schema = std::make_unique<base::Value::Dict>(std::move(*parsed));
  }
  // Taken before the move below empties `schema`. The dictionary is on the heap and no entry is
  // erased, so the pointer stays valid after the lock is released and while the map grows.
  const base::Value::Dict* result = schema.get();
  schemas->emplace(std::string(api_name), std::move(schema));
  return result;
}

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
    // The loop covers the direct dependencies of the API; it does not go on to the dependencies()
    // of `dependency_feature`.
    availability =
        dependency_feature->IsAvailableToContext(extension, context, platform);
    if (!availability.is_available())
      return availability;
  }
  return availability;
}

}  // namespace extensions
