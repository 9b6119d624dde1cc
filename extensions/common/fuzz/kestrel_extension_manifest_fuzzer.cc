// Manifest JSON through extension creation and the permissions parser, then
// the availability of each declared permission in every context on every
// platform, and the parsers of "action", "browser_action", "page_action",
// "commands" and "didive_url_overrides".
//
// The first byte picks the install location and the creation flags; the
// rest is the manifest. A string under the top-level key
// "allowlisted-extension-id" stands for that switch's value.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json_reader.h"
#include "base/values.h"
#include "didive/common/extensions/api/commands/commands_handler.h"
#include "didive/common/extensions/manifest_handlers/didive_url_overrides_handler.h"
#include "didive/common/kestrel_constants.h"
#include "extensions/common/api/extension_action/action_info.h"
#include "extensions/common/extension.h"
#include "extensions/common/extension_api.h"
#include "extensions/common/features/feature_provider.h"
#include "extensions/common/kestrel_ui_extension.h"
#include "extensions/common/permissions/permissions_info.h"

namespace extensions {
namespace {

// With eight entries, the low three bits of the selector pick the location and stay independent of
// the bits used for the flags and the id. A longer list would tie the two together.
constexpr mojom::ManifestLocation kLocations[] = {
    mojom::ManifestLocation::kInternal,
    mojom::ManifestLocation::kUnpacked,
    mojom::ManifestLocation::kComponent,
    mojom::ManifestLocation::kExternalComponent,
    mojom::ManifestLocation::kExternalPolicy,
    mojom::ManifestLocation::kCommandLine,
    mojom::ManifestLocation::kExternalPolicyDownload,
    mojom::ManifestLocation::kExternalPref,
};

constexpr Feature::Platform kPlatforms[] = {
    Feature::DIDIVEOS_PLATFORM, Feature::LINUX_PLATFORM,
    Feature::MACOSX_PLATFORM, Feature::WIN_PLATFORM};

constexpr mojom::ContextType kContexts[] = {
    mojom::ContextType::kPrivilegedExtension,
    mojom::ContextType::kOffscreenExtension,
    mojom::ContextType::kContentScript,
    mojom::ContextType::kWebPage,
};

// Uses both lookups without a null test, so it relies on every parsed permission having a registry
// entry and a permission feature.
void CheckPermissions(const Extension& extension,
                      const APIPermissionSet& permissions) {
  const PermissionsInfo& registry = PermissionsInfo::GetInstance();
  for (mojom::APIPermissionID id : permissions) {
    const APIPermissionInfo* info = registry.GetByID(id);
    const Feature* feature =
        FeatureProvider::GetPermissionFeature(info->name());
    for (Feature::Platform platform : kPlatforms) {
      for (mojom::ContextType context : kContexts) {
        // The answer is dropped; the call is made so that a crash or a sanitizer report inside it
        // surfaces.
        feature->IsAvailableToContext(&extension, context, platform);
      }
      // The API of the same name, where there is one.
      if (FeatureProvider::GetApiFeature(info->name())) {
        ExtensionAPI::IsAvailable(info->name(), &extension,
                                  mojom::ContextType::kPrivilegedExtension,
                                  platform);
      }
    }
  }
}

// Runs each parser on the created extension and traps when its return value and its error text
// disagree. A trap ends the process, which the fuzzer records as a finding.
void CheckManifestHandlers(const Extension& extension) {
  struct ActionKey {
    const char* key;
    ActionInfo::Type type;
  } const kActionKeys[] = {
      {"action", ActionInfo::Type::kAction},
      {"browser_action", ActionInfo::Type::kBrowser},
      {"page_action", ActionInfo::Type::kPage},
  };
  for (const ActionKey& action : kActionKeys) {
    // FindDict gives null both for a missing key and for a value that is not a dictionary, so
    // those manifests skip the action parser.
    if (const base::Value::Dict* dict =
            extension.manifest().FindDict(action.key)) {
      std::string error;
      std::unique_ptr<ActionInfo> info =
          ExtensionActionManifest(*dict, action.type, &error);
      // An action or an error, never both or neither.
      if (!info == error.empty())
        __builtin_trap();
      // The field must follow the presence of the key, whatever value the key has.
      if (info && info->open_in_kestrel != dict->contains("open_in_kestrel"))
        __builtin_trap();
    }
  }
  CommandsInfo commands;
  std::string error;
  // Only a failure without a text traps here; a success that leaves a text is not tested.
  if (!CommandsHandler::Parse(extension, &commands, &error) && error.empty())
    __builtin_trap();
  URLOverrides overrides;
  // The commands parser may have left a text behind, which would hide a failure of the next parser
  // that sets none.
  error.clear();
  if (URLOverridesHandler::Parse(extension, &overrides, &error)) {
    // More than one overridden page is allowed for the UI extension alone.
    if (overrides.pages.size() > 1 && !IsUiExtensionId(extension.id()))
      __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
}

}  // namespace
}  // namespace extensions

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace extensions;
  // The selector needs one byte, and with no input `size - 1` would wrap around.
  if (size < 1)
    return 0;
  const uint8_t selector = data[0];
  std::string_view json(reinterpret_cast<const char*>(data + 1), size - 1);
  std::optional<base::Value::Dict> manifest = base::JSONReader::ReadDict(json);
  if (!manifest)
    return 0;
  // For example, selector 0x32 is 50, and 50 % 8 is 2, the component location. Its 0x10 bit sets
  // FROM_WEBSTORE and its 0x20 bit picks the UI extension's id.
  const mojom::ManifestLocation location =
      kLocations[selector % std::size(kLocations)];
  const int flags =
      ((selector & 0x10) ? Extension::FROM_WEBSTORE : Extension::NO_FLAGS) |
      ((selector & 0x40) ? Extension::KESTREL_CONTEXTUAL_IDENTITIES
                         : Extension::NO_FLAGS);
  // Declared at function scope and filled before the extension is created, so the switch value
  // holds for creation and all checks. It ends on return, which keeps one input from affecting the
  // next.
  std::optional<ScopedAllowlistedExtensionIdsForTest> allowlist;
  if (const std::string* ids = manifest->FindString("allowlisted-extension-id"))
    allowlist.emplace(*ids);
  // Half the inputs are the UI extension, the rest another id.
  const char* id = (selector & 0x20) ? kestrel::kUiExtensionId
                                     : "abcdefghijklmnopabcdefghijklmnop";
  std::string error;
  scoped_refptr<Extension> extension =
      Extension::Create(*manifest, location, flags, id, &error);
  // A refused manifest is an ordinary outcome for random input, not a finding.
  if (!extension)
    return 0;
  CheckPermissions(*extension, extension->api_permissions());
  // Optional permissions are not in the first set, so they need a pass of their own.
  CheckPermissions(*extension, extension->optional_api_permissions());
  CheckManifestHandlers(*extension);
  return 0;
}
