#ifndef CONTENT_PUBLIC_TEST_SCOPED_CONTENT_FEATURES_H_
#define CONTENT_PUBLIC_TEST_SCOPED_CONTENT_FEATURES_H_

#include <string>

#include "base/feature_list.h"

namespace content {

// Turns features on or off (comma-separated names) for its lifetime; every
// feature is back at its default afterwards.
class ScopedContentFeatures {
 public:
  ScopedContentFeatures(const std::string& enable, const std::string& disable) {
    base::FeatureList::Init(enable, disable);
  }
  ScopedContentFeatures(const ScopedContentFeatures&) = delete;
  ScopedContentFeatures& operator=(const ScopedContentFeatures&) = delete;
  ~ScopedContentFeatures() { base::FeatureList::ClearForTesting(); }
};

}  // namespace content

#endif  // CONTENT_PUBLIC_TEST_SCOPED_CONTENT_FEATURES_H_
