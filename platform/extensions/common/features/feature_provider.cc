/*
 * Turns the compiled feature records into Feature objects and serves them by name. The first call
 * to a static getter builds one holder, whose constructor fills the API, manifest and permission
 * maps from their record tables. Later calls pick the map by kind and then the feature by name.
 * Once built, these maps are reached through const pointers alone, which is why lookups take no
 * lock.
 */
#include "extensions/common/features/feature_provider.h"

#include <vector>

#include "base/check.h"
#include "extensions/common/features/complex_feature.h"
#include "extensions/common/features/manifest_feature.h"
#include "extensions/common/features/permission_feature.h"
#include "extensions/common/features/simple_feature.h"

namespace extensions {

namespace {

// The record's kind picks the class. A complex record calls back into this function for each
// alternative, so its alternatives may be of different kinds.
std::unique_ptr<Feature> MakeFeature(const FeatureRecord& record) {
  switch (record.kind) {
    case FeatureRecord::Kind::kApi:
      return std::make_unique<SimpleFeature>(record);
    case FeatureRecord::Kind::kManifest:
      return std::make_unique<ManifestFeature>(record);
    case FeatureRecord::Kind::kPermission:
      return std::make_unique<PermissionFeature>(record);
    case FeatureRecord::Kind::kComplex: {
      std::vector<std::unique_ptr<Feature>> alternatives;
      for (const FeatureRecord* alternative : record.alternatives) {
        // Limits nesting to one level, so the recursion ends after one step. A complex record that
        // listed itself would stop here instead of recursing without end.
        CHECK(alternative->kind != FeatureRecord::Kind::kComplex);
        alternatives.push_back(MakeFeature(*alternative));
      }
      return std::make_unique<ComplexFeature>(std::move(alternatives));
    }
  }
  // Reached for a kind outside the enumerators; for a top-level record, AddFeatures() turns this
  // null into a CHECK failure.
  return nullptr;
}

}  // namespace

FeatureProvider::FeatureProviderStatic::FeatureProviderStatic() {
  // Each table fills its own map, so an API and a permission may share a name without counting as
  // duplicates.
  api_.AddFeatures(ApiFeatureRecords().span());
  manifest_.AddFeatures(ManifestFeatureRecords().span());
  permission_.AddFeatures(PermissionFeatureRecords().span());
  // The product has no behaviour features; the provider exists, empty, as
  // the engine's callers expect it.
}

FeatureProvider::FeatureProviderStatic::~FeatureProviderStatic() = default;

// static
const FeatureProvider::FeatureProviderStatic&
FeatureProvider::FeatureProviderStatic::Get() {
  // Function-local statics are initialised once, thread-safely; the
  // providers live as long as the process.
  static const FeatureProviderStatic* instance = new FeatureProviderStatic;
  return *instance;
}

// The result points at a member of this object, so it lives as long as the holder does.
const FeatureProvider* FeatureProvider::FeatureProviderStatic::GetProvider(
    std::string_view name) const {
  if (name == "api")
    return &api_;
  if (name == "manifest")
    return &manifest_;
  if (name == "permission")
    return &permission_;
  if (name == "behavior")
    return &behavior_;
  return nullptr;
}

FeatureProvider::FeatureProvider() = default;
FeatureProvider::~FeatureProvider() = default;

// static
const FeatureProvider* FeatureProvider::GetByName(std::string_view name) {
  return FeatureProviderStatic::Get().GetProvider(name);
}

// static
const FeatureProvider* FeatureProvider::GetApiFeatures() {
  return GetByName("api");
}

// static
const FeatureProvider* FeatureProvider::GetManifestFeatures() {
  return GetByName("manifest");
}

// static
const FeatureProvider* FeatureProvider::GetPermissionFeatures() {
  return GetByName("permission");
}

// static
const FeatureProvider* FeatureProvider::GetBehaviorFeatures() {
  return GetByName("behavior");
}

// static
const Feature* FeatureProvider::GetApiFeature(std::string_view name) {
  // The provider itself cannot be null, because "api" is a name GetProvider() knows; a null result
  // comes from the lookup by name. The manifest and permission versions work the same way.
  return GetApiFeatures()->GetFeature(name);
}

// static
const Feature* FeatureProvider::GetManifestFeature(std::string_view name) {
  return GetManifestFeatures()->GetFeature(name);
}

// static
const Feature* FeatureProvider::GetPermissionFeature(std::string_view name) {
  return GetPermissionFeatures()->GetFeature(name);
}

void FeatureProvider::AddFeatures(
    base::span<const FeatureRecord* const> records) {
  for (const FeatureRecord* record : records) {
    std::unique_ptr<Feature> feature = MakeFeature(*record);
    CHECK(feature);
    // The key is the name the built feature reports. For a complex record that is the name of its
    // first alternative, not the record's own `name`, which appears just in the failure message.
    std::string name = feature->name();
    // CHECK evaluates its condition in every build, so the insertion can sit inside it; a DCHECK
    // would drop it from release builds. emplace() gives false in `second` when the name is
    // already taken.
    CHECK(features_.emplace(std::move(name), std::move(feature)).second)
        << "duplicate feature " << record->name;
  }
}

// The map's std::less<> comparator lets find() take the string_view without building a
// std::string. The feature stays owned by the map.
const Feature* FeatureProvider::GetFeature(std::string_view name) const {
  auto it = features_.find(name);
  return it == features_.end() ? nullptr : it->second.get();
}

}  // namespace extensions
