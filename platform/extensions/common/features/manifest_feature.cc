/*
 * Runs the simple feature's checks first, so their refusal keeps its own reason, and only then
 * looks for the manifest key.
 */
#include "extensions/common/features/manifest_feature.h"

#include "extensions/common/extension.h"

namespace extensions {

Feature::Availability ManifestFeature::IsAvailableToContext(
    const Extension* extension,
    mojom::ContextType context,
    Platform platform) const {
  Availability availability =
      SimpleFeature::IsAvailableToContext(extension, context, platform);
  if (!availability.is_available())
    return availability;
  // Without an extension there is no manifest to search, so the base result stands.
  if (extension && !extension->manifest().contains(name()))
    return CreateAvailability(NOT_PRESENT);
  return availability;
}

}  // namespace extensions
