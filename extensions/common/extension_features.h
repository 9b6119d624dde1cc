#ifndef EXTENSIONS_COMMON_EXTENSION_FEATURES_H_
#define EXTENSIONS_COMMON_EXTENSION_FEATURES_H_

#include "base/feature_list.h"

namespace extensions_features {

// The remote-session API (kestrelRemoteSessionPrivate). Enabled by default;
// `--disable-features=KestrelRemoteSession` turns it off.
extern const base::Feature kKestrelRemoteSession;

}  // namespace extensions_features

#endif  // EXTENSIONS_COMMON_EXTENSION_FEATURES_H_
