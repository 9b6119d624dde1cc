#ifndef EXTENSIONS_COMMON_FEATURES_FEATURE_RECORD_H_
#define EXTENSIONS_COMMON_FEATURES_FEATURE_RECORD_H_

#include <cstddef>
#include <optional>

#include "base/containers/span.h"
#include "components/version_info/channel.h"
#include "extensions/common/features/feature.h"

namespace extensions {

// The constant data of one feature, as the feature compiler writes it from
// the feature files. Empty lists mean "no restriction".
struct FeatureRecord {
  enum class Kind {
    kApi,         // A simple feature of an API.
    kManifest,    // A manifest key.
    kPermission,  // A permission.
    kComplex,     // Alternatives: available when one of them is.
  };

  Kind kind = Kind::kApi;
  const char* name = "";
  // Only for kComplex: the alternatives, each of the file's own kind.
  base::span<const FeatureRecord* const> alternatives;

  base::span<const char* const> allowlist;  // Hashed extension ids.
  base::span<const char* const> blocklist;  // Hashed extension ids.
  base::span<const char* const> dependencies;
  base::span<const Manifest::Type> extension_types;
  base::span<const mojom::ContextType> contexts;
  base::span<const Feature::Platform> platforms;
  base::span<const mojom::FeatureSessionType> session_types;
  std::optional<Feature::Location> location;
  const char* feature_flag = nullptr;  // A name in the feature flag list.
  std::optional<version_info::Channel> channel;
  bool component_extensions_auto_granted = true;
  std::optional<int> min_manifest_version;
  std::optional<int> max_manifest_version;
};

// The records of one feature file.
struct FeatureRecordList {
  const FeatureRecord* const* records;
  size_t count;

  base::span<const FeatureRecord* const> span() const {
    return {records, count};
  }
};

// Written by the feature compiler from the feature files.
FeatureRecordList ApiFeatureRecords();
FeatureRecordList ManifestFeatureRecords();
FeatureRecordList PermissionFeatureRecords();

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_FEATURES_FEATURE_RECORD_H_
