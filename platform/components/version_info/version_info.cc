/*
 * Serves the engine version as text, major number and parsed form, all from one build setting.
 */
#include "components/version_info/version_info.h"

#include "base/check.h"

namespace version_info {

std::string GetVersionNumber() {
  return KESTREL_ENGINE_VERSION;
}

std::string GetMajorVersionNumber() {
  const std::string version = GetVersionNumber();
  return version.substr(0, version.find('.'));
}

const base::Version& GetVersion() {
  // The build checks the setting's form.
  static const base::Version* version = [] {
    // Parsed on the first call and never deleted, so the returned reference stays valid until
    // exit.
    auto* parsed = new base::Version(KESTREL_ENGINE_VERSION);
    CHECK(parsed->IsValid() && parsed->components().size() == 4);
    return parsed;
  }();
  return *version;
}

}  // namespace version_info
