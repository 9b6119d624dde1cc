// Cost of the partition stamp and the partition check in process
// selection: 50 processes, each hosting a frame of its own site, spread
// over 20 partitions; each iteration picks the process for a site instance
// that reuses one of them. Beside it, the work the stamp and the check add
// to a selection, alone: the partition lookups with and without creation,
// the comparisons of id, domain and stamp, and the stamp's write.

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/storage_partition_impl.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"

namespace content {
namespace {

constexpr int kProcesses = 50;
constexpr int kPartitions = 20;

// 50 processes with a frame each, and for each a second site instance of
// the same site and partition that may reuse it.
class ReuseSetup {
 public:
  ReuseSetup() {
    for (int i = 0; i < kProcesses; ++i) {
      const GURL url("https://site" + std::to_string(i) + ".test/");
      const std::string id =
          "partition-" + std::to_string(i % kPartitions) + "-0123456789abcdef";
      scoped_refptr<SiteInstanceImpl> committed =
          SiteInstanceImpl::CreateForUrl(&context_, url, id);
      RenderProcessHostImpl::AddFrameWithSite(committed->GetOrCreateProcess(),
                                              committed->GetSiteInfo());
      committed_.push_back(committed);
      scoped_refptr<SiteInstanceImpl> reusing =
          SiteInstanceImpl::CreateForUrl(&context_, url, id);
      reusing->set_process_reuse_policy(
          SiteInstanceImpl::ProcessReusePolicy::
              REUSE_PENDING_OR_COMMITTED_SITE_SUBFRAME);
      reusing_.push_back(reusing);
    }
  }
  ~ReuseSetup() {
    for (auto& committed : committed_) {
      RenderProcessHostImpl::RemoveFrameWithSite(committed->GetProcess(),
                                                 committed->GetSiteInfo());
    }
  }

  BrowserContext* context() { return &context_; }
  SiteInstanceImpl* reusing(size_t i) { return reusing_[i].get(); }
  RenderProcessHost* process(size_t i) { return committed_[i]->GetProcess(); }

 private:
  TestContentBrowserClient client_;
  TestBrowserContext context_;
  std::vector<scoped_refptr<SiteInstanceImpl>> committed_;
  std::vector<scoped_refptr<SiteInstanceImpl>> reusing_;
};

void BM_GetProcessHostForSiteInstance_Reuse(benchmark::State& state) {
  ReuseSetup setup;
  size_t next = 0;
  for (auto _ : state) {
    RenderProcessHost* host =
        RenderProcessHostImpl::GetProcessHostForSiteInstance(
            setup.reusing(next));
    benchmark::DoNotOptimize(host);
    if (host != setup.process(next)) {
      state.SkipWithError("the committed process was not reused");
      break;
    }
    next = (next + 1) % kProcesses;
  }
}
BENCHMARK(BM_GetProcessHostForSiteInstance_Reuse);

// The stamp's and the check's steps as the process model runs them, on the
// same site instances; the stamp is written to a copy.
void BM_StampAndCheckAlone(benchmark::State& state) {
  ReuseSetup setup;
  std::string stamp;
  size_t next = 0;
  for (auto _ : state) {
    SiteInstanceImpl* instance = setup.reusing(next);
    auto* partition = static_cast<StoragePartitionImpl*>(
        setup.context()->GetStoragePartitionForSiteInstance(
            instance, /*can_create=*/true));
    const std::string& id = instance->GetSiteInfo().kestrel_id();
    const std::string& domain = partition->GetConfig().partition_domain();
    const std::string& previous = partition->stamped_kestrel_id();
    const bool report = (!id.empty() && id != domain) ||
                        (!previous.empty() && !id.empty() && previous != id);
    const bool warn = !report && !previous.empty() && id.empty();
    stamp = id;
    StoragePartition* expected =
        setup.context()->GetStoragePartitionForSiteInstance(
            instance, /*can_create=*/false);
    const bool outside =
        !expected || setup.process(next)->GetStoragePartition() != expected;
    benchmark::DoNotOptimize(report);
    benchmark::DoNotOptimize(warn);
    benchmark::DoNotOptimize(outside);
    benchmark::DoNotOptimize(stamp.data());
    if (report || warn || outside) {
      state.SkipWithError("the setup breaks a partition invariant");
      break;
    }
    next = (next + 1) % kProcesses;
  }
}
BENCHMARK(BM_StampAndCheckAlone);

// The stamp's comparisons and write without the partition lookups, which
// the process model made before the stamp existed (the host's partition on
// creation, the fatal check's partition on selection).
void BM_StampComparisonsAlone(benchmark::State& state) {
  ReuseSetup setup;
  std::vector<StoragePartitionImpl*> partitions;
  for (size_t i = 0; i < kProcesses; ++i) {
    partitions.push_back(static_cast<StoragePartitionImpl*>(
        setup.process(i)->GetStoragePartition()));
  }
  std::string stamp;
  size_t next = 0;
  for (auto _ : state) {
    SiteInstanceImpl* instance = setup.reusing(next);
    StoragePartitionImpl* partition = partitions[next];
    const std::string& id = instance->GetSiteInfo().kestrel_id();
    const std::string& domain = partition->GetConfig().partition_domain();
    const std::string& previous = partition->stamped_kestrel_id();
    const bool report = (!id.empty() && id != domain) ||
                        (!previous.empty() && !id.empty() && previous != id);
    const bool warn = !report && !previous.empty() && id.empty();
    stamp = id;
    benchmark::DoNotOptimize(report);
    benchmark::DoNotOptimize(warn);
    benchmark::DoNotOptimize(stamp.data());
    if (report || warn) {
      state.SkipWithError("the setup breaks a partition invariant");
      break;
    }
    next = (next + 1) % kProcesses;
  }
}
BENCHMARK(BM_StampComparisonsAlone);

}  // namespace
}  // namespace content
