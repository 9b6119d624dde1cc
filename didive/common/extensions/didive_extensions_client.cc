/*
 * Answers which "didive" pages an extension may read across origins, and holds the ids that may
 * script everywhere. AddOriginAccessPermissions appends to the caller's list in two steps: first
 * what an active extension earns by location and permission, then what the UI extension gets by
 * its id alone. The patterns are built by CreateDidivePattern, so the scheme is set in one place.
 * The scripting allowlist is only stored and handed back here; its effect lies with the code that
 * reads it.
 */
#include "didive/common/extensions/didive_extensions_client.h"

#include "extensions/common/extension.h"
#include "extensions/common/kestrel_ui_extension.h"

namespace extensions {

namespace {

using network::mojom::CorsDomainMatchMode;
using network::mojom::CorsOriginAccessMatchPriority;
using network::mojom::CorsOriginPattern;
using network::mojom::CorsPortMatchMode;

constexpr char kDidiveUIScheme[] = "didive";
constexpr char kThemeHost[] = "theme";
constexpr char kExtensionIconHost[] = "extension-icon";
constexpr char kAppIconHost[] = "app-icon";
constexpr char kFavicon2Host[] = "favicon2";

// An external component counts too, so it reads the theme just as a built-in component does.
bool IsComponentLocation(mojom::ManifestLocation location) {
  return location == mojom::ManifestLocation::kComponent ||
         location == mojom::ManifestLocation::kExternalComponent;
}

// The engine's pages that active extensions may read: the theme resources,
// for component extensions.
struct ReadablePage {
  const char* host;
  bool component_only;
};
// Rows are tried in order, which is also the order of the appended patterns. A row with
// component_only false would open its host to every active extension.
constexpr ReadablePage kReadablePages[] = {
    {kThemeHost, true},
};

// Must stay equal to the pattern made from the theme row above, since the UI extension gets one or
// the other.
CorsOriginPattern ThemePattern() {
  return DidiveExtensionsClient::CreateDidivePattern(
      kThemeHost, 0, CorsDomainMatchMode::kDisallowSubdomains,
      CorsPortMatchMode::kAllowAnyPort,
      CorsOriginAccessMatchPriority::kMaxPriority);
}

}  // namespace

DidiveExtensionsClient::DidiveExtensionsClient() = default;

DidiveExtensionsClient::~DidiveExtensionsClient() = default;

// static
CorsOriginPattern DidiveExtensionsClient::CreateDidivePattern(
    std::string_view host,
    uint16_t port,
    CorsDomainMatchMode domain_match_mode,
    CorsPortMatchMode port_match_mode,
    CorsOriginAccessMatchPriority priority) {
  return {kDidiveUIScheme,   std::string(host), port,
          domain_match_mode, port_match_mode,   priority};
}

const std::vector<std::string>& DidiveExtensionsClient::GetScriptingAllowlist()
    const {
  return scripting_allowlist_;
}

void DidiveExtensionsClient::SetScriptingAllowlist(
    std::vector<std::string> allowlist) {
  scripting_allowlist_ = std::move(allowlist);
}

void DidiveExtensionsClient::AddOriginAccessPermissions(
    const Extension& extension,
    bool is_extension_active,
    std::vector<CorsOriginPattern>* origin_patterns) const {
  const bool component = IsComponentLocation(extension.location());
  if (is_extension_active) {
    for (const ReadablePage& page : kReadablePages) {
      if (page.component_only && !component)
        continue;
      origin_patterns->push_back(CreateDidivePattern(
          page.host, 0, CorsDomainMatchMode::kDisallowSubdomains,
          CorsPortMatchMode::kAllowAnyPort,
          CorsOriginAccessMatchPriority::kMaxPriority));
    }
    // Depends on being active and on the permission, not on the location.
    if (extension.HasAPIPermission(mojom::APIPermissionID::kManagement)) {
      origin_patterns->push_back(CreateDidivePattern(
          kExtensionIconHost, 0, CorsDomainMatchMode::kDisallowSubdomains,
          CorsPortMatchMode::kAllowAnyPort,
          CorsOriginAccessMatchPriority::kDefaultPriority));
    }
  }

  if (!IsUiExtensionId(extension.id()))
    return;
  // The UI extension reads the theme whether active or not; active at a
  // component location it has it from the table above already.
  if (!is_extension_active || !component)
    origin_patterns->push_back(ThemePattern());
  // Appended last: an active unpacked UI extension with management ends up with extension-icon,
  // theme, app-icon, favicon2, while at a component location theme comes before extension-icon.
  for (const char* host : {kAppIconHost, kFavicon2Host}) {
    origin_patterns->push_back(
        CreateDidivePattern(host, 0, CorsDomainMatchMode::kDisallowSubdomains,
                            CorsPortMatchMode::kAllowAnyPort,
                            CorsOriginAccessMatchPriority::kDefaultPriority));
  }
}

}  // namespace extensions
