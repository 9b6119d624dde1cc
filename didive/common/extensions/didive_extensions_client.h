/*
 * Declares the client that tells the extension system which ids may script everywhere and which
 * "didive" origins an extension may read. The first answer is a list kept in the object, the
 * second is worked out anew on each call from the extension and its active state.
 */
#ifndef DIDIVE_COMMON_EXTENSIONS_DIDIVE_EXTENSIONS_CLIENT_H_
#define DIDIVE_COMMON_EXTENSIONS_DIDIVE_EXTENSIONS_CLIENT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extensions/common/extensions_client.h"

namespace extensions {

// The browser's extensions client.
class DidiveExtensionsClient : public ExtensionsClient {
 public:
  DidiveExtensionsClient();
  DidiveExtensionsClient(const DidiveExtensionsClient&) = delete;
  DidiveExtensionsClient& operator=(const DidiveExtensionsClient&) = delete;
  ~DidiveExtensionsClient() override;

  // A pattern for the engine's "didive" pages of `host`.
  static network::mojom::CorsOriginPattern CreateDidivePattern(
      std::string_view host,
      uint16_t port,
      network::mojom::CorsDomainMatchMode domain_match_mode,
      network::mojom::CorsPortMatchMode port_match_mode,
      network::mojom::CorsOriginAccessMatchPriority priority);

  // ExtensionsClient:
  const std::vector<std::string>& GetScriptingAllowlist() const override;
  // Appends without clearing or looking for duplicates, so calling it twice with one list repeats
  // the patterns.
  void AddOriginAccessPermissions(
      const Extension& extension,
      bool is_extension_active,
      std::vector<network::mojom::CorsOriginPattern>* origin_patterns)
      const override;

  // Replaces the whole list, which is empty until the first call.
  void SetScriptingAllowlist(std::vector<std::string> allowlist);

 private:
  std::vector<std::string> scripting_allowlist_;
};

}  // namespace extensions

#endif  // DIDIVE_COMMON_EXTENSIONS_DIDIVE_EXTENSIONS_CLIENT_H_
