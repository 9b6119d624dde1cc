#ifndef NET_BASE_LOAD_FLAGS_H_
#define NET_BASE_LOAD_FLAGS_H_

namespace net {

// The engine's load flags (a bit set) that this layer acts on.
enum {
  LOAD_NORMAL = 0,
  LOAD_VALIDATE_CACHE = 1 << 0,
  // Sends "Pragma: no-cache" and "Cache-Control: no-cache".
  LOAD_BYPASS_CACHE = 1 << 1,
  LOAD_SKIP_CACHE_VALIDATION = 1 << 2,
  LOAD_ONLY_FROM_CACHE = 1 << 3,
  // Nothing here caches, so this flag needs no action.
  LOAD_DISABLE_CACHE = 1 << 4,
};

}  // namespace net

#endif  // NET_BASE_LOAD_FLAGS_H_
