/*
 * Declares the browser layer's API permissions as two constant tables, one of permissions and one
 * of aliases, and returns them together for the permission registry to read. Nothing is computed
 * here: a permission's id, its manifest name and whether it can be optional are all decided by its
 * row.
 */
#include "didive/common/extensions/permissions/didive_api_permissions.h"

namespace extensions::didive_api_permissions {

namespace {

using ID = mojom::APIPermissionID;
// Shortens the rows below; the unit test expects this flag to have the value 8.
constexpr uint64_t kCannotBeOptional = APIPermissionInfo::kFlagCannotBeOptional;

// A row holds the id, the name, the flags and the constructor, which is null in every row here.
// Ids and names must each be unique across the whole table. A product row also has a twin in the
// unit test's kProductRows, which repeats its number, name and flags, so adding or changing one
// means changing both.
constexpr APIPermissionInfo::InitInfo kPermissionsToRegister[] = {
    {ID::kCommandsAccessibility, "commands.accessibility",
     APIPermissionInfo::kFlagNone, nullptr},
    {ID::kExperimental, "experimental", kCannotBeOptional, nullptr},
    {ID::kManagement, "management", APIPermissionInfo::kFlagNone, nullptr},
    {ID::kTab, "tabs", APIPermissionInfo::kFlagNone, nullptr},

    // The product's permissions. Only kestrelApps and thinkwell may be
    // requested as optional permissions.
    {ID::kKestrelPrivate, "kestrelPrivate", kCannotBeOptional, nullptr},
    {ID::kKestrelAppsPrivate, "kestrelAppsPrivate", kCannotBeOptional, nullptr},
    {ID::kKestrelHandlersPrivate, "kestrelHandlersPrivate", kCannotBeOptional,
     nullptr},
    {ID::kKestrelProfilesPrivate, "kestrelProfilesPrivate", kCannotBeOptional,
     nullptr},
    {ID::kKestrelUpdaterPrivate, "kestrelUpdaterPrivate", kCannotBeOptional,
     nullptr},
    {ID::kKestrelPanelPrivate, "kestrelPanelPrivate", kCannotBeOptional,
     nullptr},
    {ID::kKestrelSettingsPrivate, "kestrelSettingsPrivate", kCannotBeOptional,
     nullptr},
    {ID::kKestrelCommandsPrivate, "kestrelCommandsPrivate", kCannotBeOptional,
     nullptr},
    {ID::kKestrelNotificationsPrivate, "kestrelNotificationsPrivate",
     kCannotBeOptional, nullptr},
    {ID::kKestrelNavigationPrivate, "kestrelNavigationPrivate",
     kCannotBeOptional, nullptr},
    {ID::kKestrelExtensionsPrivate, "kestrelExtensionsPrivate",
     kCannotBeOptional, nullptr},
    {ID::kKestrelSearchPrivate, "kestrelSearchPrivate", kCannotBeOptional,
     nullptr},
    {ID::kKestrelApps, "kestrelApps", APIPermissionInfo::kFlagNone, nullptr},
    {ID::kThinkwell, "thinkwell", APIPermissionInfo::kFlagNone, nullptr},
    {ID::kContextualIdentities, "contextualIdentities", kCannotBeOptional,
     nullptr},
    {ID::kKestrelTabsPrivate, "kestrelTabsPrivate", kCannotBeOptional, nullptr},
    {ID::kKestrelThemePrivate, "kestrelThemePrivate", kCannotBeOptional,
     nullptr},
    {ID::kKestrelWindowsPrivate, "kestrelWindowsPrivate", kCannotBeOptional,
     nullptr},
    {ID::kKestrelSpeechPrivate, "kestrelSpeechPrivate", kCannotBeOptional,
     nullptr},
    {ID::kKestrelImportPrivate, "kestrelImportPrivate", kCannotBeOptional,
     nullptr},
    {ID::kKestrelLocalAiPrivate, "kestrelLocalAiPrivate", kCannotBeOptional,
     nullptr},
    {ID::kKestrelRemoteSessionPrivate, "kestrelRemoteSessionPrivate",
     kCannotBeOptional, nullptr},
    {ID::kKestrelMcpPrivate, "kestrelMcpPrivate", kCannotBeOptional, nullptr},
};

// An alias gives its own name first, then the real one: looking up "windows" yields the "tabs"
// permission. The real name must be in the table above, and the alias must not be there as a name
// of its own.
constexpr APIPermissionInfo::Alias kPermissionAliases[] = {
    {"windows", "tabs"},
};

}  // namespace

APIPermissionInfo::Table ApiPermissionInfoTable() {
  // Both arrays have static storage, so a table that merely refers to them stays valid after the
  // return.
  return {kPermissionsToRegister, kPermissionAliases};
}

}  // namespace extensions::didive_api_permissions
