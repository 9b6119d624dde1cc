// Costs of the partition id in the site model: browsing-instance lookups
// keyed by SiteInfo, SiteInfo::Create, and partition lookups.

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "content/browser/browsing_instance.h"
#include "content/browser/isolation_context.h"
#include "content/browser/site_info.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/url_info.h"
#include "content/public/browser/storage_partition_config.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"

namespace content {
namespace {

// 36-byte ids that share their first 32 bytes, so comparing two of them
// reads nearly all of both.
std::string LongId(int i) {
  // Takes the last four digits of 1000 + i: 1 gives 1001 and 9000 gives 0000, so the ids are
  // distinct for i from 0 to 9999.
  std::string id(32, 'k');
  std::string suffix = std::to_string(1000 + i);
  return id + suffix.substr(suffix.size() - 4);
}

// Every number gets its own host, and with it its own site: 7 gives the host site7.test.
std::string SiteUrl(int i) {
  return "https://site" + std::to_string(i) + ".test/";
}

// A browsing instance holding `sites` sites, each in every id of `ids`;
// the benchmark looks each (site, id) up in turn.
void RunMapLookups(benchmark::State& state,
                   int sites,
                   const std::vector<std::string>& ids) {
  // The setup before the loop over `state` is not timed. `sites` must be at least 1 and `ids`
  // non-empty, or the first lookup would read past the end of empty vectors.
  TestContentBrowserClient client;
  TestBrowserContext context;
  scoped_refptr<SiteInstanceImpl> first =
      SiteInstanceImpl::Create(&context, "");
  BrowsingInstance* browsing_instance = first->browsing_instance();
  // Holding references keeps the instances alive for as long as they are looked up.
  std::vector<scoped_refptr<SiteInstanceImpl>> instances;
  std::vector<UrlInfo> url_infos;
  std::vector<SiteInfo> keys;
  for (int s = 0; s < sites; ++s) {
    for (const std::string& id : ids) {
      UrlInfo url_info{GURL(SiteUrl(s))};
      instances.push_back(browsing_instance->GetSiteInstanceForUrlInfo(
          url_info, id, nullptr, false));
      // The key is the SiteInfo of the instance just obtained, so keys[n] and url_infos[n] belong
      // to the same (site, id) pair.
      keys.push_back(instances.back()->GetSiteInfo());
      url_infos.push_back(url_info);
    }
  }
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(browsing_instance->GetSiteInstanceForSiteInfo(
        url_infos[next], keys[next], false));
    next = (next + 1) % keys.size();
  }
}

void BM_MapLookup_1000SitesEmptyId(benchmark::State& state) {
  // 1000 sites with one id make 1000 keys, as many as in the long-id case; what differs is the
  // id's length and how many keys share a site.
  RunMapLookups(state, 1000, {""});
}
BENCHMARK(BM_MapLookup_1000SitesEmptyId);

void BM_MapLookup_100SitesTimes10LongIds(benchmark::State& state) {
  std::vector<std::string> ids;
  for (int i = 0; i < 10; ++i) {
    ids.push_back(LongId(i));
  }
  // 100 sites times 10 ids: the ten keys of one site differ in the id alone, so telling them apart
  // means comparing long ids.
  RunMapLookups(state, 100, ids);
}
BENCHMARK(BM_MapLookup_100SitesTimes10LongIds);

void BM_SiteInfoCreate(benchmark::State& state) {
  TestContentBrowserClient client;
  TestBrowserContext context;
  const IsolationContext isolation_context(&context, "");
  const UrlInfo url_info{GURL("https://www.site.test/path?q")};
  // Arg(0) measures the empty id and Arg(1) a 36-byte one; the isolation context has the empty id
  // in both.
  const std::string id = state.range(0) ? LongId(1) : "";
  for (auto _ : state) {
    benchmark::DoNotOptimize(SiteInfo::Create(isolation_context, url_info, id));
  }
}
BENCHMARK(BM_SiteInfoCreate)->Arg(0)->Arg(1);

// Partition lookups in a context that holds `range(0)` partitions.
class PartitionLookup {
 public:
  // Fills the context beforehand, so that the timed loops look up ids it already knows.
  // `partitions` must be at least 1, since id() and instance() take the index modulo the list's
  // size.
  explicit PartitionLookup(int partitions) {
    for (int i = 0; i < partitions; ++i) {
      ids_.push_back(LongId(i));
      context_.GetDefaultStoragePartitionForId(ids_.back());
      instances_.push_back(SiteInstanceImpl::Create(&context_, ids_.back()));
    }
  }
  TestBrowserContext& context() { return context_; }
  const std::string& id(size_t i) const { return ids_[i % ids_.size()]; }
  SiteInstance* instance(size_t i) const {
    return instances_[i % instances_.size()].get();
  }

 private:
  // Members are destroyed in reverse order, so the site instances are released before the context
  // they were made for.
  TestContentBrowserClient client_;
  TestBrowserContext context_;
  std::vector<std::string> ids_;
  std::vector<scoped_refptr<SiteInstanceImpl>> instances_;
};

void BM_PartitionForUrl(benchmark::State& state) {
  PartitionLookup lookup(state.range(0));
  const GURL url("https://www.site.test/");
  size_t i = 0;
  for (auto _ : state) {
    // i++ asks for the next id on each pass, so the lookups cycle through the partitions instead
    // of repeating one.
    benchmark::DoNotOptimize(
        lookup.context().GetStoragePartitionForUrl(url, lookup.id(i++), true));
  }
}
BENCHMARK(BM_PartitionForUrl)->Arg(10)->Arg(100)->Arg(1000);

void BM_PartitionForId(benchmark::State& state) {
  PartitionLookup lookup(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        lookup.context().GetDefaultStoragePartitionForId(lookup.id(i++)));
  }
}
BENCHMARK(BM_PartitionForId)->Arg(10)->Arg(100)->Arg(1000);

void BM_PartitionForSiteInstance(benchmark::State& state) {
  PartitionLookup lookup(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        lookup.context().GetStoragePartitionForSiteInstance(
            lookup.instance(i++), false));
  }
}
BENCHMARK(BM_PartitionForSiteInstance)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace content
