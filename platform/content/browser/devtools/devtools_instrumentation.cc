/*
 * Keeps a process-wide map from DevTools frame token to extra headers, and merges a frame's entry
 * into the headers of a request.
 */
#include "content/browser/devtools/devtools_instrumentation.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "base/strings/string_util.h"
#include "content/browser/renderer_host/frame_tree_node.h"

namespace content::devtools_instrumentation {

namespace {

std::map<std::string, std::vector<network::mojom::HttpHeader>>& ExtraHeaders() {
  // Never deleted, so no destructor runs at exit.
  static auto* headers =
      new std::map<std::string, std::vector<network::mojom::HttpHeader>>();
  return *headers;
}

}  // namespace

void SetExtraHTTPHeaders(const std::string& devtools_frame_token,
                         std::vector<network::mojom::HttpHeader> headers) {
  if (headers.empty()) {
    ExtraHeaders().erase(devtools_frame_token);
    return;
  }
  ExtraHeaders()[devtools_frame_token] = std::move(headers);
}

void ApplyNetworkRequestOverrides(
    FrameTreeNode* frame_tree_node,
    std::vector<network::mojom::HttpHeaderPtr>* headers) {
  if (!frame_tree_node) {
    return;
  }
  auto it = ExtraHeaders().find(frame_tree_node->devtools_frame_token());
  if (it == ExtraHeaders().end()) {
    return;
  }
  for (const network::mojom::HttpHeader& extra : it->second) {
    // Removing before adding leaves one header of that name; if the extra list repeats a name, the
    // last one wins. Null entries are skipped and stay in place.
    std::erase_if(*headers, [&extra](const network::mojom::HttpHeaderPtr& h) {
      return h && base::EqualsCaseInsensitiveASCII(h->name, extra.name);
    });
    // Adds a copy, because the stored list must serve later requests too.
    headers->push_back(std::make_unique<network::mojom::HttpHeader>(extra));
  }
}

}  // namespace content::devtools_instrumentation
