/*
 * Gives a page's grammar settings two ways in: typed setters, and a setter that takes the name and
 * value as text. The text route picks the setting by name, parses the value as a bool or an
 * integer, and ends in the same Settings setters as the typed route. The Settings pointer is not
 * owned, so it must be non-null and stay valid for as long as this object is used.
 */
#include "third_party/blink/renderer/core/exported/web_settings_impl.h"

#include <limits>

#include "base/check.h"
#include "third_party/blink/renderer/core/frame/settings.h"

namespace blink {

namespace {

bool IsSettingSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

bool ParseSettingBool(std::string_view value) {
  return value.empty() || value == "true";
}

}  // namespace

int32_t ParseSettingInteger(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && IsSettingSpace(value[i]))
    ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  // The magnitude, checked against the limit of its sign as it grows.
  const int64_t limit =
      negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
               : std::numeric_limits<int32_t>::max();
  int64_t magnitude = 0;
  size_t digits = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (value[i] - '0');
    // Checking after each digit keeps magnitude at or below 2^31 before the next multiplication,
    // so the 64-bit value cannot overflow however long the digit run is. 2147483648 passes only
    // after a minus sign.
    if (magnitude > limit)
      return 0;
    ++digits;
  }
  if (!digits)
    return 0;
  // The negation happens in 64 bits and the result is narrowed afterwards, so -2147483648 comes
  // through intact.
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

WebSettingsImpl::WebSettingsImpl(Settings* settings) : settings_(settings) {
  DCHECK(settings_);
}

WebSettingsImpl::~WebSettingsImpl() = default;

void WebSettingsImpl::SetKestrelGrammarAssistantEnabled(bool enabled) {
  settings_->SetKestrelGrammarAssistantEnabled(enabled);
}

void WebSettingsImpl::SetKestrelGrammarMarkerAction(int32_t action) {
  settings_->SetKestrelGrammarMarkerAction(action);
}

void WebSettingsImpl::SetKestrelGrammarShowIndicator(bool show) {
  settings_->SetKestrelGrammarShowIndicator(show);
}

void WebSettingsImpl::ApplySettingByName(std::string_view name,
                                         std::string_view value) {
  if (name == "kestrelGrammarAssistantEnabled") {
    settings_->SetKestrelGrammarAssistantEnabled(ParseSettingBool(value));
  } else if (name == "kestrelGrammarShowIndicator") {
    settings_->SetKestrelGrammarShowIndicator(ParseSettingBool(value));
  } else if (name == "kestrelGrammarMarkerAction") {
    settings_->SetKestrelGrammarMarkerAction(ParseSettingInteger(value));
  }
}

}  // namespace blink
