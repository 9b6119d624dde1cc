/*
 * Defines the preference record's constructors, copy assignment and destructor out of line, all
 * defaulted, so copies are memberwise.
 */
#include "third_party/blink/public/common/web_preferences/web_preferences.h"

namespace blink::web_pref {

WebPreferences::WebPreferences() = default;
WebPreferences::WebPreferences(const WebPreferences&) = default;
WebPreferences& WebPreferences::operator=(const WebPreferences&) = default;
WebPreferences::~WebPreferences() = default;

}  // namespace blink::web_pref
