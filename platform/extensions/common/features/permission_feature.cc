/*
 * Lets the simple feature's checks refuse first and tests the extension's own permissions only
 * after they pass.
 */
#include "extensions/common/features/permission_feature.h"

#include "extensions/common/extension.h"

namespace extensions {

Feature::Availability PermissionFeature::IsAvailableToContext(
    const Extension* extension,
    mojom::ContextType context,
    Platform platform) const {
  Availability availability =
      SimpleFeature::IsAvailableToContext(extension, context, platform);
  if (!availability.is_available())
    return availability;
  // A null extension skips this test and keeps the available result from the base.
  if (extension && !extension->HasAPIPermission(name()))
    return CreateAvailability(NOT_PRESENT);
  return availability;
}

}  // namespace extensions
