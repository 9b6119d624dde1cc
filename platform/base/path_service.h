#ifndef BASE_PATH_SERVICE_H_
#define BASE_PATH_SERVICE_H_

#include "base/base_paths.h"
#include "base/files/file_path.h"

namespace base {

// Looks up well-known paths by key (see base_paths.h). Every lookup asks the
// system afresh; nothing is cached.
class PathService {
 public:
  PathService() = delete;

  // Stores the path for `key` in `result` and returns true, or returns false
  // (leaving `result` alone) for an unknown key or when the system cannot
  // tell. Folders come back without a trailing separator.
  static bool Get(int key, FilePath* result);

  // Like Get(), but a failure stops the process. Only for keys that cannot
  // fail on a working system.
  static FilePath CheckedGet(int key);
};

}  // namespace base

#endif  // BASE_PATH_SERVICE_H_
