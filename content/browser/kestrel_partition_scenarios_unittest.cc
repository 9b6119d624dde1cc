// A tab's partition id through navigations, windows and processes.
#include <memory>
#include <string>

#include "base/debug/dump_without_crashing.h"
#include "base/logging.h"
#include "base/test/scoped_command_line.h"
#include "base/test/scoped_dump_recorder.h"
#include "base/test/scoped_log_capture.h"
#include "content/browser/child_process_security_policy_impl.h"
#include "content/browser/process_lock.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/navigation_request.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/site_isolation_policy.h"
#include "content/browser/storage_partition_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"
#include "url/origin.h"

namespace content {
namespace {

// Runs tabs through navigation end to end and follows one value, the kestrel id, into the site
// instance, the isolation context, the storage partition and the process lock. Tabs are locals of
// the tests, so their destructors run before TearDown() counts processes.
class KestrelPartitionScenariosTest : public testing::Test {
 protected:
  // Closing the tabs ends their processes.
  void TearDown() override { EXPECT_EQ(0u, RenderProcessHost::GetCount()); }

  // The id enters here, through the create parameters; the navigations in these tests do not pass
  // it again.
  std::unique_ptr<WebContentsImpl> NewTab(const std::string& kestrel_id) {
    WebContents::CreateParams params(&context_);
    params.kestrel_id = kestrel_id;
    return WebContentsImpl::CreateWithParams(params);
  }

  // Plays one navigation from start to commit and returns the frame host that committed. That may
  // be a new one: a cross-site navigation can replace the node's frame host, so pointers taken
  // before the call may be stale. is_browser_initiated matters for the main frame, where a
  // browser-started cross-site navigation also swaps browsing instances; the tests pass false for
  // subframes.
  static RenderFrameHostImpl* Navigate(FrameTreeNode* node,
                                       const GURL& url,
                                       bool is_browser_initiated = true) {
    NavigationRequest::Params params;
    params.url = url;
    params.is_browser_initiated = is_browser_initiated;
    NavigationRequest request(node, std::move(params));
    request.StartNavigation();
    return node->render_manager()->CommitNavigation(&request);
  }

  ChildProcessSecurityPolicyImpl* policy() {
    return ChildProcessSecurityPolicyImpl::GetInstance();
  }

  TestContentBrowserClient client_;
  TestBrowserContext context_;
};

// The plain case the others deviate from: without an embedder override, id "p" leads to the
// default partition for "p" and to a process locked to the site.
TEST_F(KestrelPartitionScenariosTest, TabOfAPartitionLoadsASite) {
  std::unique_ptr<WebContentsImpl> tab = NewTab("p");
  RenderFrameHostImpl* frame =
      Navigate(tab->GetPrimaryFrameTreeNode(), GURL("https://a.test/"));

  SiteInstanceImpl* instance = frame->GetSiteInstance();
  EXPECT_EQ("p", instance->GetKestrelId());
  EXPECT_EQ("p", instance->GetIsolationContext().kestrel_id());
  EXPECT_EQ("p", tab->GetKestrelId());

  RenderProcessHost* process = frame->GetProcess();
  EXPECT_EQ(context_.GetDefaultStoragePartitionForId("p"),
            process->GetStoragePartition());
  const ProcessLock lock = policy()->GetProcessLock(process->GetID());
  // Asserted first, because the lock URL below means the site only for a lock of this kind.
  ASSERT_TRUE(lock.is_locked_to_site());
  EXPECT_EQ(GURL("https://a.test/"), lock.lock_url());
  EXPECT_EQ("p", lock.kestrel_id());
  EXPECT_EQ("p", lock.GetStoragePartitionConfig().partition_domain());

  EXPECT_TRUE(policy()->CanCommitURL(process->GetID(),
                                     GURL("https://www.a.test/page")));
  EXPECT_TRUE(policy()->CanAccessDataForOrigin(
      process->GetID(), url::Origin::Create(GURL("https://a.test/"))));
  EXPECT_FALSE(
      policy()->CanCommitURL(process->GetID(), GURL("https://b.test/")));
  EXPECT_FALSE(policy()->CanAccessDataForOrigin(
      process->GetID(), url::Origin::Create(GURL("https://b.test/"))));
}

TEST_F(KestrelPartitionScenariosTest, NavigationsKeepTheId) {
  std::unique_ptr<WebContentsImpl> tab = NewTab("p");
  FrameTreeNode* main_frame = tab->GetPrimaryFrameTreeNode();
  // A counted reference, since the main frame leaves this instance further down and its browsing
  // instance is compared after that.
  scoped_refptr<SiteInstanceImpl> first =
      Navigate(main_frame, GURL("https://a.test/"))->GetSiteInstance();

  // A cross-site subframe: a related instance of the same id.
  FrameTreeNode* subframe = main_frame->AddChild();
  SiteInstanceImpl* sub_instance = Navigate(subframe, GURL("https://b.test/"),
                                            /*is_browser_initiated=*/false)
                                       ->GetSiteInstance();
  EXPECT_NE(first.get(), sub_instance);
  EXPECT_EQ(first->browsing_instance(), sub_instance->browsing_instance());
  EXPECT_EQ("p", sub_instance->GetKestrelId());
  // With site isolation on, a.test and b.test get separate processes although their instances are
  // related.
  EXPECT_NE(first->GetProcess(), subframe->current_frame_host()->GetProcess());

  // A cross-site main-frame navigation the browser starts swaps browsing
  // instances and keeps the id.
  SiteInstanceImpl* swapped =
      Navigate(main_frame, GURL("https://c.test/"))->GetSiteInstance();
  EXPECT_NE(first->browsing_instance(), swapped->browsing_instance());
  EXPECT_EQ("p", swapped->GetKestrelId());
  EXPECT_EQ("p", swapped->GetIsolationContext().kestrel_id());
  EXPECT_EQ("p", tab->GetKestrelId());
}

// A frame host replaced by a navigation takes its subframes along: none
// keeps pointing at it.
TEST_F(KestrelPartitionScenariosTest, ReplacedFrameHostTakesItsSubframes) {
  std::unique_ptr<WebContentsImpl> tab = NewTab("p");
  FrameTreeNode* main_frame = tab->GetPrimaryFrameTreeNode();
  RenderFrameHostImpl* first = Navigate(main_frame, GURL("https://a.test/"));
  // Holding the instance keeps its address from being reused, so the inequality after the swap
  // proves a new instance. The old frame host itself may be gone by then, which is why it is not
  // compared.
  const scoped_refptr<SiteInstanceImpl> first_instance =
      first->GetSiteInstance();
  Navigate(main_frame->AddChild(), GURL("https://b.test/"),
           /*is_browser_initiated=*/false);

  // The same frame host commits a same-site page: the subframe stays.
  EXPECT_EQ(first, Navigate(main_frame, GURL("https://a.test/x")));
  EXPECT_EQ(1u, main_frame->child_count());

  // From a.test to c.test the frame host is replaced, and the b.test child goes with it: one child
  // becomes none. A child added now must hang from the new host, and its own navigation must find
  // that host as main frame.
  RenderFrameHostImpl* swapped = Navigate(main_frame, GURL("https://c.test/"));
  ASSERT_NE(first_instance.get(), swapped->GetSiteInstance());
  EXPECT_EQ(0u, main_frame->child_count());
  FrameTreeNode* subframe = main_frame->AddChild();
  EXPECT_EQ(swapped, subframe->parent());
  EXPECT_EQ(swapped, Navigate(subframe, GURL("https://d.test/"),
                              /*is_browser_initiated=*/false)
                         ->GetMainFrame());
  EXPECT_EQ("p",
            subframe->current_frame_host()->GetSiteInstance()->GetKestrelId());
}

TEST_F(KestrelPartitionScenariosTest, NewWindows) {
  std::unique_ptr<WebContentsImpl> tab = NewTab("p");
  RenderFrameHostImpl* opener =
      Navigate(tab->GetPrimaryFrameTreeNode(), GURL("https://a.test/"));
  const GURL target("https://b.test/popup");

  // Without an opener the window gets its own browsing instance, so nothing is inherited through
  // the instance; the id still has to carry over.
  std::unique_ptr<WebContentsImpl> no_opener = tab->CreateNewWindow(
      opener, {.target_url = target, .opener_suppressed = true});
  SiteInstanceImpl* no_opener_instance =
      no_opener->GetPrimaryMainFrame()->GetSiteInstance();
  EXPECT_NE(opener->GetSiteInstance()->browsing_instance(),
            no_opener_instance->browsing_instance());
  EXPECT_EQ("p", no_opener_instance->GetKestrelId());
  EXPECT_EQ("p", no_opener_instance->GetIsolationContext().kestrel_id());
  EXPECT_EQ(target, no_opener->initial_url());

  // With an opener the window shares the opener's site instance, and the id comes along with it.
  std::unique_ptr<WebContentsImpl> with_opener = tab->CreateNewWindow(
      opener, {.target_url = target, .opener_suppressed = false});
  EXPECT_EQ(opener->GetSiteInstance(),
            with_opener->GetPrimaryMainFrame()->GetSiteInstance());
  EXPECT_EQ("p", with_opener->GetKestrelId());

  // A guest takes its partition from the fixed configuration guest/tag. The parameters name "p" as
  // well, so the empty id below shows that a guest's window does not take it over, rather than
  // that none was given.
  WebContents::CreateParams guest_params(
      &context_, SiteInstanceImpl::CreateForGuest(
                     &context_, StoragePartitionConfig::Create(
                                    "guest", "tag", /*in_memory=*/false)));
  guest_params.kestrel_id = "p";
  std::unique_ptr<WebContentsImpl> guest =
      WebContentsImpl::CreateWithParams(guest_params);
  std::unique_ptr<WebContentsImpl> guest_window =
      guest->CreateNewWindow(guest->GetPrimaryMainFrame(),
                             {.target_url = target, .opener_suppressed = true});
  // Suppressing the opener does not lead out of the guest: the new window stays in the guest
  // partition.
  SiteInstanceImpl* guest_window_instance =
      guest_window->GetPrimaryMainFrame()->GetSiteInstance();
  EXPECT_TRUE(guest_window_instance->IsGuest());
  EXPECT_EQ("", guest_window_instance->GetKestrelId());
  EXPECT_EQ("", guest_window_instance->GetIsolationContext().kestrel_id());
  EXPECT_EQ(StoragePartitionConfig::Create("guest", "tag", false),
            guest_window_instance->GetStoragePartitionConfig());
}

TEST_F(KestrelPartitionScenariosTest, SameUrlInTwoPartitions) {
  std::unique_ptr<WebContentsImpl> p = NewTab("p");
  std::unique_ptr<WebContentsImpl> q = NewTab("q");
  RenderFrameHostImpl* p_frame =
      Navigate(p->GetPrimaryFrameTreeNode(), GURL("https://a.test/"));
  RenderFrameHostImpl* q_frame =
      Navigate(q->GetPrimaryFrameTreeNode(), GURL("https://a.test/"));

  EXPECT_NE(p_frame->GetSiteInstance(), q_frame->GetSiteInstance());
  EXPECT_EQ("p", p_frame->GetSiteInstance()->GetKestrelId());
  EXPECT_EQ("q", q_frame->GetSiteInstance()->GetKestrelId());
  EXPECT_NE(p_frame->GetProcess(), q_frame->GetProcess());
  EXPECT_NE(p_frame->GetProcess()->GetStoragePartition(),
            q_frame->GetProcess()->GetStoragePartition());
  EXPECT_NE(policy()->GetProcessLock(p_frame->GetProcess()->GetID()),
            policy()->GetProcessLock(q_frame->GetProcess()->GetID()));
}

TEST_F(KestrelPartitionScenariosTest, WithoutIsolationASiteSharesTheDefault) {
  // Has to precede the navigation, which picks the site instance, and stays in force until the tab
  // below is destroyed.
  base::test::ScopedCommandLine shared_processes({kDisableSiteIsolationSwitch});
  std::unique_ptr<WebContentsImpl> tab = NewTab("p");
  RenderFrameHostImpl* frame =
      Navigate(tab->GetPrimaryFrameTreeNode(), GURL("https://a.test/"));
  SiteInstanceImpl* instance = frame->GetSiteInstance();

  // The default instance serves several sites and carries the empty id, so the tab's id cannot be
  // read from it. The partition configuration still says "p", which agrees with the process's
  // partition and with the lock checked below.
  EXPECT_TRUE(instance->IsDefaultSiteInstance());
  EXPECT_EQ("", instance->GetKestrelId());
  EXPECT_EQ("p", instance->GetStoragePartitionConfig().partition_domain());
  EXPECT_TRUE(instance->IsSameSiteWithURL(GURL("https://a.test/")));

  RenderProcessHost* process = frame->GetProcess();
  EXPECT_EQ(context_.GetDefaultStoragePartitionForId("p"),
            process->GetStoragePartition());
  const ProcessLock lock = policy()->GetProcessLock(process->GetID());
  // Such a lock holds the partition but no single site, so b.test may commit here, unlike in
  // TabOfAPartitionLoadsASite.
  EXPECT_TRUE(lock.allows_any_site());
  EXPECT_EQ("p", lock.GetStoragePartitionConfig().partition_domain());
  EXPECT_TRUE(
      policy()->CanCommitURL(process->GetID(), GURL("https://b.test/")));

  // Another site of the tab lands in the same default instance.
  FrameTreeNode* subframe = tab->GetPrimaryFrameTreeNode()->AddChild();
  EXPECT_EQ(
      instance,
      Navigate(subframe, GURL("https://b.test/"), false)->GetSiteInstance());
}

TEST_F(KestrelPartitionScenariosTest, SandboxedFrameHasTheEmptyId) {
  std::unique_ptr<WebContentsImpl> tab = NewTab("p");
  FrameTreeNode* main_frame = tab->GetPrimaryFrameTreeNode();
  Navigate(main_frame, GURL("https://a.test/"));
  FrameTreeNode* subframe = main_frame->AddChild();

  NavigationRequest::Params params;
  params.url = GURL("https://a.test/sandboxed");
  params.is_sandboxed = true;
  params.is_browser_initiated = false;
  NavigationRequest request(subframe, std::move(params));
  request.StartNavigation();
  SiteInstanceImpl* sandboxed =
      subframe->render_manager()->CommitNavigation(&request)->GetSiteInstance();

  // Same site and same browsing instance as the parent, yet an instance with the empty id. The
  // frame stays in "p" through the partition configuration, so code that needs the partition must
  // read that and not the id.
  EXPECT_TRUE(sandboxed->GetSiteInfo().is_sandboxed());
  EXPECT_EQ("", sandboxed->GetKestrelId());
  EXPECT_EQ("p", sandboxed->GetStoragePartitionConfig().partition_domain());
  EXPECT_EQ(
      main_frame->current_frame_host()->GetSiteInstance()->browsing_instance(),
      sandboxed->browsing_instance());
}

// What the partition reports and the stamp warning wrote, from here on.
class ReportWatch {
 public:
  // The throttle is reset first, or a dump from the same location in an earlier test could
  // suppress the one expected here. Create the watch after the setup steps, since it discards what
  // they wrote.
  ReportWatch() {
    base::debug::ClearMapsForTesting();
    base::test::ScopedDumpRecorder::current()->Clear();
    base::test::ScopedLogCapture::current()->Clear();
  }
  ~ReportWatch() { base::debug::ClearMapsForTesting(); }

  // Not filtered by severity, so a count of one also rules out other captured messages.
  const std::vector<base::test::ScopedLogCapture::Message>& messages() const {
    return base::test::ScopedLogCapture::current()->messages();
  }
  const std::vector<base::test::ScopedDumpRecorder::Dump>& dumps() const {
    return base::test::ScopedDumpRecorder::current()->dumps();
  }
};

TEST_F(KestrelPartitionScenariosTest, DefaultInstanceClearsThePartitionStamp) {
  auto* partition = static_cast<StoragePartitionImpl*>(
      context_.GetDefaultStoragePartitionForId("p"));
  // A process created for a page of p stamps the partition.
  scoped_refptr<SiteInstanceImpl> stamped =
      SiteInstanceImpl::CreateForUrl(&context_, GURL("https://s.test/"), "p");
  // Must run before the switch below: default instances carry the empty id and would not stamp
  // "p".
  stamped->GetOrCreateProcess();
  ASSERT_EQ("p", partition->stamped_kestrel_id());

  base::test::ScopedCommandLine shared_processes({kDisableSiteIsolationSwitch});
  ReportWatch watch;
  std::unique_ptr<WebContentsImpl> tab = NewTab("p");
  RenderFrameHostImpl* frame =
      Navigate(tab->GetPrimaryFrameTreeNode(), GURL("https://a.test/"));
  ASSERT_TRUE(frame->GetSiteInstance()->IsDefaultSiteInstance());
  EXPECT_EQ(partition, frame->GetProcess()->GetStoragePartition());

  // The default instance's empty id replaces "p". That counts as a change worth a warning, not as
  // a break, so there is no dump.
  ASSERT_EQ(1u, watch.messages().size());
  EXPECT_EQ(logging::LOGGING_WARNING, watch.messages()[0].severity);
  EXPECT_EQ(
      "Kestrel (#partitions): partition p kestrel id cleared by "
      "http://unisolated.invalid/, partition domain='p'",
      watch.messages()[0].text);
  EXPECT_TRUE(watch.dumps().empty());
  EXPECT_EQ("", partition->stamped_kestrel_id());
}

TEST_F(KestrelPartitionScenariosTest, MisconfiguredEmbedderIsReported) {
  // Id "p" is sent to partition "q" for this site, which breaks the rule that id and partition
  // agree.
  client_.SetStoragePartitionConfigForSite(
      GURL("https://a.test/"), "p",
      StoragePartitionConfig::Create("q", "", /*in_memory=*/false));
  ReportWatch watch;
  std::unique_ptr<WebContentsImpl> tab = NewTab("p");
  RenderFrameHostImpl* frame =
      Navigate(tab->GetPrimaryFrameTreeNode(), GURL("https://a.test/"));

  // The page loads, in the partition the embedder named.
  ASSERT_TRUE(frame);
  EXPECT_EQ(GURL("https://a.test/"), frame->GetLastCommittedURL());
  RenderProcessHost* process = frame->GetProcess();
  EXPECT_TRUE(process->IsInitializedAndNotDead());
  EXPECT_EQ(context_.GetStoragePartition(
                StoragePartitionConfig::Create("q", "", false)),
            process->GetStoragePartition());
  // The stamp is written in spite of the mismatch: "q" ends up with "p".
  EXPECT_EQ("p",
            static_cast<StoragePartitionImpl*>(process->GetStoragePartition())
                ->stamped_kestrel_id());

  // One dump, not two: the process lies in "q", the partition the instance maps to, so the
  // assignment report has no cause.
  ASSERT_EQ(1u, watch.dumps().size());
  EXPECT_EQ("KestrelReportSiteInstancePartitionIdMismatch",
            watch.dumps()[0].function_name);
  ASSERT_EQ(1u, watch.messages().size());
  EXPECT_EQ(1743, watch.messages()[0].line);
  EXPECT_NE(std::string::npos,
            watch.messages()[0].text.find(
                "  stamped_id          = p\n"
                "  previous_id         = \n"
                "  partition           = {partition_domain='q' "
                "partition_name=''}\n"));
}

}  // namespace
}  // namespace content
