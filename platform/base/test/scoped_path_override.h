#ifndef BASE_TEST_SCOPED_PATH_OVERRIDE_H_
#define BASE_TEST_SCOPED_PATH_OVERRIDE_H_

#include "base/files/file_path.h"

namespace base {

// Makes PathService give `path` for `key` for the object's lifetime. The
// key has no override afterwards, so these do not nest for one key.
class ScopedPathOverride {
 public:
  // `path` must be absolute.
  ScopedPathOverride(int key, const FilePath& path);
  ScopedPathOverride(const ScopedPathOverride&) = delete;
  ScopedPathOverride& operator=(const ScopedPathOverride&) = delete;
  ~ScopedPathOverride();

 private:
  const int key_;
};

}  // namespace base

#endif  // BASE_TEST_SCOPED_PATH_OVERRIDE_H_
