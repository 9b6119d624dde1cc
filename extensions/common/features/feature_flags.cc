/*
 * Holds the list of flags that feature records may name and looks a flag up in it by name. A
 * record's flag has to be added to the list, or the first lookup of it ends the process.
 */
#include "extensions/common/features/feature_flags.h"

#include "base/check.h"
#include "extensions/common/extension_features.h"

namespace extensions {

namespace {

constexpr const base::Feature* kFeatureFlags[] = {
    &extensions_features::kKestrelRemoteSession,
};

}  // namespace

base::span<const base::Feature* const> GetExtensionFeatureFlags() {
  return kFeatureFlags;
}

bool FeatureFlagLookup(std::string_view name) {
  for (const base::Feature* flag : kFeatureFlags) {
    // Compares the characters, not the pointers, and is case-sensitive.
    if (name == flag->name)
      return base::FeatureList::IsEnabled(*flag);
  }
  CHECK(false) << "feature flag '" << name << "' is not in the list";
  return false;
}

}  // namespace extensions
