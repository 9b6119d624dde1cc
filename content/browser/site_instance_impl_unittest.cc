/*
 * Checks how a site instance carries its partition id: from the factory that makes it into its
 * isolation context and storage partition config, and through SetSite. The tests share a fixture
 * with a content client and one browser context, and build their instances through the static
 * factories of SiteInstanceImpl. The trace test has to start its recorder before it makes the
 * instance, since creation itself is what it observes.
 */
#include "content/browser/site_instance_impl.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/test/test_trace_recorder.h"
#include "content/browser/browsing_instance.h"
#include "content/browser/isolation_context.h"
#include "content/browser/url_info.h"
#include "content/public/test/test_browser_context.h"
#include "content/public/test/test_content_browser_client.h"
#include "gtest/gtest.h"

namespace content {
namespace {

// The client is declared first so that it is constructed before the context and destroyed after
// it.
class SiteInstanceImplTest : public testing::Test {
 protected:
  TestContentBrowserClient client_;
  TestBrowserContext context_;
};

// An instance from Create has no site and an empty site URL, yet its id can already be read and
// its partition config is the default one for that id.
TEST_F(SiteInstanceImplTest, NewInstanceHasItsIdBeforeAnySite) {
  scoped_refptr<SiteInstanceImpl> p = SiteInstanceImpl::Create(&context_, "p");
  EXPECT_FALSE(p->HasSite());
  EXPECT_EQ("p", p->GetKestrelId());
  EXPECT_FALSE(p->HasNoKestrelId());
  EXPECT_TRUE(p->GetSiteURL().is_empty());
  EXPECT_EQ(StoragePartitionConfig::CreateDefault(&context_, "p"),
            p->GetStoragePartitionConfig());

  scoped_refptr<SiteInstanceImpl> none =
      SiteInstanceImpl::Create(&context_, "");
  EXPECT_EQ("", none->GetKestrelId());
  EXPECT_TRUE(none->HasNoKestrelId());
}

TEST_F(SiteInstanceImplTest, EachFactoryPutsTheIdIntoItsBrowsingInstance) {
  const UrlInfo url_info(GURL("https://www.a.test/"));
  using Factory = std::function<scoped_refptr<SiteInstanceImpl>()>;
  // The lambdas capture by reference, which works because they run within this test, while
  // url_info and the fixture's context are alive.
  const std::vector<std::pair<const char*, Factory>> factories = {
      {"Create", [&] { return SiteInstanceImpl::Create(&context_, "p"); }},
      {"CreateForOpener",
       [&] { return SiteInstanceImpl::CreateForOpener(&context_, "p"); }},
      {"CreateForUrl",
       [&] {
         return SiteInstanceImpl::CreateForUrl(&context_, url_info.url, "p");
       }},
      {"CreateForUrlInfo",
       [&] {
         return SiteInstanceImpl::CreateForUrlInfo(&context_, url_info, false,
                                                   false, false, "p");
       }},
      {"CreateForServiceWorker",
       [&] {
         return SiteInstanceImpl::CreateForServiceWorker(
             &context_, url_info, "p", /*can_reuse_process=*/true, false,
             false);
       }},
  };
  for (const auto& [name, factory] : factories) {
    SCOPED_TRACE(name);
    scoped_refptr<SiteInstanceImpl> instance = factory();
    EXPECT_EQ("p", instance->GetKestrelId());
    // The id has to agree in the instance, the isolation context and the partition domain; a
    // factory that lost it on the way to one of them fails here.
    EXPECT_EQ("p", instance->GetIsolationContext().kestrel_id());
    EXPECT_EQ("p", instance->GetStoragePartitionConfig().partition_domain());
  }

  scoped_refptr<SiteInstanceImpl> worker =
      SiteInstanceImpl::CreateForServiceWorker(&context_, url_info, "p", true,
                                               false, false);
  EXPECT_TRUE(worker->is_for_service_worker());
  // The worker's browsing instance is pinned to one storage partition, so its config must equal
  // the instance's own.
  EXPECT_TRUE(worker->browsing_instance()->is_fixed_storage_partition());
  EXPECT_EQ(worker->GetStoragePartitionConfig(),
            worker->browsing_instance()->storage_partition_config());
}

TEST_F(SiteInstanceImplTest, GuestsHaveTheEmptyId) {
  // A guest is given a partition config instead of an id, so that config names its partition while
  // its id stays empty. It also has a site without a SetSite call by the test.
  scoped_refptr<SiteInstanceImpl> guest = SiteInstanceImpl::CreateForGuest(
      &context_, StoragePartitionConfig::Create("guest", "tag", true));
  EXPECT_TRUE(guest->IsGuest());
  EXPECT_TRUE(guest->HasSite());
  EXPECT_TRUE(guest->HasNoKestrelId());
  EXPECT_EQ("", guest->GetIsolationContext().kestrel_id());
  EXPECT_TRUE(guest->GetIsolationContext().is_guest());
  EXPECT_EQ(StoragePartitionConfig::Create("guest", "tag", true),
            guest->GetStoragePartitionConfig());
}

TEST_F(SiteInstanceImplTest, CreateForUrlInfoAndSetSiteAreTraced) {
  base::test::TestTraceRecorder recorder;
  scoped_refptr<SiteInstanceImpl> instance = SiteInstanceImpl::CreateForUrl(
      &context_, GURL("https://www.a.test/x"), "p");

  // The test called CreateForUrl, but the event bears the name of CreateForUrlInfo: the URL
  // variant goes through it, once.
  auto created = recorder.EventsNamed("SiteInstanceImpl::CreateForUrlInfo");
  ASSERT_EQ(1u, created.size());
  ASSERT_EQ(1u, created[0].args.size());
  EXPECT_EQ("url_info", created[0].args[0].first);
  EXPECT_EQ("https://www.a.test/x", created[0].args[0].second);

  // With the default features the new instance computes its site again.
  auto set = recorder.EventsNamed("SiteInstanceImpl::SetSite");
  ASSERT_EQ(1u, set.size());
  ASSERT_EQ(2u, set[0].args.size());
  EXPECT_EQ("site id", set[0].args[0].first);
  // The first argument is the instance's numeric id as decimal text, not its partition id.
  EXPECT_EQ(std::to_string(instance->GetId().value()), set[0].args[0].second);
  EXPECT_EQ("url_info", set[0].args[1].first);
  EXPECT_EQ("https://www.a.test/x", set[0].args[1].second);
}

TEST_F(SiteInstanceImplTest, SetSiteUsesTheIdItIsGiven) {
  scoped_refptr<SiteInstanceImpl> instance =
      SiteInstanceImpl::Create(&context_, "p");
  // The id passed to SetSite replaces the one from Create: p becomes q.
  instance->SetSite(UrlInfo(GURL("https://www.a.test/")), "q");
  EXPECT_TRUE(instance->HasSite());
  EXPECT_EQ("q", instance->GetKestrelId());
  EXPECT_EQ(GURL("https://a.test/"), instance->GetSiteURL());
  EXPECT_TRUE(instance->IsSameSiteWithURL(GURL("https://b.a.test/")));
  EXPECT_FALSE(instance->IsSameSiteWithURL(GURL("https://b.test/")));
}

}  // namespace
}  // namespace content
