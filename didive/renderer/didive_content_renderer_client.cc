#include "didive/renderer/didive_content_renderer_client.h"

#include "base/feature_list.h"
#include "didive/common/didive_features.h"
#include "third_party/blink/renderer/platform/weborigin/scheme_registry.h"

namespace {

constexpr char kDidiveNativeScheme[] = "didive-native";
constexpr char kDidiveSearchScheme[] = "didive-search";
constexpr char kDidiveDistillerScheme[] = "didive-distiller";
// The product's scheme.
constexpr char kKestrelScheme[] = "kestrel";

}  // namespace

void DidiveContentRendererClient::RenderThreadStarted() {
  RegisterRendererSchemes();
}

// static
void DidiveContentRendererClient::RegisterRendererSchemes() {
  // didive-native: placeholder pages drawn with native widgets. Nothing in
  // them is for the web to see or script.
  blink::SchemeRegistry::RegisterURLSchemeAsDisplayIsolated(
      kDidiveNativeScheme);
  blink::SchemeRegistry::RegisterURLSchemeAsNotAllowingJavascriptURLs(
      kDidiveNativeScheme);
  // didive-search and didive-distiller: the browser's own pages, which web
  // content may neither show nor read.
  blink::SchemeRegistry::RegisterURLSchemeAsDisplayIsolated(
      kDidiveSearchScheme);
  blink::SchemeRegistry::RegisterURLSchemeAsDisplayIsolated(
      kDidiveDistillerScheme);

  // kestrel: URLs are for the operating system and the browser process to
  // open; a page cannot navigate to them.
  if (base::FeatureList::IsEnabled(features::kGoogleDidiveScheme)) {
    blink::SchemeRegistry::RegisterURLSchemeAsDirectLaunch(kKestrelScheme);
  }
}
