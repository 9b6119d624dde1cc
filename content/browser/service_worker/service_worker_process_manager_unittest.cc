// Service-worker process allocation: the partition id a worker's site
// instance gets, its isolation and the process it runs in.
#include "content/browser/service_worker/service_worker_process_manager.h"

#include <memory>
#include <string>

#include "base/logging.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/renderer_host/spare_render_process_host_manager_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/public/browser/render_process_host_factory.h"
#include "content/public/browser/storage_partition_config.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "content/test/kestrel_report_test_base.h"
#include "gtest/gtest.h"

namespace content {
namespace {

using Coep = network::mojom::CrossOriginEmbedderPolicyValue;
using Info = ServiceWorkerProcessManager::AllocatedProcessInfo;
using Status = blink::ServiceWorkerStatusCode;

// Compared with the line recorded in captured error messages, so these numbers have to change
// whenever the logging statements move within their own source.
constexpr int kProcessOutsideReportLine = 1695;
constexpr int kServiceWorkerReportLine = 89;

// The partition name stays empty, so the domain alone tells the test partitions apart.
StoragePartitionConfig ConfigOfDomain(const std::string& domain) {
  return StoragePartitionConfig::Create(domain, "", /*in_memory=*/false);
}

// Binds each new host to the partition it is told; with `fail_init`, a
// host that cannot start.
class HostFactory : public RenderProcessHostFactory {
 public:
  // Construction installs this object as the global host factory, and destruction clears it to
  // null without restoring an earlier one, so the lifetimes of two factories must not overlap.
  explicit HostFactory(StoragePartitionImpl* partition, bool fail_init = false)
      : partition_(partition), fail_init_(fail_init) {
    RenderProcessHostImpl::set_render_process_host_factory_for_testing(this);
  }
  ~HostFactory() override {
    RenderProcessHostImpl::set_render_process_host_factory_for_testing(nullptr);
  }

  // `site_instance` is ignored: the host is bound to `partition_` even if the instance belongs to
  // another partition, which is how the tests force a mismatch.
  std::unique_ptr<RenderProcessHostImpl> CreateRenderProcessHost(
      BrowserContext* browser_context,
      SiteInstance* site_instance) override {
    if (fail_init_) {
      return std::make_unique<UnstartableHost>(browser_context, partition_);
    }
    return std::make_unique<RenderProcessHostImpl>(browser_context, partition_);
  }

 private:
  class UnstartableHost : public RenderProcessHostImpl {
   public:
    using RenderProcessHostImpl::RenderProcessHostImpl;
    // The host can be constructed but refuses to start, which drives the caller into its path for
    // a failed start.
    bool Init() override { return false; }
  };

  // Not owned, and may be null: the hosts made then belong to no partition.
  StoragePartitionImpl* const partition_;
  const bool fail_init_;
};

class ServiceWorkerProcessManagerTest : public KestrelReportTestBase {
 protected:
  // The spare host is dropped first so that it cannot be counted below. Contexts, pages and
  // factories are locals of the test bodies and are gone by now, so a host that remains was kept
  // alive by something else.
  void TearDown() override {
    SpareRenderProcessHostManagerImpl::Get().CleanupSpare();
    EXPECT_EQ(0u, RenderProcessHost::GetCount());
    KestrelReportTestBase::TearDown();
  }

  static StoragePartitionImpl* PartitionOf(TestBrowserContext* context,
                                           const std::string& domain) {
    return static_cast<StoragePartitionImpl*>(
        context->GetStoragePartition(ConfigOfDomain(domain)));
  }

  // Stamps the partition of `domain` with `kestrel_id` by giving a page of
  // `url` in it a process; the page is kept in `page`.
  void StampWithPage(TestBrowserContext* context,
                     const std::string& domain,
                     const std::string& kestrel_id,
                     const std::string& url,
                     scoped_refptr<SiteInstanceImpl>* page) {
    // The mapping has to be in place before CreateForUrl(), because the configuration is fixed
    // when the instance's SiteInfo is made.
    client_.SetStoragePartitionConfigForSite(GURL(url), kestrel_id,
                                             ConfigOfDomain(domain));
    *page = SiteInstanceImpl::CreateForUrl(context, GURL(url), kestrel_id);
    (*page)->GetOrCreateProcess();
    // The stamp comes with the page's process, so this verifies the setup. A failed ASSERT leaves
    // this helper but not the calling test.
    ASSERT_EQ(kestrel_id, PartitionOf(context, domain)->stamped_kestrel_id());
  }

  // The status is returned, while `info` receives the process id and start situation, also on
  // failures such as a host that cannot start.
  static Status Allocate(StoragePartitionImpl* partition,
                         int worker_id,
                         const std::string& script,
                         Info* info,
                         Coep coep = Coep::kNone) {
    return partition->GetServiceWorkerContext()
        ->process_manager()
        ->AllocateWorkerProcess(worker_id, GURL(script), coep,
                                /*can_use_existing_process=*/true,
                                blink::mojom::AncestorFrameType::kNormalFrame,
                                info);
  }

  // Null when the manager keeps no instance for `worker_id`, as after a failed start.
  static SiteInstanceImpl* WorkerInstance(StoragePartitionImpl* partition,
                                          int worker_id) {
    return partition->GetServiceWorkerContext()
        ->process_manager()
        ->GetSiteInstanceForWorker(worker_id);
  }

  size_t ErrorsAtLine(int line) {
    size_t count = 0;
    for (const Message& message : MessagesAt(logging::LOGGING_ERROR)) {
      // The comparison adds 1 for a match and 0 otherwise.
      count += message.line == line;
    }
    return count;
  }

  TestContentBrowserClient client_;
};

// Follows the id from a stamped partition into the worker. The allocation call passes no id, so
// the "p" found in the worker's instance can only come from the partition that the page stamped.
TEST_F(ServiceWorkerProcessManagerTest, WorkerTakesThePartitionStamp) {
  TestBrowserContext context;
  StoragePartitionImpl* p = PartitionOf(&context, "p");
  scoped_refptr<SiteInstanceImpl> page;
  StampWithPage(&context, "p", "p", "https://page.test/", &page);
  // Drops what the stamping may have logged, so that the later check for no errors covers the
  // allocation alone.
  ClearRecords();

  Info info;
  ASSERT_EQ(Status::kOk, Allocate(p, 1, "https://a.test/sw.js", &info));
  SiteInstanceImpl* worker = WorkerInstance(p, 1);
  ASSERT_TRUE(worker);
  EXPECT_EQ("p", worker->GetKestrelId());
  EXPECT_TRUE(worker->is_for_service_worker());
  EXPECT_EQ(p, worker->GetProcess()->GetStoragePartition());
  // The reported id has to be that of the host the instance holds, or the caller would be pointed
  // at a different process.
  EXPECT_EQ(worker->GetProcess()->GetID(), info.process_id);
  EXPECT_EQ(ServiceWorkerMetrics::StartSituation::NEW_PROCESS,
            info.start_situation);
  EXPECT_TRUE(MessagesAt(logging::LOGGING_ERROR).empty());

  // A partition that never hosted a stamped process gives the empty id.
  StoragePartitionImpl* q = PartitionOf(&context, "q");
  // Worker id 1 can be used again because q has a process manager of its own.
  ASSERT_EQ(Status::kOk, Allocate(q, 1, "https://a.test/sw.js", &info));
  EXPECT_EQ("", WorkerInstance(q, 1)->GetKestrelId());
  EXPECT_EQ(q, WorkerInstance(q, 1)->GetProcess()->GetStoragePartition());
  EXPECT_TRUE(MessagesAt(logging::LOGGING_ERROR).empty());
}

TEST_F(ServiceWorkerProcessManagerTest, IsolationInfo) {
  enum class Form { kNone, kIsolated, kApplication };
  struct Case {
    Coep coep;
    bool application;
    bool guest;
    Form form;
  };
  // Without an embedder policy nothing is isolated, even for an application origin. With
  // kRequireCorp or kCredentialless the worker is isolated, in the application form if its origin
  // is registered as one. A guest partition overrides both: the last row sets a policy, an
  // application and a guest and still expects kNone.
  const Case kCases[] = {
      {Coep::kNone, false, false, Form::kNone},
      {Coep::kNone, true, false, Form::kNone},
      {Coep::kRequireCorp, false, false, Form::kIsolated},
      {Coep::kCredentialless, false, false, Form::kIsolated},
      {Coep::kRequireCorp, true, false, Form::kApplication},
      {Coep::kCredentialless, true, false, Form::kApplication},
      {Coep::kRequireCorp, false, true, Form::kNone},
      {Coep::kCredentialless, true, true, Form::kNone},
  };
  for (const Case& c : kCases) {
    // The policy is printed as its number, so a failure identifies the row that caused it.
    SCOPED_TRACE(testing::Message()
                 << "coep=" << static_cast<int>(c.coep)
                 << " application=" << c.application << " guest=" << c.guest);
    TestContentBrowserClient client;
    if (c.application) {
      client.SetIsolatedApplicationOrigin("https://a.test");
    }
    // Each row gets a fresh context, so no stamp or worker 7 carries over. `page` is declared
    // later and is therefore released before the context is destroyed.
    TestBrowserContext context;
    StoragePartitionImpl* p = PartitionOf(&context, "p");
    // Has to precede the allocation, whose guest flag and isolation depend on it.
    p->set_is_guest(c.guest);
    scoped_refptr<SiteInstanceImpl> page;
    StampWithPage(&context, "p", "p", "https://page.test/", &page);

    Info info;
    ASSERT_EQ(Status::kOk,
              Allocate(p, 7, "https://a.test/sw.js", &info, c.coep));
    SiteInstanceImpl* worker = WorkerInstance(p, 7);
    const WebExposedIsolationInfo& isolation =
        worker->GetWebExposedIsolationInfo();
    EXPECT_EQ(c.guest, worker->IsGuest());
    switch (c.form) {
      case Form::kNone:
        EXPECT_EQ(WebExposedIsolationInfo::CreateNonIsolated(), isolation);
        break;
      case Form::kIsolated:
        // The expected origin is that of the script URL without its path, and the id is the stamp
        // of the partition.
        EXPECT_EQ(WebExposedIsolationInfo::CreateIsolated(
                      url::Origin::Create(GURL("https://a.test")), "p"),
                  isolation);
        break;
      case Form::kApplication:
        EXPECT_EQ(WebExposedIsolationInfo::CreateIsolatedApplication(
                      url::Origin::Create(GURL("https://a.test")), "p"),
                  isolation);
        break;
    }
  }
}

// A worker of p ends up in a process of q. The mismatch is logged but does not fail the
// allocation: the status stays kOk and the host is running.
TEST_F(ServiceWorkerProcessManagerTest, ProcessOfAnotherPartitionIsReported) {
  TestBrowserContext context;
  StoragePartitionImpl* p = PartitionOf(&context, "p");
  StoragePartitionImpl* q = PartitionOf(&context, "q");
  scoped_refptr<SiteInstanceImpl> page;
  StampWithPage(&context, "p", "p", "https://page.test/", &page);
  ClearRecords();

  // Installed only once the page has its process; any earlier, the page's own host would be bound
  // to q as well.
  HostFactory factory(q);
  Info info;
  ASSERT_EQ(Status::kOk, Allocate(p, 1, "https://a.test/sw.js", &info));
  RenderProcessHost* process = WorkerInstance(p, 1)->GetProcess();
  EXPECT_EQ(q, process->GetStoragePartition());
  EXPECT_EQ(process->GetID(), info.process_id);
  EXPECT_TRUE(process->IsInitializedAndNotDead());
  // The process selection's report, then the worker's own.
  const std::vector<Message> errors = MessagesAt(logging::LOGGING_ERROR);
  // ASSERT and not EXPECT, because the indexing below needs both entries to exist.
  ASSERT_EQ(2u, errors.size());
  EXPECT_EQ(kProcessOutsideReportLine, errors[0].line);
  EXPECT_EQ(kServiceWorkerReportLine, errors[1].line);
}

// Takes the same path with a host that has no partition, where the report has to print
// placeholders for the partition and its id.
TEST_F(ServiceWorkerProcessManagerTest, ProcessOfNoPartitionIsReported) {
  TestBrowserContext context;
  StoragePartitionImpl* p = PartitionOf(&context, "p");
  scoped_refptr<SiteInstanceImpl> page;
  StampWithPage(&context, "p", "p", "https://page.test/", &page);
  ClearRecords();

  HostFactory factory(nullptr);
  Info info;
  ASSERT_EQ(Status::kOk, Allocate(p, 1, "https://a.test/sw.js", &info));
  EXPECT_EQ(nullptr, WorkerInstance(p, 1)->GetProcess()->GetStoragePartition());
  // Counts the worker's own report alone and leaves open what else is logged for such a host.
  ASSERT_EQ(1u, ErrorsAtLine(kServiceWorkerReportLine));
  for (const Message& message : MessagesAt(logging::LOGGING_ERROR)) {
    if (message.line == kServiceWorkerReportLine) {
      // Padding and newline are part of the match, so a change in the report's layout breaks this
      // check.
      EXPECT_NE(std::string::npos,
                message.text.find(
                    "  rph_partition       = <null> (kestrel_id=<null>)\n"));
    }
  }
}

// The id is taken from the partition at allocation and then stays with the instance: worker 1
// comes before the stamp and keeps the empty id, while worker 2 comes after it and gets "p".
TEST_F(ServiceWorkerProcessManagerTest, LaterStampReachesOnlyLaterWorkers) {
  TestBrowserContext context;
  StoragePartitionImpl* p = PartitionOf(&context, "p");
  Info info;
  ASSERT_EQ(Status::kOk, Allocate(p, 1, "https://a.test/sw.js", &info));
  EXPECT_EQ("", WorkerInstance(p, 1)->GetKestrelId());

  scoped_refptr<SiteInstanceImpl> page;
  StampWithPage(&context, "p", "p", "https://page.test/", &page);
  // A new worker id leaves the instance of worker 1 registered, so it can be checked again below.
  ASSERT_EQ(Status::kOk, Allocate(p, 2, "https://b.test/sw.js", &info));
  EXPECT_EQ("p", WorkerInstance(p, 2)->GetKestrelId());
  EXPECT_EQ("", WorkerInstance(p, 1)->GetKestrelId());
}

TEST_F(ServiceWorkerProcessManagerTest, EarlyExitsAndStartFailure) {
  TestBrowserContext context;
  StoragePartitionImpl* p = PartitionOf(&context, "p");
  ServiceWorkerProcessManager* manager =
      p->GetServiceWorkerContext()->process_manager();
  Info info;

  // A process that cannot start: logged, not kept.
  {
    // The enclosing block ends the factory's lifetime, so unstartable hosts are made here alone.
    HostFactory factory(p, /*fail_init=*/true);
    EXPECT_EQ(Status::kErrorProcessNotFound,
              Allocate(p, 1, "https://a.test/sw.js", &info));
    EXPECT_EQ(ServiceWorkerProcessManager::kInvalidProcessId, info.process_id);
    EXPECT_EQ(nullptr, WorkerInstance(p, 1));
    const std::vector<Message> errors = MessagesAt(logging::LOGGING_ERROR);
    // No records were cleared before, so this also shows that the setup logged no error.
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("Couldn't start a new process!", errors[0].text);
  }

  // The test override answers before anything else, even after shutdown.
  manager->SetProcessIdForTest(42);
  manager->Shutdown();
  // A stale value: a call that left the field untouched would fail the check for 42.
  info.process_id = 5;
  EXPECT_EQ(Status::kOk, Allocate(p, 2, "https://a.test/sw.js", &info));
  EXPECT_EQ(42, info.process_id);
  EXPECT_EQ(ServiceWorkerMetrics::StartSituation::EXISTING_READY_PROCESS,
            info.start_situation);
  EXPECT_EQ(0u, RenderProcessHost::GetCount());

  // The invalid id switches the override off, which lets the earlier shutdown show: the call now
  // ends in kErrorAbort, with the process id and start situation reset.
  manager->SetProcessIdForTest(ServiceWorkerProcessManager::kInvalidProcessId);
  info.process_id = 5;
  EXPECT_EQ(Status::kErrorAbort, Allocate(p, 3, "https://a.test/sw.js", &info));
  EXPECT_EQ(ServiceWorkerProcessManager::kInvalidProcessId, info.process_id);
  EXPECT_EQ(ServiceWorkerMetrics::StartSituation::UNKNOWN,
            info.start_situation);

  // A manager without a partition has nothing to run a worker in.
  ServiceWorkerProcessManager orphan(nullptr);
  // Called directly, since Allocate() reaches its manager through a partition and there is none
  // here.
  EXPECT_EQ(Status::kErrorAbort,
            orphan.AllocateWorkerProcess(
                1, GURL("https://a.test/sw.js"), Coep::kNone, true,
                blink::mojom::AncestorFrameType::kNormalFrame, &info));
}

}  // namespace
}  // namespace content
