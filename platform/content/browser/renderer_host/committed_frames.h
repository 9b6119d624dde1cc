#ifndef CONTENT_BROWSER_RENDERER_HOST_COMMITTED_FRAMES_H_
#define CONTENT_BROWSER_RENDERER_HOST_COMMITTED_FRAMES_H_

#include <map>

#include "content/public/browser/global_routing_id.h"
#include "url/gurl.h"

namespace content {

// The frames whose navigations have committed: each frame's last committed
// URL and whether it shows an error page. Filled by the navigation code
// (here, by tests); read on the UI thread.
class CommittedFrames {
 public:
  struct Entry {
    GURL url;
    bool is_error_page = false;
  };

  void Commit(const GlobalRenderFrameHostId& id,
              const GURL& url,
              bool is_error_page = false) {
    entries_[id] = {url, is_error_page};
  }
  void Remove(const GlobalRenderFrameHostId& id) { entries_.erase(id); }

  // Null for a frame that has committed nothing.
  const Entry* Find(const GlobalRenderFrameHostId& id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
  }

 private:
  std::map<GlobalRenderFrameHostId, Entry> entries_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_COMMITTED_FRAMES_H_
