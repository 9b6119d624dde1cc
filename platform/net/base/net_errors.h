#ifndef NET_BASE_NET_ERRORS_H_
#define NET_BASE_NET_ERRORS_H_

#include <string>

namespace net {

// The engine's network error codes that this layer produces. OK is 0, every
// error is negative.
enum Error {
  OK = 0,
  ERR_IO_PENDING = -1,
  ERR_FAILED = -2,
  ERR_ABORTED = -3,
  ERR_INVALID_ARGUMENT = -4,
  ERR_TIMED_OUT = -7,
  ERR_INSUFFICIENT_RESOURCES = -12,
  ERR_ACCESS_DENIED = -10,
  ERR_CONNECTION_CLOSED = -100,
  ERR_CONNECTION_RESET = -101,
  ERR_CONNECTION_REFUSED = -102,
  ERR_CONNECTION_FAILED = -104,
  ERR_NAME_NOT_RESOLVED = -105,
  ERR_ADDRESS_UNREACHABLE = -109,
  ERR_SSL_PROTOCOL_ERROR = -107,
  ERR_CONNECTION_TIMED_OUT = -118,
  ERR_CERT_COMMON_NAME_INVALID = -200,
  ERR_CERT_DATE_INVALID = -201,
  ERR_CERT_AUTHORITY_INVALID = -202,
  ERR_CERT_INVALID = -207,
  ERR_INVALID_URL = -300,
  ERR_UNKNOWN_URL_SCHEME = -302,
  ERR_INVALID_RESPONSE = -320,
  ERR_EMPTY_RESPONSE = -324,
  ERR_CONTENT_LENGTH_MISMATCH = -354,
  ERR_HTTP_RESPONSE_CODE_FAILURE = -379,
};

// "net::ERR_NAME_NOT_RESOLVED" and the like; "net::<code>" for a code this
// table does not name.
std::string ErrorToString(int error);

}  // namespace net

#endif  // NET_BASE_NET_ERRORS_H_
