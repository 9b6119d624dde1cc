// Cost of the partition id in picking the site instance of a cross-site
// navigation: a browsing instance of 100 site instances, ids "" against
// 36-byte ids.

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/navigation_request.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/renderer_host/render_frame_host_manager.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/url_info.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/storage_partition_config.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"

namespace content {
namespace {

constexpr int kSites = 100;

std::string SiteUrl(int i) {
  return "https://site" + std::to_string(i) + ".test/";
}

// A tab of `kestrel_id` on site 0 whose browsing instance holds a site
// instance for each of kSites sites; each iteration decides a renderer-
// started navigation of the main frame to the next other site (a related
// instance that exists) and turns the decision into that instance.
void RunCrossSiteNavigations(benchmark::State& state,
                             const std::string& kestrel_id) {
  TestContentBrowserClient client;
  TestBrowserContext context;
  const StoragePartitionConfig config =
      StoragePartitionConfig::CreateDefault(&context, kestrel_id);
  WebContents::CreateParams params(&context);
  params.kestrel_id = kestrel_id;
  std::unique_ptr<WebContentsImpl> tab =
      WebContentsImpl::CreateWithParams(params);
  FrameTreeNode* node = tab->GetPrimaryFrameTreeNode();
  {
    NavigationRequest::Params first;
    first.url = GURL(SiteUrl(0));
    NavigationRequest request(node, std::move(first));
    request.StartNavigation();
    node->render_manager()->CommitNavigation(&request);
  }
  SiteInstanceImpl* current = node->current_frame_host()->GetSiteInstance();

  std::vector<scoped_refptr<SiteInstanceImpl>> instances;
  std::vector<UrlInfo> destinations;
  for (int i = 1; i < kSites; ++i) {
    UrlInfo url_info{GURL(SiteUrl(i))};
    // The partition is known, so the embedder is not asked each time.
    url_info.storage_partition_config = config;
    url_info.web_exposed_isolation_info =
        WebExposedIsolationInfo::CreateNonIsolated();
    instances.push_back(current->GetRelatedSiteInstance(url_info.url));
    destinations.push_back(url_info);
  }

  RenderFrameHostManager* manager = node->render_manager();
  size_t next = 0;
  for (auto _ : state) {
    scoped_refptr<SiteInstanceImpl> instance = manager->ConvertToSiteInstance(
        manager->DetermineSiteInstanceForURL(destinations[next], current,
                                             /*candidate=*/nullptr,
                                             /*is_browser_initiated=*/false),
        current);
    benchmark::DoNotOptimize(instance.get());
    next = (next + 1) % destinations.size();
  }
  if (instances.front()
          ->browsing_instance()
          ->GetSiteInstanceCountForTesting() != static_cast<size_t>(kSites)) {
    state.SkipWithError("the browsing instance does not hold every site");
  }
}

void BM_DetermineSiteInstanceForURL_EmptyId(benchmark::State& state) {
  RunCrossSiteNavigations(state, "");
}
BENCHMARK(BM_DetermineSiteInstanceForURL_EmptyId);

void BM_DetermineSiteInstanceForURL_36ByteId(benchmark::State& state) {
  RunCrossSiteNavigations(state, "3f6c1f0e-8a2b-4c7d-9e10-5b4a3c2d1e0f");
}
BENCHMARK(BM_DetermineSiteInstanceForURL_36ByteId);

}  // namespace
}  // namespace content
