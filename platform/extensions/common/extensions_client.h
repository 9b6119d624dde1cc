#ifndef EXTENSIONS_COMMON_EXTENSIONS_CLIENT_H_
#define EXTENSIONS_COMMON_EXTENSIONS_CLIENT_H_

#include <string>
#include <vector>

#include "services/network/public/mojom/cors_origin_pattern.mojom.h"

namespace extensions {

class Extension;

// The embedder's hooks into the extension system, one per process.
class ExtensionsClient {
 public:
  // Null until Set(); Set(nullptr) forgets the client.
  static ExtensionsClient* Get();
  static void Set(ExtensionsClient* client);

  virtual ~ExtensionsClient() = default;

  // The ids of the extensions that may run scripts on every page.
  virtual const std::vector<std::string>& GetScriptingAllowlist() const = 0;

  // Appends the origins the pages of `extension` may reach across origins.
  virtual void AddOriginAccessPermissions(
      const Extension& extension,
      bool is_extension_active,
      std::vector<network::mojom::CorsOriginPattern>* origin_patterns)
      const = 0;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_EXTENSIONS_CLIENT_H_
