// Shared workers take the partition id of the frame that creates them.
#include "content/browser/worker_host/shared_worker_service_impl.h"

#include <memory>
#include <string>

#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/renderer_host/spare_render_process_host_manager_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"
#include "url/origin.h"

namespace content {
namespace {

// Runs CreateWorker once per table row. A row's own_site_instance predicts the branch taken: when
// true, the creator has no site and the worker must get a different site instance, still within
// "q"; when false, it must share the creator's.
TEST(SharedWorkerServiceImplTest, WorkerGetsTheCreatorsPartitionId) {
  struct Case {
    const char* tab_url;
    bool application;
    bool own_site_instance;
  };
  const Case kCases[] = {
      // The creator's instance is the worker's site: shared.
      {"https://a.test/", false, false},
      // A creator instance without a site of its own: a new one.
      {nullptr, false, true},
      {nullptr, true, true},
  };
  for (const Case& c : kCases) {
    // testing::Message prints a null char pointer as "(null)", so the rows without a URL can be
    // streamed as they are.
    SCOPED_TRACE(testing::Message()
                 << "url='" << c.tab_url << "' application=" << c.application);
    {
      // Locals die in reverse order at the end of this block: the service and its worker hosts
      // first, then the tab, the context and the client. The process count after the block relies
      // on that.
      TestContentBrowserClient client;
      if (c.application) {
        client.SetIsolatedApplicationOrigin("https://a.test");
      }
      TestBrowserContext context;
      WebContents::CreateParams params(&context);
      if (c.tab_url) {
        params.kestrel_id = "q";
        params.url = GURL(c.tab_url);
      } else {
        // An instance made this way has an id but no site, which sends CreateWorker down its
        // CreateForUrlInfo path.
        params.site_instance = SiteInstanceImpl::Create(&context, "q");
      }
      std::unique_ptr<WebContentsImpl> tab =
          WebContentsImpl::CreateWithParams(params);
      RenderFrameHostImpl* frame = tab->GetPrimaryMainFrame();
      // These two are preconditions, hence ASSERT: with another id or site state the row would
      // exercise the wrong branch.
      ASSERT_EQ("q", frame->GetSiteInstance()->GetKestrelId());
      ASSERT_EQ(!c.own_site_instance, frame->GetSiteInstance()->HasSite());

      SharedWorkerServiceImpl service;
      SharedWorkerHost* worker =
          service.CreateWorker(*frame, {GURL("https://a.test/worker.js"), "w"});
      SiteInstanceImpl* instance = worker->GetSiteInstance();
      EXPECT_EQ("q", instance->GetKestrelId());
      // Compares pointers, so a shared instance must be the very same object, not just an equal
      // one.
      EXPECT_EQ(c.own_site_instance, instance != frame->GetSiteInstance());
      EXPECT_TRUE(worker->GetProcess());
      if (c.own_site_instance) {
        EXPECT_TRUE(instance->HasSite());
        const WebExposedIsolationInfo expected =
            c.application
                ? WebExposedIsolationInfo::CreateIsolatedApplication(
                      url::Origin::Create(GURL("https://a.test")), "q")
                : WebExposedIsolationInfo::CreateNonIsolated();
        EXPECT_EQ(expected, instance->GetWebExposedIsolationInfo());
      }
    }
    // A spare process would also be counted, so it is dropped before checking that none outlives
    // the row.
    SpareRenderProcessHostManagerImpl::Get().CleanupSpare();
    EXPECT_EQ(0u, RenderProcessHost::GetCount());
  }
}

}  // namespace
}  // namespace content
