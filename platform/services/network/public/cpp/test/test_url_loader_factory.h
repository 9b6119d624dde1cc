#ifndef SERVICES_NETWORK_PUBLIC_CPP_TEST_TEST_URL_LOADER_FACTORY_H_
#define SERVICES_NETWORK_PUBLIC_CPP_TEST_TEST_URL_LOADER_FACTORY_H_

#include <cstddef>
#include <string>
#include <vector>

#include "services/network/public/cpp/shared_url_loader_factory.h"

namespace network {

// A factory whose loads wait until the test completes them. Completions
// run at once, on the calling sequence, also for a load whose loader is
// gone: a reply the network factory posted before the loader went away
// still arrives, and the loader must drop it.
class TestURLLoaderFactory : public SharedURLLoaderFactory {
 public:
  struct PendingLoad {
    URLLoadRequest request;
    scoped_refptr<URLLoadCancellation> cancellation;
    LoadCallback done;
  };

  TestURLLoaderFactory();

  void StartLoad(URLLoadRequest request,
                 scoped_refptr<URLLoadCancellation> cancellation,
                 LoadCallback done) override;

  // Loads started and not yet completed, oldest first.
  const std::vector<PendingLoad>& pending() const { return pending_; }
  size_t total_started() const { return total_started_; }
  bool IsCancelled(size_t index) const;

  // Completes pending load `index` with a response of `status` and `body`
  // (a body over the load's maximum fails it with
  // ERR_INSUFFICIENT_RESOURCES, the head kept), or with `net_error` and no
  // response.
  void RespondWith(size_t index, int status, std::string body);
  void FailWith(size_t index, int net_error);

 private:
  ~TestURLLoaderFactory() override;

  void Complete(size_t index, URLLoadResult result);

  std::vector<PendingLoad> pending_;
  size_t total_started_ = 0;
};

}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_CPP_TEST_TEST_URL_LOADER_FACTORY_H_
