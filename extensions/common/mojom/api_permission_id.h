#ifndef EXTENSIONS_COMMON_MOJOM_API_PERMISSION_ID_H_
#define EXTENSIONS_COMMON_MOJOM_API_PERMISSION_ID_H_

#include <cstdint>

namespace extensions::mojom {

// The ids of the API permissions. The numbering is fixed: stored
// permissions and the browser process refer to permissions by these
// values, so an id is never reused or renumbered.
enum class APIPermissionID : int64_t {
  kInvalid = -1,
  kUnknown = 0,

  kCommandsAccessibility = 32,
  kExperimental = 61,
  kManagement = 98,
  kTab = 105,

  // The product's permissions.
  kKestrelPrivate = 276,
  kKestrelAppsPrivate = 277,
  kKestrelHandlersPrivate = 278,
  kKestrelProfilesPrivate = 279,
  kKestrelUpdaterPrivate = 280,
  kKestrelPanelPrivate = 281,
  kKestrelSettingsPrivate = 282,
  kKestrelCommandsPrivate = 283,
  kKestrelNotificationsPrivate = 284,
  kKestrelNavigationPrivate = 285,
  kKestrelExtensionsPrivate = 286,
  kKestrelSearchPrivate = 287,
  kKestrelApps = 288,
  kThinkwell = 289,
  kContextualIdentities = 290,
  kKestrelTabsPrivate = 291,
  kKestrelThemePrivate = 292,
  kKestrelWindowsPrivate = 293,
  kKestrelSpeechPrivate = 294,
  kKestrelImportPrivate = 295,
  kKestrelLocalAiPrivate = 296,
  kKestrelRemoteSessionPrivate = 297,
  kKestrelMcpPrivate = 298,
};

}  // namespace extensions::mojom

#endif  // EXTENSIONS_COMMON_MOJOM_API_PERMISSION_ID_H_
