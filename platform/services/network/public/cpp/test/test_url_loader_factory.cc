/*
 * Holds started loads in a queue until the test completes them by index. RespondWith() and
 * FailWith() each build a result and pass it to Complete(), which takes the load off the queue and
 * runs its callback. An index counts from the oldest load still waiting, so completing load 0
 * turns load 1 into load 0.
 */
#include "services/network/public/cpp/test/test_url_loader_factory.h"

#include <utility>

#include "base/check.h"

namespace network {

TestURLLoaderFactory::TestURLLoaderFactory() = default;
TestURLLoaderFactory::~TestURLLoaderFactory() = default;

void TestURLLoaderFactory::StartLoad(
    URLLoadRequest request,
    scoped_refptr<URLLoadCancellation> cancellation,
    LoadCallback done) {
  // Does not go down when a load completes, unlike the size of `pending_`.
  ++total_started_;
  pending_.push_back(
      {std::move(request), std::move(cancellation), std::move(done)});
}

bool TestURLLoaderFactory::IsCancelled(size_t index) const {
  CHECK(index < pending_.size());
  return pending_[index].cancellation->IsCancelled();
}

void TestURLLoaderFactory::RespondWith(size_t index,
                                       int status,
                                       std::string body) {
  CHECK(index < pending_.size());
  URLLoadResult result;
  result.head = std::make_unique<mojom::URLResponseHead>();
  result.head->headers = base::MakeRefCounted<net::HttpResponseHeaders>(
      status, net::HttpResponseHeaders::HeaderList());
  // A body of exactly the maximum size still succeeds; one byte more fails.
  if (body.size() > pending_[index].request.max_body_size) {
    result.net_error = net::ERR_INSUFFICIENT_RESOURCES;
  } else {
    result.net_error = net::OK;
    result.body = std::move(body);
  }
  Complete(index, std::move(result));
}

void TestURLLoaderFactory::FailWith(size_t index, int net_error) {
  CHECK(index < pending_.size());
  URLLoadResult result;
  result.net_error = net_error;
  Complete(index, std::move(result));
}

void TestURLLoaderFactory::Complete(size_t index, URLLoadResult result) {
  // Moved out and erased before the callback runs, because the callback may start or complete
  // another load and so change `pending_` underneath a reference.
  PendingLoad load = std::move(pending_[index]);
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
  std::move(load.done).Run(std::move(result));
}

}  // namespace network
