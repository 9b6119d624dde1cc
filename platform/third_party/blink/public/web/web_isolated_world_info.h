#ifndef THIRD_PARTY_BLINK_PUBLIC_WEB_WEB_ISOLATED_WORLD_INFO_H_
#define THIRD_PARTY_BLINK_PUBLIC_WEB_WEB_ISOLATED_WORLD_INFO_H_

#include <cstdint>
#include <optional>
#include <string>

#include "url/origin.h"

namespace blink {

// What a script's isolated world runs as.
struct WebIsolatedWorldInfo {
  url::Origin security_origin;
  std::string human_readable_name;
};

// Sets (or replaces) the info of isolated world `world_id`, for the
// renderer process.
void SetIsolatedWorldInfo(int32_t world_id, const WebIsolatedWorldInfo& info);

// The info last set for `world_id`; nullopt when none was.
std::optional<WebIsolatedWorldInfo> GetIsolatedWorldInfo(int32_t world_id);

// Forgets every world's info.
void ClearIsolatedWorldInfoForTesting();

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_PUBLIC_WEB_WEB_ISOLATED_WORLD_INFO_H_
