#ifndef SERVICES_NETWORK_PUBLIC_CPP_NETWORK_TRANSFER_H_
#define SERVICES_NETWORK_PUBLIC_CPP_NETWORK_TRANSFER_H_

#include <string>

#include "net/base/host_mapping_rules.h"
#include "url/gurl.h"

#include "services/network/public/cpp/shared_url_loader_factory.h"

namespace network::internal {

// The address and port `url` is connected to: the endpoint `rules` map its
// host to, else its host as a literal IPv4 address, else none; only
// addresses in 127.0.0.0/8 are allowed. net::OK, or the error of the
// request (ERR_NAME_NOT_RESOLVED, ERR_ADDRESS_UNREACHABLE).
int ResolveLoopbackEndpoint(const GURL& url,
                            const net::HostMappingRules& rules,
                            std::string* address,
                            int* port);

// One blocking HTTP transfer of `request` to `connect_address` (dotted IPv4
// in 127.0.0.0/8) and `connect_port`. The URL's host stays the request's
// Host and, with libcurl, the name TLS checks. Returns early with
// ERR_ABORTED once `cancellation` is set. Implemented over libcurl
// (network_transfer_posix.cc) and WinHTTP (network_transfer_win.cc).
URLLoadResult PerformTransfer(const URLLoadRequest& request,
                              const std::string& connect_address,
                              int connect_port,
                              const std::string& root_certificates_pem,
                              const URLLoadCancellation& cancellation);

// The request headers the load flags and the upload call for, in order.
std::vector<std::pair<std::string, std::string>> RequestHeadersFor(
    const URLLoadRequest& request);

// Parses one header line of a response ("Name: value", CR LF removed or
// not); false for a line that is neither a header nor empty.
bool ParseHeaderLine(std::string_view line,
                     std::pair<std::string, std::string>* header);

}  // namespace network::internal

#endif  // SERVICES_NETWORK_PUBLIC_CPP_NETWORK_TRANSFER_H_
