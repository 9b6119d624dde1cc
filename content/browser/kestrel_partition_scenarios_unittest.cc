// A tab's partition id through navigations, windows and processes.
#include <memory>
#include <string>

#include "base/test/scoped_command_line.h"
#include "content/browser/child_process_security_policy_impl.h"
#include "content/browser/process_lock.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/navigation_request.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/site_isolation_policy.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"
#include "url/origin.h"

namespace content {
namespace {

class KestrelPartitionScenariosTest : public testing::Test {
 protected:
  // Closing the tabs ends their processes.
  void TearDown() override { EXPECT_EQ(0u, RenderProcessHost::GetCount()); }

  std::unique_ptr<WebContentsImpl> NewTab(const std::string& kestrel_id) {
    WebContents::CreateParams params(&context_);
    params.kestrel_id = kestrel_id;
    return WebContentsImpl::CreateWithParams(params);
  }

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

TEST_F(KestrelPartitionScenariosTest, NewWindows) {
  std::unique_ptr<WebContentsImpl> tab = NewTab("p");
  RenderFrameHostImpl* opener =
      Navigate(tab->GetPrimaryFrameTreeNode(), GURL("https://a.test/"));
  const GURL target("https://b.test/popup");

  std::unique_ptr<WebContentsImpl> no_opener = tab->CreateNewWindow(
      opener, {.target_url = target, .opener_suppressed = true});
  SiteInstanceImpl* no_opener_instance =
      no_opener->GetPrimaryMainFrame()->GetSiteInstance();
  EXPECT_NE(opener->GetSiteInstance()->browsing_instance(),
            no_opener_instance->browsing_instance());
  EXPECT_EQ("p", no_opener_instance->GetKestrelId());
  EXPECT_EQ("p", no_opener_instance->GetIsolationContext().kestrel_id());
  EXPECT_EQ(target, no_opener->initial_url());

  std::unique_ptr<WebContentsImpl> with_opener = tab->CreateNewWindow(
      opener, {.target_url = target, .opener_suppressed = false});
  EXPECT_EQ(opener->GetSiteInstance(),
            with_opener->GetPrimaryMainFrame()->GetSiteInstance());
  EXPECT_EQ("p", with_opener->GetKestrelId());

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
  base::test::ScopedCommandLine shared_processes({kDisableSiteIsolationSwitch});
  std::unique_ptr<WebContentsImpl> tab = NewTab("p");
  RenderFrameHostImpl* frame =
      Navigate(tab->GetPrimaryFrameTreeNode(), GURL("https://a.test/"));
  SiteInstanceImpl* instance = frame->GetSiteInstance();

  EXPECT_TRUE(instance->IsDefaultSiteInstance());
  EXPECT_EQ("", instance->GetKestrelId());
  EXPECT_EQ("p", instance->GetStoragePartitionConfig().partition_domain());
  EXPECT_TRUE(instance->IsSameSiteWithURL(GURL("https://a.test/")));

  RenderProcessHost* process = frame->GetProcess();
  EXPECT_EQ(context_.GetDefaultStoragePartitionForId("p"),
            process->GetStoragePartition());
  const ProcessLock lock = policy()->GetProcessLock(process->GetID());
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

  EXPECT_TRUE(sandboxed->GetSiteInfo().is_sandboxed());
  EXPECT_EQ("", sandboxed->GetKestrelId());
  EXPECT_EQ("p", sandboxed->GetStoragePartitionConfig().partition_domain());
  EXPECT_EQ(
      main_frame->current_frame_host()->GetSiteInstance()->browsing_instance(),
      sandboxed->browsing_instance());
}

}  // namespace
}  // namespace content
