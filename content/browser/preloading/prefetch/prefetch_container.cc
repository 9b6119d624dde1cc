/*
 * Copies a prefetch request and reads the referring tab's partition id once, at construction, so
 * the id outlives the tab.
 */
#include "content/browser/preloading/prefetch/prefetch_container.h"

#include "content/browser/web_contents/web_contents_impl.h"

namespace content {

PrefetchContainer::PrefetchContainer(const PrefetchRequest& request)
    : request_(request) {
  if (WebContentsImpl* web_contents = request_.referring_web_contents.get()) {
    kestrel_id_ = web_contents->GetKestrelId();
  }
}

PrefetchContainer::~PrefetchContainer() = default;

}  // namespace content
