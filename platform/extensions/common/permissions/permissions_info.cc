/*
 * Builds two indexes over the permission table in the constructor and answers lookups from them
 * without changing them. The id map owns the entries and the name map only points into it, so a
 * permission and its alias yield the same object.
 */
#include "extensions/common/permissions/permissions_info.h"

#include "base/check.h"
#include "didive/common/extensions/permissions/didive_api_permissions.h"

namespace extensions {

// static
const PermissionsInfo& PermissionsInfo::GetInstance() {
  // The instance is never deleted, so pointers obtained from it stay valid until the process ends.
  static const PermissionsInfo* instance =
      new PermissionsInfo(didive_api_permissions::ApiPermissionInfoTable());
  return *instance;
}

PermissionsInfo::PermissionsInfo(const APIPermissionInfo::Table& table) {
  for (const APIPermissionInfo::InitInfo& row : table.rows) {
    auto info = std::make_unique<APIPermissionInfo>(row);
    // Taken before the move, which empties info; the object itself stays at the same address.
    const APIPermissionInfo* raw = info.get();
    CHECK(id_map_.emplace(row.id, std::move(info)).second)
        << "duplicate permission id " << static_cast<int64_t>(row.id);
    CHECK(name_map_.emplace(row.name, raw).second)
        << "duplicate permission name " << row.name;
  }
  // Aliases come after all rows, so an alias can name a row anywhere in the table.
  for (const APIPermissionInfo::Alias& alias : table.aliases) {
    auto it = name_map_.find(std::string_view(alias.real_name));
    CHECK(it != name_map_.end())
        << "alias of unknown permission " << alias.name;
    CHECK(name_map_.emplace(alias.name, it->second).second)
        << "duplicate permission name " << alias.name;
  }
}

PermissionsInfo::~PermissionsInfo() = default;

const APIPermissionInfo* PermissionsInfo::GetByID(
    mojom::APIPermissionID id) const {
  auto it = id_map_.find(id);
  return it == id_map_.end() ? nullptr : it->second.get();
}

const APIPermissionInfo* PermissionsInfo::GetByName(
    std::string_view name) const {
  auto it = name_map_.find(name);
  return it == name_map_.end() ? nullptr : it->second;
}

}  // namespace extensions
