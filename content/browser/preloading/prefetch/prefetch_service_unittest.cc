// Prefetch eligibility by the partition of the tab a prefetch comes from.
#include "content/browser/preloading/prefetch/prefetch_service.h"

#include <memory>
#include <optional>
#include <string>

#include "base/functional/bind.h"
#include "content/browser/preloading/prefetch/prefetch_container.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/renderer_host/spare_render_process_host_manager_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"
#include "url/origin.h"

namespace content {
namespace {

using Result = PreloadingEligibility;

// Owns the browser context and the tabs, and runs each check against a fresh service.
class PrefetchServiceTest : public testing::Test {
 protected:
  // Tabs go before the context they were created with, then the spare process. After that no
  // render process host may be left, so a test that leaks one fails here.
  void TearDown() override {
    tabs_.clear();
    context_.reset();
    SpareRenderProcessHostManagerImpl::Get().CleanupSpare();
    EXPECT_EQ(0u, RenderProcessHost::GetCount());
  }

  // The fixture keeps the tab; the pointer is good until tabs_ is cleared.
  WebContentsImpl* NewTab(const std::string& kestrel_id) {
    WebContents::CreateParams params(context_.get());
    params.kestrel_id = kestrel_id;
    params.url = GURL("https://page.test/");
    tabs_.push_back(WebContentsImpl::CreateWithParams(params));
    return tabs_.back().get();
  }

  // The result the callback got, none when it was not run.
  std::optional<Result> Check(PrefetchContainer* container, const GURL& url) {
    // Stays empty unless the callback runs, which tells an unanswered check from every real
    // result. The callback writes through a raw pointer to this local, which works because
    // CheckEligibility() answers before it returns or not at all.
    std::optional<Result> result;
    PrefetchService service(context_.get());
    service.CheckEligibility(
        {container ? container->GetWeakPtr() : nullptr, url, false,
         base::BindOnce(
             [](std::optional<Result>* out, Result value) { *out = value; },
             &result)});
    return result;
  }

  TestContentBrowserClient client_;
  std::unique_ptr<TestBrowserContext> context_ =
      std::make_unique<TestBrowserContext>();
  std::vector<std::unique_ptr<WebContentsImpl>> tabs_;
};

// Crosses the ways a request can refer to its tab (contents, frame, both, neither) with the tab's
// partition id.
TEST_F(PrefetchServiceTest, EligibilityByPartition) {
  enum class Referrer { kNone, kContents, kFrame, kBoth };
  struct Case {
    const char* tab_id;
    Referrer referrer;
    bool partition_exists;
    Result expected;
  };
  // With "p" through the contents alone there is no frame to compare, so the refusal comes from
  // the lookup under the container's id. With both, the frame's process already gives it.
  const Case kCases[] = {
      {"", Referrer::kContents, false, Result::kEligible},
      {"", Referrer::kBoth, false, Result::kEligible},
      {"", Referrer::kFrame, false, Result::kEligible},
      {"p", Referrer::kContents, false, Result::kNonDefaultStoragePartition},
      {"p", Referrer::kContents, true, Result::kNonDefaultStoragePartition},
      {"p", Referrer::kBoth, true, Result::kNonDefaultStoragePartition},
      // The frame's process alone places the prefetch in "p".
      {"p", Referrer::kFrame, false, Result::kNonDefaultStoragePartition},
      // A browser-initiated prefetch is judged by the URL alone.
      {"p", Referrer::kNone, true, Result::kEligible},
  };
  const GURL url("https://a.test/next");
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "tab='" << c.tab_id << "' referrer="
                                    << static_cast<int>(c.referrer)
                                    << " exists=" << c.partition_exists);
    WebContentsImpl* tab = NewTab(c.tab_id);
    // Makes the lookup, which creates nothing itself, find a partition other than the default one.
    // Without this step it finds none, and both cases must be refused alike.
    if (c.partition_exists) {
      context_->GetStoragePartitionForUrl(url, c.tab_id, /*can_create=*/true);
    }
    PrefetchRequest request;
    request.url = url;
    if (c.referrer == Referrer::kContents || c.referrer == Referrer::kBoth) {
      request.referring_web_contents = tab->GetWeakPtr();
    }
    if (c.referrer == Referrer::kFrame || c.referrer == Referrer::kBoth) {
      request.referring_render_frame_host =
          tab->GetPrimaryMainFrame()->GetWeakPtr();
    }
    PrefetchContainer container(request);
    // The container reads its id from the contents, so a request that names only the frame leaves
    // it empty.
    EXPECT_EQ(c.referrer == Referrer::kContents || c.referrer == Referrer::kBoth
                  ? c.tab_id
                  : "",
              container.kestrel_id());
    EXPECT_EQ(c.expected, Check(&container, url));
  }
}

// The tab has the empty id, so the partition lookup lets ordinary URLs through and the other
// checks decide.
TEST_F(PrefetchServiceTest, OtherChecks) {
  WebContentsImpl* tab = NewTab("");
  PrefetchRequest request;
  request.referring_web_contents = tab->GetWeakPtr();
  PrefetchContainer container(request);

  // The request has no URL of its own here: the check goes by the URL it is given, as it would for
  // a redirect target.
  EXPECT_EQ(Result::kSchemeIsNotHttpOrHttps,
            Check(&container, GURL("ftp://a.test/")));
  EXPECT_EQ(Result::kHostIsNonUnique,
            Check(&container, GURL("https://localhost/")));
  // Earlier checks answer even for a container that is gone; the partition
  // check needs the container.
  EXPECT_EQ(Result::kSchemeIsNotHttpOrHttps,
            Check(nullptr, GURL("data:text/plain,x")));
  // The URL passes the scheme and host checks, so the missing container ends the check and the
  // callback is not run.
  EXPECT_EQ(std::nullopt, Check(nullptr, GURL("https://a.test/")));

  static_cast<StoragePartitionImpl*>(context_->GetDefaultStoragePartition())
      ->GetServiceWorkerContext()
      ->AddRegistrationForOrigin(url::Origin::Create(GURL("https://a.test")));
  EXPECT_EQ(Result::kUserHasServiceWorker,
            Check(&container, GURL("https://a.test/x")));
  EXPECT_EQ(Result::kEligible, Check(&container, GURL("https://b.test/x")));
}

// The id is read when the container is made. With the tab gone by then it stays empty, although
// the tab had "p", and the URL is looked up under the empty id.
TEST_F(PrefetchServiceTest, ContentsGoneBeforeTheContainerIsMade) {
  WebContentsImpl* tab = NewTab("p");
  PrefetchRequest request;
  request.url = GURL("https://a.test/");
  request.referring_web_contents = tab->GetWeakPtr();
  // Destroys the contents, which turns the request's weak pointer null.
  tabs_.clear();
  PrefetchContainer container(request);
  EXPECT_EQ("", container.kestrel_id());
  EXPECT_EQ(Result::kEligible, Check(&container, request.url));
}

}  // namespace
}  // namespace content
