#ifndef EXTENSIONS_COMMON_FEATURES_FEATURE_SESSION_TYPE_H_
#define EXTENSIONS_COMMON_FEATURES_FEATURE_SESSION_TYPE_H_

#include "extensions/common/mojom/feature_session_type.h"

namespace extensions {

// The session type features are evaluated for: a regular user session on
// the desktop.
mojom::FeatureSessionType GetCurrentFeatureSessionType();

// Sets the session type for the life of the object, on the test's thread.
class ScopedCurrentFeatureSessionType {
 public:
  explicit ScopedCurrentFeatureSessionType(mojom::FeatureSessionType type);
  ScopedCurrentFeatureSessionType(const ScopedCurrentFeatureSessionType&) =
      delete;
  ScopedCurrentFeatureSessionType& operator=(
      const ScopedCurrentFeatureSessionType&) = delete;
  ~ScopedCurrentFeatureSessionType();

 private:
  mojom::FeatureSessionType original_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_FEATURES_FEATURE_SESSION_TYPE_H_
