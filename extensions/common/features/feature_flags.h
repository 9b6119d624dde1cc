#ifndef EXTENSIONS_COMMON_FEATURES_FEATURE_FLAGS_H_
#define EXTENSIONS_COMMON_FEATURES_FEATURE_FLAGS_H_

#include <string_view>

#include "base/containers/span.h"
#include "base/feature_list.h"

namespace extensions {

// The feature flags that feature records may name.
base::span<const base::Feature* const> GetExtensionFeatureFlags();

// Whether the flag of exactly that name is enabled (a command-line
// override, else its default). Every name a feature record gives is in the
// list; an absent one is a broken build and stops the process.
bool FeatureFlagLookup(std::string_view name);

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_FEATURES_FEATURE_FLAGS_H_
