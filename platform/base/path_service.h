#ifndef BASE_PATH_SERVICE_H_
#define BASE_PATH_SERVICE_H_

#include "base/base_paths.h"
#include "base/files/file_path.h"

namespace base {

// Looks up well-known paths by key (see base_paths.h). Every lookup asks the
// system afresh; nothing is cached. A key is answered by its override when
// it has one, then by the base keys here, then by the registered providers,
// the most recently registered first.
class PathService {
 public:
  // Answers a key of its range: stores the path and returns true, or
  // returns false to let the next provider try.
  using ProviderFunc = bool (*)(int key, FilePath* result);

  PathService() = delete;

  // Stores the path for `key` in `result` and returns true, or returns false
  // (leaving `result` alone) for an unknown key or when the system cannot
  // tell. Folders come back without a trailing separator.
  static bool Get(int key, FilePath* result);

  // Lets `provider` answer the keys from `key_start` up to, not including,
  // `key_end`. A folder registers its provider once, at start-up.
  static void RegisterProvider(ProviderFunc provider,
                               int key_start,
                               int key_end);

  // From now on `key` gives `path`, which must be absolute; returns false
  // (and changes nothing) otherwise. Nothing is created on disk.
  static bool Override(int key, const FilePath& path);
  // Drops the override of `key`; returns whether there was one.
  static bool RemoveOverrideForTests(int key);

  // Like Get(), but a failure stops the process. Only for keys that cannot
  // fail on a working system.
  static FilePath CheckedGet(int key);
};

}  // namespace base

#endif  // BASE_PATH_SERVICE_H_
