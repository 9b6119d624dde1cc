#ifndef EXTENSIONS_COMMON_PERMISSIONS_API_PERMISSION_H_
#define EXTENSIONS_COMMON_PERMISSIONS_API_PERMISSION_H_

#include <cstdint>
#include <memory>

#include "base/containers/span.h"
#include "extensions/common/mojom/api_permission_id.h"

namespace extensions {

class APIPermission;
class APIPermissionInfo;

// Makes the specialised object of a permission that carries a value.
using APIPermissionConstructor =
    std::unique_ptr<APIPermission> (*)(const APIPermissionInfo*);

// One row of the permission table: what the registry knows of an API
// permission.
class APIPermissionInfo {
 public:
  enum Flag : uint64_t {
    kFlagNone = 0,
    // The permission may not be listed under "optional_permissions".
    kFlagCannotBeOptional = 1 << 3,
  };

  struct InitInfo {
    mojom::APIPermissionID id;
    const char* name;
    uint64_t flags;
    APIPermissionConstructor constructor;  // Null for a plain permission.
  };

  // A second name for a permission ("windows" for "tabs").
  struct Alias {
    const char* name;
    const char* real_name;
  };

  // The table handed to the registry.
  struct Table {
    base::span<const InitInfo> rows;
    base::span<const Alias> aliases;
  };

  explicit APIPermissionInfo(const InitInfo& info) : info_(info) {}

  mojom::APIPermissionID id() const { return info_.id; }
  const char* name() const { return info_.name; }
  uint64_t flags() const { return info_.flags; }
  APIPermissionConstructor constructor() const { return info_.constructor; }
  bool supports_optional() const {
    return (info_.flags & kFlagCannotBeOptional) == 0;
  }

 private:
  InitInfo info_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_PERMISSIONS_API_PERMISSION_H_
