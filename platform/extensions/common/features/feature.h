#ifndef EXTENSIONS_COMMON_FEATURES_FEATURE_H_
#define EXTENSIONS_COMMON_FEATURES_FEATURE_H_

#include <string>
#include <string_view>
#include <utility>

#include "base/containers/span.h"
#include "extensions/common/hashed_extension_id.h"
#include "extensions/common/manifest.h"
#include "extensions/common/mojom/context_type.h"
#include "extensions/common/mojom/feature_session_type.h"
#include "extensions/common/mojom/manifest_location.h"

namespace extensions {

class Extension;

// A feature of the extension system (an API, a manifest key, a permission)
// and the test whether an extension, a context and a platform may use it.
class Feature {
 public:
  // The values are the engine's.
  enum Platform {
    UNSPECIFIED_PLATFORM = 0,
    DIDIVEOS_PLATFORM = 1,
    LINUX_PLATFORM = 2,
    MACOSX_PLATFORM = 3,
    WIN_PLATFORM = 4,
  };

  // The install locations a feature may ask for.
  enum Location {
    COMPONENT_LOCATION = 0,
    EXTERNAL_COMPONENT_LOCATION = 1,
    POLICY_LOCATION = 2,
    UNPACKED_LOCATION = 3,
  };

  enum AvailabilityResult {
    IS_AVAILABLE,
    NOT_FOUND_IN_ALLOWLIST,
    FOUND_IN_BLOCKLIST,
    INVALID_TYPE,
    INVALID_CONTEXT,
    INVALID_LOCATION,
    INVALID_PLATFORM,
    INVALID_MIN_MANIFEST_VERSION,
    INVALID_MAX_MANIFEST_VERSION,
    INVALID_SESSION_TYPE,
    NOT_PRESENT,
    UNSUPPORTED_CHANNEL,
    FEATURE_FLAG_DISABLED,
  };

  // The result of an availability test and, when it failed, the message
  // that tells the extension why.
  class Availability {
   public:
    Availability(AvailabilityResult result, std::string message)
        : result_(result), message_(std::move(message)) {}

    AvailabilityResult result() const { return result_; }
    bool is_available() const { return result_ == IS_AVAILABLE; }
    const std::string& message() const { return message_; }

   private:
    AvailabilityResult result_;
    std::string message_;
  };

  Feature() = default;
  Feature(const Feature&) = delete;
  Feature& operator=(const Feature&) = delete;
  virtual ~Feature();

  // The platform this build runs on (the engine's DidiveOS is never one
  // here; tests name it explicitly).
  static Platform GetCurrentPlatform();

  // The names messages give the engine's values.
  static std::string_view GetDisplayName(Manifest::Type type);
  static std::string_view GetDisplayName(mojom::ContextType context);
  static std::string_view GetDisplayName(mojom::FeatureSessionType type);

  const std::string& name() const { return name_; }
  void set_name(std::string_view name) { name_ = name; }

  // The platform, channel, session type and feature flag tests.
  virtual Availability IsAvailableToEnvironment(Platform platform) const = 0;

  // The environment tests, then the tests on the extension's manifest.
  virtual Availability IsAvailableToManifest(const HashedExtensionId& hashed_id,
                                             Manifest::Type type,
                                             mojom::ManifestLocation location,
                                             int manifest_version,
                                             Platform platform) const = 0;

  // IsAvailableToManifest() with the extension's values.
  Availability IsAvailableToExtension(const Extension* extension,
                                      Platform platform) const;

  // The environment, then the manifest of `extension` (when there is one),
  // then the context. `extension` is null for a context of no extension.
  virtual Availability IsAvailableToContext(const Extension* extension,
                                            mojom::ContextType context,
                                            Platform platform) const = 0;

  // The features this one depends on: "permission:" or "manifest:" and a
  // name.
  virtual base::span<const char* const> dependencies() const = 0;

 private:
  std::string name_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_FEATURES_FEATURE_H_
