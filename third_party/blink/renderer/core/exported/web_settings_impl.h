#ifndef THIRD_PARTY_BLINK_RENDERER_CORE_EXPORTED_WEB_SETTINGS_IMPL_H_
#define THIRD_PARTY_BLINK_RENDERER_CORE_EXPORTED_WEB_SETTINGS_IMPL_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "third_party/blink/public/web/web_settings.h"

namespace blink {

class Settings;

// The public settings interface over one page's settings.
class WebSettingsImpl final : public WebSettings {
 public:
  explicit WebSettingsImpl(Settings* settings);
  WebSettingsImpl(const WebSettingsImpl&) = delete;
  WebSettingsImpl& operator=(const WebSettingsImpl&) = delete;
  ~WebSettingsImpl() override;

  void SetKestrelGrammarAssistantEnabled(bool enabled) override;
  void SetKestrelGrammarMarkerAction(int32_t action) override;
  void SetKestrelGrammarShowIndicator(bool show) override;

  // Sets the page setting `name` (exact, case-sensitive) from `value`, as
  // the blink-settings switch does: a boolean is true for an empty value or
  // exactly "true", false for anything else; a number is read loosely
  // (ParseSettingInteger). An unknown name changes nothing.
  void ApplySettingByName(std::string_view name, std::string_view value);

 private:
  Settings* const settings_;
};

// A decimal integer read the engine's loose way: leading whitespace, an
// optional sign, at least one digit; whatever follows the digits is
// ignored. No digits, or a value outside 32 bits, gives 0.
int32_t ParseSettingInteger(std::string_view value);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_CORE_EXPORTED_WEB_SETTINGS_IMPL_H_
