#ifndef COMPONENTS_TRANSLATE_CORE_COMMON_TRANSLATE_UTIL_H_
#define COMPONENTS_TRANSLATE_CORE_COMMON_TRANSLATE_UTIL_H_

#include "url/gurl.h"

namespace translate {

// The security origin of the translate script's isolated world: the
// product's translate service, unless the process's command line has
// "translate-security-origin", whose value (even an empty one) is taken
// instead. The result may be invalid.
GURL ResolveTranslateSecurityOrigin();

}  // namespace translate

#endif  // COMPONENTS_TRANSLATE_CORE_COMMON_TRANSLATE_UTIL_H_
