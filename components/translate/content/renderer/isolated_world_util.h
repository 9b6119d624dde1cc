#ifndef COMPONENTS_TRANSLATE_CONTENT_RENDERER_ISOLATED_WORLD_UTIL_H_
#define COMPONENTS_TRANSLATE_CONTENT_RENDERER_ISOLATED_WORLD_UTIL_H_

#include <cstdint>

namespace translate {

// The name the translate script's isolated world goes by.
inline constexpr char kTranslateIsolatedWorldName[] = "Translate";

// Sets up isolated world `world_id` for the translate script the first
// time it is asked: its security origin is ResolveTranslateSecurityOrigin()
// then, and later calls change nothing.
void EnsureIsolatedWorldInitialized(int32_t world_id);

}  // namespace translate

#endif  // COMPONENTS_TRANSLATE_CONTENT_RENDERER_ISOLATED_WORLD_UTIL_H_
