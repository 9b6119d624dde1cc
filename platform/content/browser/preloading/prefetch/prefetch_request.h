#ifndef CONTENT_BROWSER_PRELOADING_PREFETCH_PREFETCH_REQUEST_H_
#define CONTENT_BROWSER_PRELOADING_PREFETCH_PREFETCH_REQUEST_H_

#include "base/memory/weak_ptr.h"
#include "url/gurl.h"

namespace content {

class RenderFrameHostImpl;
class WebContentsImpl;

// What a prefetch was asked for: its URL and, for one a page started, the
// tab and frame that refer to it. A browser-initiated prefetch has
// neither.
struct PrefetchRequest {
  GURL url;
  base::WeakPtr<WebContentsImpl> referring_web_contents;
  base::WeakPtr<RenderFrameHostImpl> referring_render_frame_host;
};

}  // namespace content

#endif  // CONTENT_BROWSER_PRELOADING_PREFETCH_PREFETCH_REQUEST_H_
