/*
 * Performs one blocking HTTP or HTTPS transfer with WinHTTP. PerformTransfer() opens a session, a
 * connection and a request in turn, adds the headers, sends the request with its upload, waits for
 * the response and reads the body in chunks. NetErrorFor() translates Windows error codes into net
 * errors on the way. Cancellation is looked at between blocking calls, so a call already under way
 * finishes first.
 */
#include <windows.h>
#include <winhttp.h>

#include <string>
#include <utility>
#include <vector>

#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "net/base/net_errors.h"
#include "net/http/http_response_headers.h"
#include "services/network/public/cpp/network_transfer.h"

namespace network::internal {

namespace {

// Owns one WinHTTP handle and accepts null for a failed open. Locals are destroyed in reverse
// order, so the request closes before its connection, and that before the session.
class ScopedInternet {
 public:
  explicit ScopedInternet(HINTERNET handle) : handle_(handle) {}
  ScopedInternet(const ScopedInternet&) = delete;
  ScopedInternet& operator=(const ScopedInternet&) = delete;
  ~ScopedInternet() {
    if (handle_)
      WinHttpCloseHandle(handle_);
  }
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

int NetErrorFor(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return net::OK;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return net::ERR_INSUFFICIENT_RESOURCES;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return net::ERR_CONNECTION_REFUSED;
    case ERROR_WINHTTP_TIMEOUT:
      return net::ERR_TIMED_OUT;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return net::ERR_NAME_NOT_RESOLVED;
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return net::ERR_CONNECTION_RESET;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return net::ERR_INVALID_RESPONSE;
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      return net::ERR_CERT_COMMON_NAME_INVALID;
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      return net::ERR_CERT_DATE_INVALID;
    case ERROR_WINHTTP_SECURE_INVALID_CA:
      return net::ERR_CERT_AUTHORITY_INVALID;
    // These two give no closer reason, so they map to the general certificate error.
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_FAILURE:
      return net::ERR_CERT_INVALID;
    // What an untrusted certificate gives under Wine, and a failed
    // handshake everywhere.
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return net::ERR_SSL_PROTOCOL_ERROR;
    case ERROR_WINHTTP_INVALID_URL:
      return net::ERR_INVALID_URL;
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return net::ERR_UNKNOWN_URL_SCHEME;
    default:
      return net::ERR_FAILED;
  }
}

URLLoadResult Failure(int net_error) {
  URLLoadResult result;
  result.net_error = net_error;
  return result;
}

URLLoadResult LastErrorResult() {
  // Has to run straight after the failed call, as a later Windows call may overwrite the thread's
  // last error.
  return Failure(NetErrorFor(GetLastError()));
}

// The response's header lines after the status line.
net::HttpResponseHeaders::HeaderList ReadHeaders(HINTERNET request) {
  net::HttpResponseHeaders::HeaderList headers;
  DWORD size = 0;
  // Called without a buffer to learn the size; failing with ERROR_INSUFFICIENT_BUFFER is the
  // expected result.
  WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF,
                      WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                      &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
    return headers;
  // The size is in bytes while the string counts wide characters of two bytes: 200 bytes give 100
  // characters, plus one spare.
  std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF,
                           WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    // Unreadable headers yield an empty list, not a failed transfer.
    return headers;
  }
  // The second call sets size to the bytes written without the terminator, so this trims the spare
  // characters.
  raw.resize(size / sizeof(wchar_t));
  std::string text = base::WideToUTF8(raw);
  std::string_view rest(text);
  bool first = true;
  while (!rest.empty()) {
    // Lines are split at LF, and the CR left at the end is accepted by ParseHeaderLine(). A last
    // line without LF is taken whole.
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view()
                                         : rest.substr(end + 1);
    // The first line is the status line; PerformTransfer() queries the status code separately.
    if (first) {
      first = false;
      continue;
    }
    std::pair<std::string, std::string> header;
    if (ParseHeaderLine(line, &header))
      headers.push_back(std::move(header));
  }
  return headers;
}

}  // namespace

URLLoadResult PerformTransfer(const URLLoadRequest& request,
                              const std::string& connect_address,
                              int connect_port,
                              const std::string& root_certificates_pem,
                              const URLLoadCancellation& cancellation) {
  const GURL& url = request.request.url;
  // Zero flags select synchronous mode, which the sequence of calls below relies on. No proxy is
  // used, so the mapped address is the peer.
  ScopedInternet session(WinHttpOpen(L"Kestrel", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                     WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session)
    return LastErrorResult();
  // WinHTTP connects to the mapped address; the request keeps the URL's
  // host in its Host header.
  ScopedInternet connection(
      WinHttpConnect(session.get(), base::UTF8ToWide(connect_address).c_str(),
                     static_cast<INTERNET_PORT>(connect_port), 0));
  if (!connection)
    return LastErrorResult();
  // The fragment is left out, as it is not sent to servers: "/a?b#c" becomes "/a?b".
  std::string target(url.path_piece());
  if (url.has_query())
    target.append("?").append(url.query_piece());
  ScopedInternet http_request(WinHttpOpenRequest(
      connection.get(), base::UTF8ToWide(request.request.method).c_str(),
      base::UTF8ToWide(target).c_str(), nullptr, WINHTTP_NO_REFERER,
      WINHTTP_DEFAULT_ACCEPT_TYPES,
      url.SchemeIs("https") ? WINHTTP_FLAG_SECURE : 0));
  if (!http_request)
    return LastErrorResult();
  // Redirects and authentication challenges come back as plain responses, and WinHTTP neither
  // stores nor adds cookies by itself.
  DWORD disabled = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS |
                   WINHTTP_DISABLE_AUTHENTICATION;
  if (!WinHttpSetOption(http_request.get(), WINHTTP_OPTION_DISABLE_FEATURE,
                        &disabled, sizeof(disabled))) {
    return LastErrorResult();
  }

  std::string host(url.host_piece());
  if (url.has_port())
    host.append(":").append(url.port_piece());
  std::string header_text = "Host: " + host + "\r\n";
  for (const auto& [name, value] : RequestHeadersFor(request))
    header_text += name + ": " + value + "\r\n";
  std::wstring wide_headers = base::UTF8ToWide(header_text);
  // Both flags together replace a header that exists and add one that does not. Otherwise the Host
  // header would name the connect address.
  if (!WinHttpAddRequestHeaders(
          http_request.get(), wide_headers.c_str(),
          static_cast<DWORD>(wide_headers.size()),
          WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
    return LastErrorResult();
  }

  const DWORD upload_size = static_cast<DWORD>(request.upload_data.size());
  // The size is passed twice, as the length of this buffer and as the total, because the whole
  // upload goes out in this one call.
  if (!WinHttpSendRequest(http_request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          upload_size
                              ? const_cast<char*>(request.upload_data.data())
                              : WINHTTP_NO_REQUEST_DATA,
                          upload_size, upload_size, 0) ||
      !WinHttpReceiveResponse(http_request.get(), nullptr)) {
    return LastErrorResult();
  }
  if (cancellation.IsCancelled())
    return Failure(net::ERR_ABORTED);

  // The number flag makes WinHTTP write the code as a DWORD instead of text.
  DWORD status = 0;
  DWORD status_size = sizeof(status);
  if (!WinHttpQueryHeaders(
          http_request.get(),
          WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
          WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size,
          WINHTTP_NO_HEADER_INDEX)) {
    return Failure(net::ERR_INVALID_RESPONSE);
  }
  // From here on the result holds the head, so a failure while reading the body returns the status
  // and headers along with the error.
  URLLoadResult result;
  result.head = std::make_unique<mojom::URLResponseHead>();
  result.head->headers = base::MakeRefCounted<net::HttpResponseHeaders>(
      static_cast<int>(status), ReadHeaders(http_request.get()));

  std::string body;
  std::vector<char> buffer(64 * 1024);
  while (true) {
    if (cancellation.IsCancelled()) {
      result.net_error = net::ERR_ABORTED;
      return result;
    }
    DWORD read = 0;
    if (!WinHttpReadData(http_request.get(), buffer.data(),
                         static_cast<DWORD>(buffer.size()), &read)) {
      result.net_error = NetErrorFor(GetLastError());
      return result;
    }
    // A successful read of zero bytes marks the end of the body.
    if (read == 0)
      break;
    // Checked before appending, so a body of exactly max_body_size bytes is accepted and one byte
    // more fails.
    if (body.size() + read > request.max_body_size) {
      result.net_error = net::ERR_INSUFFICIENT_RESOURCES;
      return result;
    }
    body.append(buffer.data(), read);
  }
  // The body enters the result only on this path; the error returns above leave it empty.
  result.net_error = net::OK;
  result.body = std::move(body);
  return result;
}

}  // namespace network::internal
