#ifndef CONTENT_BROWSER_PRELOADING_PREFETCH_PREFETCH_SERVICE_H_
#define CONTENT_BROWSER_PRELOADING_PREFETCH_PREFETCH_SERVICE_H_

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "content/public/browser/preloading.h"
#include "url/gurl.h"

namespace content {

class BrowserContext;
class PrefetchContainer;

// Decides which prefetches of a browser context may run. UI thread only.
class PrefetchService {
 public:
  using OnEligibilityResultCallback =
      base::OnceCallback<void(PreloadingEligibility)>;

  struct CheckEligibilityParams {
    base::WeakPtr<PrefetchContainer> prefetch_container;
    // The URL to check: the prefetch's, or the target of a redirect.
    GURL url;
    bool is_redirect = false;
    OnEligibilityResultCallback callback;
  };

  explicit PrefetchService(BrowserContext* browser_context);
  PrefetchService(const PrefetchService&) = delete;
  PrefetchService& operator=(const PrefetchService&) = delete;
  ~PrefetchService();

  // Runs the callback with the result, unless the container is gone by the
  // time it is needed: a prefetch that no longer exists gets no answer.
  void CheckEligibility(CheckEligibilityParams params);

 private:
  BrowserContext* const browser_context_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_PRELOADING_PREFETCH_PREFETCH_SERVICE_H_
