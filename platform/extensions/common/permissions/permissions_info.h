#ifndef EXTENSIONS_COMMON_PERMISSIONS_PERMISSIONS_INFO_H_
#define EXTENSIONS_COMMON_PERMISSIONS_PERMISSIONS_INFO_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "extensions/common/permissions/api_permission.h"

namespace extensions {

// The registry of API permissions: every row of the permission table, found
// by id or by name (an alias finds the row it names).
class PermissionsInfo {
 public:
  // The process's registry, built once from the product's permission table
  // on first use.
  static const PermissionsInfo& GetInstance();

  // A registry of `table` alone. A duplicate id or name, or an alias of an
  // absent name, fails a CHECK: the table is compiled in.
  explicit PermissionsInfo(const APIPermissionInfo::Table& table);
  PermissionsInfo(const PermissionsInfo&) = delete;
  PermissionsInfo& operator=(const PermissionsInfo&) = delete;
  ~PermissionsInfo();

  // Null when unknown.
  const APIPermissionInfo* GetByID(mojom::APIPermissionID id) const;
  const APIPermissionInfo* GetByName(std::string_view name) const;

  size_t size() const { return id_map_.size(); }

 private:
  std::map<mojom::APIPermissionID, std::unique_ptr<APIPermissionInfo>> id_map_;
  std::map<std::string, const APIPermissionInfo*, std::less<>> name_map_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_PERMISSIONS_PERMISSIONS_INFO_H_
