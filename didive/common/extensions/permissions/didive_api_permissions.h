#ifndef DIDIVE_COMMON_EXTENSIONS_PERMISSIONS_DIDIVE_API_PERMISSIONS_H_
#define DIDIVE_COMMON_EXTENSIONS_PERMISSIONS_DIDIVE_API_PERMISSIONS_H_

#include "extensions/common/permissions/api_permission.h"

namespace extensions::didive_api_permissions {

// The browser layer's API permissions and their aliases, handed to the
// permission registry at start-up.
APIPermissionInfo::Table ApiPermissionInfoTable();

}  // namespace extensions::didive_api_permissions

#endif  // DIDIVE_COMMON_EXTENSIONS_PERMISSIONS_DIDIVE_API_PERMISSIONS_H_
