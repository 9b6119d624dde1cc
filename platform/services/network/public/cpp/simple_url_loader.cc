/*
 * Carries one request through a factory and reduces the outcome to a body or an error. Uploads and
 * the status policy are set first, then DownloadToString hands the request over and OnLoadComplete
 * applies the status and size rules before running the callback. All of it happens on one
 * sequence; a loader serves one load.
 */
#include "services/network/public/cpp/simple_url_loader.h"

#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"
#include "net/base/net_errors.h"

namespace network {

// static
std::unique_ptr<SimpleURLLoader> SimpleURLLoader::Create(
    std::unique_ptr<ResourceRequest> resource_request,
    const net::NetworkTrafficAnnotationTag& annotation_tag) {
  DCHECK(resource_request);
  return std::unique_ptr<SimpleURLLoader>(
      new SimpleURLLoader(std::move(resource_request), annotation_tag));
}

SimpleURLLoader::SimpleURLLoader(
    std::unique_ptr<ResourceRequest> resource_request,
    const net::NetworkTrafficAnnotationTag& annotation_tag) {
  request_.request = std::move(*resource_request);
  request_.traffic_annotation = annotation_tag;
}

// Two things happen here: the flag tells a running transfer to stop, and the dying weak pointer
// drops a reply already on its way. `cancellation_` is null when no load was started.
SimpleURLLoader::~SimpleURLLoader() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (cancellation_)
    cancellation_->Cancel();
}

void SimpleURLLoader::AttachStringForUpload(
    std::string_view upload_data,
    std::string_view upload_content_type) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DCHECK(!started_);
  request_.has_upload = true;
  request_.upload_data = std::string(upload_data);
  request_.upload_content_type = std::string(upload_content_type);
}

void SimpleURLLoader::SetAllowHttpErrorResults(bool allow_http_error_results) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DCHECK(!started_);
  allow_http_error_results_ = allow_http_error_results;
}

// Builds a separate request for the factory. `request_` keeps the size limit because
// OnLoadComplete checks the body against it.
void SimpleURLLoader::DownloadToString(
    SharedURLLoaderFactory* url_loader_factory,
    BodyAsStringCallback body_as_string_callback,
    size_t max_body_size) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DCHECK(!started_);
  DCHECK(url_loader_factory);
  started_ = true;
  callback_ = std::move(body_as_string_callback);
  request_.max_body_size = max_body_size;
  cancellation_ = base::MakeRefCounted<URLLoadCancellation>();
  URLLoadRequest request;
  request.request = request_.request;
  request.traffic_annotation = request_.traffic_annotation;
  request.has_upload = request_.has_upload;
  // Moved, not copied, to avoid holding a large body twice; `request_` cannot serve a second load
  // after this.
  request.upload_data = std::move(request_.upload_data);
  request.upload_content_type = request_.upload_content_type;
  request.max_body_size = max_body_size;
  url_loader_factory->StartLoad(std::move(request), cancellation_,
                                base::BindOnce(&SimpleURLLoader::OnLoadComplete,
                                               weak_factory_.GetWeakPtr()));
}

// Each check runs only while the error is still OK, so the first failure is the one reported: a
// refused 404 with an oversized body stays ERR_HTTP_RESPONSE_CODE_FAILURE.
void SimpleURLLoader::OnLoadComplete(URLLoadResult result) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  DCHECK(!complete_);
  complete_ = true;
  net_error_ = result.net_error;
  // Stored before the checks, so ResponseInfo() works for a refused status or an oversized body
  // too.
  response_head_ = std::move(result.head);
  if (net_error_ == net::OK && !allow_http_error_results_) {
    // A missing head or missing headers count as code 0, which lies outside 200-299 and fails the
    // load.
    int code = response_head_ && response_head_->headers
                   ? response_head_->headers->response_code()
                   : 0;
    if (code < 200 || code > 299)
      net_error_ = net::ERR_HTTP_RESPONSE_CODE_FAILURE;
  }
  // Holds the limit whatever the factory returned: with a maximum of 10, a body of 10 bytes passes
  // and one of 11 fails.
  if (net_error_ == net::OK && result.body.size() > request_.max_body_size)
    net_error_ = net::ERR_INSUFFICIENT_RESOURCES;
  std::optional<std::string> body;
  if (net_error_ == net::OK)
    body = std::move(result.body);
  // The callback may destroy this loader.
  std::move(callback_).Run(std::move(body));
}

// Stays ERR_IO_PENDING until the load completes.
int SimpleURLLoader::NetError() const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return net_error_;
}

// The loader keeps ownership, so the pointer must not outlive it.
const mojom::URLResponseHead* SimpleURLLoader::ResponseInfo() const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return response_head_.get();
}

}  // namespace network
