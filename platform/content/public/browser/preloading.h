#ifndef CONTENT_PUBLIC_BROWSER_PRELOADING_H_
#define CONTENT_PUBLIC_BROWSER_PRELOADING_H_

namespace content {

// Whether a preloading attempt may run, and if not why. The numbers from
// 1000 on are this stand-in's own, for the checks the engine makes in its
// own ways.
enum class PreloadingEligibility {
  kUnspecified = 0,
  kEligible = 1,
  kNonDefaultStoragePartition = 59,
  // Only http and https URLs are prefetched.
  kSchemeIsNotHttpOrHttps = 1000,
  // The URL has no host that names one site: none, or a single label.
  kHostIsNonUnique = 1001,
  // The URL's origin has a service worker in the default partition.
  kUserHasServiceWorker = 1002,
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_PRELOADING_H_
