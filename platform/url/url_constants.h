/*
 * Scheme names in lower case, the form to which ParseUrl() brings a scheme before it is compared
 * with them, and two negative port values that cannot clash with a real port number.
 */
#ifndef URL_URL_CONSTANTS_H_
#define URL_URL_CONSTANTS_H_

namespace url {

inline constexpr char kAboutScheme[] = "about";
inline constexpr char kBlobScheme[] = "blob";
inline constexpr char kDataScheme[] = "data";
inline constexpr char kFileScheme[] = "file";
inline constexpr char kFtpScheme[] = "ftp";
inline constexpr char kHttpScheme[] = "http";
inline constexpr char kHttpsScheme[] = "https";
inline constexpr char kJavaScriptScheme[] = "javascript";
inline constexpr char kWsScheme[] = "ws";
inline constexpr char kWssScheme[] = "wss";

// What GURL::IntPort() gives when the URL names no port.
enum SpecialPort { PORT_UNSPECIFIED = -1, PORT_INVALID = -2 };

}  // namespace url

#endif  // URL_URL_CONSTANTS_H_
