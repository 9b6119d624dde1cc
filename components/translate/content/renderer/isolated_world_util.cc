/*
 * Gives an isolated world its security origin and name once, using Blink's own record of the world
 * to tell whether that has been done.
 */
#include "components/translate/content/renderer/isolated_world_util.h"

#include "components/translate/core/common/translate_util.h"
#include "third_party/blink/public/web/web_isolated_world_info.h"
#include "url/origin.h"

namespace translate {

void EnsureIsolatedWorldInitialized(int32_t world_id) {
  // Returning here keeps the first origin even if the switches have changed since.
  if (blink::GetIsolatedWorldInfo(world_id))
    return;
  blink::WebIsolatedWorldInfo info;
  // An invalid origin URL gives an opaque origin.
  info.security_origin = url::Origin::Create(ResolveTranslateSecurityOrigin());
  info.human_readable_name = kTranslateIsolatedWorldName;
  blink::SetIsolatedWorldInfo(world_id, info);
}

}  // namespace translate
