/*
 * Carries web preferences into a page's settings. Each SetWebPreferences call keeps the record,
 * copies its grammar fields through web_settings_, then splits the blink-settings switch into
 * items and applies them by name to the same settings. The switch has to come last, and on every
 * call, because the copy has just overwritten whatever it set before.
 */
#include "third_party/blink/renderer/core/exported/web_view_impl.h"

#include <string>
#include <string_view>

#include "base/command_line.h"
#include "third_party/blink/renderer/core/frame/settings.h"
#include "third_party/blink/renderer/core/page/page.h"

namespace blink {

// The page must not be null, since its settings are taken here; page_ then keeps the page alive
// while web_settings_ points at them.
WebViewImpl::WebViewImpl(Page* page)
    : page_(page), web_settings_(&page->GetSettings()) {}

WebViewImpl::~WebViewImpl() = default;

void WebViewImpl::SetWebPreferences(const web_pref::WebPreferences& prefs) {
  web_preferences_ = prefs;
  ApplyWebPreferencesToSettings(web_preferences_, &web_settings_);
  ApplyCommandLineToSettings(&web_settings_);
}

// static
void WebViewImpl::ApplyWebPreferencesToSettings(
    const web_pref::WebPreferences& prefs,
    WebSettings* settings) {
  // The engine's copies come before and after, in field order.
  settings->SetKestrelGrammarAssistantEnabled(
      prefs.kestrel_grammar_assistant_enabled);
  settings->SetKestrelGrammarMarkerAction(prefs.kestrel_grammar_marker_action);
  settings->SetKestrelGrammarShowIndicator(
      prefs.kestrel_grammar_show_indicator);
}

void ApplyCommandLineToSettings(WebSettingsImpl* settings) {
  if (!base::CommandLine::InitializedForCurrentProcess())
    return;
  const base::CommandLine& command_line =
      *base::CommandLine::ForCurrentProcess();
  if (!command_line.HasSwitch(kBlinkSettingsSwitch))
    return;
  std::string list = command_line.GetSwitchValueASCII(kBlinkSettingsSwitch);
  // The views below point into list, so it must outlive the loop.
  std::string_view rest(list);
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    // Without a comma, substr(0, npos) takes all that is left, and the empty rest ends the loop.
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view()
                                           : rest.substr(comma + 1);
    if (item.empty())
      continue;
    size_t equals = item.find('=');
    if (equals == std::string_view::npos)
      settings->ApplySettingByName(item, std::string_view());
    else
      settings->ApplySettingByName(item.substr(0, equals),
                                   item.substr(equals + 1));
  }
}

}  // namespace blink
