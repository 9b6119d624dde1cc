/*
 * Checks how site instances get their renderer processes: a new one, the spare, one reused by
 * policy, or one left by a service worker. Most tests make site instances for a URL and a
 * partition id, ask them for a process, and compare hosts, recorded assignments and histogram
 * samples. The ids "p" and "q" stand for two partitions of one browser context, so the same URL
 * can be tried on both sides of the partition border. The hosts live in process-wide tables, so
 * each test has to leave none behind.
 */
#include "content/browser/renderer_host/render_process_host_impl.h"

#include <memory>
#include <string>

#include "base/test/metrics/histogram_tester.h"
#include "content/browser/child_process_security_policy_impl.h"
#include "content/browser/renderer_host/spare_render_process_host_manager_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/browser/url_info.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "content/test/partition_render_process_host_factory.h"
#include "gtest/gtest.h"

namespace content {
namespace {

// Must match the histogram names in GetProcessHostForSiteInstance() exactly. The samples are the
// numbers of SiteInstanceProcessAssignment: 1 reused, 2 spare, 3 new.
constexpr char kAssignment[] =
    "BrowserRenderProcessHost.SiteInstanceRenderProcessAssignment";
constexpr char kReusePolicy[] =
    "BrowserRenderProcessHost.ReuseExistingProcess.ReusePolicy";

// Gives each test its own browser context and histogram recorder. A test's local site instances
// are released before TearDown() runs, so a host still counted there has leaked.
class RenderProcessHostImplTest : public testing::Test {
 protected:
  // Every host goes with the last site instance that holds it.
  void TearDown() override {
    // The spare belongs to no site instance, so it has to be dropped by hand before the count is
    // checked.
    spare().CleanupSpare();
    EXPECT_EQ(0u, RenderProcessHost::GetCount());
  }

  scoped_refptr<SiteInstanceImpl> Instance(const std::string& url,
                                           const std::string& kestrel_id) {
    return SiteInstanceImpl::CreateForUrl(&context_, GURL(url), kestrel_id);
  }

  SpareRenderProcessHostManagerImpl& spare() {
    return SpareRenderProcessHostManagerImpl::Get();
  }

  TestContentBrowserClient client_;
  TestBrowserContext context_;
  base::HistogramTester histograms_;
};

TEST_F(RenderProcessHostImplTest, NewProcessInTheInstancesPartition) {
  scoped_refptr<SiteInstanceImpl> instance = Instance("https://a.test/", "p");
  RenderProcessHost* process = instance->GetOrCreateProcess();
  EXPECT_EQ(context_.GetDefaultStoragePartitionForId("p"),
            process->GetStoragePartition());
  EXPECT_EQ(&context_, process->GetBrowserContext());
  EXPECT_TRUE(process->IsInitializedAndNotDead());
  EXPECT_EQ(process, RenderProcessHost::FromID(process->GetID()));
  EXPECT_EQ(SiteInstanceProcessAssignment::CREATED_NEW_PROCESS,
            instance->process_assignment());
  // One sample in bucket 3, a new process, and no sample in another bucket.
  histograms_.ExpectUniqueSample(kAssignment, 3, 1);
  // A second call must return the process already held and not choose again.
  EXPECT_EQ(process, instance->GetOrCreateProcess());

  // Taken now because the last reference to the host goes with the instance, after which the
  // pointer must not be used.
  const int id = process->GetID();
  instance.reset();
  EXPECT_EQ(nullptr, RenderProcessHost::FromID(id));
  EXPECT_FALSE(
      ChildProcessSecurityPolicyImpl::GetInstance()->HasSecurityState(id));
}

TEST_F(RenderProcessHostImplTest, DeadProcessStartsAgain) {
  scoped_refptr<SiteInstanceImpl> instance = Instance("https://a.test/", "");
  auto* process =
      static_cast<RenderProcessHostImpl*>(instance->GetOrCreateProcess());
  // Only the state changes; the host object stays valid, so it can be asked and started again.
  process->ProcessDied();
  EXPECT_FALSE(process->IsInitializedAndNotDead());
  EXPECT_TRUE(process->Init());
  EXPECT_TRUE(process->IsInitializedAndNotDead());
}

TEST_F(RenderProcessHostImplTest, SpareIsTakenOnlyWhereItFits) {
  spare().WarmupSpare(&context_);
  RenderProcessHost* warm = spare().GetSpare();
  ASSERT_TRUE(warm);
  EXPECT_TRUE(warm->IsInitializedAndNotDead());
  EXPECT_EQ(context_.GetDefaultStoragePartition(), warm->GetStoragePartition());
  // Warming up again keeps it.
  spare().WarmupSpare(&context_);
  EXPECT_EQ(warm, spare().GetSpare());

  // The spare serves the ordinary partition, not p's.
  scoped_refptr<SiteInstanceImpl> p = Instance("https://a.test/", "p");
  // The misfit must leave the spare in place for a later instance, which the next line checks.
  EXPECT_NE(warm, p->GetOrCreateProcess());
  EXPECT_EQ(warm, spare().GetSpare());

  scoped_refptr<SiteInstanceImpl> plain = Instance("https://a.test/", "");
  // Same URL as before but with an empty id, so the ordinary partition that the spare serves now
  // fits.
  EXPECT_EQ(warm, plain->GetOrCreateProcess());
  EXPECT_EQ(nullptr, spare().GetSpare());
  EXPECT_EQ(SiteInstanceProcessAssignment::USED_SPARE_PROCESS,
            plain->process_assignment());
  // Bucket 2 is the plain instance on the spare and bucket 3 is the new process for "p". Warming
  // up the spare adds no sample of its own.
  histograms_.ExpectBucketCount(kAssignment, 2, 1);
  histograms_.ExpectBucketCount(kAssignment, 3, 1);
}

TEST_F(RenderProcessHostImplTest, SpareGoesWithItsBrowserContext) {
  auto other = std::make_unique<TestBrowserContext>();
  spare().WarmupSpare(other.get());
  // The host is destroyed with the context, so its id is kept for the lookup afterwards.
  const int id = spare().GetSpare()->GetID();
  other.reset();
  EXPECT_EQ(nullptr, spare().GetSpare());
  EXPECT_EQ(nullptr, RenderProcessHost::FromID(id));
}

TEST_F(RenderProcessHostImplTest, ReusePolicies) {
  // A frame of a.test in a process of p.
  scoped_refptr<SiteInstanceImpl> committed = Instance("https://a.test/", "p");
  RenderProcessHost* process = committed->GetOrCreateProcess();
  // Stands in for a committed page: the reuse lookup goes by these counts, and no navigation takes
  // place in this test.
  RenderProcessHostImpl::AddFrameWithSite(process, committed->GetSiteInfo());

  struct Case {
    const char* name;
    std::string url;
    std::string kestrel_id;
    SiteInstanceImpl::ProcessReusePolicy policy;
    bool reused;
  };
  using Policy = SiteInstanceImpl::ProcessReusePolicy;
  const Case cases[] = {
      {"same site, subframe policy", "https://www.a.test/", "p",
       Policy::REUSE_PENDING_OR_COMMITTED_SITE_SUBFRAME, true},
      {"same site, default policy", "https://a.test/", "p", Policy::DEFAULT,
       false},
      {"same site of another partition", "https://a.test/", "q",
       Policy::REUSE_PENDING_OR_COMMITTED_SITE_SUBFRAME, false},
      {"another site", "https://b.test/", "p",
       Policy::REUSE_PENDING_OR_COMMITTED_SITE_SUBFRAME, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh recorder per case, so that neither the process made above nor earlier cases count in
    // the expected totals.
    base::HistogramTester histograms;
    // Released at the end of each round, so a process made for one case is gone before the next.
    scoped_refptr<SiteInstanceImpl> instance = Instance(c.url, c.kestrel_id);
    instance->set_process_reuse_policy(c.policy);
    EXPECT_EQ(c.reused, instance->GetOrCreateProcess() == process);
    histograms.ExpectUniqueSample(kAssignment, c.reused ? 1 : 3, 1);
    // The policy histogram gets a sample only when an existing process was reused.
    histograms.ExpectTotalCount(kReusePolicy, c.reused ? 1 : 0);
  }
  // Balances the AddFrameWithSite() call above.
  RenderProcessHostImpl::RemoveFrameWithSite(process, committed->GetSiteInfo());
}

TEST_F(RenderProcessHostImplTest, ProcessPerSite) {
  scoped_refptr<SiteInstanceImpl> first = Instance("https://a.test/", "p");
  first->set_process_reuse_policy(
      SiteInstanceImpl::ProcessReusePolicy::PROCESS_PER_SITE);
  scoped_refptr<SiteInstanceImpl> second = Instance("https://a.test/", "p");
  second->set_process_reuse_policy(
      SiteInstanceImpl::ProcessReusePolicy::PROCESS_PER_SITE);
  scoped_refptr<SiteInstanceImpl> other = Instance("https://a.test/", "q");
  other->set_process_reuse_policy(
      SiteInstanceImpl::ProcessReusePolicy::PROCESS_PER_SITE);
  // The two calls may run in either order; whichever comes first makes the process and the other
  // has to find it.
  EXPECT_EQ(first->GetOrCreateProcess(), second->GetOrCreateProcess());
  // The same site and policy in partition "q" must not join the process of "p".
  EXPECT_NE(first->GetOrCreateProcess(), other->GetOrCreateProcess());
}

TEST_F(RenderProcessHostImplTest, UnmatchedServiceWorkerProcessGoesToAPage) {
  UrlInfo url_info(GURL("https://a.test/sw.js"));
  scoped_refptr<SiteInstanceImpl> worker =
      SiteInstanceImpl::CreateForServiceWorker(&context_, url_info, "p",
                                               /*can_reuse_process=*/false,
                                               false, false);
  // Getting the process also lists it as waiting for a page of a.test, which is what the rest of
  // the test draws on.
  RenderProcessHost* worker_process = worker->GetOrCreateProcess();

  // Not for a page of another partition, then for one of its own.
  scoped_refptr<SiteInstanceImpl> q = Instance("https://a.test/", "q");
  // The refusal must not use up the entry either, or the page of "p" below would find nothing.
  EXPECT_NE(worker_process, q->GetOrCreateProcess());
  scoped_refptr<SiteInstanceImpl> page = Instance("https://a.test/", "p");
  // The page sets no reuse policy: a site instance that is not for a worker may take a waiting
  // process under any policy.
  EXPECT_EQ(worker_process, page->GetOrCreateProcess());
  EXPECT_EQ(SiteInstanceProcessAssignment::REUSED_EXISTING_PROCESS,
            page->process_assignment());
  // Matched once only.
  scoped_refptr<SiteInstanceImpl> again = Instance("https://a.test/", "p");
  // The first page removed the entry, so the same request now ends in another process.
  EXPECT_NE(worker_process, again->GetOrCreateProcess());
}

TEST_F(RenderProcessHostImplTest, TestFactoryMakesTheHosts) {
  auto* partition = static_cast<StoragePartitionImpl*>(
      context_.GetDefaultStoragePartitionForId("p"));
  // Constructing the factory installs it, as the next check shows. It is declared before the
  // instance, so it outlives the host it makes.
  PartitionRenderProcessHostFactory factory(partition);
  EXPECT_EQ(
      &factory,
      RenderProcessHostImpl::get_render_process_host_factory_for_testing());
  scoped_refptr<SiteInstanceImpl> instance = Instance("https://a.test/", "p");
  EXPECT_EQ(partition, instance->GetOrCreateProcess()->GetStoragePartition());
  spare().WarmupSpare(&context_);
  // One host for the instance and one for the spare: both go through CreateRenderProcessHost().
  EXPECT_EQ(2, factory.created());
  // Drops the spare while the factory that made it is still in scope.
  spare().CleanupSpare();
}

TEST_F(RenderProcessHostImplTest, SuitableHosts) {
  scoped_refptr<SiteInstanceImpl> a = Instance("https://a.test/", "p");
  RenderProcessHost* process = a->GetOrCreateProcess();
  // A reference into `a`, which must therefore stay alive for all the checks below.
  const IsolationContext& context = a->GetIsolationContext();
  EXPECT_TRUE(RenderProcessHostImpl::IsSuitableHost(process, context,
                                                    a->GetSiteInfo()));
  // Same partition but another site, so the process of a.test is refused.
  EXPECT_FALSE(RenderProcessHostImpl::IsSuitableHost(
      process, context, Instance("https://b.test/", "p")->GetSiteInfo()));
  // Same site in another partition: this fails at the partition check, before the lock is looked
  // at.
  EXPECT_FALSE(RenderProcessHostImpl::IsSuitableHost(
      process, context, Instance("https://a.test/", "q")->GetSiteInfo()));

  // An unlocked, unused host takes any site of its partition.
  RenderProcessHostImpl fresh(
      &context_, static_cast<StoragePartitionImpl*>(
                     context_.GetDefaultStoragePartitionForId("p")));
  EXPECT_TRUE(RenderProcessHostImpl::IsSuitableHost(
      &fresh, context, Instance("https://b.test/", "p")->GetSiteInfo()));
  // The host still has no lock, so the used flag alone turns the answer around: b.test needs a
  // lock, and a process that has served pages without one cannot take it. The host sits on the
  // stack, which works because no keep-alive reference is taken and Cleanup() is not called.
  fresh.SetIsUsed();
  EXPECT_FALSE(RenderProcessHostImpl::IsSuitableHost(
      &fresh, context, Instance("https://b.test/", "p")->GetSiteInfo()));
}

}  // namespace
}  // namespace content
