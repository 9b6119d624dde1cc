#ifndef EXTENSIONS_COMMON_EXTENSION_H_
#define EXTENSIONS_COMMON_EXTENSION_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/memory/ref_counted.h"
#include "base/memory/scoped_refptr.h"
#include "base/values.h"
#include "extensions/common/hashed_extension_id.h"
#include "extensions/common/install_warning.h"
#include "extensions/common/manifest.h"
#include "extensions/common/mojom/manifest_location.h"
#include "extensions/common/permissions/api_permission_set.h"

namespace extensions {

class PermissionsParser;

// An installed extension as the extension system sees it: its id (and the
// hashed id, computed once), type, install location, manifest version,
// creation flags, API permissions and install warnings. Immutable once
// made.
class Extension : public base::RefCountedThreadSafe<Extension> {
 public:
  enum InitFromValueFlags {
    NO_FLAGS = 0,
    // Installed from the web store.
    FROM_WEBSTORE = 1 << 3,
    // Set by the browser for an extension that may hold the
    // contextualIdentities permission.
    KESTREL_CONTEXTUAL_IDENTITIES = 1 << 15,
  };

  // Makes the extension of `manifest`, or null with `error` set when the
  // manifest cannot describe one. `id` must be 32 letters from 'a' to 'p'.
  // Problems that do not stop the extension become install warnings.
  static scoped_refptr<Extension> Create(const base::Value::Dict& manifest,
                                         mojom::ManifestLocation location,
                                         int flags,
                                         std::string_view id,
                                         std::string* error);

  // True for 32 letters from 'a' to 'p'.
  static bool IdIsValid(std::string_view id);

  const std::string& id() const { return id_; }
  const HashedExtensionId& hashed_id() const { return hashed_id_; }
  Manifest::Type GetType() const { return type_; }
  mojom::ManifestLocation location() const { return location_; }
  int manifest_version() const { return manifest_version_; }
  int creation_flags() const { return creation_flags_; }
  bool from_webstore() const { return (creation_flags_ & FROM_WEBSTORE) != 0; }
  const base::Value::Dict& manifest() const { return manifest_; }

  // The permissions the extension holds, and those it may ask for later.
  const APIPermissionSet& api_permissions() const { return api_permissions_; }
  const APIPermissionSet& optional_api_permissions() const {
    return optional_api_permissions_;
  }
  bool HasAPIPermission(mojom::APIPermissionID id) const;
  // By a permission's name or alias; false for an unknown name.
  bool HasAPIPermission(std::string_view name) const;

  const std::vector<InstallWarning>& install_warnings() const {
    return install_warnings_;
  }

 private:
  friend class base::RefCountedThreadSafe<Extension>;
  friend class PermissionsParser;

  Extension(std::string_view id,
            Manifest::Type type,
            mojom::ManifestLocation location,
            int manifest_version,
            int flags,
            base::Value::Dict manifest);
  ~Extension();

  void AddInstallWarning(InstallWarning warning);

  const std::string id_;
  const HashedExtensionId hashed_id_;
  const Manifest::Type type_;
  const mojom::ManifestLocation location_;
  const int manifest_version_;
  const int creation_flags_;
  const base::Value::Dict manifest_;
  APIPermissionSet api_permissions_;
  APIPermissionSet optional_api_permissions_;
  std::vector<InstallWarning> install_warnings_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_EXTENSION_H_
