// Manifest JSON through extension creation and the permissions parser, then
// the availability of each declared permission in every context on every
// platform.
//
// The first byte picks the install location and the creation flags; the
// rest is the manifest.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/json_reader.h"
#include "base/values.h"
#include "didive/common/kestrel_constants.h"
#include "extensions/common/extension.h"
#include "extensions/common/extension_api.h"
#include "extensions/common/features/feature_provider.h"
#include "extensions/common/permissions/permissions_info.h"

namespace extensions {
namespace {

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

void CheckPermissions(const Extension& extension,
                      const APIPermissionSet& permissions) {
  const PermissionsInfo& registry = PermissionsInfo::GetInstance();
  for (mojom::APIPermissionID id : permissions) {
    const APIPermissionInfo* info = registry.GetByID(id);
    const Feature* feature =
        FeatureProvider::GetPermissionFeature(info->name());
    for (Feature::Platform platform : kPlatforms) {
      for (mojom::ContextType context : kContexts) {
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

}  // namespace
}  // namespace extensions

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace extensions;
  if (size < 1)
    return 0;
  const uint8_t selector = data[0];
  std::string_view json(reinterpret_cast<const char*>(data + 1), size - 1);
  std::optional<base::Value::Dict> manifest = base::JSONReader::ReadDict(json);
  if (!manifest)
    return 0;
  const mojom::ManifestLocation location =
      kLocations[selector % std::size(kLocations)];
  const int flags =
      (selector & 0x10) ? Extension::FROM_WEBSTORE : Extension::NO_FLAGS;
  // Half the inputs are the UI extension, the rest another id.
  const char* id = (selector & 0x20) ? kestrel::kUiExtensionId
                                     : "abcdefghijklmnopabcdefghijklmnop";
  std::string error;
  scoped_refptr<Extension> extension =
      Extension::Create(*manifest, location, flags, id, &error);
  if (!extension)
    return 0;
  CheckPermissions(*extension, extension->api_permissions());
  CheckPermissions(*extension, extension->optional_api_permissions());
  return 0;
}
