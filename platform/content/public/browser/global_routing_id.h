#ifndef CONTENT_PUBLIC_BROWSER_GLOBAL_ROUTING_ID_H_
#define CONTENT_PUBLIC_BROWSER_GLOBAL_ROUTING_ID_H_

#include <compare>

namespace content {

// A frame host's id across processes: its render process and its routing
// id in that process.
struct GlobalRenderFrameHostId {
  int child_id = 0;
  int frame_routing_id = -1;

  friend auto operator<=>(const GlobalRenderFrameHostId&,
                          const GlobalRenderFrameHostId&) = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_GLOBAL_ROUTING_ID_H_
