#ifndef BASE_FEATURE_LIST_H_
#define BASE_FEATURE_LIST_H_

#include <string>
#include <string_view>

namespace base {

enum FeatureState {
  FEATURE_DISABLED_BY_DEFAULT,
  FEATURE_ENABLED_BY_DEFAULT,
};

// A named switchable behaviour of the engine. Define as a constant at
// namespace scope.
struct Feature {
  const char* name;
  FeatureState default_state;
};

// The process's feature states: each feature's default, unless the
// comma-separated lists given to Init name it.
class FeatureList {
 public:
  FeatureList() = delete;

  static bool IsEnabled(const Feature& feature);
  // Replaces the overrides. A name in both lists is disabled.
  static void Init(std::string_view enable_features,
                   std::string_view disable_features);
  // Back to every feature's default.
  static void ClearForTesting();
};

}  // namespace base

#endif  // BASE_FEATURE_LIST_H_
