/*
 * Performs one blocking HTTP or HTTPS transfer with libcurl, over sockets opened to loopback
 * addresses only. PerformTransfer() configures an easy handle, and curl_easy_perform() then calls
 * OnOpenSocket(), OnHeader(), OnBody() and OnProgress() on the same thread. These share a
 * TransferState on PerformTransfer()'s stack, which gathers the response and notes why a callback
 * stopped the transfer. NetErrorFor() reads those notes beside curl's code to choose the net
 * error.
 */
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/strings/string_number_conversions.h"
#include "net/base/net_errors.h"
#include "net/http/http_response_headers.h"
#include "services/network/public/cpp/network_transfer.h"

namespace network::internal {

namespace {

// libcurl's starting verify result (!X509_V_OK), still there when its own
// check of the host name fails, which comes before it reads OpenSSL's.
constexpr long kVerifyNameCheckFailed = 1;
// X509_V_ERR_HOSTNAME_MISMATCH, should OpenSSL itself check the name.
constexpr long kVerifyHostnameMismatch = 62;
// X509_V_ERR_CERT_HAS_EXPIRED and X509_V_ERR_CERT_NOT_YET_VALID.
constexpr long kVerifyCertExpired = 10;
constexpr long kVerifyCertNotYetValid = 9;

// The two flags exist because curl reports a callback's refusal with the same code as other write
// or connect failures.
struct TransferState {
  const URLLoadCancellation* cancellation = nullptr;
  size_t max_body_size = 0;
  int response_code = 0;
  net::HttpResponseHeaders::HeaderList headers;
  std::string body;
  bool body_too_large = false;
  bool refused_address = false;
};

// curl passes one header line per call, without a terminating null. Returning less than size *
// count would abort the transfer, so lines that do not parse are still reported as consumed.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim response's headers are dropped.
    state->headers.clear();
    // A status line without a readable code leaves 0, which PerformTransfer() takes as no
    // response.
    state->response_code = 0;
    size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      // In "HTTP/1.1 404 Not Found" the space is at 8, so the three characters from 9 give 404.
      std::string_view code = line.substr(space + 1, 3);
      int value = 0;
      if (base::StringToInt(code, &value))
        state->response_code = value;
    }
    return size * count;
  }
  std::pair<std::string, std::string> header;
  if (ParseHeaderLine(line, &header))
    state->headers.push_back(std::move(header));
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  size_t n = size * count;
  // Tested before appending, so the body never grows past the limit: with a limit of 1024 and 1000
  // bytes held, 24 more fit and 25 stop the transfer.
  if (state->body.size() + n > state->max_body_size) {
    state->body_too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  state->body.append(data, n);
  return n;
}

// A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which becomes ERR_ABORTED.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* state = static_cast<TransferState*>(user);
  return state->cancellation->IsCancelled() ? 1 : 0;
}

// Only loopback addresses are connected to, whatever the URL named.
curl_socket_t OnOpenSocket(void* user,
                           curlsocktype purpose,
                           curl_sockaddr* address) {
  auto* state = static_cast<TransferState*>(user);
  bool loopback = false;
  // Family and length are checked before the cast, so IPv6 addresses count as not loopback.
  if (address->family == AF_INET && address->addrlen >= sizeof(sockaddr_in)) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
    loopback = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (purpose != CURLSOCKTYPE_IPCXN || !loopback) {
    // curl sees just a failed connection; the flag lets NetErrorFor() report
    // ERR_ADDRESS_UNREACHABLE instead of ERR_CONNECTION_REFUSED.
    state->refused_address = true;
    return CURL_SOCKET_BAD;
  }
  return socket(address->family, address->socktype, address->protocol);
}

int NetErrorFor(CURLcode code, CURL* curl, const TransferState& state) {
  switch (code) {
    case CURLE_OK:
      return net::OK;
    case CURLE_WRITE_ERROR:
      return state.body_too_large ? net::ERR_INSUFFICIENT_RESOURCES
                                  : net::ERR_FAILED;
    case CURLE_ABORTED_BY_CALLBACK:
      return net::ERR_ABORTED;
    case CURLE_COULDNT_RESOLVE_HOST:
      return net::ERR_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return state.refused_address ? net::ERR_ADDRESS_UNREACHABLE
                                   : net::ERR_CONNECTION_REFUSED;
    case CURLE_OPERATION_TIMEDOUT:
      return net::ERR_TIMED_OUT;
    case CURLE_PEER_FAILED_VERIFICATION: {
      long result = 0;
      // One curl code covers the different certificate problems, so the verify result separates
      // name and date errors; the remaining ones count as an untrusted authority.
      curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &result);
      if (result == kVerifyNameCheckFailed || result == kVerifyHostnameMismatch)
        return net::ERR_CERT_COMMON_NAME_INVALID;
      if (result == kVerifyCertExpired || result == kVerifyCertNotYetValid)
        return net::ERR_CERT_DATE_INVALID;
      return net::ERR_CERT_AUTHORITY_INVALID;
    }
    case CURLE_SSL_CONNECT_ERROR:
      return net::ERR_SSL_PROTOCOL_ERROR;
    case CURLE_GOT_NOTHING:
      return net::ERR_EMPTY_RESPONSE;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return net::ERR_CONNECTION_RESET;
    case CURLE_PARTIAL_FILE:
      return net::ERR_CONTENT_LENGTH_MISMATCH;
    case CURLE_WEIRD_SERVER_REPLY:
      return net::ERR_INVALID_RESPONSE;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return net::ERR_UNKNOWN_URL_SCHEME;
    case CURLE_URL_MALFORMAT:
      return net::ERR_INVALID_URL;
    case CURLE_OUT_OF_MEMORY:
      return net::ERR_INSUFFICIENT_RESOURCES;
    default:
      return net::ERR_FAILED;
  }
}

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool Append(std::unique_ptr<curl_slist, SlistCleanup>* list,
            const std::string& item) {
  // Appending to a non-empty list returns the same head. Ownership is therefore released before
  // reset(), which would otherwise free the list it is about to keep. On null the old list is
  // untouched and still owned.
  curl_slist* grown = curl_slist_append(list->get(), item.c_str());
  if (!grown)
    return false;
  list->release();
  list->reset(grown);
  return true;
}

}  // namespace

URLLoadResult PerformTransfer(const URLLoadRequest& request,
                              const std::string& connect_address,
                              int connect_port,
                              const std::string& root_certificates_pem,
                              const URLLoadCancellation& cancellation) {
  static std::once_flag init_once;
  // Global setup has to precede the first handle, and transfers may start on several threads at
  // once.
  std::call_once(init_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  URLLoadResult result;
  std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
  if (!curl) {
    result.net_error = net::ERR_INSUFFICIENT_RESOURCES;
    return result;
  }
  CURL* c = curl.get();
  const GURL& url = request.request.url;
  const std::string& method = request.request.method;

  TransferState state;
  state.cancellation = &cancellation;
  state.max_body_size = request.max_body_size;

  std::unique_ptr<curl_slist, SlistCleanup> connect_to;
  std::unique_ptr<curl_slist, SlistCleanup> headers;
  bool ok =
      Append(&connect_to, std::string(url.host_piece()) + ":" +
                              base::NumberToString(url.EffectiveIntPort()) +
                              ":" + connect_address + ":" +
                              base::NumberToString(connect_port));
  for (const auto& [name, value] : RequestHeadersFor(request))
    ok = ok && Append(&headers, name + ": " + value);
  // No "Expect: 100-continue" round trip before an upload.
  ok = ok && Append(&headers, "Expect:");
  // Once an append fails, ok stays false and the later ones are skipped, so one check covers both
  // lists.
  if (!ok) {
    result.net_error = net::ERR_INSUFFICIENT_RESOURCES;
    return result;
  }

  // curl copies string options such as this one, but keeps plain pointers to the lists, the state
  // and the upload data. Those must stay alive until curl_easy_perform() returns.
  curl_easy_setopt(c, CURLOPT_URL, url.spec().c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl's timeouts from using signals, which do not suit a process with many threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // A redirect is handed back as an ordinary response.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // No proxy from the environment: the mapped address is the peer.
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_CONNECT_TO, connect_to.get());
  // Limits the connection phase to 30 seconds, not the whole transfer.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &state);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
  // Progress calls are off by default; without them OnProgress() would not run and a cancellation
  // would go unnoticed.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!root_certificates_pem.empty()) {
    curl_blob blob;
    blob.data = const_cast<char*>(root_certificates_pem.data());
    blob.len = root_certificates_pem.size();
    // The blob struct ends with this block, and the copy frees curl from depending on the caller's
    // string.
    blob.flags = CURL_BLOB_COPY;
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
  }
  if (request.has_upload) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // An explicit size lets the upload contain zero bytes, which would otherwise end it.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.upload_data.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.upload_data.data());
    if (method != "POST")
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "HEAD") {
    // Without this curl would wait for a body that a HEAD response does not carry.
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (method != "GET") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  CURLcode code = curl_easy_perform(c);
  result.net_error = NetErrorFor(code, c, state);
  // The head is kept even if the transfer failed after the headers, for example on a body that is
  // too large. A cancelled transfer gets none.
  if (state.response_code > 0 && !cancellation.IsCancelled()) {
    result.head = std::make_unique<mojom::URLResponseHead>();
    result.head->headers = base::MakeRefCounted<net::HttpResponseHeaders>(
        state.response_code, std::move(state.headers));
  }
  // A partial body is dropped on error.
  if (result.net_error == net::OK)
    result.body = std::move(state.body);
  return result;
}

}  // namespace network::internal
