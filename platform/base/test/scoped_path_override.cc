/*
 * Sets the override on construction, ending the process if PathService refuses it, and removes it
 * by key on destruction.
 */
#include "base/test/scoped_path_override.h"

#include "base/check.h"
#include "base/path_service.h"

namespace base {

ScopedPathOverride::ScopedPathOverride(int key, const FilePath& path)
    : key_(key) {
  CHECK(PathService::Override(key, path));
}

ScopedPathOverride::~ScopedPathOverride() {
  PathService::RemoveOverrideForTests(key_);
}

}  // namespace base
