#ifndef CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_CONTEXT_WRAPPER_H_
#define CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_CONTEXT_WRAPPER_H_

#include <set>

#include "url/origin.h"

namespace content {

// A partition's service-worker registrations, as far as navigation asks:
// which origins may have one. Registrations are made by tests; nothing
// runs.
class ServiceWorkerContextWrapper {
 public:
  ServiceWorkerContextWrapper() = default;
  ServiceWorkerContextWrapper(const ServiceWorkerContextWrapper&) = delete;
  ServiceWorkerContextWrapper& operator=(const ServiceWorkerContextWrapper&) =
      delete;

  void AddRegistrationForOrigin(const url::Origin& origin) {
    origins_.insert(origin.Serialize());
  }
  bool MaybeHasRegistrationForOrigin(const url::Origin& origin) const {
    return !origin.opaque() && origins_.count(origin.Serialize()) > 0;
  }

 private:
  std::set<std::string> origins_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_SERVICE_WORKER_SERVICE_WORKER_CONTEXT_WRAPPER_H_
