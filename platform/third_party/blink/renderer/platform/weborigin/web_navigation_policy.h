#ifndef THIRD_PARTY_BLINK_RENDERER_PLATFORM_WEBORIGIN_WEB_NAVIGATION_POLICY_H_
#define THIRD_PARTY_BLINK_RENDERER_PLATFORM_WEBORIGIN_WEB_NAVIGATION_POLICY_H_

#include "url/gurl.h"

namespace blink {

class ConsoleMessageRecorder;

// The page engine's check of a navigation that web content starts: a URL of
// a direct-launch scheme is refused, with an error on the frame's console.
// Returns whether the navigation may go on.
bool CanNavigateFromWebContent(const GURL& url,
                               ConsoleMessageRecorder* console);

}  // namespace blink

#endif  // THIRD_PARTY_BLINK_RENDERER_PLATFORM_WEBORIGIN_WEB_NAVIGATION_POLICY_H_
