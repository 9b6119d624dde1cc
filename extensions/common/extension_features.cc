/*
 * Defines the extension system's feature; its string is the name the command-line switches use.
 */
#include "extensions/common/extension_features.h"

namespace extensions_features {

const base::Feature kKestrelRemoteSession{"KestrelRemoteSession",
                                          base::FEATURE_ENABLED_BY_DEFAULT};

}  // namespace extensions_features
