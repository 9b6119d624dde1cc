#ifndef COMPONENTS_VERSION_INFO_VERSION_INFO_H_
#define COMPONENTS_VERSION_INFO_VERSION_INFO_H_

#include <string>

#include "base/version.h"

namespace version_info {

// The engine's version, "major.minor.build.patch".
std::string GetVersionNumber();
// Its first component, "132" for "132.0.6834.0".
std::string GetMajorVersionNumber();
// The same as four components; always valid.
const base::Version& GetVersion();

}  // namespace version_info

#endif  // COMPONENTS_VERSION_INFO_VERSION_INFO_H_
