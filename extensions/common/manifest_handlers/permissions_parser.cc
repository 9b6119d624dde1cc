/*
 * Turns a manifest's two permission lists into sets of permission ids, in two passes. Parse looks
 * the names up and fails on a value of the wrong shape, while a name it cannot use costs only a
 * warning. Finalize then takes out the permissions the extension may not have on the platform.
 * Both passes write to the extension's own sets and to its one list of install warnings, so
 * Finalize has to run after Parse.
 */
#include "extensions/common/manifest_handlers/permissions_parser.h"

#include <string_view>
#include <vector>

#include "extensions/common/extension.h"
#include "extensions/common/features/feature_provider.h"
#include "extensions/common/permissions/permissions_info.h"

namespace extensions {

namespace {

constexpr char kPermissions[] = "permissions";
constexpr char kOptionalPermissions[] = "optional_permissions";

std::string ReplaceAsterisk(std::string_view format, std::string_view value) {
  std::string out(format);
  size_t star = out.find('*');
  if (star != std::string::npos)
    out.replace(star, 1, value);
  return out;
}

// Reads the list under `key` into `permissions`. False with `error` when the
// value is not a list of strings.
bool ParseKey(const base::Value::Dict& manifest,
              std::string_view key,
              bool optional,
              APIPermissionSet* permissions,
              std::vector<InstallWarning>* warnings,
              std::string* error) {
  const base::Value* value = manifest.Find(key);
  // A missing key is no error and adds nothing. A key that is present with a null value gets past
  // this test and fails as not being a list.
  if (!value)
    return true;
  const base::Value::List* list = value->GetIfList();
  if (!list) {
    *error = "Invalid value for '" + std::string(key) + "'.";
    return false;
  }
  const PermissionsInfo& registry = PermissionsInfo::GetInstance();
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string* name = (*list)[i].GetIfString();
    // Entries before the bad one are already in the set: ["tabs", 7] inserts the first, then fails
    // with index 1.
    if (!name) {
      *error = "Invalid value for '" + std::string(key) + "[" +
               std::to_string(i) + "]'.";
      return false;
    }
    const APIPermissionInfo* info = registry.GetByName(*name);
    if (!info) {
      warnings->emplace_back(
          ReplaceAsterisk(
              "Permission '*' is unknown or URL pattern is malformed.", *name),
          std::string(key), *name);
      continue;
    }
    if (optional && !info->supports_optional()) {
      // Unlike the warning for an unknown name, this one gives the registry's name, not the
      // manifest's text.
      warnings->emplace_back(
          ReplaceAsterisk("Permission '*' cannot be listed as optional. This "
                          "permission will be omitted.",
                          info->name()),
          std::string(key), info->name());
      continue;
    }
    // The set holds ids, so an alias or a repeated name adds nothing new.
    permissions->insert(info->id());
  }
  return true;
}

void RemoveUnavailable(const Extension& extension,
                       Feature::Platform platform,
                       std::string_view key,
                       APIPermissionSet* permissions,
                       std::vector<InstallWarning>* warnings) {
  const PermissionsInfo& registry = PermissionsInfo::GetInstance();
  // Ids are collected here and erased after the loop, so the set does not change while it is being
  // walked.
  std::vector<mojom::APIPermissionID> to_remove;
  for (mojom::APIPermissionID id : *permissions) {
    const APIPermissionInfo* info = registry.GetByID(id);
    const Feature* feature =
        FeatureProvider::GetPermissionFeature(info->name());
    // A permission without a feature, and contextualIdentities for an
    // extension the browser did not flag for it, are left out silently.
    if (!feature) {
      to_remove.push_back(id);
      continue;
    }
    // Having the flag only gets past this test; the feature must still be available below.
    if (id == mojom::APIPermissionID::kContextualIdentities &&
        !(extension.creation_flags() &
          Extension::KESTREL_CONTEXTUAL_IDENTITIES)) {
      to_remove.push_back(id);
      continue;
    }
    Feature::Availability availability =
        feature->IsAvailableToExtension(&extension, platform);
    if (availability.is_available())
      continue;
    // The web store decides who may use experimental APIs.
    if (id == mojom::APIPermissionID::kExperimental &&
        extension.from_webstore()) {
      continue;
    }
    warnings->emplace_back(availability.message(), std::string(key),
                           info->name());
    to_remove.push_back(id);
  }
  for (mojom::APIPermissionID id : to_remove)
    permissions->erase(id);
}

}  // namespace

// static
bool PermissionsParser::Parse(Extension* extension, std::string* error) {
  // The && stops at the first failure, so `error` describes the earlier list and the optional one
  // is then not read.
  return ParseKey(extension->manifest_, kPermissions, /*optional=*/false,
                  &extension->api_permissions_, &extension->install_warnings_,
                  error) &&
         ParseKey(extension->manifest_, kOptionalPermissions,
                  /*optional=*/true, &extension->optional_api_permissions_,
                  &extension->install_warnings_, error);
}

// static
void PermissionsParser::Finalize(Extension* extension,
                                 Feature::Platform platform) {
  RemoveUnavailable(*extension, platform, kPermissions,
                    &extension->api_permissions_,
                    &extension->install_warnings_);
  // Runs second, so warnings about optional permissions follow those about required ones.
  RemoveUnavailable(*extension, platform, kOptionalPermissions,
                    &extension->optional_api_permissions_,
                    &extension->install_warnings_);
}

}  // namespace extensions
