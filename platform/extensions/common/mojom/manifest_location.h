#ifndef EXTENSIONS_COMMON_MOJOM_MANIFEST_LOCATION_H_
#define EXTENSIONS_COMMON_MOJOM_MANIFEST_LOCATION_H_

namespace extensions::mojom {

// Where an extension was installed from. The values are the engine's.
enum class ManifestLocation {
  kInvalidLocation = 0,
  kInternal = 1,  // From the web store or a downloaded package.
  kExternalPref = 2,
  kExternalRegistry = 3,
  kUnpacked = 4,
  kComponent = 5,
  kExternalPrefDownload = 6,
  kExternalPolicyDownload = 7,
  kCommandLine = 8,
  kExternalPolicy = 9,
  kExternalComponent = 10,
};

}  // namespace extensions::mojom

#endif  // EXTENSIONS_COMMON_MOJOM_MANIFEST_LOCATION_H_
