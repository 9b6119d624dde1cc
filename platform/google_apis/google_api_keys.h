#ifndef GOOGLE_APIS_GOOGLE_API_KEYS_H_
#define GOOGLE_APIS_GOOGLE_API_KEYS_H_

#include <string>

namespace google_apis {

// The engine's web-service API key, a secret: the build's configured value
// (CMake cache variable KESTREL_GOOGLE_API_KEY), empty when none was set.
// Never log it.
const std::string& GetAPIKey();

}  // namespace google_apis

#endif  // GOOGLE_APIS_GOOGLE_API_KEYS_H_
