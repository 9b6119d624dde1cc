#ifndef CONTENT_BROWSER_PRELOADING_PREFETCH_PREFETCH_CONTAINER_H_
#define CONTENT_BROWSER_PRELOADING_PREFETCH_PREFETCH_CONTAINER_H_

#include <string>

#include "base/memory/weak_ptr.h"
#include "content/browser/preloading/prefetch/prefetch_request.h"
#include "url/gurl.h"

namespace content {

// One prefetch: its request and what the service learns about it.
class PrefetchContainer {
 public:
  explicit PrefetchContainer(const PrefetchRequest& request);
  PrefetchContainer(const PrefetchContainer&) = delete;
  PrefetchContainer& operator=(const PrefetchContainer&) = delete;
  ~PrefetchContainer();

  const PrefetchRequest& request() const { return request_; }
  const GURL& GetURL() const { return request_.url; }
  // The partition id of the tab the request refers to, as it was when the
  // container was made; empty without one.
  const std::string& kestrel_id() const { return kestrel_id_; }

  base::WeakPtr<PrefetchContainer> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

 private:
  const PrefetchRequest request_;
  std::string kestrel_id_;
  base::WeakPtrFactory<PrefetchContainer> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_PRELOADING_PREFETCH_PREFETCH_CONTAINER_H_
