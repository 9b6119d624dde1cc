/*
 * Decides whether a page is closed to an extension by its URL alone. An extension that may script
 * everywhere skips the scheme test; for others, and when there is no extension, the engine's own
 * scheme is refused with an error text.
 */
#include "extensions/common/permissions/permissions_data.h"

#include <algorithm>

#include "extensions/common/extension.h"
#include "extensions/common/extensions_client.h"
#include "extensions/common/kestrel_ui_extension.h"

namespace extensions {

namespace {
constexpr char kDidiveUIScheme[] = "didive";
constexpr char kCannotAccessDidiveUrl[] = "Cannot access a chrome:// URL";
}  // namespace

// static
bool PermissionsData::ScriptEverywhereAllowed(
    std::string_view extension_id,
    mojom::ManifestLocation location) {
  if (location == mojom::ManifestLocation::kComponent)
    return true;
  if (IsUiExtensionId(extension_id))
    return true;
  // Asked last, so component extensions and the UI extension pass even when no client is set.
  const ExtensionsClient* client = ExtensionsClient::Get();
  if (!client)
    return false;
  const std::vector<std::string>& allowlist = client->GetScriptingAllowlist();
  return std::find(allowlist.begin(), allowlist.end(), extension_id) !=
         allowlist.end();
}

// static
bool PermissionsData::IsRestrictedUrl(const GURL& document_url,
                                      const Extension* extension,
                                      std::string* error) {
  if (extension &&
      ScriptEverywhereAllowed(extension->id(), extension->location())) {
    return false;
  }
  if (document_url.SchemeIs(kDidiveUIScheme)) {
    *error = kCannotAccessDidiveUrl;
    return true;
  }
  return false;
}

}  // namespace extensions
