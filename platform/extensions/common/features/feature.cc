/*
 * Holds the parts of Feature that are the same for every kind of feature. The platform is fixed at
 * compile time, the display names map enum values to message text, and the extension test unpacks
 * an Extension into the arguments of the virtual manifest test.
 */
#include "extensions/common/features/feature.h"

#include "extensions/common/extension.h"

namespace extensions {

Feature::~Feature() = default;

// static
Feature::Platform Feature::GetCurrentPlatform() {
#if defined(_WIN32)
  return WIN_PLATFORM;
#elif defined(__APPLE__)
  return MACOSX_PLATFORM;
#elif defined(__linux__)
  return LINUX_PLATFORM;
#else
  // Other targets still compile and get a value that names no platform.
  return UNSPECIFIED_PLATFORM;
#endif
}

// static
std::string_view Feature::GetDisplayName(Manifest::Type type) {
  // With no default label, a compiler that checks enum switches can warn when a new type has no
  // name here. The two overloads below follow the same pattern.
  switch (type) {
    case Manifest::TYPE_UNKNOWN:
      return "unknown";
    case Manifest::TYPE_EXTENSION:
      return "extension";
    case Manifest::TYPE_THEME:
      return "theme";
    case Manifest::TYPE_USER_SCRIPT:
      return "user script";
    case Manifest::TYPE_HOSTED_APP:
      return "hosted app";
    case Manifest::TYPE_LEGACY_PACKAGED_APP:
      return "legacy packaged app";
    case Manifest::TYPE_PLATFORM_APP:
      return "packaged app";
  }
  // Reached for a value outside the enumerators, such as a bad cast; it reads the same as
  // TYPE_UNKNOWN.
  return "unknown";
}

// static
std::string_view Feature::GetDisplayName(mojom::ContextType context) {
  switch (context) {
    case mojom::ContextType::kPrivilegedExtension:
      return "privileged page";
    case mojom::ContextType::kUnprivilegedExtension:
      return "extension iframe";
    case mojom::ContextType::kContentScript:
      return "content script";
    case mojom::ContextType::kWebPage:
      return "web page";
    case mojom::ContextType::kPrivilegedWebPage:
      // The same text as for TYPE_HOSTED_APP, and "user script" is shared in the same way, so a
      // display name cannot be mapped back to one enum value.
      return "hosted app";
    case mojom::ContextType::kWebUi:
      return "webui";
    case mojom::ContextType::kUntrustedWebUi:
      return "webui untrusted";
    case mojom::ContextType::kOffscreenExtension:
      return "offscreen document";
    case mojom::ContextType::kUserScript:
      return "user script";
  }
  return "unknown";
}

// static
std::string_view Feature::GetDisplayName(mojom::FeatureSessionType type) {
  switch (type) {
    case mojom::FeatureSessionType::kInitial:
      return "user-less";
    case mojom::FeatureSessionType::kUnknown:
      return "unknown";
    case mojom::FeatureSessionType::kRegular:
      return "regular";
    case mojom::FeatureSessionType::kKiosk:
      return "kiosk";
    case mojom::FeatureSessionType::kAutolaunchedKiosk:
      return "auto-launched kiosk";
  }
  return "unknown";
}

Feature::Availability Feature::IsAvailableToExtension(
    const Extension* extension,
    Platform platform) const {
  // `extension` must not be null here, unlike in IsAvailableToContext(). The call is virtual, so a
  // ComplexFeature tries its alternatives in turn.
  return IsAvailableToManifest(extension->hashed_id(), extension->GetType(),
                               extension->location(),
                               extension->manifest_version(), platform);
}

}  // namespace extensions
