/*
 * Builds an Extension from a manifest. Create checks the id and the manifest version, derives the
 * type from the manifest's keys, makes the object and has PermissionsParser work on it before
 * handing it out. Any failure on the way returns null with nothing left behind. Lookups of API
 * permissions then read the set held by the object, by id or through the table of known names.
 */
#include "extensions/common/extension.h"

#include <optional>
#include <utility>

#include "base/check.h"
#include "extensions/common/features/feature.h"
#include "extensions/common/manifest_handlers/permissions_parser.h"
#include "extensions/common/permissions/permissions_info.h"

namespace extensions {

namespace {

constexpr char kInvalidId[] = "Invalid extension id.";
constexpr char kInvalidManifestVersion[] =
    "Invalid value for 'manifest_version'. Must be an integer greater than "
    "zero.";

// The engine's reading of a manifest's type from its keys.
Manifest::Type GetTypeFromManifest(const base::Value::Dict& manifest) {
  // The order of these checks decides when a manifest has several keys: one with both "theme" and
  // "app" is a theme.
  if (manifest.contains("theme"))
    return Manifest::TYPE_THEME;
  if (const base::Value* app = manifest.Find("app")) {
    const base::Value::Dict* app_dict = app->GetIfDict();
    if (app_dict) {
      const base::Value::Dict* launch = app_dict->FindDict("launch");
      // The presence of "urls" is enough, even as an empty list, and it wins over "background".
      if (app_dict->contains("urls") ||
          (launch && launch->contains("web_url"))) {
        return Manifest::TYPE_HOSTED_APP;
      }
      if (app_dict->contains("background"))
        return Manifest::TYPE_PLATFORM_APP;
    }
    // Also the result for an "app" value that is not a dictionary.
    return Manifest::TYPE_LEGACY_PACKAGED_APP;
  }
  // A value that is not a boolean, such as "yes", counts as false.
  if (manifest.FindBool("converted_from_user_script").value_or(false))
    return Manifest::TYPE_USER_SCRIPT;
  return Manifest::TYPE_EXTENSION;
}

}  // namespace

// static
scoped_refptr<Extension> Extension::Create(const base::Value::Dict& manifest,
                                           mojom::ManifestLocation location,
                                           int flags,
                                           std::string_view id,
                                           std::string* error) {
  DCHECK(error);
  if (!IdIsValid(id)) {
    *error = kInvalidId;
    return nullptr;
  }
  // A manifest without the key is version 1.
  int manifest_version = 1;
  if (const base::Value* value = manifest.Find("manifest_version")) {
    std::optional<int> version = value->GetIfInt();
    // A fraction such as 2.5 or a string such as "3" is not an int and is refused like 0.
    if (!version || *version < 1) {
      *error = kInvalidManifestVersion;
      return nullptr;
    }
    manifest_version = *version;
  }

  // The constructor is private, so the object is made with new here. It gets its own copy of the
  // manifest and does not depend on the caller's.
  scoped_refptr<Extension> extension(
      new Extension(id, GetTypeFromManifest(manifest), location,
                    manifest_version, flags, manifest.Clone()));
  // Permissions are filled in while this function holds the only reference, before other code can
  // see the object change. On failure that reference goes away and frees it.
  if (!PermissionsParser::Parse(extension.get(), error))
    return nullptr;
  PermissionsParser::Finalize(extension.get(), Feature::GetCurrentPlatform());
  return extension;
}

// static
bool Extension::IdIsValid(std::string_view id) {
  if (id.size() != 32)
    return false;
  for (char c : id) {
    // The alphabet has sixteen letters, one for each hexadecimal digit.
    if (c < 'a' || c > 'p')
      return false;
  }
  return true;
}

Extension::Extension(std::string_view id,
                     Manifest::Type type,
                     mojom::ManifestLocation location,
                     int manifest_version,
                     int flags,
                     base::Value::Dict manifest)
    : id_(id),
      hashed_id_(id),
      type_(type),
      location_(location),
      manifest_version_(manifest_version),
      creation_flags_(flags),
      manifest_(std::move(manifest)) {}

Extension::~Extension() = default;

bool Extension::HasAPIPermission(mojom::APIPermissionID id) const {
  return api_permissions_.contains(id);
}

// The name is first resolved to an id, so an alias finds the same permission as the main name.
bool Extension::HasAPIPermission(std::string_view name) const {
  const APIPermissionInfo* info =
      PermissionsInfo::GetInstance().GetByName(name);
  return info && HasAPIPermission(info->id());
}

void Extension::AddInstallWarning(InstallWarning warning) {
  install_warnings_.push_back(std::move(warning));
}

}  // namespace extensions
