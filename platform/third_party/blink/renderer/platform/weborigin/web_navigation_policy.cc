/*
 * Decides by the URL's scheme alone: anything not registered as direct-launch may go on, so the
 * answer depends on what SchemeRegistry holds at the time of the call.
 */
#include "third_party/blink/renderer/platform/weborigin/web_navigation_policy.h"

#include <string>

#include "third_party/blink/renderer/platform/weborigin/console_message_recorder.h"
#include "third_party/blink/renderer/platform/weborigin/scheme_registry.h"

namespace blink {

bool CanNavigateFromWebContent(const GURL& url,
                               ConsoleMessageRecorder* console) {
  const std::string_view scheme = url.scheme_piece();
  if (!SchemeRegistry::ShouldTreatURLSchemeAsDirectLaunch(scheme)) {
    return true;
  }
  // The console is optional; without one the navigation is refused silently.
  if (console) {
    console->AddConsoleMessage(
        ConsoleMessageLevel::kError,
        "Not allowed to navigate to direct-launch scheme '" +
            std::string(scheme) + "' from web contexts.");
  }
  return false;
}

}  // namespace blink
