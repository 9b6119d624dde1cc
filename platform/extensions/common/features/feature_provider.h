#ifndef EXTENSIONS_COMMON_FEATURES_FEATURE_PROVIDER_H_
#define EXTENSIONS_COMMON_FEATURES_FEATURE_PROVIDER_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "extensions/common/features/feature.h"
#include "extensions/common/features/feature_record.h"

namespace extensions {

// The features of one kind ("api", "manifest", "permission" or
// "behavior"), by name.
class FeatureProvider {
 public:
  using FeatureMap =
      std::map<std::string, std::unique_ptr<Feature>, std::less<>>;

  // The process's providers (below).
  class FeatureProviderStatic;

  FeatureProvider();
  FeatureProvider(const FeatureProvider&) = delete;
  FeatureProvider& operator=(const FeatureProvider&) = delete;
  ~FeatureProvider();

  // A provider of the process (see FeatureProviderStatic).
  static const FeatureProvider* GetByName(std::string_view name);
  static const FeatureProvider* GetApiFeatures();
  static const FeatureProvider* GetManifestFeatures();
  static const FeatureProvider* GetPermissionFeatures();
  static const FeatureProvider* GetBehaviorFeatures();
  // Null when the process has no feature of that name and kind.
  static const Feature* GetApiFeature(std::string_view name);
  static const Feature* GetManifestFeature(std::string_view name);
  static const Feature* GetPermissionFeature(std::string_view name);

  // Adds a feature for each record: a simple, manifest or permission feature
  // by the record's kind, a complex feature of its alternatives. A name seen
  // twice fails a CHECK: the records are compiled in.
  void AddFeatures(base::span<const FeatureRecord* const> records);

  const Feature* GetFeature(std::string_view name) const;
  const FeatureMap& GetAllFeatures() const { return features_; }

 private:
  FeatureMap features_;
};

// The process's providers, built from the compiled feature records once
// per process, on first use.
class FeatureProvider::FeatureProviderStatic {
 public:
  FeatureProviderStatic();
  FeatureProviderStatic(const FeatureProviderStatic&) = delete;
  FeatureProviderStatic& operator=(const FeatureProviderStatic&) = delete;
  ~FeatureProviderStatic();

  static const FeatureProviderStatic& Get();

  // Null for another name.
  const FeatureProvider* GetProvider(std::string_view name) const;

 private:
  FeatureProvider api_;
  FeatureProvider manifest_;
  FeatureProvider permission_;
  FeatureProvider behavior_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_FEATURES_FEATURE_PROVIDER_H_
