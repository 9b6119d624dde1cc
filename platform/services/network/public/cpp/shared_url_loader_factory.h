#ifndef SERVICES_NETWORK_PUBLIC_CPP_SHARED_URL_LOADER_FACTORY_H_
#define SERVICES_NETWORK_PUBLIC_CPP_SHARED_URL_LOADER_FACTORY_H_

#include <atomic>
#include <cstddef>
#include <string>

#include "base/functional/callback.h"
#include "base/memory/ref_counted.h"
#include "base/memory/scoped_refptr.h"
#include "net/base/net_errors.h"
#include "net/traffic_annotation/network_traffic_annotation.h"
#include "services/network/public/cpp/resource_request.h"
#include "services/network/public/mojom/url_response_head.mojom.h"

namespace network {

// One load as a loader hands it to its factory.
struct URLLoadRequest {
  URLLoadRequest();
  URLLoadRequest(URLLoadRequest&&);
  URLLoadRequest& operator=(URLLoadRequest&&);
  ~URLLoadRequest();

  ResourceRequest request;
  net::NetworkTrafficAnnotationTag traffic_annotation{0};
  bool has_upload = false;
  std::string upload_data;
  std::string upload_content_type;
  // A body longer than this fails the load with ERR_INSUFFICIENT_RESOURCES
  // after the response head.
  size_t max_body_size = 0;
};

// How a load ended.
struct URLLoadResult {
  URLLoadResult();
  URLLoadResult(URLLoadResult&&);
  URLLoadResult& operator=(URLLoadResult&&);
  ~URLLoadResult();

  int net_error = net::ERR_FAILED;
  // Set when a response head arrived, also when the body then failed.
  mojom::URLResponseHeadPtr head;
  // The whole body when `net_error` is OK.
  std::string body;
};

// Set by a loader that goes away with its load in flight: the load stops
// as soon as it can and reports nothing.
class URLLoadCancellation
    : public base::RefCountedThreadSafe<URLLoadCancellation> {
 public:
  URLLoadCancellation() = default;
  URLLoadCancellation(const URLLoadCancellation&) = delete;
  URLLoadCancellation& operator=(const URLLoadCancellation&) = delete;

  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool IsCancelled() const {
    return cancelled_.load(std::memory_order_relaxed);
  }

 private:
  friend class base::RefCountedThreadSafe<URLLoadCancellation>;
  ~URLLoadCancellation() = default;

  std::atomic<bool> cancelled_{false};
};

// Makes loads; shared by the objects that load through it.
class SharedURLLoaderFactory
    : public base::RefCountedThreadSafe<SharedURLLoaderFactory> {
 public:
  using LoadCallback = base::OnceCallback<void(URLLoadResult)>;

  SharedURLLoaderFactory(const SharedURLLoaderFactory&) = delete;
  SharedURLLoaderFactory& operator=(const SharedURLLoaderFactory&) = delete;

  // Starts `request`; `done` runs once on the calling sequence when it
  // ends. Once `cancellation` is set, `done` may be dropped unrun.
  virtual void StartLoad(URLLoadRequest request,
                         scoped_refptr<URLLoadCancellation> cancellation,
                         LoadCallback done) = 0;

 protected:
  friend class base::RefCountedThreadSafe<SharedURLLoaderFactory>;
  SharedURLLoaderFactory() = default;
  virtual ~SharedURLLoaderFactory() = default;
};

// How the network factory reaches servers.
struct NetworkOptions {
  // The engine's host resolver rules ("MAP host 127.0.0.1:port, ...",
  // net/base/host_mapping_rules.h). No host name is ever looked up: a
  // name no rule maps fails with ERR_NAME_NOT_RESOLVED, and only
  // addresses in 127.0.0.0/8 are connected to.
  std::string host_resolver_rules;
  // PEM certificates that are the only trust anchors of libcurl's TLS
  // (empty: the system's). WinHTTP always uses the system's Root store.
  std::string root_certificates_pem;
};

// The factory that loads over the platform's HTTP client (libcurl, or
// WinHTTP on Windows), one blocking transfer per load on the thread pool.
// Redirects are not followed: a redirect is the response. Nothing is
// cached and no cookie is kept or sent.
scoped_refptr<SharedURLLoaderFactory> CreateNetworkURLLoaderFactory(
    NetworkOptions options);

}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_CPP_SHARED_URL_LOADER_FACTORY_H_
