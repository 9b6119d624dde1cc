#ifndef SERVICES_NETWORK_PUBLIC_CPP_SIMPLE_URL_LOADER_H_
#define SERVICES_NETWORK_PUBLIC_CPP_SIMPLE_URL_LOADER_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/sequence_checker.h"
#include "net/traffic_annotation/network_traffic_annotation.h"
#include "services/network/public/cpp/resource_request.h"
#include "services/network/public/cpp/shared_url_loader_factory.h"
#include "services/network/public/mojom/url_response_head.mojom.h"

namespace network {

// Loads one resource into a string. The completion runs once, on the
// sequence that started the load; destroying the loader first cancels the
// load and no completion runs.
class SimpleURLLoader {
 public:
  // The body; nullopt when the load failed (see NetError()).
  using BodyAsStringCallback =
      base::OnceCallback<void(std::optional<std::string> response_body)>;

  static std::unique_ptr<SimpleURLLoader> Create(
      std::unique_ptr<ResourceRequest> resource_request,
      const net::NetworkTrafficAnnotationTag& annotation_tag);

  SimpleURLLoader(const SimpleURLLoader&) = delete;
  SimpleURLLoader& operator=(const SimpleURLLoader&) = delete;
  ~SimpleURLLoader();

  // Sends `upload_data` as the body, with "Content-Type:
  // `upload_content_type`". Before the load starts.
  void AttachStringForUpload(std::string_view upload_data,
                             std::string_view upload_content_type);
  // With true, a response of any status completes with its body; by
  // default a status outside 200-299 fails the load with
  // ERR_HTTP_RESPONSE_CODE_FAILURE. Before the load starts.
  void SetAllowHttpErrorResults(bool allow_http_error_results);

  // Starts the load, once. A body longer than `max_body_size` fails it with
  // ERR_INSUFFICIENT_RESOURCES; the response head stays available.
  void DownloadToString(SharedURLLoaderFactory* url_loader_factory,
                        BodyAsStringCallback body_as_string_callback,
                        size_t max_body_size);

  // After completion: the load's network error (net::OK when it
  // succeeded), and the response head when one arrived (null otherwise).
  int NetError() const;
  const mojom::URLResponseHead* ResponseInfo() const;

 private:
  SimpleURLLoader(std::unique_ptr<ResourceRequest> resource_request,
                  const net::NetworkTrafficAnnotationTag& annotation_tag);

  void OnLoadComplete(URLLoadResult result);

  SEQUENCE_CHECKER(sequence_checker_);
  URLLoadRequest request_;
  bool allow_http_error_results_ = false;
  bool started_ = false;
  bool complete_ = false;
  int net_error_ = net::ERR_IO_PENDING;
  mojom::URLResponseHeadPtr response_head_;
  BodyAsStringCallback callback_;
  scoped_refptr<URLLoadCancellation> cancellation_;
  base::WeakPtrFactory<SimpleURLLoader> weak_factory_{this};
};

}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_CPP_SIMPLE_URL_LOADER_H_
