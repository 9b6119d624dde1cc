/*
 * Hands out the build's API key from one string created on first use and never freed.
 */
#include "google_apis/google_api_keys.h"

#ifndef KESTREL_GOOGLE_API_KEY
#define KESTREL_GOOGLE_API_KEY ""
#endif

namespace google_apis {

const std::string& GetAPIKey() {
  static const std::string* const key = new std::string(KESTREL_GOOGLE_API_KEY);
  return *key;
}

}  // namespace google_apis
