#ifndef CONTENT_PUBLIC_COMMON_URL_CONSTANTS_H_
#define CONTENT_PUBLIC_COMMON_URL_CONSTANTS_H_

namespace content {

inline constexpr char kDidiveUIScheme[] = "didive";
inline constexpr char kDidiveExtensionScheme[] = "didive-extension";
inline constexpr char kDidiveErrorScheme[] = "didive-error";
inline constexpr char kGuestScheme[] = "didive-guest";

// The site of every error page.
inline constexpr char kUnreachableWebDataURL[] =
    "didive-error://chromewebdata/";
// The site of every default site instance.
inline constexpr char kDefaultSiteInstanceURL[] = "http://unisolated.invalid/";

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_URL_CONSTANTS_H_
