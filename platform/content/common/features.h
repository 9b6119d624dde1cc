#ifndef CONTENT_COMMON_FEATURES_H_
#define CONTENT_COMMON_FEATURES_H_

#include "base/feature_list.h"

namespace features {

// Sites that need no dedicated process share a default site-instance group
// instead of a browsing instance's default site instance.
inline constexpr base::Feature kDefaultSiteInstanceGroups{
    "DefaultSiteInstanceGroups", base::FEATURE_DISABLED_BY_DEFAULT};

// A browsing instance's new site instance takes the SiteInfo its lookup
// computed instead of computing it again.
inline constexpr base::Feature kPrecomputeSiteInfo{
    "PrecomputeSiteInfo", base::FEATURE_DISABLED_BY_DEFAULT};

// A main-frame navigation to a site with other JIT settings than the
// current one leaves its browsing instance.
inline constexpr base::Feature kSwapBrowsingInstancesForDifferentProcessFlags{
    "SwapBrowsingInstancesForDifferentProcessFlags",
    base::FEATURE_DISABLED_BY_DEFAULT};

}  // namespace features

#endif  // CONTENT_COMMON_FEATURES_H_
