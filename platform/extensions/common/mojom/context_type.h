#ifndef EXTENSIONS_COMMON_MOJOM_CONTEXT_TYPE_H_
#define EXTENSIONS_COMMON_MOJOM_CONTEXT_TYPE_H_

namespace extensions::mojom {

// The kind of script context an API is asked for. The values are the
// engine's.
enum class ContextType {
  kPrivilegedExtension = 0,    // A privileged extension page.
  kUnprivilegedExtension = 1,  // An extension page in an iframe.
  kContentScript = 2,
  kWebPage = 3,
  kPrivilegedWebPage = 4,  // A hosted app's page.
  kWebUi = 5,
  kUntrustedWebUi = 6,
  kOffscreenExtension = 7,  // An extension's offscreen document.
  kUserScript = 8,
};

}  // namespace extensions::mojom

#endif  // EXTENSIONS_COMMON_MOJOM_CONTEXT_TYPE_H_
