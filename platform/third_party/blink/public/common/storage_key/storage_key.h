#ifndef THIRD_PARTY_BLINK_PUBLIC_COMMON_STORAGE_KEY_STORAGE_KEY_H_
#define THIRD_PARTY_BLINK_PUBLIC_COMMON_STORAGE_KEY_STORAGE_KEY_H_

#include "url/origin.h"

namespace blink {

// The key storage is kept under: an origin and the top-level origin it is
// embedded in (the same for first-party storage).
class StorageKey {
 public:
  StorageKey() = default;

  static StorageKey CreateFirstParty(const url::Origin& origin) {
    return StorageKey(origin, origin);
  }
  static StorageKey Create(const url::Origin& origin,
                           const url::Origin& top_level_origin) {
    return StorageKey(origin, top_level_origin);
  }

  const url::Origin& origin() const { return origin_; }
  const url::Origin& top_level_origin() const { return top_level_origin_; }
  bool IsThirdPartyContext() const { return origin_ != top_level_origin_; }

 private:
  StorageKey(const url::Origin& origin, const url::Origin& top_level_origin)
      : origin_(origin), top_level_origin_(top_level_origin) {}

  url::Origin origin_;
  url::Origin top_level_origin_;
};

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_PUBLIC_COMMON_STORAGE_KEY_STORAGE_KEY_H_
