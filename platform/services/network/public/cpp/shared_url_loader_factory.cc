#include "services/network/public/cpp/shared_url_loader_factory.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/sequenced_task_runner.h"
#include "base/task/thread_pool.h"
#include "net/base/host_mapping_rules.h"
#include "net/base/load_flags.h"
#include "services/network/public/cpp/network_transfer.h"

namespace network {

// Declaring the moves leaves the struct without copies, so an upload body is handed along from
// loader to factory to pool task.
URLLoadRequest::URLLoadRequest() = default;
URLLoadRequest::URLLoadRequest(URLLoadRequest&&) = default;
URLLoadRequest& URLLoadRequest::operator=(URLLoadRequest&&) = default;
URLLoadRequest::~URLLoadRequest() = default;

// A default result already reads as a failure (ERR_FAILED, null head), so success has to be set
// explicitly.
URLLoadResult::URLLoadResult() = default;
URLLoadResult::URLLoadResult(URLLoadResult&&) = default;
URLLoadResult& URLLoadResult::operator=(URLLoadResult&&) = default;
URLLoadResult::~URLLoadResult() = default;

namespace internal {

std::vector<std::pair<std::string, std::string>> RequestHeadersFor(
    const URLLoadRequest& request) {
  std::vector<std::pair<std::string, std::string>> headers;
  if (request.has_upload)
    headers.emplace_back("Content-Type", request.upload_content_type);
  // Tested first, so a request with both flags gets no-cache and not max-age=0.
  if (request.request.load_flags & net::LOAD_BYPASS_CACHE) {
    headers.emplace_back("Pragma", "no-cache");
    headers.emplace_back("Cache-Control", "no-cache");
  } else if (request.request.load_flags & net::LOAD_VALIDATE_CACHE) {
    headers.emplace_back("Cache-Control", "max-age=0");
  }
  return headers;
}

bool ParseHeaderLine(std::string_view line,
                     std::pair<std::string, std::string>* header) {
  // The line end must go first: the trim of the value below strips only spaces and tabs and would
  // stop at a '\n'.
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.remove_suffix(1);
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0)
    return false;
  std::string_view name = line.substr(0, colon);
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
    value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
    value.remove_suffix(1);
  header->first = std::string(name);
  header->second = std::string(value);
  return true;
}

int ResolveLoopbackEndpoint(const GURL& url,
                            const net::HostMappingRules& rules,
                            std::string* address,
                            int* port) {
  std::string_view host = url.host_piece();
  *port = url.EffectiveIntPort();
  unsigned char bytes[4];
  if (std::optional<net::HostMappingRules::Endpoint> mapped = rules.Map(host)) {
    *address = mapped->address;
    // Port 0 means the rule names none, and the URL's port stands.
    if (mapped->port)
      *port = mapped->port;
  } else if (net::ParseIPv4Literal(host, bytes)) {
    *address = std::string(host);
  } else if (!host.empty() && host.front() == '[') {
    // A bracketed host is an IPv6 literal: already an address, so it is unreachable rather than
    // unresolved.
    return net::ERR_ADDRESS_UNREACHABLE;
  } else {
    return net::ERR_NAME_NOT_RESOLVED;
  }
  if (!net::ParseIPv4Literal(*address, bytes) || bytes[0] != 127)
    return net::ERR_ADDRESS_UNREACHABLE;
  return net::OK;
}

}  // namespace internal

namespace {

URLLoadResult ErrorResult(int net_error) {
  URLLoadResult result;
  result.net_error = net_error;
  return result;
}

// Runs on a pool thread and blocks until the transfer ends. The validity check comes first because
// the later steps read the scheme, host and port out of the URL.
URLLoadResult Load(const URLLoadRequest& request,
                   const net::HostMappingRules& rules,
                   const std::string& root_certificates_pem,
                   const URLLoadCancellation& cancellation) {
  const GURL& url = request.request.url;
  if (!url.is_valid())
    return ErrorResult(net::ERR_INVALID_URL);
  if (!url.SchemeIsHTTPOrHTTPS())
    return ErrorResult(net::ERR_UNKNOWN_URL_SCHEME);
  std::string address;
  int port = 0;
  int net_error =
      internal::ResolveLoopbackEndpoint(url, rules, &address, &port);
  if (net_error != net::OK)
    return ErrorResult(net_error);
  return internal::PerformTransfer(request, address, port,
                                   root_certificates_pem, cancellation);
}

// Both fields are const, so StartLoad calls on different sequences need no lock. The pool task
// does not hold the factory, which may therefore go away during a load.
class NetworkURLLoaderFactory : public SharedURLLoaderFactory {
 public:
  NetworkURLLoaderFactory(net::HostMappingRules rules, std::string roots)
      : rules_(std::move(rules)), roots_(std::move(roots)) {}

  void StartLoad(URLLoadRequest request,
                 scoped_refptr<URLLoadCancellation> cancellation,
                 LoadCallback done) override {
    // The task owns copies of what it reads; the reply runs on this
    // sequence and its owner drops it once the loader is gone.
    if (!base::ThreadPoolInstance::Get()) {
      // Nowhere to run the transfer: the load fails, still asynchronously.
      base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
          FROM_HERE,
          base::BindOnce(std::move(done), ErrorResult(net::ERR_FAILED)));
      return;
    }
    base::ThreadPool::PostTaskAndReplyWithResult(
        FROM_HERE, {base::MayBlock()},
        base::BindOnce(
            [](URLLoadRequest request, net::HostMappingRules rules,
               std::string roots,
               scoped_refptr<URLLoadCancellation> cancellation) {
              // The load may have been cancelled while it waited in the queue; stopping here saves
              // opening a connection.
              if (cancellation->IsCancelled())
                return ErrorResult(net::ERR_ABORTED);
              return Load(request, rules, roots, *cancellation);
            },
            std::move(request), rules_, roots_, cancellation),
        std::move(done));
  }

 private:
  ~NetworkURLLoaderFactory() override = default;

  const net::HostMappingRules rules_;
  const std::string roots_;
};

}  // namespace

// The rules are parsed once here, and each load copies the parsed form.
scoped_refptr<SharedURLLoaderFactory> CreateNetworkURLLoaderFactory(
    NetworkOptions options) {
  net::HostMappingRules rules;
  // Malformed rules map nothing, so every name then fails to resolve.
  rules.SetRulesFromString(options.host_resolver_rules);
  return base::MakeRefCounted<NetworkURLLoaderFactory>(
      std::move(rules), std::move(options.root_certificates_pem));
}

}  // namespace network
