#ifndef EXTENSIONS_COMMON_MOJOM_FEATURE_SESSION_TYPE_H_
#define EXTENSIONS_COMMON_MOJOM_FEATURE_SESSION_TYPE_H_

namespace extensions::mojom {

// The kind of user session a feature runs in. The values are the engine's.
enum class FeatureSessionType {
  kInitial = 0,  // Before a user has signed in.
  kUnknown = 1,
  kRegular = 2,
  kKiosk = 3,
  kAutolaunchedKiosk = 4,  // A kiosk session started without the user.
};

}  // namespace extensions::mojom

#endif  // EXTENSIONS_COMMON_MOJOM_FEATURE_SESSION_TYPE_H_
