#ifndef CONTENT_BROWSER_DEVTOOLS_DEVTOOLS_INSTRUMENTATION_H_
#define CONTENT_BROWSER_DEVTOOLS_DEVTOOLS_INSTRUMENTATION_H_

#include <string>
#include <vector>

#include "services/network/public/mojom/websocket.mojom.h"

namespace content {

class FrameTreeNode;

namespace devtools_instrumentation {

// The extra request headers a DevTools client set for the requests of the
// frame whose DevTools token is `devtools_frame_token`
// (Network.setExtraHTTPHeaders); an empty list clears them. UI thread.
void SetExtraHTTPHeaders(const std::string& devtools_frame_token,
                         std::vector<network::mojom::HttpHeader> headers);

// Applies the DevTools overrides of `frame_tree_node` (null: none) to a
// request's `headers`: each extra header replaces the headers of its name
// (ASCII case ignored) or is added at the end.
void ApplyNetworkRequestOverrides(
    FrameTreeNode* frame_tree_node,
    std::vector<network::mojom::HttpHeaderPtr>* headers);

}  // namespace devtools_instrumentation

}  // namespace content

#endif  // CONTENT_BROWSER_DEVTOOLS_DEVTOOLS_INSTRUMENTATION_H_
