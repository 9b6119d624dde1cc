#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EXPORTED_WEB_VIEW_IMPL_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EXPORTED_WEB_VIEW_IMPL_H_

#include "third_party/blink/public/common/web_preferences/web_preferences.h"
#include "third_party/blink/renderer/core/exported/web_settings_impl.h"
#include "third_party/blink/renderer/platform/heap/persistent.h"

namespace blink {

class Page;
class WebSettings;

// The switch of the process that shows pages whose comma-separated
// name=value items set page settings by name, over what the browser sends.
inline constexpr char kBlinkSettingsSwitch[] = "blink-settings";

// The page view: it receives the page's web preferences from the browser.
class WebViewImpl {
 public:
  explicit WebViewImpl(Page* page);
  WebViewImpl(const WebViewImpl&) = delete;
  WebViewImpl& operator=(const WebViewImpl&) = delete;
  ~WebViewImpl();

  // Keeps `prefs`, copies them into the page settings and then applies
  // the process's blink-settings switch, every time.
  void SetWebPreferences(const web_pref::WebPreferences& prefs);
  const web_pref::WebPreferences& GetWebPreferences() const {
    return web_preferences_;
  }

  WebSettingsImpl* SettingsImpl() { return &web_settings_; }
  Page* GetPage() const { return page_.Get(); }

  // Copies `prefs` into the page settings, each only when it differs.
  static void ApplyWebPreferencesToSettings(
      const web_pref::WebPreferences& prefs,
      WebSettings* settings);

 private:
  Persistent<Page> page_;
  WebSettingsImpl web_settings_;
  web_pref::WebPreferences web_preferences_;
};

// Applies the blink-settings switch of the current process's command line:
// items split at ",", empty ones dropped; the name is the text before the
// first "=", the value the rest (empty without "=").
void ApplyCommandLineToSettings(WebSettingsImpl* settings);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EXPORTED_WEB_VIEW_IMPL_H_
