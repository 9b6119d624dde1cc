#ifndef DIDIVE_COMMON_DIDIVE_FEATURES_H_
#define DIDIVE_COMMON_DIDIVE_FEATURES_H_

#include "base/feature_list.h"

namespace features {

// The product's URL scheme is a direct-launch scheme in the page renderer.
inline constexpr base::Feature kGoogleDidiveScheme{
    "GoogleDidiveScheme", base::FEATURE_ENABLED_BY_DEFAULT};

}  // namespace features

#endif  // DIDIVE_COMMON_DIDIVE_FEATURES_H_
