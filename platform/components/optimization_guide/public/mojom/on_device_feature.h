/*
 * Gives the on-device use cases their numeric values and offers two helpers for values that may
 * not be among them. The enum has a fixed underlying type, so any int32_t can be cast to it and
 * then tested.
 */
#ifndef COMPONENTS_OPTIMIZATION_GUIDE_PUBLIC_MOJOM_ON_DEVICE_FEATURE_H_
#define COMPONENTS_OPTIMIZATION_GUIDE_PUBLIC_MOJOM_ON_DEVICE_FEATURE_H_

#include <cstdint>
#include <string_view>

namespace optimization_guide::mojom {

// The on-device use cases, with the engine's values (only those used
// here).
enum class OnDeviceFeature : int32_t {
  kCompose = 0,
  kTest = 1,
  kPromptApi = 2,
  kSummarize = 4,
  kWritingAssistanceApi = 8,
  kProofreaderApi = 10,
};

// Lists the values because they have gaps: 3, 5 to 7 and 9 are unused, so a range check from 0 to
// 10 would accept them. A new enumerator must be added here and in ToString.
inline bool IsKnownEnumValue(OnDeviceFeature feature) {
  switch (feature) {
    case OnDeviceFeature::kCompose:
    case OnDeviceFeature::kTest:
    case OnDeviceFeature::kPromptApi:
    case OnDeviceFeature::kSummarize:
    case OnDeviceFeature::kWritingAssistanceApi:
    case OnDeviceFeature::kProofreaderApi:
      return true;
  }
  return false;
}

// The use case's name in logs; "Unknown" for other values.
inline std::string_view ToString(OnDeviceFeature feature) {
  switch (feature) {
    case OnDeviceFeature::kCompose:
      return "Compose";
    case OnDeviceFeature::kTest:
      return "Test";
    case OnDeviceFeature::kPromptApi:
      return "PromptApi";
    case OnDeviceFeature::kSummarize:
      return "Summarize";
    case OnDeviceFeature::kWritingAssistanceApi:
      return "WritingAssistanceApi";
    case OnDeviceFeature::kProofreaderApi:
      return "ProofreaderApi";
  }
  return "Unknown";
}

}  // namespace optimization_guide::mojom

#endif  // COMPONENTS_OPTIMIZATION_GUIDE_PUBLIC_MOJOM_ON_DEVICE_FEATURE_H_
